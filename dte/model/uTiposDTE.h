#pragma once
// One table for everything that depends on the kind of an electronic document, and one enumeration for the send
// state stored in the electronic-data rows. Every decision about a type (is it a receipt, which adapter loads it,
// which envelope carries it, which amounts the state write-back corrects, which totals the print image carries)
// reads the table; the stored state letters are converted only where a row is read or written. A new document
// type is one new row (docs/new-document-type.md).

#include <QString>

#include <vector>

// Where the suite keeps the documents of a type, and so which adapter loads them.
enum class TOrigenDTE {
    Ventas,     // GVA12 and its detail (UDTEAdapterVentas)
    Despachos,  // STA14 and its detail (UDTEAdapterDespachos)
    Compras,    // purchase documents: none is sent by this module yet
};

// The amounts of the sales row that the write-back of "sent" corrects to what the DTE carried.
enum class TCorreccionImportes {
    Completa,     // exempt, taxed, VAT and total, the single VAT line and the instalments
    GravadoEIVA,  // taxed and VAT only: a receipt keeps its exempt amount and total as stored
    Ninguna,
};

struct TTipoDTEInfo {
    int Codigo;
    const char* Nombre;
    bool Boleta;  // travels in EnvioBOLETA, to the receipt service
    bool Exento;
    TOrigenDTE Origen;
    TCorreccionImportes Correccion;
    bool CorrigeCuotas;   // the instalments (GVA46) follow the corrected total
    bool TotalesFactura;  // print image: @T8 and @T0 carry VAT and total
    bool TotalesNota;     // print image: @T2 and @T4 carry VAT and total
    bool CuotasEnImagen;  // print image: @VC lines carry the instalments
    bool EstadoPorLote;   // a batch-wide state update reaches it (invoices wait for their own answer)
};

// Every type the module knows, in code order.
const std::vector<TTipoDTEInfo>& TiposDTE();
// The row of a type, or nullptr for a code the module does not know.
const TTipoDTEInfo* TipoDTEInfo(int Codigo);
// The type code of a stored T_DOC_DTE text (blanks trimmed); 0 when it is not a number.
int CodigoTipoDTE(const QString& TDocDte);

bool EsBoletaDTE(int Codigo);
bool EsExentoDTE(int Codigo);
// Types loaded from the sales tables (invoices, notes, receipts).
bool EsVentaDTE(int Codigo);

// The origin of a document by the suite's document code (T_COMP): REM, DEV and DES are dispatch documents, every
// other code a sales document.
TOrigenDTE OrigenComprobanteSuite(const QString& TComp);

// The envelope a batch of documents travels in: receipts in EnvioBOLETA, every other type in EnvioDTE.
QString RaizEnvio(bool Boletas);
QString EsquemaEnvio(bool Boletas);

// The send state of an electronic-data row (column estado_de), as stored: "P" pending, "S" sent, "A" accepted,
// "O" accepted with objections, "R" rejected, "G" no change, "D" objections to resolve by hand, empty waiting.
enum class TEstadoDE {
    Vacio,
    Pendiente,
    Enviado,
    Aceptado,
    AceptadoConReparos,
    Rechazado,
    SinCambio,
    ConReparos,
    Otro,  // a letter this module does not know
};

TEstadoDE EstadoDEDesdeTexto(const QString& Letra);
QString TextoEstadoDE(TEstadoDE Estado);
bool EsAceptadoDE(TEstadoDE Estado);  // "A" or "O"

// The customer state of an electronic-data row (column estado_cli): empty pending, "E" sent, "L" read, "A" accepted,
// "O" accepted with discrepancies, "R" rejected.
enum class TEstadoCli {
    Pendiente,
    Enviado,
    Leido,
    Aceptado,
    AceptadoConDiscrepancia,
    Rechazado,
    Otro,
};

TEstadoCli EstadoCliDesdeTexto(const QString& Letra);
QString TextoEstadoCli(TEstadoCli Estado);
