#pragma once
// The main data module of the document administration: per tab a listing dataset, the memory table its grid shows
// and the tab's batch manager (created on first use); the lookups of the filter controls (customers, sellers,
// books, tax document types); the sales parameters; the run counters. Every action of the main window calls one
// public operation, which sets the manager's filters and flags and starts its listing or its run.
//
// Headless: the memory tables carry the calculated fields the grids show (state texts, the destination as text,
// the captions of the button cells); a window binds them through its own models.
//
// The memory table of a tab takes the columns of the listing that filled it. When another manager lists into the
// same table (the print tab: the print managers and the receipt manager while printing receipts), the table's
// columns are made again from the new listing, the calculated fields kept.

#include "admin/uAdministraCompElectCL.h"
#include "admin/uAdministraCompElectCL_CLI.h"
#include "admin/uAdministraCompElectCL_Imprimir.h"
#include "admin/uAdministraCompElectCL_SII.h"
#include "admin/uResumenDTE.h"

#include "data/uControlesKolvy.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Variant.h"

#include <QString>

#include <functional>
#include <memory>

namespace db {
class Connection;
}

// The sales parameters the module reads once (GVA16).
class TParametrosVentas {
public:
    // "S" when the company issues receipts.
    const QString& EmiteBoletas() const { return FEmiteBoletas; }
    void SetEmiteBoletas(const QString& v) { FEmiteBoletas = v; }
    // Stage of the electronic documents ("P" production).
    const QString& EtapaDE() const { return FEtapaDE; }
    void SetEtapaDE(const QString& v) { FEtapaDE = v; }
    // Stage of the receipts ("C" or "P").
    const QString& EtapaBoleta() const { return FEtapaBoleta; }
    void SetEtapaBoleta(const QString& v) { FEtapaBoleta = v; }

private:
    QString FEmiteBoletas;
    QString FEtapaDE;
    QString FEtapaBoleta;
};

class TdmOvln {
public:
    // On the connection given (borrowed), or on the environment's company connection when it is null. Opens the
    // lookups and reads the sales parameters.
    explicit TdmOvln(db::Connection* Conexion = nullptr);
    ~TdmOvln();
    TdmOvln(const TdmOvln&) = delete;
    TdmOvln& operator=(const TdmOvln&) = delete;

    // --- Tabs: listing dataset, memory table, data source ----------------------------------------------------
    TCustomADODataSet dstCompPendSII, dstCompPendCLI, dstCompAcept, dstCompPendIMP, dstCompBoleta;
    TCustomMemDataJw mdstCompPendSII, mdstCompPendCLI, mdstCompAcept, mdstCompPendIMP, mdstCompBoleta;
    TDataSource dsCompPendSII, dsCompPendCLI, dsCompAcept, dsCompPendIMP, dsCompBoleta;
    // Scratch queries of the module and of every manager.
    TCustomADODataSet dstConsulta;

    // --- Lookups -----------------------------------------------------------------------------------------------
    TCustomADODataSet dstCliente, dstVendedor, dstTalonario, dstTipoComp, dstTipoCompBoleta;
    TDataSource dsCliente, dsVendedor, dsTalonario, dsTipoComp, dsTipoCompBoleta;
    // Every book, sales and purchase side, as the book list shows them.
    TCustomADODataSet dstTalonarioCompVtas;
    // The books of the accepted (or receipt) list with the print destination chosen for each.
    TCustomMemDataJw mdstTalonario;
    TDataSource dsmTalonario;

    static const QString SentenciaCliente;
    static const QString SentenciaVendedor;
    static const QString SentenciaTalonario;
    static const QString SentenciaTipoComp;
    static const QString SentenciaTipoCompBoleta;
    static const QString SentenciaParametrosVentas;

    // --- State -------------------------------------------------------------------------------------------------
    TResumenDTE& ResumenDTE() { return FResumenDTE; }
    const TParametrosVentas& ParametrosVentas() const { return FParametrosVentas; }
    // The destination chooser works on the receipt list.
    bool EsBoleta() const { return FEsBoleta; }
    void SetEsBoleta(bool v) { FEsBoleta = v; }
    // The next request for the receipt manager makes it anew on the print tab.
    bool ImprimirBoleta() const { return FImprimirBoleta; }
    void SetImprimirBoleta(bool v) { FImprimirBoleta = v; }
    // Copied into the receipt manager when it is made on the receipt tab.
    bool SoloGeneraXML() const { return FSoloGeneraXML; }
    void SetSoloGeneraXML(bool v) { FSoloGeneraXML = v; }

    // Seam: every manager passes here right after it is made (the send module, certificate, mailbox reader and
    // renderer of a run that is not the window's: tests, the demo).
    void SetPrepararAdministrador(std::function<void(TAdministraCompElectCL&)> f)
    {
        FPrepararAdministrador = std::move(f);
    }

    // --- Managers, made on first use ---------------------------------------------------------------------------
    TAdministraCompElectCL_SII& AdministradorSII();
    TAdministraCompElectCL_CLI& AdministradorCLI();
    TAdministraCompElectCL_Aceptados& AdministradorAceptados();
    TAdministraCompElectCL_Imprimir& AdministradorIMP();
    TAdministraCompElectCL_ImprimirEstadoEnviado& AdministradorIMPEstadoEnviado();
    // With ImprimirBoleta set: a new receipt manager on the print tab (printing receipts), and ImprimirBoleta
    // cleared. Otherwise the existing one, or a new one on the receipt tab with SoloGeneraXML copied.
    TAdministraCompElectCL_Boleta& AdministradorBoletas();

    // --- Calculated fields -------------------------------------------------------------------------------------
    // The customer's choice when it is neither blank nor "T"; otherwise the book's: "A" both, "P" prints, "M"
    // mails, "" neither.
    static QString CodigoDestino(const QString& DestinoDe, bool ImpDeTal, bool MailDeTal);
    // "M" "E-mail", "P" "Papel", "A" "Mail/Papel", anything else "".
    static QString DescripcionDestino(const QString& Codigo);
    // ESTADO_DE as text.
    static QString DescripcionEstadoDE(const QString& Estado);
    // ESTADO_CLI as text.
    static QString DescripcionEstadoCli(const QString& Estado);

    // --- Listings ----------------------------------------------------------------------------------------------
    void ConsultarPendientesSII(bool Pendiente, bool Enviado, bool Rechazado);
    // All four flags False lists the documents the customer accepted. TComp is the tax document type filter.
    void ConsultarPendientesCLI(bool Pendiente, bool Enviado, bool Rechazado, bool Leido, const Variant& Cliente,
                                const Variant& Vendedor, const Variant& Talonario, const Variant& TComp,
                                const Variant& NCompDesde, const Variant& NCompHasta, const Variant& FechaDesde,
                                const Variant& FechaHasta);
    void ConsultarAceptados(const Variant& Cliente, const Variant& Vendedor, const Variant& Talonario,
                            const Variant& TComp, const Variant& NCompDesde, const Variant& NCompHasta,
                            const Variant& FechaDesde, const Variant& FechaHasta);
    void ConsultarPendientesIMP(const Variant& Cliente, const Variant& Vendedor, const Variant& Talonario,
                                const Variant& TComp, const Variant& NCompDesde, const Variant& NCompHasta,
                                const Variant& FechaDesde, const Variant& FechaHasta);
    void ConsultarPendientesIMPEstadoEnviado(const Variant& Cliente, const Variant& Vendedor, const Variant& Talonario,
                                             const Variant& TComp, const Variant& NCompDesde, const Variant& NCompHasta,
                                             const Variant& FechaDesde, const Variant& FechaHasta);
    void ConsultarBoletas(const Variant& Cliente, const Variant& Vendedor, const Variant& Talonario,
                          const Variant& TComp, const Variant& NCompDesde, const Variant& NCompHasta,
                          const Variant& FechaDesde, const Variant& FechaHasta);

    // --- Runs --------------------------------------------------------------------------------------------------
    // The tax-authority run, then the rejection report.
    void Enviar_Recibir_SII(bool RefrescarDocumentos);
    // The message of the failure of the connection with the authority's web service (ETransporteSII) that the last
    // run of Enviar_Recibir_SII(bool) ended with; empty when its last exchange with the authority did not fail so.
    QString FallaServicioSII() const { return *FFallaServicioSII; }
    // The single-document send.
    void Enviar_Recibir_SII(const Variant& TComp, const Variant& NComp);
    // The customer run: mails the pending copies and, with RecepcionAutomaticaMail, reads the customers' answers.
    void Enviar_Recibir_CLI(bool RecepcionAutomaticaMail, bool RefrescarDocumentos);
    void ImprimirDocumentos(bool RefrescarDocumentos);
    // Resends the selected accepted documents (receipts) to the destination chosen, with the books' destinations
    // of mdstTalonario.
    void Reenviar_Aceptados(TDestinoEnvio DestinoEnvio);
    void Reenviar_Boletas(TDestinoEnvio DestinoEnvio);
    // The customer tab's current row mailed again.
    void ReenviarComprobante();
    // The selected customer rows take the state described ("Aceptado", "Rechazado", ...).
    void CambiarEstadosCli(const QString& Estado);
    // The customer's answer file read for the current customer row.
    void EvaluarXMLRtaCli(const QString& Arch_XML);

    // --- Books -------------------------------------------------------------------------------------------------
    // mdstTalonario anew: the books present in the accepted list (the receipt list when EsBoleta).
    void CargarDestinosImpresionTalonarios();
    // The electronic sales books reopened.
    void ConsultarTalonarios();

    // --- Manual tax-authority state ----------------------------------------------------------------------------
    // "A" written by hand. False when it could not be written; the failure goes to the log, never to the screen.
    bool AceptarCompSIIManual(const QString& TComp, const QString& NComp);
    // "R" with the reason "Rechazo manual - " and the date and time of the moment; False as above.
    bool RechazarCompSIIManual(const QString& TComp, const QString& NComp);

    // --- Stored data of one document ---------------------------------------------------------------------------
    QString ConsultarXMLComp(const QString& TComp, const QString& NComp);
    QString ConsultarXMLResSII(const QString& TComp, const QString& NComp);
    // The PDF file of a listed document of each tab ("" when it is not listed).
    QString ConsultarPDFCompCLI(const QString& TComp, const QString& NComp);
    QString ConsultarPDFCompEnviados(const QString& TComp, const QString& NComp);
    QString ConsultarPDFCompAcept(const QString& TComp, const QString& NComp);
    QString ConsultarPDFBoleta(const QString& TComp, const QString& NComp);
    QString ConsultarPDFCompIMP(const QString& TComp, const QString& NComp);
    // True when the receipt's stored XML is not blank.
    bool LaBoletaTieneXML(const QString& T_Comp, const QString& N_Comp);
    // The receipt's XML generated and stored, not sent.
    bool GenerarXML(const QString& T_Comp, const QString& N_Comp);
    // The stored answer of the acceptance service, only when exactly one document matches; "" otherwise.
    QString GetRESULTADO_WS(const QString& ATComp, const QString& ANComp);
    // True when the document's book works on-line ("L"); False when there is no such document.
    bool TalonarioModalidadOnLine(const QString& ATComp, const QString& ANComp);
    // Whether the company has an electronic document of that type and number (a sales document or receipt, or a
    // dispatch guide of either edition).
    bool ExisteDocumentoElectronico(const QString& ATComp, const QString& ANComp);

    // The statements of the last three (tests and the log).
    static QString SentenciaLaBoletaTieneXML(const QString& T_Comp, const QString& N_Comp);
    static QString SentenciaResultadoWS(const QString& ATComp, const QString& ANComp);
    static QString SentenciaModalidadOnLine(const QString& ATComp, const QString& ANComp);
    static QString SentenciaExisteDocumentoElectronico(const QString& ATComp, const QString& ANComp);

private:
    enum TPestana { pSII, pCLI, pAcept, pIMP, pBoleta, CantidadPestanas };

    // The fields a tab's calculation reads and writes (nullptr where the table lacks one), found once while its
    // table stays open.
    struct TCamposCalculo {
        const TDataSet* Tabla = nullptr;
        quint64 Apertura = 0;
        const TField *DestinoDe = nullptr, *ImpDeTal = nullptr, *MailDeTal = nullptr, *EstadoDe = nullptr,
                     *EstadoCli = nullptr;
        TField *Destino = nullptr, *XML = nullptr, *PDF = nullptr, *Estado = nullptr, *XmlResSi = nullptr,
               *LoadXML = nullptr, *Reenviar = nullptr, *ResultadoWS = nullptr;
    };

    void CrearCamposCalculados(TPestana Pestana);
    void CalcularCampos(TPestana Pestana, TDataSet* D);
    const TCamposCalculo& CamposCalculo(TPestana Pestana, TDataSet* D);
    // The memory table of a tab ready for a listing by Dueno (its columns made again when another filled it).
    void PrepararMemoria(TPestana Pestana, const QString& Dueno);
    TCustomMemDataJw& Memoria(TPestana Pestana);
    template <class T> std::unique_ptr<T> Crear(TCustomADODataSet& Listado, TCustomMemDataJw& Memoria);
    static void FijarFiltros(TAdministraCompElectCL_Imprimir& A, const Variant& Cliente, const Variant& Vendedor,
                             const Variant& Talonario, const Variant& TComp, const Variant& NCompDesde,
                             const Variant& NCompHasta, const Variant& FechaDesde, const Variant& FechaHasta);
    void AbrirBusquedas();
    void LeerParametrosVentas();
    bool CambiarEstadoManual(const QString& Operacion, const QString& TComp, const QString& NComp,
                             const QString& Estado, const QString& Motivo);

    db::Connection* FConexion = nullptr;
    std::unique_ptr<TAdministraCompElectCL_SII> FAdministraCompElectCL_SII;
    // Written by the send modules of the tax-authority manager (see FallaServicioSII).
    std::shared_ptr<QString> FFallaServicioSII = std::make_shared<QString>();
    std::unique_ptr<TAdministraCompElectCL_CLI> FAdministraCompElectCL_CLI;
    std::unique_ptr<TAdministraCompElectCL_Aceptados> FAdministraCompElectCL_Aceptados;
    std::unique_ptr<TAdministraCompElectCL_Imprimir> FAdministraCompElectCL_IMP;
    std::unique_ptr<TAdministraCompElectCL_Boleta> FAdministraCompElectCL_Boleta;
    std::unique_ptr<TAdministraCompElectCL_ImprimirEstadoEnviado> FAdministraCompElectCL_IMPEstadoEnviado;
    TResumenDTE FResumenDTE;
    bool FEsBoleta = false;
    TParametrosVentas FParametrosVentas;
    bool FImprimirBoleta = false;
    bool FSoloGeneraXML = false;
    // Whether the receipt manager lists into the print tab.
    bool FBoletaEnImpresion = false;
    QString FDuenoMemoria[CantidadPestanas];
    TCamposCalculo FCamposCalculo[CantidadPestanas];
    std::function<void(TAdministraCompElectCL&)> FPrepararAdministrador;
};
