#pragma once
// The batch manager of a main-window tab: builds the tab's listing query from fixed T-SQL pieces and the user's
// filters, copies the rows into the tab's memory table (every row with its selection flag), and runs the batch:
// loads the folio authorisations (CAF) of the listed documents, turns every selected row into a work item, sends
// those that can be sent (receipts in envelopes of at most 500), asks the state of the others and refreshes the
// list. Descendants override the virtual operations.
//
// Two seams keep the manager testable on its own: the send module (IModuloEnvioDTE, by default the send data
// module TdmDTEcl) and the active certificate (by default the logged user's certificate read from GVA112). The
// certificate file holds a private key: it exists only while a run is in progress and is removed on every path.

#include "admin/uResumenDTE.h"
#include "dte/sending/udmDTEcl.h"
#include "dte/signature/uCertificadoActivo.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/model/uSistema.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TCustomADODataSet;
class TCustomMemDataJw;
class TDataSet;

namespace db {
class Connection;
}

// The result state of a document not yet sent whose authorisation is not in force: expired when it has a CAF of
// its own (Asociado), missing otherwise.
QString EstadoCAFNoVigente(bool Asociado);

// The company's own RUT checked as any RUT (dots and a lower-case "k" allowed): empty when it is valid, else the run's
// line that says so, with the check digit it should have when only that is wrong, and what to do. A run with such a
// RUT sends nothing: every document would carry it.
QString FallaRutEmpresa(const QString& Rut);
// Whether a result line is that of a document held back for its authorisation (EstadoCAFNoVigente): it was not sent,
// and the run that wrote it did not end as one that sent everything.
bool LineaCAFNoVigente(const QString& Linea);
// The result state of a document the authority rejected: its reason, as the authority's answer gives it (Motivos,
// the stored list: a comma-separated text whose items may be quoted), and what to do.
QString EstadoRechazadoSII(const QString& Motivos);
// Whether a result line is that of a document the authority rejected (EstadoRechazadoSII): a failure of the run that
// learned it.
bool LineaRechazadoSII(const QString& Linea);

// What a batch needs of the send data module.
class IModuloEnvioDTE {
public:
    virtual ~IModuloEnvioDTE() = default;
    // Issuer and run settings (environment, certificate, resolutions).
    virtual TSistema& Sistema() = 0;
    virtual bool enviarDTEs(TComprobantes& compSII, QString& Error, bool ASoloGeneraXML) = 0;
    virtual bool consultarDTEsTrackIds(TComprobantes& CompSII) = 0;
    // Builds the envelopes the customers receive (their XML files); false when they cannot be built.
    virtual bool generarXMLEnvioCliente(TComprobantes& CompSII)
    {
        Q_UNUSED(CompSII);
        return true;
    }
    // The journal of uploads under way the module records into (borrowed).
    virtual void SetEnviosEnCurso(TEnviosEnCurso* Diario) { Q_UNUSED(Diario); }
    // The authority's answer about one document whose upload may have reached it.
    // Settles a document whose earlier upload got no answer; false when it must not be uploaded now.
    virtual bool RecuperarEnvioEnCurso(TComprobante& Item, TEnviosEnCurso& Diario, QStringList& Resultados)
    {
        Q_UNUSED(Item);
        Q_UNUSED(Diario);
        Q_UNUSED(Resultados);
        return true;
    }
    // After the write-back: the copies sent again after a recovery and refused as repeats take the state of the
    // copy the authority holds (TdmDTEcl::SaldarCopiasRepetidas); answers how many.
    virtual int SaldarCopiasRepetidas(TComprobantes& CompSII)
    {
        Q_UNUSED(CompSII);
        return 0;
    }
};
using TFabricaModuloEnvio = std::function<std::unique_ptr<IModuloEnvioDTE>()>;

// The send data module of the send road over a connection (borrowed): the batch's statements and the module's
// reads share it, so the module sees what the batch holds locked.
std::unique_ptr<IModuloEnvioDTE> CrearModuloEnvioDTE(db::Connection* Conexion);

// The issuer data a send module is filled with (the sales parameters and the environment's folders).
struct TDatosEmisorDTE {
    TDateTime FecInsDE = 0;
    double ResSII = 0;
    QString CUIT;
    QString SystemDir;
    QString WorkingDir;
    bool AmbienteProduccion = false;
    bool AmbienteProduccionBoleta = false;
    TDateTime FechaInclusionBoleta = 0;
    int NroResolucionBoleta = 0;
};
// From the environment object's sales parameters and folders.
TDatosEmisorDTE DatosEmisorDelEntorno();

// The certificate table GVA112 read through a query dataset (the reading of dte/signature).
using TConsultaCertificadosDataSet = TConsultaCertificadosADO;

// The line of a run whose stored certificate password does not open the certificate (Rut: the certificate's, may be
// empty): nothing was signed, where to correct it.
QString TextoClaveCertificadoNoAbre(const QString& Rut);

class TAdministraCompElectCL {
public:
    // None of the four objects is owned.
    TAdministraCompElectCL(TCustomADODataSet* dstConsultaComp, TCustomMemDataJw* mdstConsultaComp,
                           TCustomADODataSet* dstConsulta, TResumenDTE* ResumenDTE);
    virtual ~TAdministraCompElectCL();
    TAdministraCompElectCL(const TAdministraCompElectCL&) = delete;
    TAdministraCompElectCL& operator=(const TAdministraCompElectCL&) = delete;

    bool Aceptado_SII() const { return FAceptado_SII; }
    void SetAceptado_SII(bool v) { FAceptado_SII = v; }
    bool Pendiente_SII() const { return FPendiente_SII; }
    void SetPendiente_SII(bool v) { FPendiente_SII = v; }
    bool Rechazado_SII() const { return FRechazado_SII; }
    void SetRechazado_SII(bool v) { FRechazado_SII = v; }
    bool Aceptado_Rep_SII() const { return FAceptado_Rep_SII; }
    void SetAceptado_Rep_SII(bool v) { FAceptado_Rep_SII = v; }
    bool Enviado_SII() const { return FEnviado_SII; }
    void SetEnviado_SII(bool v) { FEnviado_SII = v; }

    const Variant& Filtro_TComp() const { return FFiltro_TComp; }
    void SetFiltro_TComp(const Variant& v) { FFiltro_TComp = v; }
    const Variant& Filtro_NCompHasta() const { return FFiltro_NCompHasta; }
    void SetFiltro_NCompHasta(const Variant& v) { FFiltro_NCompHasta = v; }
    const Variant& Filtro_NCompDesde() const { return FFiltro_NCompDesde; }
    void SetFiltro_NCompDesde(const Variant& v) { FFiltro_NCompDesde = v; }
    const Variant& Filtro_TDocDTE() const { return FFiltro_TDocDTE; }
    void SetFiltro_TDocDTE(const Variant& v) { FFiltro_TDocDTE = v; }

    bool EsDulan() const { return FEsDulan; }
    void SetEsDulan(bool v) { FEsDulan = v; }
    bool ProcesarSoloBoletas() const { return FProcesarSoloBoletas; }
    void SetProcesarSoloBoletas(bool v) { FProcesarSoloBoletas = v; }

    bool DefaultSeleccionado = true;

    // --- Seams ---------------------------------------------------------------------------------------------------
    // The send module of each envelope and state query; by default CrearModuloEnvioDTE on the scratch dataset's
    // connection.
    void SetFabricaModuloEnvio(TFabricaModuloEnvio f) { FFabricaModuloEnvio = std::move(f); }
    const TFabricaModuloEnvio& FabricaModuloEnvio() const { return FFabricaModuloEnvio; }
    // The active certificate; by default the logged user's certificate read from GVA112 with validation on.
    void SetFabricaCertificado(std::function<std::unique_ptr<TCertificadoActivo>()> f)
    {
        FFabricaCertificado = std::move(f);
    }
    // The issuer data; by default DatosEmisorDelEntorno.
    void SetDatosEmisor(std::function<TDatosEmisorDTE()> f) { FDatosEmisor = std::move(f); }

    // --- Virtual operations, in slot order ---------------------------------------------------------------------
    virtual QString SelectVentas();
    virtual QString SelectDespachos(bool Clientes);
    virtual QString FromVentas();
    virtual QString FromDespachos(bool Clientes);
    virtual QString WhereVentas();
    virtual QString WhereDespachos(bool Clientes);
    virtual QString WhereEstados();
    virtual QString SentenciaVentas();
    virtual QString SentenciaDespachos(bool Clientes);
    virtual QString SentenciaComprobantes() = 0;
    virtual std::unique_ptr<TComprobante> NuevoComprobante() = 0;
    virtual bool CargarComprobante(TComprobante& Comprobante);
    virtual void CrearComprobantes(TComprobantes& AEnviar, TComprobantes& ARecibir);
    virtual void ComprobantesSeleccionados(TComprobantes& AComprobantes);
    virtual void Enviar(TComprobantes& AComprobantes);
    virtual void Recibir(TComprobantes& AComprobantes);
    virtual QString EstadoActual(TComprobante& Comprobante);
    virtual bool CAFVigente();
    virtual void EnviarRecibir(bool RefrescarDocumentos, int Reintentos);
    virtual void EnviarRecibir(Variant& TComp, Variant& NComp);
    // Before the list is read: nothing here (the tax-authority batch marks its documents never sent).
    virtual void AntesDeConsultar() {}

    // --- Static operations -------------------------------------------------------------------------------------
    void ConsultarComprobantes();
    void ConsultarFolios();
    void RefrescarCertificados();
    void EliminarCertificado();
    // Empty when the active certificate's stored password opens it (or there is no certificate file to judge);
    // otherwise the run's one line that says so and where to correct it.
    QString FallaClaveCertificado();

    // Joins a condition to a WHERE clause: " AND " between two non-blank parts; the condition with one blank on
    // each side.
    static void AgregarCondicion(QString& Where, const QString& Condicion);
    QString FiltrosComprobante(const QString& Tabla);

    // The select-list value of "no service period" in the dispatch listing.
    QString SinPeriodoServicio() const;
    // The statement EstadoActual runs (with or without the update lock).
    QString SentenciaEstadoActual(TComprobante& Comprobante, bool ConBloqueo) const;
    // The CAF statements of ConsultarFolios.
    QString SentenciaFoliosVentas();
    QString SentenciaFoliosCompras();

protected:
    void CopiarAMemoria();
    std::unique_ptr<TDTEFolio> ObtenerFolio(bool Ventas, const Variant& IdFolio);
    double MontoTotal(const QString& TComp, const QString& NComp);
    // The book's print template (MEMO_TYP); read once per book while a run builds its items.
    QString ObtenerTyp(const QString& TComp, const QString& Talonario, bool Ventas);
    QString LeerTyp(const QString& TComp, const QString& Talonario, bool Ventas);
    // The send module, created on first use with the issuer data.
    IModuloEnvioDTE& DmDTE();
    void LiberarDmDTE() { FdmDTECL.reset(); }
    TCertificadoActivo& CertificadoActivo();
    std::unique_ptr<TComprobantes> SepararComprobantes(TComprobantes& AComprobantes, bool Boletas);
    std::unique_ptr<TComprobante> CopiarComprobante(TComprobante& AComprobante);
    // What a descendant's items carry besides the common data, copied into the item of a send or ask list.
    virtual void CopiarDatos(TComprobante& Origen, TComprobante& Copia)
    {
        Q_UNUSED(Origen);
        Q_UNUSED(Copia);
    }
    // One send of a list: certificate refreshed, the receipt environment for receipts, Enviar; the send module goes
    // afterwards (also on failure), unless the list is one lot of EnviarBoletas.
    void EnviarLote(TComprobantes& AComprobantes, bool Boletas);
    // Receipts in lots of 500 (copies), one EnviarLote each, in order, all on one send module, freed after the last
    // lot or the first that fails (the lots after it are not sent); 500 or fewer: one EnviarLote of the list.
    void EnviarBoletas(TComprobantes& ABoletas);
    // Asks the state of one list in the environment of its kind (receipts: the receipt environment).
    void RecibirLote(TComprobantes& AComprobantes, bool Boletas);

    // The state read of EstadoActual, with the update lock when ConBloqueo.
    QString LeerEstadoActual(TComprobante& Comprobante, bool ConBloqueo);
    // The connection of the scratch dataset.
    db::Connection& Conexion() const;
    static bool EsBoleta(const TComprobante& c);

    IModuloEnvioDTE* FdmDTECLActual() const { return FdmDTECL.get(); }
    // The issuer data of the run (the seam, or the environment's).
    TDatosEmisorDTE DatosEmisor() const { return FDatosEmisor ? FDatosEmisor() : DatosEmisorDelEntorno(); }

    bool FAvisaRechazados = false;
    TCustomADODataSet* FdstConsulta = nullptr;
    TCustomADODataSet* dstComprobantes = nullptr;
    TCustomMemDataJw* mdstComprobantes = nullptr;
    TResumenDTE* FResumenDTE = nullptr;

private:
    std::unique_ptr<IModuloEnvioDTE> FdmDTECL;
    // While EnviarBoletas sends a list as several lots: the lots keep the send module.
    bool FLotesCompartenModulo = false;
    bool FAceptado_SII = false;
    bool FPendiente_SII = false;
    bool FRechazado_SII = false;
    bool FAceptado_Rep_SII = false;
    bool FEnviado_SII = false;
    Variant FFiltro_TComp;
    Variant FFiltro_NCompHasta;
    Variant FFiltro_NCompDesde;
    Variant FFiltro_TDocDTE;
    std::unique_ptr<TCustomADODataSet> FdstFoliosVtas;
    std::unique_ptr<TCustomADODataSet> FdstFoliosCompras;
    std::unique_ptr<TConsultaCertificadosDataSet> FConsultaCertificados;
    std::unique_ptr<TCertificadoActivo> FCertificadoActivo;
    bool FEsDulan = false;
    bool FProcesarSoloBoletas = false;

    TFabricaModuloEnvio FFabricaModuloEnvio;
    std::function<std::unique_ptr<TCertificadoActivo>()> FFabricaCertificado;
    std::function<TDatosEmisorDTE()> FDatosEmisor;
    // While the items of a run are built: the print templates already read, by type, book and side (one read per
    // book and run instead of one per document).
    std::optional<QHash<QString, QString>> FTypsCorrida;

protected:
    // The documents ("T_COMP|N_COMP") whose rejection the run learned, with their result line: none is uploaded
    // again, unchanged, by the same run (its retries included, each of which says the line again); the next run
    // sends it as the other rejected ones.
    QHash<QString, QString> FRechazosDeLaCorrida;
};
