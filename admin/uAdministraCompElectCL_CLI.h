#pragma once
// The customer exchange batches.
//
// TAdministraCompElectCL_CLI lists the accepted sales documents of customers that receive electronic documents (no
// receipts, no dispatch documents), mails each one to its customer and reads the customers' answers: every document
// that can ask its state adds its customer's addresses to the mailbox filter, the attachments are downloaded once,
// after every filter, before any document asks, and the run's folder goes when the run ends, also on failure.
//
// TAdministraCompElectCL_Aceptados resends documents accepted on both sides to a destination the user chooses.
// TAdministraCompElectCL_Boleta lists receipts, resends and prints them, and generates a receipt's XML without
// sending it.

#include "admin/uAdministraCompElectCL_Imprimir.h"
#include "admin/uDTEComprobantesCLI.h"

#include <QString>

#include <functional>
#include <memory>

class TAdministraLecturaMail;

class TAdministraCompElectCL_CLI : public TAdministraCompElectCL_Imprimir {
public:
    TAdministraCompElectCL_CLI(TCustomADODataSet* dstConsultaComp, TCustomMemDataJw* mdstConsultaComp,
                               TCustomADODataSet* dstConsulta, TResumenDTE* ResumenDTE);
    ~TAdministraCompElectCL_CLI() override;

    bool Rechazado_CLI() const { return FRechazado_CLI; }
    void SetRechazado_CLI(bool v) { FRechazado_CLI = v; }
    bool Aceptado_Rep_CLI() const { return FAceptado_Rep_CLI; }
    void SetAceptado_Rep_CLI(bool v) { FAceptado_Rep_CLI = v; }
    bool Enviado_CLI() const { return FEnviado_CLI; }
    void SetEnviado_CLI(bool v) { FEnviado_CLI = v; }
    bool Aceptado_CLI() const { return FAceptado_CLI; }
    void SetAceptado_CLI(bool v) { FAceptado_CLI = v; }
    bool Pendiente_CLI() const { return FPendiente_CLI; }
    void SetPendiente_CLI(bool v) { FPendiente_CLI = v; }
    bool Leido_CLI() const { return FLeido_CLI; }
    void SetLeido_CLI(bool v) { FLeido_CLI = v; }
    bool RecepcionAutomaticaMail() const { return FRecepcionAutomaticaMail; }
    void SetRecepcionAutomaticaMail(bool v) { FRecepcionAutomaticaMail = v; }
    const QString& XML_A_Evaluar() const { return FXML_A_Evaluar; }

    // Seam: the mailbox reader of a run (by default one with the company's POP3 settings and its own folder).
    void SetFabricaLecturaMail(std::function<std::unique_ptr<TAdministraLecturaMail>()> f)
    {
        FFabricaLecturaMail = std::move(f);
    }
    // The reader of the run in progress (nullptr outside a run with mailbox reading).
    TAdministraLecturaMail* AdministraLecturaMail() const { return FAdministraLecturaMail.get(); }

    // --- Overridden virtual operations ---
    QString SelectVentas() override;
    QString FromVentas() override;
    QString WhereVentas() override;
    QString SentenciaComprobantes() override;
    std::unique_ptr<TComprobante> NuevoComprobante() override;
    bool CargarComprobante(TComprobante& Comprobante) override;
    void CrearComprobantes(TComprobantes& AEnviar, TComprobantes& ARecibir) override;
    void Enviar(TComprobantes& AComprobantes) override;
    void EnviarRecibir(bool RefrescarDocumentos, int Reintentos) override;
    using TAdministraCompElectCL_Imprimir::EnviarRecibir;
    QString ConsultarPDF(const QString& TComp, const QString& NComp) override;

    // --- Virtual operation introduced here ---
    virtual QString WhereEstadosCliente();

    // --- Operations on the listed documents ---
    // Mails the current row's document again.
    void Reenviar();
    // Gives the selected rows the customer state described by DescEstado ("Aceptado", "Rechazado", ...); documents
    // of types 33 and 34 keep theirs.
    void CambiarEstados(const QString& DescEstado);
    // Reads the answer file the user chose for the current row's document.
    void EvaluarXMLRtaCli(const QString& Arch_XML);

protected:
    void CopiarDatos(TComprobante& Origen, TComprobante& Copia) override;
    // The common filling of the customer items (the customer class's and its descendants').
    bool CargarComprobanteCLI(TComprobante& Comprobante);

private:
    bool FRechazado_CLI = false;
    bool FAceptado_Rep_CLI = false;
    bool FEnviado_CLI = false;
    bool FAceptado_CLI = false;
    bool FPendiente_CLI = false;
    bool FLeido_CLI = false;
    bool FRecepcionAutomaticaMail = false;
    QString FXML_A_Evaluar;
    std::unique_ptr<TAdministraLecturaMail> FAdministraLecturaMail;
    std::function<std::unique_ptr<TAdministraLecturaMail>()> FFabricaLecturaMail;
};

class TAdministraCompElectCL_Aceptados : public TAdministraCompElectCL_CLI {
public:
    using TAdministraCompElectCL_CLI::TAdministraCompElectCL_CLI;

    TDestinoEnvio TipoDestinoEnvio() const { return FTipoDestinoEnvio; }
    void SetTipoDestinoEnvio(TDestinoEnvio v) { FTipoDestinoEnvio = v; }
    // The books with the destination chosen for each (VENTAS, TALONARIO, DESTINO); not owned.
    TCustomMemDataJw* dstTalonario() const { return FdstTalonario; }
    void SetdstTalonario(TCustomMemDataJw* v) { FdstTalonario = v; }

    QString SelectDespachos(bool Clientes) override;
    QString WhereVentas() override;
    QString SentenciaComprobantes() override;
    std::unique_ptr<TComprobante> NuevoComprobante() override;
    bool CargarComprobante(TComprobante& Comprobante) override;

private:
    TDestinoEnvio FTipoDestinoEnvio = tdeCliente;
    TCustomMemDataJw* FdstTalonario = nullptr;
};

class TAdministraCompElectCL_Boleta : public TAdministraCompElectCL_CLI {
public:
    TAdministraCompElectCL_Boleta(TCustomADODataSet* dstConsultaComp, TCustomMemDataJw* mdstConsultaComp,
                                  TCustomADODataSet* dstConsulta, TResumenDTE* ResumenDTE);

    TDestinoEnvio TipoDestinoEnvio() const { return FTipoDestinoEnvio; }
    void SetTipoDestinoEnvio(TDestinoEnvio v) { FTipoDestinoEnvio = v; }
    TCustomMemDataJw* dstTalonario() const { return FdstTalonario; }
    void SetdstTalonario(TCustomMemDataJw* v) { FdstTalonario = v; }
    bool EsImpresionBoleta() const { return FEsImpresionBoleta; }
    void SetEsImpresionBoleta(bool v) { FEsImpresionBoleta = v; }
    bool SoloGeneraXML() const { return FSoloGeneraXML; }
    void SetSoloGeneraXML(bool v) { FSoloGeneraXML = v; }

    QString SelectVentas() override;
    QString WhereVentas() override;
    QString SentenciaComprobantes() override;
    std::unique_ptr<TComprobante> NuevoComprobante() override;
    bool CargarComprobante(TComprobante& Comprobante) override;

    // A TCompSII (for the XML) or a TCompAcept.
    std::unique_ptr<TComprobante> NuevoComprobanteBoleta(bool ParaXML);
    // Generates and stores a receipt's XML without sending it; the send module's answer. Raises with the send
    // module's error text, or "No se puede generar el xml. " and the failure's message.
    bool GenerarXml(const QString& T_comp, const QString& N_Comp);

private:
    TDestinoEnvio FTipoDestinoEnvio = tdeCliente;
    TCustomMemDataJw* FdstTalonario = nullptr;
    bool FEsImpresionBoleta = false;
    bool FSoloGeneraXML = false;
};
