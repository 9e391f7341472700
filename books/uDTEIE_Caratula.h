#pragma once
// The covers of the tax books and reports: who issues and who sends the book, its month, the authority's
// resolution, and the kind of book and of sending. The kinds are held upper-cased ("MENSUAL", "TOTAL"), as the
// writers compare them.

#include "platform/rtl/DateTime.h"

#include <QString>
#include <QtGlobal>

class TDTEIE_Caratula {
public:
    virtual ~TDTEIE_Caratula();

    QString RutEmisorLibro;           // the company's RUT
    QString RutEnvia;                 // RUT of the person who signs
    TDateTime PeriodoTributario = 0;  // the book's month
    TDateTime FchResol = 0;           // date of the authority's resolution
    qint32 NroResol = 0;
    QString TipoLibro;
    QString TipoEnvio;
    qint32 NroSegmento = 0;        // segment of a partial sending
    double FolioNotificacion = 0;  // notification number of a special book
    QString FolioRectificacion;    // authorisation code of a rectifying book
};

class TDTELibroCompraVenta_Caratula : public TDTEIE_Caratula {
public:
    QString TipoOperacion;  // "VENTA" or "COMPRA"
};

class TDTELibroCompra_Caratula : public TDTELibroCompraVenta_Caratula {};

class TDTELibroVenta_Caratula : public TDTELibroCompraVenta_Caratula {};

// The cover of a folio-consumption report or a daily sales summary.
class TDTEReporteConsumoFolios_Caratula : public TDTELibroVenta_Caratula {
public:
    TDateTime FechaInicioResumen = 0;  // first day reported
    TDateTime FechaFinalResumen = 0;   // last day reported
    TDateTime FechaHoraFirma = 0;      // the run's day
    qint32 SecuenciaEnvio = 0;         // sending sequence of the day
};

// The cover of the dispatch-guide book.
class TDTELibroGuiaDespacho_Caratula : public TDTEIE_Caratula {};
