#pragma once
// The window "Configuración": the module's settings file (proxy and the folder of recognised certification
// authorities, the electronic books' maximum per send, the customer-answer mode, the automation switch, interval and
// steps) and the company's mail parameters of GVA16 (SMTP for the customers' copies, the POP3 mailbox of their
// answers), on six pages.

#include "admin/uConfiguracionReglas.h"
#include "data/uControlesKolvy.h"
#include "forms/uFrmAncestroProcesoERP.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TConfigOvln;

class TfrmConfiguracion : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    // aDatabase: the company connection (the environment's when null); aConfig: the settings (the program-wide
    // ones when null), which must outlive the window.
    explicit TfrmConfiguracion(QWidget* aOwner = nullptr, TCB4DatabaseJW_SQL* aDatabase = nullptr,
                               TConfigOvln* aConfig = nullptr);
    ~TfrmConfiguracion() override;

    TCB4TableJW& dstParams() { return *FParams; }
    // The values of the settings file's pages as they stand.
    TValoresConfiguracion Valores() const;

    QTabWidget* Paginas = nullptr;
    // Conexión
    QRadioButton *rbExplorador = nullptr, *rbProxy = nullptr;
    QLineEdit *edProxyServidor = nullptr, *edProxyPuerto = nullptr, *edProxyUsuario = nullptr, *edProxyClave = nullptr;
    // The folder of recognised certification authorities, its picker and the line saying what it holds.
    QLineEdit* edCarpetaCertificadoras = nullptr;
    QToolButton* btnCarpetaCertificadoras = nullptr;
    QLabel* lblCertificadoras = nullptr;
    // Libros electrónicos
    QLabel* lblCantMaxComp = nullptr;
    QLineEdit* edCantMaxComp = nullptr;
    // Tratamiento de respuestas de clientes
    QRadioButton *rbRespuestaManual = nullptr, *rbRespuestaMail = nullptr;
    // SMTP
    QLabel* lblTituloSmtp = nullptr;
    QLineEdit *edSmtpServidor = nullptr, *edSmtpUsuario = nullptr, *edSmtpClave = nullptr, *edRemitente = nullptr,
              *edAsunto = nullptr, *edCuerpo = nullptr, *edSmtpPuerto = nullptr;
    QCheckBox *chkAutenticaClave = nullptr, *chkSmtpSsl = nullptr;
    // POP3
    QLabel* lblTituloPop3 = nullptr;
    QLineEdit *edPop3Servidor = nullptr, *edPop3Usuario = nullptr, *edPop3Clave = nullptr, *edPop3Puerto = nullptr;
    QCheckBox* chkPop3Ssl = nullptr;
    // Automatización
    QCheckBox* chkAutomatiza = nullptr;
    QLineEdit* edIntervalo = nullptr;
    QGroupBox* grpEventos = nullptr;
    QCheckBox *chkImpresion = nullptr, *chkEnvioMail = nullptr, *chkConsultaEstado = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    TEstadoMaestro Maestro() const override;
    void AntesDeAceptar() override;
    void AceptarDatos() override;
    void DespuesDeAceptar() override;
    void CancelarDatos() override;

private:
    void CrearPaginas();
    void CargarConfiguracion();
    void CargarParametros();
    void HabilitarProxy();
    void MostrarCertificadoras();
    void HabilitarAutomatizacion(bool aHabilitar);
    void GrabarParametros();

    TConfigOvln* FConfig = nullptr;
    std::unique_ptr<TCB4TableJW> FParams;
    bool FCfgModoVentas = true;
};
