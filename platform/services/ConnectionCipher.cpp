/*
 * Enciphers and deciphers byte strings with raw RSA, one fixed-size block at a time. Both
 * directions parse the decimal key numbers, cut the input into blocks and pass each one through
 * the same modular exponentiation; they differ in the exponent and in how the 0x01 marker is added
 * or removed. The connection string functions sit on top, turning text into hexadecimal and
 * recognising that form by its shape alone. Bad keys and bad blocks end in ECipherError, and no
 * state outlives a call except the constant key texts.
 */
#include "platform/services/ConnectionCipher.h"

#include "platform/rtl/Codecs.h"

#include <openssl/bn.h>

#include <memory>

namespace services {

namespace {

constexpr int kBlock = 256;
// One byte goes to the 0x01 marker and one stays unused, so a full block is 255 bytes long and its
// number stays below a 256-byte modulus.
constexpr int kChunk = kBlock - 2;

struct BnDeleter {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;
struct CtxDeleter {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

Bn FromDecimal(const QString& digits)
{
    BIGNUM* b = nullptr;
    const QByteArray text = digits.toLatin1();
    // BN_dec2bn returns how many characters it consumed, so comparing with the length rejects
    // digits followed by other text.
    if (text.isEmpty() || BN_dec2bn(&b, text.constData()) != text.size())
        throw ECipherError(QStringLiteral("La clave de cifrado no es válida."));
    return Bn(b);
}

[[noreturn]] void Invalid() { throw ECipherError(QStringLiteral("El texto cifrado no es válido.")); }

QByteArray ModExp(const QByteArray& in, const BIGNUM* exponent, const BIGNUM* modulus, BN_CTX* ctx)
{
    Bn m(BN_bin2bn(reinterpret_cast<const unsigned char*>(in.constData()), static_cast<int>(in.size()), nullptr));
    // A number at or above the modulus would come back reduced, and so could not be recovered.
    if (!m || BN_cmp(m.get(), modulus) >= 0)
        Invalid();
    Bn r(BN_new());
    if (!r || !BN_mod_exp(r.get(), m.get(), exponent, modulus, ctx))
        Invalid();
    QByteArray out(kBlock, '\0');
    // Pads on the left to 256 bytes; a result with leading zero bytes would otherwise be shorter
    // and shift the blocks after it.
    if (BN_bn2binpad(r.get(), reinterpret_cast<unsigned char*>(out.data()), kBlock) != kBlock)
        Invalid();
    return out;
}

}  // namespace

const QString& PublicModulus()
{
    static const QString n = QStringLiteral(
        "2367057612609231263712795554762438732259727766015268450023194483623382538536322646212004670289142713"
        "4204755133643967753488582209675248893101010449562794240603211928174777480199108273759539251104588075"
        "7621313589099099617761365469233258603980024890462521920427275802555861277939821807876439035702236145"
        "4456445775398080115272049680220391174163197405676488351019006847417289103249580901086399985412918614"
        "4232907686858728863802152149523670287942403886116839649446633377891726805689881858619732657344640595"
        "3588801494373429105361329065540015975603074498647380492483832935147271490281743966815850802263883087"
        "23892748754945713");
    return n;
}

const QString& PublicExponent()
{
    static const QString e = QStringLiteral("65537");
    return e;
}

QByteArray RsaEncipher(const QByteArray& plain, const QString& exponent, const QString& modulus)
{
    const Bn e = FromDecimal(exponent);
    const Bn n = FromDecimal(modulus);
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    QByteArray out;
    // The test for at == 0 lets empty input through once, giving one block that holds just the
    // marker. 300 bytes give chunks of 254 and 46, so 512 bytes out.
    for (qsizetype at = 0; at < plain.size() || at == 0; at += kChunk) {
        const QByteArray block = QByteArray(1, '\x01') + plain.mid(at, kChunk);
        out += ModExp(block, e.get(), n.get(), ctx.get());
        if (plain.isEmpty())
            break;
    }
    return out;
}

QByteArray RsaDecipher(const QByteArray& blocks, const QString& exponent, const QString& modulus)
{
    if (blocks.isEmpty() || blocks.size() % kBlock != 0)
        Invalid();
    const Bn d = FromDecimal(exponent);
    const Bn n = FromDecimal(modulus);
    std::unique_ptr<BN_CTX, CtxDeleter> ctx(BN_CTX_new());
    QByteArray out;
    for (qsizetype at = 0; at < blocks.size(); at += kBlock) {
        QByteArray m = ModExp(blocks.mid(at, kBlock), d.get(), n.get(), ctx.get());
        // The block is 0x01 followed by the data, left-padded with zeros to the block size.
        qsizetype start = 0;
        // The marker ends the padding, so zero bytes that begin the data survive: 00 41 was sent
        // as 01 00 41.
        while (start < m.size() && m[start] == '\0')
            ++start;
        if (start >= m.size() || m[start] != '\x01' || m.size() - start - 1 > kChunk)
            Invalid();
        out += m.mid(start + 1);
    }
    return out;
}

QString EncipherConnectionString(const QString& plain)
{
    return QString::fromLatin1(RsaEncipher(EncodeCp1252(plain), PublicExponent(), PublicModulus()).toHex().toUpper());
}

bool LooksEnciphered(const QString& text)
{
    // Each block takes 512 digits. The digits are not deciphered here, so true says nothing about
    // the content.
    if (text.isEmpty() || text.size() % (2 * kBlock) != 0)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

}  // namespace services
