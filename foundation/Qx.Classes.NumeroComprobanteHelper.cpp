/*
 * Cuts, tests and rebuilds document numbers purely by character position. The part getters and the
 * SQL builders share 1-based start and length pairs, so a change in one has to be matched in the
 * other. The formatting functions combine those getters with the local helpers, which strip blanks
 * and hyphens, pad with zeros and test for runs of digits. Because cutting is positional, hyphens
 * have to be removed before a text is split. No state is kept apart from the compiled patterns.
 */
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"

#include "foundation/uQxStrUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QRegularExpression>

namespace {

// Pattern tests are unanchored searches: the text matches when the pattern occurs anywhere in it.
bool Contiene(const QString& text, const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); }

const QRegularExpression& PatronLetra()
{
    // A function-local static compiles the pattern on the first call and reuses it afterwards.
    static const QRegularExpression re(QStringLiteral("[a-zA-Z]"));
    return re;
}

const QRegularExpression& PatronBlanco()
{
    static const QRegularExpression re(QStringLiteral("[ ]"));
    return re;
}

const QRegularExpression& PatronGuion()
{
    static const QRegularExpression re(QStringLiteral("-"));
    return re;
}

// Serves 5, 12 and 13; any other n falls through to the 13-digit pattern. The search is
// unanchored, so callers fix the length of the text first, and the run of digits then has to cover
// the whole of it.
const QRegularExpression& PatronDigitos(int n)
{
    static const QRegularExpression re5(QStringLiteral("[0-9]{5}"));
    static const QRegularExpression re12(QStringLiteral("[0-9]{12}"));
    static const QRegularExpression re13(QStringLiteral("[0-9]{13}"));
    return n == 5 ? re5 : (n == 12 ? re12 : re13);
}

// Meant for a one-character text. An empty text gives false, and only unaccented Latin letters
// count.
bool EsLetraOBlanco(const QString& c) { return Contiene(c, PatronLetra()) || Contiene(c, PatronBlanco()); }

QString SinBlancos(const QString& s) { return ReplaceAll(s, QStringLiteral(" "), QString()); }

QString SinGuiones(const QString& s) { return ReplaceAll(s, QStringLiteral("-"), QString()); }

// SUBSTRING counts from 1 just as Copy does: field "N_COMP" with 7 and 8 gives "SUBSTRING(N_COMP,
// 7, 8)".
QString Substring(const QString& field, int start, int length)
{
    // Concatenated, not formatted: a "%" in the column reference must reach the statement as it is.
    return QStringLiteral("SUBSTRING(") + field + QStringLiteral(", ") + IntToStr(start) + QStringLiteral(", ") +
           IntToStr(length) + u')';
}

// Completes the blanks of the point of sale and of the number with zeros: the first character, then positions
// 2-6 and 7-14 without blanks, padded on the left with "0" to 5 and 8 characters. A text whose parts already make
// 14 characters is returned as it is; so is an empty text.
QString CompletarEspacios(const QString& s)
{
    // Without this exit an empty text would come out as thirteen zeros.
    if (s.isEmpty())
        return s;
    const QString c = Copy(s, 1, 1);
    // Inner blanks go too, so the digits close up before padding: "1   2" becomes "12" and then
    // "00012".
    const QString p = SinBlancos(Copy(s, 2, 5));
    const QString n = SinBlancos(Copy(s, 7, 8));
    // Only the right end is trimmed, so a blank in the letter position still counts towards the 14
    // characters.
    if (TrimRight(c + p + n).size() == TNroComprobanteHelper::LongNroComp_Completo())
        return s;
    return c + PadLeft(p, TNroComprobanteHelper::LongPtoVta(), u'0') +
           PadLeft(n, TNroComprobanteHelper::LongNroComp(), u'0');
}

}  // namespace

// ---- Parts ----

QString TNroComprobanteHelper::Letra(const QString& ANumeroCompCompleto) { return Copy(ANumeroCompCompleto, 1, 1); }

QString TNroComprobanteHelper::LetraPtoVta(const QString& ANumeroCompCompleto)
{
    return Copy(ANumeroCompCompleto, 1, 6);
}

QString TNroComprobanteHelper::PtoVta(const QString& ANumeroCompCompleto) { return Copy(ANumeroCompCompleto, 2, 5); }

QString TNroComprobanteHelper::NroComp(const QString& ANumeroCompCompleto) { return Copy(ANumeroCompCompleto, 7, 8); }

QString TNroComprobanteHelper::PtoVtaNroComp(const QString& ANumeroCompCompleto)
{
    return Copy(ANumeroCompCompleto, 2, 13);
}

QString TNroComprobanteHelper::NroCompComprasCL(const QString& ANumeroCompCompleto)
{
    return Copy(ANumeroCompCompleto, 5, 10);
}

QString TNroComprobanteHelper::PtoVta_SinLetra(const QString& APtoVtaNroComp) { return Copy(APtoVtaNroComp, 1, 5); }

QString TNroComprobanteHelper::NroComp_SinLetra(const QString& APtoVtaNroComp) { return Copy(APtoVtaNroComp, 6, 8); }

QString TNroComprobanteHelper::strPuestoCajaCL(const QString& APtoVta)
{
    // Positions count inside the point of sale, one less than in the full text: "03301" gives cash
    // register "01" here and document type "33" in TDocDteCL.
    return APtoVta.size() == LongPtoVta() ? Copy(APtoVta, 4, 2) : QString();
}

QString TNroComprobanteHelper::TDocDteCL(const QString& APtoVta)
{
    return APtoVta.size() == LongPtoVta() ? Copy(APtoVta, 2, 2) : QString();
}

// ---- Other queries ----

QString TNroComprobanteHelper::TipoDoc_CL(const QString& ANumeroCompCompleto)
{
    if (ANumeroCompCompleto.isEmpty())
        return ANumeroCompCompleto;
    return IntToStr(StrToInt(Copy(ANumeroCompCompleto, 2, 3)));
}

int TNroComprobanteHelper::PuestoCajaCL(const QString& APtoVta)
{
    // The length is tested here as well because strPuestoCajaCL answers "" for other lengths, and
    // StrToInt would throw on that instead of giving -1.
    return APtoVta.size() == LongPtoVta() ? StrToInt(strPuestoCajaCL(APtoVta)) : -1;
}

bool TNroComprobanteHelper::PtoVta_ComienzaCon1A9(const QString& ANroComp_Completo)
{
    const QString p = PtoVta(ANroComp_Completo);
    // The empty test has to come first, since at(0) needs at least one character.
    return !p.isEmpty() && p.at(0) >= u'1' && p.at(0) <= u'9';
}

bool TNroComprobanteHelper::PtoVta_ComienzaCon1A9_NroCompSinLetra(const QString& ANroCompSinLetra)
{
    const QString p = PtoVta_SinLetra(ANroCompSinLetra);
    return !p.isEmpty() && p.at(0) >= u'1' && p.at(0) <= u'9';
}

// ---- SQL expressions ----

QString TNroComprobanteHelper::Letra_Substring_SQL(const QString& AFieldName) { return Substring(AFieldName, 1, 1); }

QString TNroComprobanteHelper::LetraPtoVta_Substring_SQL(const QString& AFieldName)
{
    return Substring(AFieldName, 1, 6);
}

QString TNroComprobanteHelper::PtoVta_Substring_SQL(const QString& AFieldName) { return Substring(AFieldName, 2, 5); }

QString TNroComprobanteHelper::PtoVtaNroComp_Substring_SQL(const QString& AFieldName)
{
    return Substring(AFieldName, 2, 13);
}

QString TNroComprobanteHelper::PtoVta_Elect_Substring_SQL(const QString& AFieldName)
{
    // Starts at 3 to skip the letter and the first digit of the point of sale, leaving its last
    // four digits.
    return Substring(AFieldName, 3, 4);
}

QString TNroComprobanteHelper::TDocDTE_Substring_SQL(const QString& AFieldName) { return Substring(AFieldName, 3, 2); }

QString TNroComprobanteHelper::NroComp_Substring_SQL(const QString& AFieldName) { return Substring(AFieldName, 7, 8); }

QString TNroComprobanteHelper::NroComp_Compras_CL_Substring_SQL(const QString& AFieldName)
{
    // Takes the last two characters of the point of sale together with the eight of the number,
    // the same range as NroCompComprasCL.
    return Substring(AFieldName, 5, 10);
}

// ---- Formatting and conversion ----

QString TNroComprobanteHelper::NroCompCompleto_ConGuion(const QString& ANumeroCompCompleto)
{
    // Without this exit an empty text would become a lone "-".
    if (ANumeroCompCompleto.isEmpty())
        return ANumeroCompCompleto;
    // Expects a text without a hyphen, because the parts are cut by position: "A0000100000001"
    // gives "A00001-00000001".
    return Letra(ANumeroCompCompleto) + PtoVta(ANumeroCompCompleto) + u'-' + NroComp(ANumeroCompCompleto);
}

QString TNroComprobanteHelper::NroCompCompleto_SinGuion(const QString& ANumeroCompletoConGuion)
{
    return SinGuiones(ANumeroCompletoConGuion);
}

QString
TNroComprobanteHelper::NroCompCompleto_FormateadoConCeros_SinGuion(const QString& ANumeroCompletoConPosiblesEspacios)
{
    const QString s = SinGuiones(ANumeroCompletoConPosiblesEspacios);
    // Blanks turn into zeros where they stand, so digits do not move: a point of sale "1    "
    // becomes "10000", whereas CompletarEspacios would give "00001".
    return Copy(s, 1, 1) + ReplaceAll(Copy(s, 2, 13), QStringLiteral(" "), QStringLiteral("0"));
}

QString TNroComprobanteHelper::NroComp_FormateadoConCeros(const QString& ANumeroComp)
{
    return PadLeft(Trim(ANumeroComp), LongNroComp(), u'0');
}

QString TNroComprobanteHelper::PtoVta_FormateadoConCeros(const QString& APtoVta)
{
    return PadLeft(Trim(APtoVta), LongPtoVta(), u'0');
}

QString TNroComprobanteHelper::PtoVta_4_Digitos(const QString& APtoVta)
{
    // Length five plus a run of five digits means that every character is a digit. The first one
    // is dropped whatever its value.
    if (APtoVta.size() == LongPtoVta() && Contiene(APtoVta, PatronDigitos(5)))
        return APtoVta.mid(1);
    return APtoVta;
}

QString TNroComprobanteHelper::NroComp_Completo_PtoVta_4_Digitos(const QString& ANroComp_Completo)
{
    const QString& s = ANroComp_Completo;
    // The length selects the possible layout, and the character tests then confirm it. A text that
    // fails them is returned unchanged.
    switch (s.size()) {
    case 14: {
        const QString c = Copy(s, 1, 1);
        // Fourteen characters can be letter + 13 digits or a letterless number with a hyphen; the
        // first character tells them apart. "A0000100000001" becomes "A000100000001".
        if (EsLetraOBlanco(c)) {
            if (Contiene(Copy(s, 2, 13), PatronDigitos(13)))
                return c + s.mid(2);
        } else if (Contiene(s, PatronGuion())) {
            return s.mid(1);  // 00001-00000001 -> 0001-00000001
        }
        // Also reached by "A0001-00000001", which already has a four-digit point of sale.
        return s;
    }
    case 13:
        // Letterless form: "0000100000001" becomes "000100000001". A letter followed by 12 digits
        // has no run of 13, so it stays as it is.
        return Contiene(s, PatronDigitos(13)) ? s.mid(1) : s;
    case 15: {
        const QString t = SinGuiones(s);
        // A length of 14 after the removal proves that there was exactly one hyphen.
        // "A00001-00000001" becomes "A0001-00000001"; the hyphen is written back after the point
        // of sale.
        if (t.size() == LongNroComp_Completo() && EsLetraOBlanco(Copy(t, 1, 1)) &&
            Contiene(Copy(t, 2, 13), PatronDigitos(13)))
            return Copy(t, 1, 1) + Copy(t, 3, 4) + u'-' + Copy(t, 7, 8);
        return s;
    }
    default:
        return s;
    }
}

QString TNroComprobanteHelper::ConvertirNroCompCompleto_PV4_a_PV5(const QString& ANroComp_Completo)
{
    const QString& s = ANroComp_Completo;
    // The cut is 12 characters long, so the pattern has to fill all of positions 2-13.
    // "A000100000001" becomes "A0000100000001".
    if (s.size() == 13 && Contiene(Copy(s, 2, 12), PatronDigitos(12)))
        return s.left(1) + u'0' + s.mid(1);
    return s;
}

QString TNroComprobanteHelper::NroCompCompleto_FormateadoCompletandoEspacios(const QString& ANumeroComprobante)
{
    // Hyphens go first so that the number starts at position 7, where CompletarEspacios cuts it.
    return CompletarEspacios(SinGuiones(ANumeroComprobante));
}

QString TNroComprobanteHelper::NroCompCompleto_FormatoNroFacturaCompra(TVersionPais AVersionPais,
                                                                       const QString& ANumeroCompCompleto)
{
    // Argentina pads point of sale and number separately, while the other branch pads positions
    // 2-14 as one number. With "A", point of sale "    1" and number "      25", the first gives
    // "A0000100000025" and the second "A0000000000125".
    if (AVersionPais == vpArgentina)
        return CompletarEspacios(ANumeroCompCompleto);
    if (ANumeroCompCompleto.isEmpty())
        return ANumeroCompCompleto;
    return Copy(ANumeroCompCompleto, 1, 1) + PadLeft(SinBlancos(Copy(ANumeroCompCompleto, 2, 13)), 13, u'0');
}

QString TNroComprobanteHelper::NroComprobanteCompletoFrom(int ATipoCompAfip, int APtoVta, qint64 ANroComp)
{
    QString letra;
    // Codes in the gaps between the ranges, such as 204 or 209, reach the throw as well.
    if (ATipoCompAfip >= 201 && ATipoCompAfip <= 203)
        letra = QStringLiteral("A");
    else if (ATipoCompAfip >= 206 && ATipoCompAfip <= 208)
        letra = QStringLiteral("B");
    else if (ATipoCompAfip >= 211 && ATipoCompAfip <= 213)
        letra = QStringLiteral("C");
    else
        throw Exception(QStringLiteral("No se encuentra especificado el tipo de comprobante afip") +
                        IntToStr(ATipoCompAfip));
    // Codes 201, 1 and 25 give "A0000100000025". The result has 14 characters only while the point
    // of sale fits in five and the number in eight, since padding does not cut.
    return letra + PtoVta_FormateadoConCeros(IntToStr(APtoVta)) + NroComp_FormateadoConCeros(IntToStr(ANroComp));
}
