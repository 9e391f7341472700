/*
 * Cuts template lines into tokens and turns token values into text of a given width.
 * TokenizarLinea finds each "@" name, TipoDe classifies it and the token's constructor reads the
 * format written with the name. Type and value are set later, and Value() formats with Formatear
 * and fits the width with Ajustar. The decimals setting is shared by the process and copied when a
 * token is built, so it has to be set before the template is tokenised. TParserTyp stands apart:
 * it scans raw template text for the ticket and copies settings.
 */
#include "printing/uPDToken.h"

#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uArchivoNuevo.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>

#include <cmath>

namespace {

int& DecimalesMoneda()
{
    static int decimales = 2;
    return decimales;
}

bool EsNumerico(TPDFieldType t)
{
    return t == pdftInteger || t == pdftFloat || t == pdftCurrency || t == pdftImporte || t == pdftCantidad ||
           t == pdftPrecio;
}

bool ConDecimales(TPDFieldType t)
{
    return t == pdftFloat || t == pdftCurrency || t == pdftImporte || t == pdftCantidad || t == pdftPrecio;
}

bool EsTexto(TPDFieldType t)
{
    return t == pdftNone || t == pdftString || t == pdftDate || t == pdftDateTime || t == pdftTime;
}

// True when `v` writes more significant digits than a double holds (15): such a number is formatted from its own
// digits (TryFormatDecimal), or it would print as another amount.
bool MasCifrasQueUnDouble(const QString& v)
{
    int cifras = 0;
    bool significativas = false;
    for (const QChar c : v) {
        if (!c.isDigit())
            continue;
        significativas = significativas || c != u'0';
        if (significativas)
            ++cifras;
    }
    return cifras > 15;
}

bool CaracterDeToken(QChar c)
{
    return c.isLetterOrNumber() || c == u'$' || c == u'*' || c == u',' || c == u'.' || c == u':' || c == u'=';
}

}  // namespace

int DecimalesMonedaProceso() { return DecimalesMoneda(); }
void SetDecimalesMonedaProceso(int aDecimales) { DecimalesMoneda() = aDecimales; }

// ---- TPDToken ---------------------------------------------------------------------------------------------------

TPDToken::TPDToken(const QString& aVariable, int Column, TPDTokenType aTipo)
    : FTknType(aTipo), FText(NombreToken(aVariable)), FFullText(aVariable), FFullTextLength(int(aVariable.size()) + 1),
      FColumn(Column), FDecimals(DecimalesMoneda())
{
    CheckFormat();
}

TPDToken::~TPDToken() = default;

// Reads the format signs after the name: "$" or "*" for currency, "." or "," for separators and,
// at the end, the width, with "M" for a value split over lines. CL.10 is ten wide; OB=40M has
// lines of 40. Without one of the signs, trailing digits are part of the name and give no width.
void TPDToken::CheckFormat()
{
    const QString& t = FFullText;
    FHasDigitSmbl = t.contains(u'.') || t.contains(u',');
    FHasCurrencySmbl = t.contains(u'$');
    FHasCurrencyDesc = t.contains(u'*');
    FHasEqualSmbl = t.contains(u'=');
    if ((FHasCurrencySmbl || FHasCurrencyDesc) && FFieldType == pdftNone)
        SetFieldType(pdftCurrency);
    if (FHasDigitSmbl || FHasCurrencySmbl || FHasCurrencyDesc || FHasEqualSmbl) {
        QString s = t;
        const bool m = s.endsWith(u'M');
        if (m)
            s.chop(1);
        qsizetype i = s.size();
        while (i > 0 && s[i - 1].isDigit())
            --i;
        bool ok = false;
        const int largo = s.mid(i).toInt(&ok);
        if (ok)
            FValueLength = largo;
        if (m && ok && largo > 0) {
            FMultiLine = true;
            SetTreatLikeText(true);
            FLineWidth = largo;
            // The line width takes over for split values; the text type set above also keeps
            // SetValue from reading the value as a number.
            FValueLength = -1;
        } else {
            FLineWidth = 0;
        }
    }
    if (FHasDigitSmbl) {
        const qsizetype punto = t.indexOf(u'.'), coma = t.indexOf(u',');
        // The sign written first groups thousands and the other marks decimals: "IM.,12" gives "."
        // and ",", and a single "." gives the same pair.
        const bool primeroPunto = coma < 0 || (punto >= 0 && punto < coma);
        FThousandSeparator = primeroPunto ? u'.' : u',';
        FDecimalSeparator = primeroPunto ? u',' : u'.';
    } else {
        FThousandSeparator = u',';
        FDecimalSeparator = u'.';
    }
    // A T or R in third place with a digit after it truncates or rounds: IMT2 cuts to two
    // decimals, IMR0 rounds to whole numbers. The digit reaches FDecimals here only when the type
    // has decimals; otherwise SetFieldType applies it once such a type is set.
    if (t.size() >= 4 && t[3].isDigit()) {
        const QChar c = t[2].toUpper();
        if (c == u'T')
            FTrunc = t[3].digitValue();
        else if (c == u'R')
            FRound = t[3].digitValue();
        if ((FTrunc >= 0 || FRound >= 0) && ConDecimales(FFieldType))
            FDecimals = FTrunc >= 0 ? FTrunc : FRound;
    }
    ActualizarFormato();
}

void TPDToken::SetFieldType(TPDFieldType aValue)
{
    FFieldType = aValue;
    if (!ConDecimales(aValue))
        FDecimals = 0;
    else if (FTrunc >= 0 || FRound >= 0)
        FDecimals = FTrunc >= 0 ? FTrunc : FRound;
    ActualizarFormato();
}

// Rewrites FDisplayFormat from type and decimals, so it discards a format given by a caller. With
// two decimals an amount gets "#,##0.00", or "#0.00" when ImprimirALoKolvy is on and the token has
// no separator sign. Types without a format here are returned by Formatear as they are.
void TPDToken::ActualizarFormato()
{
    const QString ceros(std::max(0, FDecimals), u'0');
    switch (FFieldType) {
    case pdftDate:
        FDisplayFormat = QStringLiteral("dd/mm/yyyy");
        break;
    case pdftDateTime:
        FDisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
        break;
    case pdftTime:
        FDisplayFormat = QStringLiteral("hh:nn");
        break;
    case pdftInteger:
        FDisplayFormat = QStringLiteral("#0");
        break;
    case pdftFloat:
    case pdftImporte:
    case pdftCantidad:
    case pdftPrecio:
        FDisplayFormat =
            (ImprimirALoKolvy && !FHasDigitSmbl ? QStringLiteral("#0.") : QStringLiteral("#,##0.")) + ceros;
        break;
    case pdftCurrency:
        FDisplayFormat = QStringLiteral("$ #,##0.") + ceros;
        break;
    default:
        FDisplayFormat.clear();
    }
}

void TPDToken::SetTreatLikeText(bool aValue)
{
    FTreatLikeText = aValue;
    if (aValue)
        SetFieldType(pdftString);
}

void TPDToken::SetValue(const QString& aValue)
{
    // Keeps the text as given; only an untyped, non-blank value is tested as a number, and it
    // becomes pdftFloat when it passes.
    FValue = aValue;
    if (FFieldType != pdftNone || FTreatLikeText || aValue.trimmed().isEmpty())
        return;
    const TFormatSettings& fs = FormatSettings();
    QString n = aValue.trimmed();
    n.remove(u'$');
    // Thousands signs go first: with "." for thousands and "," for decimals, "1.234,50" becomes
    // "1234,50" and then "1234.50". In the reverse order both points would be removed.
    n.remove(fs.ThousandSeparator);
    n.replace(fs.DecimalSeparator, u'.');
    TFormatSettings punto = fs;
    punto.DecimalSeparator = u'.';
    double d = 0;
    if (TryStrToFloat(n, d, punto))
        SetFieldType(pdftFloat);
}

// Sets type, width, format and value in the order they depend on each other: SetFieldType rebuilds
// the display format, so the caller's comes after it, and the value comes last, when the type is
// known and needs no guess. A width from the template wins over aMaxLen.
void TPDToken::SetAs(TPDFieldType aTipo, int aMaxLen, const QString& aDispFormat, const QString& aValue)
{
    SetFieldType(aTipo);
    if (FValueLength == -1)
        FValueLength = aMaxLen;
    if (!aDispFormat.isEmpty())
        FDisplayFormat = aDispFormat;
    SetValue(aValue);
}

void TPDToken::SetAsDate(int l, const QString& f, const QString& v) { SetAs(pdftDate, l, f, v); }
void TPDToken::SetAsTime(int l, const QString& f, const QString& v) { SetAs(pdftTime, l, f, v); }
void TPDToken::SetAsDateTime(int l, const QString& f, const QString& v) { SetAs(pdftDateTime, l, f, v); }
void TPDToken::SetAsInteger(int l, const QString& f, const QString& v) { SetAs(pdftInteger, l, f, v); }
void TPDToken::SetAsFloat(int l, const QString& f, const QString& v) { SetAs(pdftFloat, l, f, v); }
void TPDToken::SetAsImporte(int l, const QString& f, const QString& v) { SetAs(pdftImporte, l, f, v); }
void TPDToken::SetAsPrecio(int l, const QString& f, const QString& v) { SetAs(pdftPrecio, l, f, v); }
void TPDToken::SetAsCantidad(int l, const QString& f, const QString& v) { SetAs(pdftCantidad, l, f, v); }
void TPDToken::SetAsCurrency(int l, const QString& f, const QString& v) { SetAs(pdftCurrency, l, f, v); }
void TPDToken::SetAsString(int l, const QString& f, const QString& v) { SetAs(pdftString, l, f, v); }

// Builds the display text in two steps: the template's truncation or rounding on the raw value,
// then the display format. Fitting the result to the column is left to Ajustar.
QString TPDToken::Formatear() const
{
    QString v = FValue;
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = FDecimalSeparator;
    fs.ThousandSeparator = FThousandSeparator;
    if (ConDecimales(FFieldType) || FFieldType == pdftInteger) {
        if (ConDecimales(FFieldType)) {
            // Accepts either separator as the decimal one: with "," for decimals, "1234.5" becomes
            // "1234,5". The value must therefore come without thousands signs.
            v.replace(FThousandSeparator, FDecimalSeparator);
            if (FTrunc >= 0 && v.contains(FDecimalSeparator)) {
                // Zeros are added so that enough digits exist to cut: with T2, "12,5" gives
                // "12,50" and "12,789" gives "12,78". T0 drops the separator too.
                const QString t = v.trimmed() + QStringLiteral("000000000");
                const qsizetype p = t.indexOf(FDecimalSeparator);
                v = t.left(p) + (FTrunc > 0 ? QString(FDecimalSeparator) + t.mid(p + 1, FTrunc) : QString());
            }
            QString exacto;
            // More than 15 digits are rounded from the text itself; shorter numbers go through a
            // double, as do those TryFormatDecimal refuses.
            if (FRound >= 0 && MasCifrasQueUnDouble(v) &&
                TryFormatDecimal(FRound > 0 ? QStringLiteral("0.") + QString(FRound, u'0') : QStringLiteral("0"),
                                 v.trimmed(), FDecimalSeparator, exacto, fs)) {
                v = exacto;
            } else if (FRound >= 0) {
                double d = 0;
                if (TryStrToFloat(v.trimmed(), d, fs)) {
                    const double f = std::pow(10.0, FRound);
                    const double r = std::round(d * f) / f;
                    v = FormatFloat(QStringLiteral("0.") + QString(FRound, u'0'), r, fs);
                    if (FRound == 0)
                        v = FormatFloat(QStringLiteral("0"), r, fs);
                }
            }
        }
    }
    // A blank value stays blank: it is not formatted as zero or as a date.
    if (!FDisplayFormat.isEmpty() && !v.trimmed().isEmpty()) {
        switch (FFieldType) {
        case pdftNone:
        case pdftString:
            v = QString(FDisplayFormat).replace(QStringLiteral("%s"), v);
            break;
        case pdftDate:
        case pdftDateTime:
        case pdftTime:
            v = FormatDateTime(FDisplayFormat, StrToDateTime(v.trimmed()));
            break;
        case pdftInteger:
        case pdftFloat:
        case pdftImporte:
        case pdftCantidad:
        case pdftPrecio: {
            QString exacto;
            v = MasCifrasQueUnDouble(v) && TryFormatDecimal(FDisplayFormat, v.trimmed(), FDecimalSeparator, exacto, fs)
                    ? exacto
                    : FormatFloat(FDisplayFormat, StrToFloat(v.trimmed(), fs), fs);
            break;
        }
        case pdftCurrency: {
            // From the amount's own digits: every amount a document holds (18 digits), none through a double or the
            // currency type (four decimals, about 9.2 * 10^14). Text that is not an amount is refused as before.
            QString exacto;
            v = TryFormatDecimal(FDisplayFormat, v.trimmed(), FDecimalSeparator, exacto, fs)
                    ? exacto
                    : FormatFloat(FDisplayFormat, Currency::Parse(v.trimmed(), FDecimalSeparator).ToDouble(), fs);
            break;
        }
        default:
            break;
        }
    }
    return v;
}

// Fits a formatted value to its column. Text is cut to its width and padded on the right, numbers
// are set to the right unless TruncateRight is on, and other types are returned unchanged.
QString TPDToken::Ajustar(const QString& aValor) const
{
    QString v = aValor;
    int ancho = FMultiLine ? FLineWidth : (FValueLength > 0 ? FValueLength : int(v.size()));
    if (EsTexto(FFieldType)) {
        if (EsNroComp && TruncarNroComp)
            v = TNroComprobanteHelper::NroComp_Completo_PtoVta_4_Digitos(v);
        // For "@CL.10", six columns wide, a longer text is cut to ten characters and "AB" is
        // padded to six.
        v = v.left(ancho);
        return v.leftJustified(FFullTextLength, u' ');
    }
    if (!EsNumerico(FFieldType))
        return v;
    // Default widths apply when neither template nor caller gave one: an amount takes 11, or 14
    // when ExtenderImporte is on; with ImprimirALoKolvy and a separator sign in the token, 13 or
    // 18.
    if (FValueLength == -1) {
        const bool kolvy = ImprimirALoKolvy && FHasDigitSmbl;
        switch (FFieldType) {
        case pdftCantidad:
            ancho = ExtenderCantidad ? (kolvy ? 19 : 14) : (kolvy ? 12 : 9);
            break;
        case pdftPrecio:
            ancho = ExtenderPrecio ? (kolvy ? 18 : 14) : (kolvy ? 13 : 11);
            break;
        case pdftImporte:
            ancho = ExtenderImporte ? (kolvy ? 18 : 14) : (kolvy ? 13 : 11);
            break;
        default:
            ancho = kolvy ? 13 : 11;
        }
    }
    ancho = std::max(ancho, FFullTextLength);
    // A number wider than its column prints whole, past the column: cut, it would read as another amount.
    if (v.size() > ancho && v.trimmed().size() > ancho)
        return v.trimmed();
    if (TruncateRight)
        return v.left(ancho).leftJustified(ancho, u' ');
    return v.size() > ancho ? v.right(ancho) : v.rightJustified(ancho, u' ');
}

QString TPDToken::Value() const { return Ajustar(Formatear()); }

int TPDToken::MultiLinesCount() const
{
    if (FLineWidth <= 0)
        return 1;
    const int n = int(FValue.size());
    // Rounds up: 95 characters in lines of 40 give (95 + 39) / 40 = 3. An empty value still has
    // one line.
    return std::max(1, (n + FLineWidth - 1) / FLineWidth);
}

QString TPDToken::MultiLineValue(int n) const
{
    if (FLineWidth <= 0)
        return n == 1 ? Value() : QString();
    if (n < 1 || n > 255)
        return QString();
    // Cuts the raw value, unformatted, at fixed positions and not at words: with lines of 40,
    // piece 2 starts at position 40. Past the end of the value it gives blanks.
    return FValue.mid(qsizetype(n - 1) * FLineWidth, FLineWidth).leftJustified(FLineWidth, u' ');
}

// ---- Keywords ---------------------------------------------------------------------------------------------------

void TPDKeywords::Cargar()
{
    Control = {QStringLiteral("COPIAS"),
               QStringLiteral("LINEAS"),
               QStringLiteral("REMITO"),
               QStringLiteral("PAUSA"),
               QStringLiteral("SERIE"),
               QStringLiteral("TICKET"),
               QStringLiteral("PARTIDA"),
               QStringLiteral("BASE"),
               QStringLiteral("LINEAENBLANCO"),
               QStringLiteral("TRANSPORTE"),
               QStringLiteral("EXTENDERCANTIDADES"),
               QStringLiteral("EXTENDERIMPORTES"),
               QStringLiteral("EXTENDERPRECIOS"),
               QStringLiteral("ALTOBARRA"),
               QStringLiteral("TRUNCARNUMEROCOMP"),
               QStringLiteral("SALTODELINEAENOBSERVACIONES")};
    Comment = {QStringLiteral("COMENTARIO")};
    Special = {QStringLiteral("NPAGINA"), QStringLiteral("FECHA"), QStringLiteral("HORA")};
    Structr = {QStringLiteral("<-"), QStringLiteral("->")};
    // Each name here needs its entry in TPDLine::Tipografia, where a name outside the table has no
    // effect.
    TypoGph = {QStringLiteral("NORMAL"),     QStringLiteral("EXPANDIDO"), QStringLiteral("COMPRIMIDO"),
               QStringLiteral("SUBRAYON"),   QStringLiteral("SUBRAYOFF"), QStringLiteral("NEGRITAON"),
               QStringLiteral("NEGRITAOFF"), QStringLiteral("NML"),       QStringLiteral("EXP"),
               QStringLiteral("CMP"),        QStringLiteral("SON"),       QStringLiteral("SOF"),
               QStringLiteral("NON"),        QStringLiteral("NOF")};
}

QStringList TPDKeywords::GetKeywordsList() const
{
    QStringList out;
    for (const QStringList* l : {&Control, &Comment, &Special, &Structr, &TypoGph})
        for (const QString& k : *l) {
            QString t = k;
            while (!t.isEmpty() && t.back().isSpace())
                t.chop(1);
            out << t;
        }
    return out;
}

TPDTokenType TPDKeywords::TipoDe(const QString& aTextoToken) const
{
    // Only ":" or "=" ends the name: "COPIAS:2" is looked up as "COPIAS". The match is on the
    // whole name, so "EXP" and "EXPANDIDO" do not clash. A name found in no list counts as a
    // variable, ttKeyword.
    qsizetype fin = aTextoToken.size();
    for (qsizetype i = 0; i < aTextoToken.size(); ++i)
        if (aTextoToken[i] == u':' || aTextoToken[i] == u'=') {
            fin = i;
            break;
        }
    const QString k = aTextoToken.left(fin);
    const std::pair<const QStringList*, TPDTokenType> listas[] = {
        {&Control, ttCtrl}, {&Comment, ttComment}, {&Special, ttSpecial}, {&Structr, ttStructr}, {&TypoGph, ttTypoGph}};
    for (const auto& [lista, tipo] : listas)
        for (const QString& p : *lista)
            if (p.compare(k, Qt::CaseInsensitive) == 0)
                return tipo;
    return ttKeyword;
}

// ---- Syntax -----------------------------------------------------------------------------------------------------

QString NombreToken(const QString& aTextoToken)
{
    // The name is the leading letters and digits: CL.10 gives CL. With T or R in third place and a
    // digit in fourth, it is the first two characters: IMT2.10 gives IM, while TOTAL stays whole.
    qsizetype n = 0;
    while (n < aTextoToken.size() && aTextoToken[n].isLetterOrNumber())
        ++n;
    if (n >= 4 && (aTextoToken[2] == u'T' || aTextoToken[2] == u'R') && aTextoToken[3].isDigit())
        return aTextoToken.left(2).toUpper();
    return aTextoToken.left(n).toUpper();
}

// aColumna is the one-based column of "@", so the search starts there and passes over earlier
// text. One character after the keyword is skipped as separator, then the letters and digits up to
// the end of the line are joined: "@COPIAS: 2" gives "2".
QString ValorControl(const QString& aLinea, int aColumna, const QString& aKeyword)
{
    const qsizetype i = aLinea.indexOf(aKeyword, std::max(0, aColumna - 1), Qt::CaseInsensitive);
    if (i < 0)
        return QString();
    QString valor;
    for (qsizetype k = i + aKeyword.size() + 1; k < aLinea.size(); ++k)
        if (aLinea[k].isLetterOrNumber())
            valor += aLinea[k];
    return valor;
}

std::unique_ptr<TPDToken> CrearToken(TPDTokenType aTipo, const QString& aTexto, int aColumna)
{
    switch (aTipo) {
    case ttCtrl:
        return std::make_unique<TPDCtrlToken>(aTexto, aColumna);
    case ttComment:
        return std::make_unique<TPDCommentToken>(aTexto, aColumna);
    case ttSpecial:
        return std::make_unique<TPDSpecialToken>(aTexto, aColumna);
    case ttStructr:
        return std::make_unique<TPDSTructrToken>(aTexto, aColumna);
    case ttTypoGph:
        return std::make_unique<TPDTypoGphToken>(aTexto, aColumna);
    default:
        return std::make_unique<TPDKeywordToken>(aTexto, aColumna);
    }
}

TLineaTokenizada TokenizarLinea(const QString& aLinea, const TPDKeywords& aKeywords, int aFila)
{
    TLineaTokenizada out;
    QString& s = out.Texto;
    s = aLinea;
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] != u'@') {
            ++i;
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == u'@') {
            // A doubled "@" stands for a printed one. The removed character is made up for with a
            // blank at the next gap, so what follows keeps its column: in "A@@B  C" the C stays at
            // position 6.
            s.remove(i + 1, 1);
            const qsizetype blanco = s.indexOf(u' ', i + 1);
            if (blanco < 0)
                s.append(u' ');
            else
                s.insert(blanco, u' ');
            ++i;
            continue;
        }
        qsizetype fin = i + 1;
        while (fin < s.size() && CaracterDeToken(s[fin]))
            ++fin;
        const QString texto = s.mid(i + 1, fin - i - 1);
        const TPDTokenType tipo = aKeywords.TipoDe(texto);
        std::unique_ptr<TPDToken> t = CrearToken(tipo, texto, int(i) + 1);
        t->SetRow(aFila);
        t->SetOrder(int(out.Tokens.size()));
        // Read now because TPDLine::Analize leaves the value of control tokens alone.
        if (tipo == ttCtrl)
            t->SetValue(ValorControl(s, int(i) + 1, t->Text()));
        out.Tokens.push_back(std::move(t));
        i = fin;
        if (s.mid(i).trimmed().isEmpty())
            break;
    }
    return out;
}

QStringList LeerPlantilla(const QString& aArchivo)
{
    QFile f(aArchivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer la plantilla de impresión %1: %2")
                            .arg(aArchivo, MotivoFallaArchivo(f, errno)));
    // The pair comes first in the pattern, or a Windows line end would count as two breaks.
    static const QRegularExpression saltos(QStringLiteral("\r\n|\n|\r"));
    QStringList lineas = DecodeCp1252(f.readAll()).split(saltos);
    // A final line break leaves an empty last element, which is not a line; an empty file gives an
    // empty list.
    if (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

// ---- Quick scan -------------------------------------------------------------------------------------------------

namespace {

QStringList LineasMayusculas(const QString& aTyp)
{
    static const QRegularExpression saltos(QStringLiteral("\r\n|\n|\r"));
    return aTyp.toUpper().split(saltos);
}

// From the eighth character of a "@TICKET" or "@COPIAS" line (counted from its "@"), past blanks, ":" and "=".
qsizetype DespuesDeClave(const QString& aLinea, const QString& aClave)
{
    // Both keys have seven characters, and the line must contain aClave. For "@COPIAS: 2" the scan
    // starts at 7 and stops at 9, on the 2.
    qsizetype k = aLinea.indexOf(aClave) + 7;
    while (k < aLinea.size() && (aLinea[k] == u' ' || aLinea[k] == u':' || aLinea[k] == u'='))
        ++k;
    return k;
}

bool TicketSi(const QString& aLinea)
{
    const qsizetype k = DespuesDeClave(aLinea, QStringLiteral("@TICKET"));
    return k < aLinea.size() && aLinea[k] == u'S';
}

}  // namespace

bool TParserTyp::IsTicketMode(const QString& aTyp)
{
    for (const QString& l : LineasMayusculas(aTyp))
        if (l.contains(QStringLiteral("@TICKET")))
            return TicketSi(l);
    return false;
}

// True for an empty template, or for one in ticket mode with more than one copy. The two settings
// may come in either order, so the result is worked out again at each.
bool TParserTyp::ReplaceNewPageByEndDoc(const QString& aTyp)
{
    if (aTyp.isEmpty())
        return true;
    bool ticket = false, vioTicket = false, leyoCopias = false;
    int copias = 1;
    bool resultado = false;
    for (const QString& l : LineasMayusculas(aTyp)) {
        if (l.contains(QStringLiteral("@TICKET"))) {
            ticket = TicketSi(l);
            vioTicket = true;
            resultado = ticket && copias > 1;
            // Without ticket mode the result is false whatever the copies, so the scan can stop.
            if (leyoCopias || !ticket)
                break;
        } else if (l.contains(QStringLiteral("@COPIAS"))) {
            qsizetype k = DespuesDeClave(l, QStringLiteral("@COPIAS"));
            qsizetype f = k;
            while (f < l.size() && l[f].isDigit())
                ++f;
            // No digits give 0 copies, which ends the scan with false.
            copias = l.mid(k, f - k).toInt();
            leyoCopias = true;
            resultado = ticket && copias > 1;
            if (vioTicket || copias < 2)
                break;
        }
    }
    return resultado;
}
