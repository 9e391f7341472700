/*
 * Turns value-kind keywords into display masks, edit masks and maximum values, and rounds values
 * to the decimals their mask shows. The constructor stores the display masks and maxima and
 * derives the edit masks from them once. The lookups and roundings read the stored members on each
 * call, so a changed display mask affects the next display format and rounding, but not the edit
 * mask. Some results also depend on the global format settings: the thousands separator at
 * construction, and the decimal separator when a maximum is written as text.
 */
#include "foundation/UEdicion.h"

#include "foundation/uMathUtils.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <cmath>

namespace {

// Edit mask of a display mask: without the thousands separator and, for numbers, cut before the first ";".
QString MascaraDeEdicion(const QString& mask, bool cortar)
{
    // With "," as the separator, "#,##0.00;-#,##0.00" loses its commas and is then cut at the ";",
    // leaving "###0.00". Date masks pass cortar as false and keep any ";".
    QString result = mask;
    result.remove(FormatSettings().ThousandSeparator);
    if (cortar) {
        const qsizetype p = result.indexOf(u';');
        if (p >= 0) {
            result.truncate(p);
        }
    }
    return result;
}

// The first mask when it has more decimals than the second; the second one otherwise (ties included).
const QString& MasDecimales(const QString& a, const QString& b)
{
    // Answers a reference to one of its arguments, so both must outlive the use of the result; the
    // callers here pass members and copy the result. "0.00" against "0.0000" gives the second.
    return TEdicion::GetDecimalsFromNumericMask(a) > TEdicion::GetDecimalsFromNumericMask(b) ? a : b;
}

// Truncation goes toward zero, so negative values work too: -2.5 has a fraction and -3 has none.
bool TieneFraccion(double x) { return x != std::trunc(x); }

}  // namespace

TEdicion::TEdicion(const QString& pMaskFech, const QString& pMaskCant, const QString& pMaskImp, const QString& pMaskUni,
                   const QString& pMaskCon, const QString& pMaskPre, const QString& pMaskCot, const QString& pMaskCotCN,
                   double pMaxCant, double pMaxImp, double pMaxUni, double pMaxCon, double pMaxPre, double pMaxCot,
                   double pMaxCotCN)
    : MaskFech(pMaskFech), FMaskPor(QStringLiteral("##0.00")), FMaskCant(pMaskCant), FMaskImp(pMaskImp),
      FMaskUni(pMaskUni), FMaskCot(pMaskCot), FMaskCon(pMaskCon), FMaskCotCN(pMaskCotCN), FMaskPre(pMaskPre),
      FMaxCant(pMaxCant), FMaxImp(pMaxImp), FMaxUni(pMaxUni), FMaxCot(pMaxCot), FMaxCon(pMaxCon), FMaxCotCN(pMaxCotCN),
      FMaxPre(pMaxPre)
{
    // Done in the body because it reads the display masks, which must already be initialized. The
    // percentage has no edit mask member; GetEditFormat answers a fixed one.
    MaskEditFech = MascaraDeEdicion(MaskFech, false);
    MaskEditCant = MascaraDeEdicion(FMaskCant, true);
    MaskEditImp = MascaraDeEdicion(FMaskImp, true);
    MaskEditUni = MascaraDeEdicion(FMaskUni, true);
    MaskEditCon = MascaraDeEdicion(FMaskCon, true);
    MaskEditPre = MascaraDeEdicion(FMaskPre, true);
    MaskEditCot = MascaraDeEdicion(FMaskCot, true);
    MaskEditCotCN = MascaraDeEdicion(FMaskCotCN, true);
}

QString TEdicion::GetDisplayFormat(const QString& ConstMask) const
{
    const QString k = UpperCase(ConstMask);
    if (k == u"CANTIDAD")
        return FMaskCant;
    if (k == u"HORA")
        return QStringLiteral("hh:nn");
    if (k == u"IMPORTE")
        return FMaskImp;
    if (k == u"PRECIO")
        return FMaskPre;
    if (k == u"COTIZ")
        return FMaskCot;
    if (k == u"UNIDAD")
        return FMaskUni;
    if (k == u"PORCEN")
        return QStringLiteral("##0.00");
    // The combined kinds take whichever mask shows more decimals, so that neither value loses
    // digits; on a tie the unit mask is used.
    if (k == u"PREUNI")
        return MasDecimales(FMaskPre, FMaskUni);
    if (k == u"IMPORCONTA")
        return FMaskCon;
    if (k == u"COTIZCONTA")
        return FMaskCotCN;
    if (k == u"IMPUNI")
        return MasDecimales(FMaskImp, FMaskUni);
    // Text that is no keyword is taken as a mask in its own right, so "#,##0.0" comes back
    // unchanged, but letters come back in upper case.
    return k;
}

QString TEdicion::GetEditFormat(const QString& ConstMask) const
{
    // The keywords are those of GetDisplayFormat except "HORA", which has no entry here and comes
    // back as plain text.
    const QString k = UpperCase(ConstMask);
    if (k == u"CANTIDAD")
        return MaskEditCant;
    if (k == u"IMPORTE")
        return MaskEditImp;
    if (k == u"PRECIO")
        return MaskEditPre;
    if (k == u"COTIZ")
        return MaskEditCot;
    if (k == u"UNIDAD")
        return MaskEditUni;
    if (k == u"PORCEN")
        return QStringLiteral("##0.00");
    if (k == u"PREUNI")
        return MasDecimales(MaskEditPre, MaskEditUni);
    if (k == u"IMPORCONTA")
        return MaskEditCon;
    if (k == u"COTIZCONTA")
        return MaskEditCotCN;
    if (k == u"IMPUNI")
        return MasDecimales(MaskEditImp, MaskEditUni);
    return k;
}

// For the combined kinds the larger maximum wins, independently of which mask is used: with price
// "0.00" up to 9999 and unit "0.0000" up to 999, PREUNI has the unit's mask and the price's
// maximum.
QString TEdicion::GetMaxValue(const QString& ConstMask) const
{
    const QString k = UpperCase(ConstMask);
    double value;
    if (k == u"CANTIDAD")
        value = FMaxCant;
    else if (k == u"IMPORTE")
        value = FMaxImp;
    else if (k == u"PRECIO")
        value = FMaxPre;
    else if (k == u"COTIZ")
        value = FMaxCot;
    else if (k == u"UNIDAD")
        value = FMaxUni;
    else if (k == u"PORCEN")
        value = 999.99;
    else if (k == u"PREUNI")
        value = FMaxPre > FMaxUni ? FMaxPre : FMaxUni;
    else if (k == u"IMPORCONTA")
        value = FMaxCon;
    else if (k == u"COTIZCONTA")
        value = FMaxCotCN;
    else if (k == u"IMPUNI")
        value = FMaxImp > FMaxUni ? FMaxImp : FMaxUni;
    else
        return QStringLiteral("0");
    return FloatToStr(value);
}

QString TEdicion::AplicarMascara(const QString& Mascara, double Valor) { return FormatFloat(Mascara, Valor); }

int TEdicion::GetDecimalsFromNumericMask(const QString& Mask)
{
    // In a mask the decimal point is "." whatever the format settings say. Counting stops at the
    // first other character, so "0.0#;-0.0#" gives 2 and the negative section is not counted.
    const qsizetype p = Mask.indexOf(u'.');
    if (p < 0) {
        return 0;
    }
    int count = 0;
    for (qsizetype i = p + 1; i < Mask.size() && (Mask[i] == u'0' || Mask[i] == u'#'); ++i) {
        ++count;
    }
    return count;
}

int TEdicion::GetDecimalsFromNumber(double num)
{
    // Works on a copy of the settings, so forcing "." does not alter the global ones and the
    // search below finds the point under any locale. 999.99 gives 2.
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = u'.';
    const QString text = FloatToStr(num, fs);
    const qsizetype p = text.indexOf(u'.');
    if (p < 0) {
        return static_cast<int>(text.size());
    }
    return static_cast<int>(text.size() - p - 1);
}

QString TEdicion::GetMascaraConDecimalesDeCantidad() const
{
    // The limit comes from the current maximum quantity and not from the quantity mask: a maximum
    // of 9999.99 puts 2 in place of X, and 1000 puts 4.
    return QStringLiteral("\\d+*(\\.\\d{1,X})?").replace(u'X', QString::number(GetDecimalsFromNumber(FMaxCant)));
}

// Fractions are offered only if the article allows them. Lines in a state other than "P" then
// always accept them; a "P" line accepts them only when its quantity or its returns already have a
// fraction. So "P" with 3 and 0 gives whole numbers, while 3 and 1.5, or 2.5 and 0, give decimals.
QString TEdicion::DameMascaraParaEditDeCantidadesDeArticulo(bool admiteVentaFraccionada, const QString& estadoRenglon,
                                                            double cantidadDelRenglon, double numeroDevoluciones) const
{
    const QString enteros = QStringLiteral("\\d+");
    if (!admiteVentaFraccionada) {
        return enteros;
    }
    if (estadoRenglon != u"P") {
        return GetMascaraConDecimalesDeCantidad();
    }
    if (numeroDevoluciones == 0) {
        return TieneFraccion(cantidadDelRenglon) ? GetMascaraConDecimalesDeCantidad() : enteros;
    }
    if (!TieneFraccion(cantidadDelRenglon) && !TieneFraccion(numeroDevoluciones)) {
        return enteros;
    }
    return GetMascaraConDecimalesDeCantidad();
}

// SimpleRoundTo takes a power of ten, hence the change of sign: two decimals pass -2, and D = -1
// passes 1 to round to tens.
double TEdicion::Redondear(double x, int D) { return TQxRedondeo::SimpleRoundTo(x, -D); }

// The decimals are counted from the display mask on every call, so the result agrees with what is
// shown; a mask without "." rounds to whole numbers.
double TEdicion::RedCant(double value) const { return Redondear(value, GetDecimalsFromNumericMask(FMaskCant)); }
double TEdicion::RedImp(double value) const { return Redondear(value, GetDecimalsFromNumericMask(FMaskImp)); }
double TEdicion::RedUni(double value) const { return Redondear(value, GetDecimalsFromNumericMask(FMaskUni)); }
double TEdicion::RedCot(double value) const { return Redondear(value, GetDecimalsFromNumericMask(FMaskCot)); }
double TEdicion::RedPorc(double value) const { return Redondear(value, GetDecimalsFromNumericMask(FMaskPor)); }
double TEdicion::RedCon(double value) const { return Redondear(value, GetDecimalsFromNumericMask(FMaskCon)); }
double TEdicion::RedCotCN(double value) const { return Redondear(value, GetDecimalsFromNumericMask(FMaskCotCN)); }
// Uses the finer of the amount and unit masks: with "0.00" and "0.0000" it rounds to four
// decimals.
double TEdicion::RedImpUni(double value) const { return Redondear(value, GetDecimalsFromNumericMask(MaskImpUni())); }
