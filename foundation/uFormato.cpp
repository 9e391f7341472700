/*
 * Turns a company's decimal counts into mask and limit strings, and order numbers into fixed-width
 * text and back. The public constructors all pass through the protected one and then
 * AsignarDecimales, which derives each mask and maximum from the same length, so the two must be
 * rebuilt together whenever a count changes. ValorMaximo depends on the global format settings at
 * the time of the call.
 */
#include "foundation/uFormato.h"

#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uQxStrUtils.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

// Leaves the numeric masks empty and the maxima at 0 until AsignarDecimales runs; the date mask is
// set only here.
TFormatos::TFormatos(TLegislacion Legislacion) : flegislacion(Legislacion), fMaskFech(QStringLiteral("dd/mm/yyyy")) {}

TFormatos::TFormatos(TLegislacion Legislacion, quint8 DecCan, quint8 DecImp, quint8 DecUni, quint8 DecCon,
                     quint8 DecPre, quint8 DecCot)
    : TFormatos(Legislacion)
{
    AsignarDecimales(DecCan, DecImp, DecUni, DecCon, DecPre, DecCot);
}

TFormatos::TFormatos(TLegislacion Legislacion, quint8 DecCan, quint8 DecImp, quint8 DecUni, quint8 DecCon,
                     quint8 DecPre, quint8 DecCot, quint8 DecimalesPrecioDulan)
    : TFormatos(Legislacion, DecCan, DecImp, DecUni, DecCon, DecPre, DecCot)
{
    // Must follow the delegated constructor, which has already stored DecPre: only the price
    // count, mask and maximum are replaced.
    AsignarDecimalesPrecio(DecimalesPrecioDulan);
}

void TFormatos::AsignarDecimales(quint8 DecCan, quint8 DecImp, quint8 DecUni, quint8 DecCon, quint8 DecPre,
                                 quint8 DecCot)
{
    FDecCan = DecCan;
    FDecImp = DecImp;
    FDecUni = DecUni;
    FDecCon = DecCon;
    FDecCot = DecCot;
    fMaskCan = Formatear(LongitudMascara, FDecCan);
    fMaskImp = Formatear(LongitudMascara, FDecImp);
    fMaskUni = Formatear(LongitudMascara, FDecUni);
    fMaskCon = Formatear(LongitudMascara, FDecCon);
    fMaskCot = Formatear(LongitudMascara, FDecCot);
    fDecCotCN = Formatear(LongitudMascara, FDecCot);
    FMaxCant = ValorMaximo(LongitudMascara, FDecCan);
    fMaxImp = ValorMaximo(LongitudMascara, FDecImp);
    fMaxUni = ValorMaximo(LongitudMascara, FDecUni);
    fMaxCon = ValorMaximo(LongitudMascara, FDecCon);
    fMaxCot = ValorMaximo(LongitudMascara, FDecCot);
    fMaxCotCN = ValorMaximo(LongitudMascara, FDecCot);
    AsignarDecimalesPrecio(DecPre);
}

void TFormatos::AsignarDecimalesPrecio(quint8 DecPre)
{
    FDecPre = DecPre;
    fMaskPre = Formatear(LongitudMascara, FDecPre);
    fMaxPre = ValorMaximo(LongitudMascara, FDecPre);
}

QString TFormatos::Formatear(int Longitud, int Decimales)
{
    const int decimales = std::max(Decimales, 0);
    QString result = QStringLiteral("0.") + QString(decimales, u'0');
    // One position goes to the decimal point: 14 with 2 decimals leaves 11, and the "0" already
    // there is the first.
    const int posiciones = Longitud - decimales - 1;
    for (int posicion = 2; posicion <= posiciones; ++posicion) {
        if (posicion % 3 == 1) {  // 4th, 7th, 10th ...
            result.prepend(u',');
        }
        result.prepend(u'#');
    }
    return result;
}

QString TFormatos::TextoMaximo(int Longitud, int Decimales)
{
    if (Decimales <= 0) {
        return QString(std::max(Longitud, 1), u'9');
    }
    // Uses the separator StrToFloat expects, so ValorMaximo can read the text back.
    return QString(std::max(Longitud - Decimales - 1, 0), u'9') + FormatSettings().DecimalSeparator +
           QString(Decimales, u'9');
}

double TFormatos::ValorMaximo(int Longitud, int Decimales) { return StrToFloat(TextoMaximo(Longitud, Decimales)); }

// Takes the last nine digits of the 14 characters NroPedidoAsString writes: " 0000000001234" gives
// 1234.
int TFormatos::NroPedidoAsInteger(const QString& Nro_Pedido) { return StrToInt(Copy(Nro_Pedido, 6, 9)); }

QString TFormatos::NroPedidoAsString(int Nro_Pedido)
{
    return QStringLiteral(" ") + PadLeft(IntToStr(Nro_Pedido), TNroComprobanteHelper::LongPtoVtaNroComp(), u'0');
}
