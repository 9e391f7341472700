#pragma once
// Display and edit formats of the program's values. A form designer puts a value-kind keyword ("IMPORTE",
// "CANTIDAD", ...) where a display format goes; TEdicion turns it into the company's real masks and maxima,
// and offers the rounding of each kind of value.
//
// Numbers are double throughout: the only arithmetic that needs extended precision is the rounding itself,
// done inside TQxRedondeo::SimpleRoundTo. Maxima are double as the field ranges they feed.

#include <QString>

class TEdicion {
public:
    TEdicion(const QString& pMaskFech, const QString& pMaskCant, const QString& pMaskImp, const QString& pMaskUni,
             const QString& pMaskCon, const QString& pMaskPre, const QString& pMaskCot, const QString& pMaskCotCN,
             double pMaxCant, double pMaxImp, double pMaxUni, double pMaxCon, double pMaxPre, double pMaxCot,
             double pMaxCotCN);
    virtual ~TEdicion() = default;

    // Edit masks: the display masks without the thousands separator, numeric ones cut before the first ";".
    // Built once by the constructor; reassigning a display mask later does not rebuild them.
    QString MaskEditFech;
    QString MaskEditCant;
    QString MaskEditImp;
    QString MaskEditUni;
    QString MaskEditCon;
    QString MaskEditPre;
    QString MaskEditCot;
    QString MaskEditCotCN;
    QString MaskFech;

    const QString& MaskCant() const { return FMaskCant; }
    const QString& MaskImp() const { return FMaskImp; }
    void SetMaskImp(const QString& v) { FMaskImp = v; }
    const QString& MaskUni() const { return FMaskUni; }
    void SetMaskUni(const QString& v) { FMaskUni = v; }
    const QString& MaskCot() const { return FMaskCot; }
    void SetMaskCot(const QString& v) { FMaskCot = v; }
    const QString& MaskPor() const { return FMaskPor; }
    void SetMaskPor(const QString& v) { FMaskPor = v; }
    const QString& MaskPre() const { return FMaskPre; }
    void SetMaskPre(const QString& v) { FMaskPre = v; }
    const QString& MaskCon() const { return FMaskCon; }
    void SetMaskCon(const QString& v) { FMaskCon = v; }
    const QString& MaskCotCN() const { return FMaskCotCN; }
    void SetMaskCotCN(const QString& v) { FMaskCotCN = v; }
    QString MaskPreUni() const { return GetDisplayFormat(QStringLiteral("PREUNI")); }
    QString MaskImpUni() const { return GetDisplayFormat(QStringLiteral("IMPUNI")); }

    double MaxCant() const { return FMaxCant; }
    void SetMaxCant(double v) { FMaxCant = v; }
    double MaxImp() const { return FMaxImp; }
    void SetMaxImp(double v) { FMaxImp = v; }
    double MaxUni() const { return FMaxUni; }
    void SetMaxUni(double v) { FMaxUni = v; }
    double MaxCot() const { return FMaxCot; }
    void SetMaxCot(double v) { FMaxCot = v; }
    double MaxPre() const { return FMaxPre; }
    void SetMaxPre(double v) { FMaxPre = v; }
    double MaxCon() const { return FMaxCon; }
    void SetMaxCon(double v) { FMaxCon = v; }
    double MaxCotCN() const { return FMaxCotCN; }
    void SetMaxCotCN(double v) { FMaxCotCN = v; }

    // Keyword (any case) -> display mask; "HORA" -> "hh:nn"; any other text comes back upper-cased (ASCII).
    QString GetDisplayFormat(const QString& ConstMask) const;
    // Keyword (any case) -> edit mask; any other text comes back upper-cased (ASCII).
    QString GetEditFormat(const QString& ConstMask) const;
    // Keyword (any case) -> largest value as text in the current format settings; "0" for any other text.
    QString GetMaxValue(const QString& ConstMask) const;

    // The value formatted with the mask under the current format settings.
    static QString AplicarMascara(const QString& Mascara, double Valor);

    // Number of "0"/"#" right after the first "." of the mask; 0 without a ".".
    static int GetDecimalsFromNumericMask(const QString& Mask);
    // Characters after the first "." of the number's general text; without a "." the length of the whole text
    // (100 -> 3), which callers rely on.
    static int GetDecimalsFromNumber(double num);
    // The quantity entry expression "\d+*(\.\d{1,X})?", X being GetDecimalsFromNumber(MaxCant).
    QString GetMascaraConDecimalesDeCantidad() const;
    // The entry expression for an article's quantity on a document line ("\d+" when no fractions are allowed).
    QString DameMascaraParaEditDeCantidadesDeArticulo(bool admiteVentaFraccionada, const QString& estadoRenglon,
                                                      double cantidadDelRenglon, double numeroDevoluciones) const;

    static QString ConvDosToWin(const QString& S) { return S; }

    // x rounded to D decimals (D < 0: to tens, hundreds ...), halves away from zero.
    static double Redondear(double x, int D);
    double RedCant(double value) const;
    double RedImp(double value) const;
    double RedUni(double value) const;
    double RedCot(double value) const;
    double RedPorc(double value) const;
    double RedCon(double value) const;
    double RedCotCN(double value) const;
    double RedImpUni(double value) const;

private:
    QString FMaskPor;
    QString FMaskCant;
    QString FMaskImp;
    QString FMaskUni;
    QString FMaskCot;
    QString FMaskCon;
    QString FMaskCotCN;
    QString FMaskPre;
    double FMaxCant;
    double FMaxImp;
    double FMaxUni;
    double FMaxCot;
    double FMaxCon;
    double FMaxCotCN;
    double FMaxPre;
};
