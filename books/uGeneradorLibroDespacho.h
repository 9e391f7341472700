#pragma once
// The dispatch-guide book generator: the suite's dispatch guides become the LibroGuia book, signed. The protocol is
// that of uGeneradorLibros.h, without a tax dataset. Two look-ups the data module provides answer what only the
// suite's tables know: whether a guide was returned, and which document a guide refers to (the invoice that billed
// a sales guide, or the purchase document a purchase guide came from).
//
// Guide columns: "N_COMP", "T_COMP", "N_COMP_ORI", "ORIGEN", "ESTADO", "ESTADO_DE", "LOTE_DE", "TCOMP_IN_S",
// "TRASLADO", "FECHA_EMIS", "CUIT", "RAZON_SOCI", "MONTONETO", "IMP_IVA", "PORCENTAJE", "IMPORTE".

#include "books/uDTELibroGuiaDespacho.h"
#include "books/uGeneradorLibros.h"

#include <optional>

// The annulment state of a guide's detail line: 0 none; 1 annulled before its folio reached the authority
// (suite state "A", electronic state pending, batch 0); 2 annulled after it was accepted; 3 returned, whatever
// came before. A guide annulled while sent and not yet answered is 0.
qint32 EstadoAnulacionGuia(const QString& Estado, const QString& EstadoDE, double LoteDE, bool Devuelta);

// The reference look-up of a guide: a sales guide ("GVA") that was invoiced ("F") is asked with its origin, state
// and stock document type upper-cased; a purchase guide ("CPA") with those two left empty; any other has none.
std::optional<TConsultaDocRef> ConsultaReferenciaGuia(const QString& TComp, const QString& NCompOri,
                                                      const QString& Origen, const QString& Estado,
                                                      const QString& TCompInS);

class TGeneradorLibroDespacho : public TGeneradorLibros {
public:
    TGeneradorLibroDespacho();
    ~TGeneradorLibroDespacho() override;

    TDTELibroGuiaDespacho* Libro() const { return FLibro.get(); }

    // Optional.
    TOnEsDespachoDevuelto OnEsDespachoDevuelto;
    // Required for the guides that have a reference.
    TOnGetDocRef OnGetDocRef;

    void GenerarCaratula() override;
    void AcumularSegmento() override;
    void GenerarDetalle() override;
    void AcumularPeriodo() override;
    // From the dataset's current row to its end (position it on its first row first).
    void AcumularPeriodo(TDataSet* ResumenPeriodo) override;
    QString ObtenerArchivoXML(const QString& IdLibro) override;

    // EstadoAnulacionGuia of the current guide.
    qint32 EstadoAnulacion() const;
    void AcumularResumen(TDTEIEGD_Resumen& Resumen) const;

private:
    std::unique_ptr<TDTELibroGuiaDespacho> FLibro = std::make_unique<TDTELibroGuiaDespacho>();
};
