#include "dte/xml/uDTEXMLUtil.h"

#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

QString Dos(int n) { return QString::number(n).rightJustified(2, u'0'); }

QString FechaConGuiones(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QString::number(y).rightJustified(4, u'0') + u'-' + Dos(m) + u'-' + Dos(d);
}

}  // namespace

QString TDTEXMLUtil::DateTimeToStr(TDateTime Value) { return FechaConGuiones(Value); }

QString TDTEXMLUtil::GetTimeStamp() { return FechaHoraXML(Now()); }

QString TDTEXMLUtil::FloatToXmlString(double Value)
{
    if (!std::isfinite(Value))
        throw EConvertError(QStringLiteral("El valor numérico no tiene una forma decimal válida para el XML."));
    if (Value == 0.0)
        return QStringLiteral("0");
    // A whole number of at most 15 digits is written exactly by the rule below: its digits, nothing more.
    if (std::fabs(Value) < 1e15 && Value == std::trunc(Value))
        return QString::number(qint64(Value));

    // 15 significant digits, correctly rounded from the binary value: "d.dddddddddddddde[+-]xx".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(Value));
    const QByteArray text(buf);
    const int e = text.indexOf('e');
    QByteArray digits = text.left(1) + text.mid(2, e - 2);
    const int exponent = std::atoi(text.constData() + e + 1);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);

    // Place the decimal point: the first digit has weight 10^exponent.
    QByteArray plain;
    const int intDigits = exponent + 1;
    if (intDigits <= 0) {
        plain = "0." + QByteArray(-intDigits, '0') + digits;
    } else if (intDigits >= digits.size()) {
        plain = digits + QByteArray(intDigits - digits.size(), '0');
    } else {
        plain = digits.left(intDigits) + '.' + digits.mid(intDigits);
    }
    if (Value < 0)
        plain.prepend('-');
    return QString::fromLatin1(plain);
}

TDateTime TDTEXMLUtil::XmlStringToDateTime(const QString& Value)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = forma.match(Value.trimmed());
    TDateTime result = 0;
    if (!m.hasMatch() || !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), result))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(Value));
    return result;
}

double TDTEXMLUtil::XmlStringToExtended(const QString& Value)
{
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    return StrToFloat(Value, fs);
}

QString TDTEXMLUtil::StringToXmlString(const QString& Value)
{
    // Plain ASCII without "&", "<" or ">" comes out as it went in: every letter written as a reference lies beyond
    // ASCII.
    for (const QChar c : Value) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || u == u'&' || u == u'<' || u == u'>')
            return EscapeLtGt(EscapeXMLAccents(Value));
    }
    return Value;
}

QString TDTEXMLUtil::StringToXmlEscapedString(const QString& AValue)
{
    QString s = EscapeXMLText(AValue);
    s.replace(u'"', QStringLiteral("&quot;"));
    s.replace(u'\'', QStringLiteral("&apos;"));
    return s;
}

QString FormatearFechaSQL(TDateTime Fecha)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(Fecha, y, m, d);
    return QString::number(y).rightJustified(4, u'0') + Dos(m) + Dos(d);
}

QString FechaHoraXML(TDateTime FechaHora)
{
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDateTime(FechaHora, y, m, d, h, n, s, ms);
    return QString::number(y).rightJustified(4, u'0') + u'-' + Dos(m) + u'-' + Dos(d) + u'T' + Dos(h) + u':' + Dos(n) +
           u':' + Dos(s);
}

QString CortarTexto(const QString& Texto, int Longitud)
{
    if (Longitud < 1)
        return QString();
    int unidades = 0;
    int caracteres = 0;
    while (unidades < Texto.size() && caracteres < Longitud) {
        const bool par =
            Texto[unidades].isHighSurrogate() && unidades + 1 < Texto.size() && Texto[unidades + 1].isLowSurrogate();
        unidades += par ? 2 : 1;
        ++caracteres;
    }
    return Texto.left(unidades);
}

namespace {

thread_local TAmbitoIso88591* gAmbitoIso88591 = nullptr;

// The plain equivalent of a character Windows-1252 adds to ISO-8859-1; nullptr for any other character.
const char* EquivalenteCp1252(char16_t c)
{
    switch (c) {
    case u'€':
        return "EUR";
    case u'‚':  // single low-9 quotation mark
    case u'‘':
    case u'’':
        return "'";
    case u'„':
    case u'“':
    case u'”':
        return "\"";
    case u'…':
        return "...";
    case u'–':
    case u'—':
        return "-";
    case u'ƒ':
        return "f";
    case u'†':
    case u'‡':
        return "+";
    case u'ˆ':
        return "^";
    case u'‰':
        return "%o";
    case u'Š':
        return "S";
    case u'š':
        return "s";
    case u'‹':
        return "<";
    case u'›':
        return ">";
    case u'Œ':
        return "OE";
    case u'œ':
        return "oe";
    case u'Ž':
        return "Z";
    case u'ž':
        return "z";
    case u'Ÿ':
        return "Y";
    case u'•':
        return "*";
    case u'˜':
        return "~";
    case u'™':
        return "(TM)";
    default:
        return nullptr;
    }
}

}  // namespace

QString TextoIso88591(const QString& Texto)
{
    qsizetype i = 0;
    while (i < Texto.size() &&
           (Texto[i].unicode() < 0x80 || (Texto[i].unicode() >= 0xA0 && Texto[i].unicode() <= 0xFF)))
        ++i;
    if (i == Texto.size())
        return Texto;
    QString salida = Texto.left(i);
    salida.reserve(Texto.size() + 8);
    int reemplazos = 0;
    for (; i < Texto.size(); ++i) {
        const char16_t c = Texto[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            salida += QChar(c);
            continue;
        }
        ++reemplazos;
        char32_t punto = c;
        if (const char* equivalente = EquivalenteCp1252(c)) {
            salida += QLatin1String(equivalente);
        } else {
            // A pair of surrogates is one character: one "?".
            if (QChar::isHighSurrogate(c) && i + 1 < Texto.size() && Texto[i + 1].isLowSurrogate())
                punto = QChar::surrogateToUcs4(c, Texto[++i].unicode());
            salida += u'?';
        }
        if (gAmbitoIso88591)
            gAmbitoIso88591->FCaracteres.insert(punto);
    }
    if (gAmbitoIso88591)
        gAmbitoIso88591->FReemplazos += reemplazos;
    return salida;
}

TAmbitoIso88591::TAmbitoIso88591(const QString& Documento) : FDocumento(Documento), FAnterior(gAmbitoIso88591)
{
    gAmbitoIso88591 = this;
}

TAmbitoIso88591::~TAmbitoIso88591()
{
    gAmbitoIso88591 = FAnterior;
    if (FReemplazos > 0) {
        try {
            QStringList caracteres;
            for (const char32_t c : FCaracteres)
                caracteres << QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
            ManagedLog().Write(ltAudit, QStringLiteral("%1: caracteres fuera de ISO-8859-1 reemplazados por su "
                                                       "equivalente simple o por \"?\" (%2)")
                                            .arg(FDocumento, caracteres.join(QStringLiteral(", "))));
        } catch (...) {
            // A log that cannot be written must not undo the document.
        }
    }
}

QString TextoElementoXml(const QString& Texto, int Longitud)
{
    return TDTEXMLUtil::StringToXmlString(CortarTexto(TextoIso88591(Texto), Longitud));
}
