#pragma once
// Well-formedness and check-digit tests of tax identifiers: the Chilean RUT, the Argentine CUIT, and a dispatcher
// by legislation. None of them throws: malformed input answers false.

#include <QString>

// Chilean RUT written as number, "-" and check character ("12345678-5", "100008-K"). The number is decimal
// between 100000 and 99999999 (no thousands dots); the check character is a digit or an upper-case "K".
bool ValidarRUT(const QString& Rut);

// Argentine CUIT: 11 digits, or 13 characters with "-" in the 3rd and 12th positions ("20-12345678-6").
bool ValidarCUIT(const QString& Cuit);

// Blank identifier: true (an absent identifier is acceptable). Legislacion 0 (Argentina) checks a CUIT,
// 1 (Chile) a RUT; any other legislation answers true.
bool ValidarIdentificadorTributario(const QString& Id, int Legislacion);

// Check character that a RUT number needs ("0"-"9" or "K"); the number is taken as its decimal digits padded
// with zeros on the left to eight. Empty for a number outside 0..99999999.
QString DigitoVerificadorRUT(qint64 Numero);

// What is wrong with a RUT of the company's own (dots, zeros on the left, blanks around and a lower-case "k"
// allowed), as the rest of a sentence that starts with what was not done: empty when it is valid; else Sujeto ("el
// RUT de la empresa") and "está en blanco.", ", <RUT>, no es válido: su dígito verificador debería ser <D>." when
// only the check character is wrong, or ", \"<RUT>\", no es un RUT válido (número, guion y dígito verificador).".
QString MotivoRutPropioInvalido(const QString& Rut, const QString& Sujeto = QStringLiteral("el RUT de la empresa"));
