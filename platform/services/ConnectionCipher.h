#pragma once
// Connection strings travel from the logon service to the program enciphered with RSA: the text in Windows-1252,
// cut into blocks of up to 254 bytes, each block preceded by the byte 0x01, raised to the public exponent modulo
// the 2048-bit modulus and written as 256 bytes; the blocks, one after the other, as upper-case hexadecimal text.
// Deciphering raises each 256-byte block to the private exponent. The private key is the program's, so this keeps
// the strings out of plain sight; it is no protection against someone who can read the program.

#include "platform/rtl/Exceptions.h"

#include <QByteArray>
#include <QString>

namespace services {

OVLN_DECLARE_EXCEPTION(ECipherError, Exception)

// The public key: modulus and exponent as decimal digits.
const QString& PublicModulus();
const QString& PublicExponent();

// Raw RSA over 256-byte blocks with the given exponent and modulus (decimal digits). Encipher: plain bytes to
// blocks; decipher: blocks to plain bytes. ECipherError "El texto cifrado no es válido." for a text that is not a
// whole number of blocks, a block not below the modulus or a block without its leading 0x01.
QByteArray RsaEncipher(const QByteArray& plain, const QString& exponent, const QString& modulus);
QByteArray RsaDecipher(const QByteArray& blocks, const QString& exponent, const QString& modulus);

// The connection string enciphered with the public key, as hexadecimal text.
QString EncipherConnectionString(const QString& plain);

// True for a text that has the form of an enciphered string: hexadecimal digits, a whole number of blocks.
bool LooksEnciphered(const QString& text);

}  // namespace services
