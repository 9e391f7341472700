#include "dte/model/uIdentificadorTributario.h"

#include "platform/rtl/Strings.h"

#include <array>

namespace {

// Lenient decimal integer: leading blanks, an optional sign, then digits and nothing else. Anything unreadable
// (also a value beyond 64 bits) gives -1. Hexadecimal forms are deliberately not accepted.
qint64 LeerEnteroLaxo(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negativo = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negativo = s[i] == u'-';
        ++i;
    }
    if (i >= s.size())
        return -1;
    qint64 valor = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        if (valor > (Q_INT64_C(999999999999999999) - (c - u'0')) / 10)
            return -1;
        valor = valor * 10 + (c - u'0');
    }
    return negativo ? -valor : valor;
}

bool EsDigitoAscii(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

QString DigitoVerificadorRUT(qint64 Numero)
{
    if (Numero < 0 || Numero > 99999999)
        return QString();
    static constexpr std::array<int, 8> Pesos = {3, 2, 7, 6, 5, 4, 3, 2};
    const QString digitos = QString::number(Numero).rightJustified(8, u'0');
    int suma = 0;
    for (int i = 0; i < 8; ++i)
        suma += (digitos[i].unicode() - u'0') * Pesos[i];
    const int x = 11 - suma % 11;
    if (x == 11)
        return QStringLiteral("0");
    if (x == 10)
        return QStringLiteral("K");
    return QString::number(x);
}

bool ValidarRUT(const QString& Rut)
{
    const QString texto = Trim(Rut);
    if (texto.isEmpty())
        return false;
    const int guion = texto.indexOf(u'-');
    if (guion < 0)
        return false;
    const qint64 numero = LeerEnteroLaxo(texto.left(guion));
    if (numero < 100000 || numero > 99999999)
        return false;
    const QString verificador = texto.mid(guion + 1);
    if (verificador.size() != 1)
        return false;
    const QChar c = verificador[0];
    if (!EsDigitoAscii(c) && c != u'K')
        return false;
    return verificador == DigitoVerificadorRUT(numero);
}

bool ValidarCUIT(const QString& Cuit)
{
    QString texto = Trim(Cuit);
    if (texto.size() == 13 && texto[2] == u'-' && texto[11] == u'-')
        texto = texto.left(2) + texto.mid(3, 8) + texto.mid(12, 1);
    else if (texto.size() != 11)
        return false;
    static constexpr std::array<int, 10> Pesos = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int suma = 0;
    for (int i = 0; i < 10; ++i) {
        if (!EsDigitoAscii(texto[i]))
            return false;
        suma += (texto[i].unicode() - u'0') * Pesos[i];
    }
    int x = 11 - suma % 11;
    if (x == 11)
        x = 0;
    return QString::number(x) == texto.mid(10, 1);
}

bool ValidarIdentificadorTributario(const QString& Id, int Legislacion)
{
    if (Trim(Id).isEmpty())
        return true;
    switch (Legislacion) {
    case 0:
        return ValidarCUIT(Id);
    case 1:
        return ValidarRUT(Id);
    default:
        return true;
    }
}

QString MotivoRutPropioInvalido(const QString& Rut, const QString& Sujeto)
{
    QString rut = Rut.trimmed().toUpper();
    rut.remove(u'.');
    while (rut.startsWith(u'0'))
        rut.remove(0, 1);
    if (ValidarRUT(rut))
        return QString();
    if (rut.isEmpty())
        return Sujeto + QStringLiteral(" está en blanco.");
    const qsizetype guion = rut.indexOf(u'-');
    bool numero = false;
    const qint64 n = guion > 0 ? rut.left(guion).toLongLong(&numero) : 0;
    if (numero && n >= 100000 && n <= 99999999 && rut.size() == guion + 2)
        return Sujeto + QStringLiteral(", %1, no es válido: su dígito verificador debería ser %2.")
                            .arg(Rut.trimmed(), DigitoVerificadorRUT(n));
    return Sujeto +
           QStringLiteral(", \"%1\", no es un RUT válido (número, guion y dígito verificador).").arg(Rut.trimmed());
}
