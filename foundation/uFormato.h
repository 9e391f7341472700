#pragma once
// Per-company numeric formats: from the number of decimals of each kind of value (quantities, amounts, units,
// accounting amounts, prices, exchange rates) the display masks and the largest admissible values.
// Maxima are double: they only bound edits and are written as text with 15 significant digits.

#include "foundation/UTiposGenerales.h"

#include <QString>
#include <QtGlobal>

class TFormatos {
public:
    // Full document numbers in edit-mask notation.
    static QString MascaraComprobante() { return QStringLiteral("a99999-99999999;0;"); }
    static QString MascaraComprobantePV4() { return QStringLiteral("a9999-99999999;0;"); }

    // Length of every numeric mask and maximum: 14 characters, decimal point included.
    static constexpr int LongitudMascara = 14;

    // From the company's decimal counts (quantities, amounts, units, accounting amounts, prices, rates).
    TFormatos(TLegislacion Legislacion, quint8 DecCan, quint8 DecImp, quint8 DecUni, quint8 DecCon, quint8 DecPre,
              quint8 DecCot);
    // The same, then the restaurant module's own price decimals replace DecPre.
    TFormatos(TLegislacion Legislacion, quint8 DecCan, quint8 DecImp, quint8 DecUni, quint8 DecCon, quint8 DecPre,
              quint8 DecCot, quint8 DecimalesPrecioDulan);
    virtual ~TFormatos() = default;

    // "0." and `Decimales` zeros, preceded by "#" up to Longitud - Decimales - 1 integer positions, with ","
    // before the 4th, 7th, 10th ... position: (14, 2) -> "##,###,###,##0.00", (14, 0) -> "#,###,###,###,##0.".
    static QString Formatear(int Longitud, int Decimales);
    // The largest value of that length as text, with the current decimal separator:
    // (14, 2) -> "99999999999.99", (14, 0) -> "99999999999999".
    static QString TextoMaximo(int Longitud, int Decimales);
    // TextoMaximo converted with the current format settings.
    static double ValorMaximo(int Longitud, int Decimales);

    // Integer value of characters 6-14 of an order number; EConvertError when they are not a number.
    static int NroPedidoAsInteger(const QString& Nro_Pedido);
    // " " followed by the number padded with "0" on the left to 13 characters.
    static QString NroPedidoAsString(int Nro_Pedido);

    TLegislacion Legislacion() const { return flegislacion; }

    const QString& MaskCan() const { return fMaskCan; }
    const QString& MaskImp() const { return fMaskImp; }
    const QString& MaskUni() const { return fMaskUni; }
    const QString& MaskCon() const { return fMaskCon; }
    const QString& MaskPre() const { return fMaskPre; }
    const QString& MaskCot() const { return fMaskCot; }
    const QString& MaskCotCN() const { return fDecCotCN; }
    const QString& MaskFech() const { return fMaskFech; }

    double MaxCant() const { return FMaxCant; }
    double MaxImp() const { return fMaxImp; }
    double MaxUni() const { return fMaxUni; }
    double MaxCon() const { return fMaxCon; }
    double MaxPre() const { return fMaxPre; }
    double MaxCot() const { return fMaxCot; }
    double MaxCotCN() const { return fMaxCotCN; }

    quint8 DecCan() const { return FDecCan; }
    quint8 DecImp() const { return FDecImp; }
    quint8 DecUni() const { return FDecUni; }
    quint8 DecCon() const { return FDecCon; }
    quint8 DecPre() const { return FDecPre; }
    quint8 DecCot() const { return FDecCot; }

protected:
    // For constructors that read the counts from elsewhere: stores the legislation, then call AsignarDecimales.
    explicit TFormatos(TLegislacion Legislacion);
    // Stores the counts and rebuilds every mask and maximum from them.
    void AsignarDecimales(quint8 DecCan, quint8 DecImp, quint8 DecUni, quint8 DecCon, quint8 DecPre, quint8 DecCot);
    // Replaces the price decimals and rebuilds the price mask and maximum.
    void AsignarDecimalesPrecio(quint8 DecPre);

private:
    TLegislacion flegislacion;
    QString fMaskCan;
    QString fMaskImp;
    QString fMaskUni;
    QString fMaskCon;
    QString fMaskPre;
    QString fMaskCot;
    QString fMaskFech;
    QString fDecCotCN;  // the accounting-rate mask
    double FMaxCant = 0;
    double fMaxImp = 0;
    double fMaxUni = 0;
    double fMaxCon = 0;
    double fMaxPre = 0;
    double fMaxCot = 0;
    double fMaxCotCN = 0;
    quint8 FDecCan = 0;
    quint8 FDecImp = 0;
    quint8 FDecUni = 0;
    quint8 FDecCon = 0;
    quint8 FDecPre = 0;
    quint8 FDecCot = 0;
};
