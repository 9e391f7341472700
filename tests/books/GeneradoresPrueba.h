#pragma once
// Memory tables with the columns the book generators read, the walk the data modules make over them, and the test
// certificate as the active certificate.

#include "books/uGeneradorLibros.h"
#include "data/uControlesKolvy.h"
#include "dte/signature/uCertificadoActivo.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// The tests write rows with designated initializers naming only the columns they care about; the others keep
// their defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace generadores {

// A sales document row (T_DOC_DTE is stored as text, as in the suite's tables).
struct DocVenta {
    QString TComp = QStringLiteral("FAC");
    QString NComp;
    int Tipo = 33;
    double Exento = 0;
    double Neto = 0;  // IMPORTE_GR
    QString TDtoComp;
    double NetoDto = 0;  // IMPORTE_NETO, read when T_DTO_COMP is "A"
    double Tasa = 19;
    bool Anulado = false;
    QString Correccion;
    int Servicio = 0;
    TDateTime ServHasta = 0;
    TDateTime Emision = 0;
    int SucursSII = 0;
    int NroSucurs = 0;
    QString Cuit;
    QString Razon;
    QString DteAnu;
    QString FolioAnu;
    QString TCompInV;
    bool RebajaDeb = true;
    QString CodClient;
    double Tickets = 0;
    double Total = 0;  // IMPORTE: the column is there when a row of the table sets it
};

// A tax row of a sales document.
struct ImpVenta {
    QString TComp;
    QString NComp;
    int Tipo = 33;
    QString CodSii;
    double Porcentaje = 0;
    double Importe = 0;
};

struct DocCompra {
    QString TCompInC = QStringLiteral("FAC");
    QString NCompInC;
    int Tipo = 30;
    QString NComp;
    QString Correccion;
    double PorcIva1 = 19;
    int NIntMes = 0;
    TDateTime FechaCont = 0;
    int SucursSII = 0;
    QString Cuit;
    QString Razon;
    int NroSucurs = 0;
    double Exento = 0;
    double Neto = 0;
    double Iva = 0;
    QString ActivoFijo;
    double AfectoAf = 0;
    double IvaAf = 0;
    QString IvaChile = QStringLiteral("D");
    int CodNoRecup = 0;
    double Total = 0;
};

struct ImpCompra {
    QString TCompInC;
    QString NCompInC;
    int Tipo = 30;
    QString CodSii;
    double PorcIva = 0;
    double Importe = 0;
};

struct DocGuia {
    QString NComp;
    QString TComp = QStringLiteral("REM");
    QString NCompOri;
    QString Origen = QStringLiteral("GVA");
    QString Estado = QStringLiteral("E");
    QString EstadoDE = QStringLiteral("A");
    double LoteDE = 1;
    QString TCompInS = QStringLiteral("RE");
    int Traslado = 1;
    TDateTime Emision = 0;
    QString Cuit;
    QString Razon;
    double MontoNeto = 0;
    double ImpIva = 0;
    double Porcentaje = 19;
    double Importe = 0;
};

std::unique_ptr<TCustomMemDataJw> TablaVentas(const std::vector<DocVenta>& Docs, bool ConCodCliente = true);
std::unique_ptr<TCustomMemDataJw> TablaImpVentas(const std::vector<ImpVenta>& Filas);
std::unique_ptr<TCustomMemDataJw> TablaCompras(const std::vector<DocCompra>& Docs);
std::unique_ptr<TCustomMemDataJw> TablaImpCompras(const std::vector<ImpCompra>& Filas);
std::unique_ptr<TCustomMemDataJw> TablaGuias(const std::vector<DocGuia>& Docs);

// A memory table of the named columns (type by the first row's values: text, number, logical) and rows.
std::unique_ptr<TCustomMemDataJw> Tabla(const QStringList& Columnas, const std::vector<std::vector<Variant>>& Filas);

// Which calls a book makes per document.
struct Pasos {
    bool Detalle = true;
    bool Segmento = false;
    bool Periodo = true;
};

// The walk of the data modules: per document, the tax dataset goes back to the document's first tax row before
// each call (the rows are in document order, keyed by the two columns named).
void Recorrer(TGeneradorLibros& Generador, TDataSet& Docs, TDataSet* Impuestos, Pasos P,
              const QString& ClaveTipo = QStringLiteral("T_COMP"),
              const QString& ClaveNumero = QStringLiteral("N_COMP"));

// The test certificate as the logged user's certificate (RUT 12345678-5).
class CertificadoDePrueba {
public:
    CertificadoDePrueba();
    ~CertificadoDePrueba();
    const TCertificadoActivo& Certificado() const { return *FCertificado; }

private:
    std::unique_ptr<IConsultaCertificados> FConsulta;
    std::unique_ptr<TCertificadoActivo> FCertificado;
};

// The company values of the covers: RUT "0076543210-3", resolution 80 of 22/08/2014, receipts 45 of 01/02/2019.
TDatosEmisor Emisor();

// Points the temporary folder (TMPDIR) at a folder of the test's own while alive.
class TemporalPropio {
public:
    TemporalPropio();
    ~TemporalPropio();
    QString Ruta() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
    QByteArray FAnterior;
    bool FHabia;
};

}  // namespace generadores
