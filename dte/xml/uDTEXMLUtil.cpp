#include "dte/xml/uDTEXMLUtil.h"

#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>

namespace {

QString Dos(int n) { return QString::number(n).rightJustified(2, u'0'); }

QString FechaConGuiones(TDateTime value)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    return QString::number(y).rightJustified(4, u'0') + u'-' + Dos(m) + u'-' + Dos(d);
}

// The two digits of `n` (0 to 99) written at `q`.
void DosDigitos(char* q, int n)
{
    q[0] = char('0' + n / 10);
    q[1] = char('0' + n % 10);
}

// "yyyy-mm-dd" written at `buf` (10 characters); each part within its width.
void EscribirAnioMesDia(char* buf, int y, int m, int d)
{
    DosDigitos(buf, y / 100);
    DosDigitos(buf + 2, y % 100);
    buf[4] = '-';
    DosDigitos(buf + 5, m);
    buf[7] = '-';
    DosDigitos(buf + 8, d);
}

// "yyyy-mm-dd" written into `buf` (10 characters) when the year has at most four digits; false otherwise.
bool EscribirFechaConGuiones(TDateTime value, char* buf)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    if (y < 0 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    EscribirAnioMesDia(buf, y, m, d);
    return true;
}

}  // namespace

QString TDTEXMLUtil::DateTimeToStr(TDateTime Value)
{
    char buf[10];
    return EscribirFechaConGuiones(Value, buf) ? QString::fromLatin1(buf, 10) : FechaConGuiones(Value);
}

void AgregarFechaXml(QString& Salida, TDateTime Valor)
{
    char buf[10];
    if (EscribirFechaConGuiones(Valor, buf))
        Salida.append(QLatin1StringView(buf, 10));
    else
        Salida.append(FechaConGuiones(Valor));
}

QString TDTEXMLUtil::GetTimeStamp() { return FechaHoraXML(Now()); }

namespace {

// Room for the longest plain decimal form of a double: "-0.", 323 zeros and 15 digits (the smallest subnormal).
constexpr int LargoDecimalXml = LargoMaximoFloatXml;
static_assert(LargoDecimalXml >= 3 + 323 + 15);

// The plain decimal form of FloatToXmlString written into `buf` (LargoDecimalXml characters); answers its length.
int EscribirDecimalXml(double Value, char* buf)
{
    if (!std::isfinite(Value))
        throw EConvertError(QStringLiteral("El valor numérico no tiene una forma decimal válida para el XML."));
    char* const fin = buf + LargoDecimalXml;
    if (Value == 0.0) {
        buf[0] = '0';
        return 1;
    }
    // A whole number of at most 15 digits is written exactly by the rule below: its digits, nothing more.
    if (std::fabs(Value) < 1e15 && Value == std::trunc(Value))
        return int(std::to_chars(buf, fin, static_cast<long long>(Value)).ptr - buf);

    // 15 significant digits, correctly rounded from the binary value, as "%.14e" writes them:
    // "d.dddddddddddddde[+-]xx".
    char cientifico[40];
    const char* const finCientifico =
        std::to_chars(cientifico, cientifico + sizeof cientifico, std::fabs(Value), std::chars_format::scientific, 14)
            .ptr;
    const char* e = cientifico;
    while (e < finCientifico && *e != 'e')
        ++e;
    char digits[16];
    int nd = 0;
    digits[nd++] = cientifico[0];
    for (const char* p = cientifico + 2; p < e && nd < 16; ++p)
        digits[nd++] = *p;
    int exponent = 0;
    const bool negativo = e + 1 < finCientifico && e[1] == '-';
    for (const char* p = e + 2; p < finCientifico; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativo)
        exponent = -exponent;
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    // Place the decimal point: the first digit has weight 10^exponent.
    char* q = buf;
    if (Value < 0)
        *q++ = '-';
    const int intDigits = exponent + 1;
    if (intDigits <= 0) {
        *q++ = '0';
        *q++ = '.';
        q = std::fill_n(q, -intDigits, '0');
        q = std::copy_n(digits, nd, q);
    } else if (intDigits >= nd) {
        q = std::copy_n(digits, nd, q);
        q = std::fill_n(q, intDigits - nd, '0');
    } else {
        q = std::copy_n(digits, intDigits, q);
        *q++ = '.';
        q = std::copy_n(digits + intDigits, nd - intDigits, q);
    }
    return int(q - buf);
}

}  // namespace

QString TDTEXMLUtil::FloatToXmlString(double Value)
{
    char buf[LargoDecimalXml];
    const int n = EscribirDecimalXml(Value, buf);
    return QString::fromLatin1(buf, n);
}

int EscribirFloatXml(double Valor, char* Destino) { return EscribirDecimalXml(Valor, Destino); }

void AgregarFloatXml(QString& Salida, double Valor)
{
    char buf[LargoDecimalXml];
    const int n = EscribirDecimalXml(Valor, buf);
    Salida.append(QLatin1StringView(buf, n));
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
        if (u >= 0x80 || u == u'&' || u == u'<' || u == u'>') {
            QString s(LargoXmlString(Value), Qt::Uninitialized);
            EscribirXmlString(reinterpret_cast<char16_t*>(s.data()), Value);
            return s;
        }
    }
    return Value;
}

namespace {

// How many units the escaped form of `u` takes beyond the one it had.
int LargoDeMas(char16_t u)
{
    if (u > u'>' && u < 0xC1)
        return 0;
    if (u == u'&')
        return 4;  // "&amp;"
    if (u == u'<' || u == u'>')
        return 3;                       // "&lt;", "&gt;"
    return IsEscapedAccent(u) ? 5 : 0;  // "&#xHH;"
}

}  // namespace

qsizetype LargoXmlString(QStringView Valor)
{
    qsizetype largo = Valor.size();
    for (const QChar c : Valor)
        largo += LargoDeMas(c.unicode());
    return largo;
}

char16_t* EscribirXmlString(char16_t* Destino, QStringView Valor)
{
    // "&" becomes "&amp;" and an accented letter "&#xHH;" in one pass; neither writes a "<" or ">", so escaping
    // those in the same pass gives what escaping them afterwards gives.
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    const auto escribir = [&Destino](const char16_t* referencia, int largo) {
        Destino = std::copy_n(referencia, largo, Destino);
    };
    for (const QChar c : Valor) {
        const char16_t u = c.unicode();
        switch (LargoDeMas(u)) {
        case 0:
            *Destino++ = u;
            break;
        case 4:
            escribir(u"&amp;", 5);
            break;
        case 3:
            escribir(u == u'<' ? u"&lt;" : u"&gt;", 4);
            break;
        default: {
            const char16_t numerica[6] = {u'&', u'#', u'x', Hex[(u >> 4) & 0xF], Hex[u & 0xF], u';'};
            escribir(numerica, 6);
            break;
        }
        }
    }
    return Destino;
}

void AgregarXmlString(QString& Salida, QStringView Valor)
{
    // A view of Salida itself would not outlive Salida growing: it is copied first.
    const std::less<const QChar*> antes;
    if (!Valor.isEmpty() && !antes(Valor.data(), Salida.constData()) &&
        antes(Valor.data(), Salida.constData() + Salida.size())) {
        const QString copia = Valor.toString();
        AgregarXmlString(Salida, copia);
        return;
    }
    const qsizetype desde = Salida.size();
    Salida.resize(desde + LargoXmlString(Valor));
    EscribirXmlString(reinterpret_cast<char16_t*>(Salida.data()) + desde, Valor);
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
    // Every part within its width: written from its digits, with no text in between.
    if (y >= 0 && y <= 9999 && m >= 0 && m <= 99 && d >= 0 && d <= 99 && h >= 0 && h <= 99 && n >= 0 && n <= 99 &&
        s >= 0 && s <= 99) {
        char buf[19];
        EscribirAnioMesDia(buf, y, m, d);
        buf[10] = 'T';
        DosDigitos(buf + 11, h);
        buf[13] = ':';
        DosDigitos(buf + 14, n);
        buf[16] = ':';
        DosDigitos(buf + 17, s);
        return QString::fromLatin1(buf, 19);
    }
    return QString::number(y).rightJustified(4, u'0') + u'-' + Dos(m) + u'-' + Dos(d) + u'T' + Dos(h) + u':' + Dos(n) +
           u':' + Dos(s);
}

QString CortarTexto(const QString& Texto, int Longitud) { return Texto.left(UnidadesCortadas(Texto, Longitud)); }

qsizetype UnidadesCortadas(QStringView Texto, int Longitud)
{
    if (Longitud < 1)
        return 0;
    // No more units than the limit: no more characters either.
    if (Texto.size() <= Longitud)
        return Texto.size();
    qsizetype unidades = 0;
    int caracteres = 0;
    while (unidades < Texto.size() && caracteres < Longitud) {
        const bool par =
            Texto[unidades].isHighSurrogate() && unidades + 1 < Texto.size() && Texto[unidades + 1].isLowSurrogate();
        unidades += par ? 2 : 1;
        ++caracteres;
    }
    return unidades;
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

TAmbitoIso88591::TAmbitoIso88591(qint32 Folio, int TipoDTE)
    : FEsDTE(true), FFolio(Folio), FTipoDTE(TipoDTE), FAnterior(gAmbitoIso88591)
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
            ManagedLog().Write(ltAudit,
                               QStringLiteral("%1: caracteres fuera de ISO-8859-1 reemplazados por su "
                                              "equivalente simple o por \"?\" (%2)")
                                   .arg(FEsDTE ? QStringLiteral("DTE F%1T%2").arg(FFolio).arg(FTipoDTE) : FDocumento,
                                        caracteres.join(QStringLiteral(", "))));
        } catch (...) {
            // A log that cannot be written must not undo the document.
        }
    }
}

QString TextoElementoXml(const QString& Texto, int Longitud)
{
    return TDTEXMLUtil::StringToXmlString(CortarTexto(TextoIso88591(Texto), Longitud));
}

void AgregarTextoElementoXml(QString& Salida, const QString& Texto, int Longitud)
{
    const QString iso = TextoIso88591(Texto);
    AgregarXmlString(Salida, QStringView(iso).left(UnidadesCortadas(iso, Longitud)));
}
