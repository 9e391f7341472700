#pragma once
// The window "Certificados": the users' signing certificates of table GVA112 in a grid (user, the "Cargar" link,
// the masked password, RUT, holder and validity), each row checked by the data module before it is stored.

#include "admin/udmCertificados.h"
#include "forms/uFrmAncestroProcesoERP.h"

#include <functional>
#include <memory>

class TDBGridJw;
class TDataSource;

// The help of the window: the sales module's file at 1004241 when the program was started from the sales menus
// ("2558", "2559", "2560", "3055"), else the purchases module's at 12889.
struct TAyudaVentana {
    bool Ventas = false;
    int Contexto = 0;
};
TAyudaVentana AyudaCertificados(const QString& IdMenu);

class TfrmCertificados : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    // aDatabase and aUsuarios go to the data module (the environment's connection and logon service when null).
    explicit TfrmCertificados(QWidget* aOwner = nullptr, TCB4DatabaseJW_SQL* aDatabase = nullptr,
                              TdmCertificados::TListaUsuarios aUsuarios = {});
    ~TfrmCertificados() override;

    TdmCertificados& dmCertificados() { return *FDm; }
    TDBGridJw* Grilla() const { return FGrilla; }

    // The file the "Cargar" link loads: the open dialog ("*.pfx" by default, or "*.cer", existing files only)
    // unless replaced; empty when none was chosen.
    std::function<QString()> ElegirArchivo;
    // "Cargar": the chosen file into CERTIF of the current row and the certificate fields re-read.
    void CargarCertificado();
    // The help file of each module (the application's help file when not set).
    std::function<QString(bool aVentas)> ArchivoAyuda;
    // Help (the window's own F1 action): the module's help file at the window's context.
    void actAyudaExecute() override;
    // Editar: the current row into edition, then the base form's step.
    void actEditarExecute(QObject* Sender) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    TEstadoMaestro Maestro() const override;
    void AceptarDatos() override;
    void CancelarDatos() override;
    void IrAlPrimero() override;
    void IrAlUltimo() override;
    void NuevoRegistro() override;
    void EliminarRegistro() override;
    void RefrescarDatos() override;

private:
    QString ElegirConDialogo();
    void Ayuda();

    std::unique_ptr<TdmCertificados> FDm;
    std::unique_ptr<TDataSource> FFuente;
    TDBGridJw* FGrilla = nullptr;
};
