#pragma once
// "Administrador de Folios": the editor of one document book, sales (TfrmAdminFoliosVtas) or purchase side
// (TfrmAdminFoliosCompras), over its data module (TdmAdminFolios): the book's columns, its authorisations (page
// "Folios"), "Asignar folio..." (a CAF file, or a downloaded or head-office range through the range chooser) and the
// messages of the data module's range checks. Accept saves the book and closes with modal result 1; Cancel drops
// the changes (2).

#include "admin/udmAdminFolios.h"
#include "admin/ventanas/uAdminFoliosReglas.h"
#include "forms/uFrmAncestroProcesoERP.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class TfrmSeleccionadorFolios;

namespace db {
class Connection;
}

class TfrmAdminFolios : public TfrmAncestroProcesoERP {
    Q_OBJECT
public:
    // aIdTalonario: the book to edit; 0 for a new book. The connection is borrowed.
    TfrmAdminFolios(QWidget* aOwner, db::Connection* aConexion, const TConfigAdminFolios& aConfig,
                    int aIdTalonario = 0);
    ~TfrmAdminFolios() override;

    TdmAdminFolios& DataModule() const { return *FdmAdminFolios; }
    int IdFolioUtilizado() const { return FIdFolioUtilizado; }

    // What the window asks the desktop for; tests replace them. The CAF file ("" when cancelled), the picture
    // file, the printer, and the modal run of the range chooser (its modal result).
    std::function<QString()> ElegirArchivoXml;
    std::function<QString()> ElegirImagen;
    std::function<QString()> ElegirImpresora;
    std::function<int(TfrmAncestroInicialERP&)> EjecutarModal;
    // Today, for the checks (the system's date unless set).
    std::function<TDateTime()> Hoy;

    // "Asignar folio...".
    void AsignarFolio();

    QLineEdit* edtDesde = nullptr;
    QLineEdit* edtHasta = nullptr;
    QLineEdit* edtProximo = nullptr;
    QLineEdit* edtDescripcion = nullptr;
    QLineEdit* edtDestino = nullptr;
    QLineEdit* edtImagen = nullptr;
    QLineEdit* edtDocumento = nullptr;
    QSpinBox* speTalonario = nullptr;
    QSpinBox* speSucursal = nullptr;
    QSpinBox* speRenglones = nullptr;
    QCheckBox* chkImprime = nullptr;
    QCheckBox* chkMail = nullptr;
    QRadioButton* rbnEnLinea = nullptr;
    QRadioButton* rbnDiferido = nullptr;
    QTableWidget* grdFolios = nullptr;
    QTabWidget* pagPaginas = nullptr;
    QAction* actAsignarFolio = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void AceptarDatos() override;
    void DespuesDeAceptar() override;
    void CancelarDatos() override;

    // The side's data module and range chooser.
    virtual std::unique_ptr<TdmAdminFolios> CrearDataModule() = 0;
    virtual TfrmSeleccionadorFolios* CrearSeleccionadorFolios(QWidget* aOwner);
    // The sales side's checks before the common accept (false keeps the window open).
    virtual bool ValidarAntesDeAceptar() { return true; }
    // The book's values into the controls and back.
    virtual void MostrarTalonario();
    virtual void GuardarPantalla();
    // The next number as the controls show it and as the book stores it.
    virtual QString ProximoMostrado(const QString& AGuardado) const { return AGuardado.trimmed(); }
    virtual QString ProximoGuardado(const QString& ANumero) { return ANumero.trimmed().rightJustified(8, u'0'); }
    void Avisar(const QString& aTexto) const;
    bool Confirmar(const QString& aTexto) const;
    TDateTime FechaHoy() const;

    db::Connection* FConexion;
    TConfigAdminFolios FConfig;
    int FIdTalonario;
    std::unique_ptr<TdmAdminFolios> FdmAdminFolios;
    int FIdFolioUtilizado = 0;
    QWidget* FPrincipal = nullptr;
    class QFormLayout* FForma = nullptr;

private:
    void CrearControles();
    void EnlazarEventos();
    void MostrarFolios();
    void ClickFolio(int aFila, int aColumna);
    void HabilitarRangos(bool aDesdeHasta, bool aProximo);
    bool FCerrada = false;
};

class TfrmAdminFoliosVtas : public TfrmAdminFolios {
    Q_OBJECT
public:
    using TfrmAdminFolios::TfrmAdminFolios;

    QLineEdit* edtFechaAut = nullptr;
    QLineEdit* edtFechaVto = nullptr;
    TDateTime FechaVtoTalonario() const { return FFechaVtoTalonario; }

protected:
    void FormCreate() override;
    std::unique_ptr<TdmAdminFolios> CrearDataModule() override;
    bool ValidarAntesDeAceptar() override;
    void MostrarTalonario() override;
    void GuardarPantalla() override;
    QString ProximoMostrado(const QString& AGuardado) const override;
    QString ProximoGuardado(const QString& ANumero) override;

private:
    TDateTime FFechaVtoTalonario = 0;
};

class TfrmAdminFoliosCompras : public TfrmAdminFolios {
    Q_OBJECT
public:
    using TfrmAdminFolios::TfrmAdminFolios;

protected:
    void FormCreate() override;
    std::unique_ptr<TdmAdminFolios> CrearDataModule() override;
};
