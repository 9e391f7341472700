#pragma once
// The purchase book generators: the suite's purchase documents become the purchase book (signed, sent to the
// authority) or the sworn purchase statement (unsigned, in the filter's folder). The protocol, the amounts' rounding
// and the tax dataset's order are those of uGeneradorLibros.h; the document and its tax rows are matched by
// "TCOMP_IN_C" and "NCOMP_IN_C".
//
// The VAT class of a document is its "IVA_CHILE": "D" recoverable, "G" non-recoverable with code 4, "S"
// non-recoverable with the code of "COD_NO_RECUP" (1 to 4, any other value 9), "C" common use, credited by the
// filter's proportionality factor. A "FP" or "FS" document whose "ACTIVOFIJO" is "S" or "M" is a fixed asset. Other
// tax 15 is VAT the buyer retains: it is taken out of the document's total. A tax row whose "COD_SII" is not a
// number is passed over.

#include "books/uGeneradorLibros.h"

// The amounts of the current purchase document, each multiplied by the sign.
struct TImportesCompra {
    double Neto = 0;
    double IVA = 0;
    double NetoActivoFijo = 0;
    double IVAActivoFijo = 0;
    bool ActivoFijo = false;
};

// The non-recoverable VAT code of a "COD_NO_RECUP" value.
TCodIVANoRec CodigoIVANoRecuperable(int CodNoRecup);
// The other-tax code of a "COD_SII" text; -1 when it is not a number.
qint32 CodigoOtroImpuesto(const QString& CodSii);

class TGeneradorLibrosCompras : public TGeneradorLibros {
public:
    TGeneradorLibrosCompras();
    ~TGeneradorLibrosCompras() override;

    TDataSet* Impuestos() const { return FImp.DataSet(); }
    void SetImpuestos(TDataSet* Value) { FImp.SetDataSet(Value); }
    TDTEIELibroCompras* Libro() const { return FLibro.get(); }

    QString TipoOperacion() const override { return QStringLiteral("COMPRA"); }
    void GenerarCaratula() override;
    void AcumularSegmento() override;
    void GenerarDetalle() override;
    void AcumularPeriodo() override;
    void AcumularPeriodo(TDataSet* ResumenPeriodo) override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;

    TImportesCompra ObtenerImportesCompra(int Signo) const;

protected:
    // The current document's "TCOMP_IN_C" and "NCOMP_IN_C"; the tax row belongs to the document that has them.
    struct TClave {
        QString TComp;
        QString NComp;
    };
    TClave ClaveComprobante() const;
    bool ImpuestoDe(const TClave& Clave) const;
    // Adds the current document's other taxes (its own rows of the tax dataset of its type, which the cursor leaves
    // behind) to the summary's totals by tax code; answers the withheld VAT among them.
    template <class TResumen> double AcumularOtrosImpuestos(TResumen& Resumen, qint32 Tipo, int Signo);
    // The filter as a purchase filter (its proportionality factor).
    const TFiltroCompras& FiltroCompras() const { return FiltroComo<TFiltroCompras>(); }

    std::unique_ptr<TDTEIELibroCompras> FLibro = std::make_unique<TDTEIELibroCompras>();
    TColumnasLibro FImp;
};

// The sworn purchase statement. The filter is a TFiltroDJ3327.
class TGeneradorLibrosComprasDJ3327 : public TGeneradorLibrosCompras {
public:
    void GenerarCaratula() override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;
};
