#pragma once
// TBrowseFolderDlgJW: choose a folder in a tree of the file system (folders only), with Spanish captions, an
// optional status line, an optional extra button at the lower left ("&Nuevo" creates a folder under the selected
// one, "&Ayuda" opens the help topic) and the dialog centred on the screen. FolderName is the folder given before
// and returned after Execute, without a trailing "/". Browsing the computers of the network (bfComputers) has no
// counterpart here: Execute then answers false without showing anything. The dialog runs through the controls'
// dialog runner (uControlesEntorno.h); the rules are in controls/core/FileCtrlJwReglas.h.

#include "controls/core/FileCtrlJwReglas.h"

#include <QDialog>
#include <QObject>
#include <functional>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;
class TBrowseFolderDlgJW;

// True when the path names an existing folder.
bool DirExists(const QString& aPath);
// Moves a window, without resizing it, to the middle of the primary screen.
void CenterWindow(QWidget* aWindow);

// The dialog window of one Execute.
class TDlgBuscarCarpeta : public QDialog {
    Q_OBJECT
public:
    TDlgBuscarCarpeta(TBrowseFolderDlgJW& aDueno, QWidget* parent);

    // Selects the folder of a path (nothing for a path that is not a folder).
    void SetSelection(const QString& aPath);
    void EnableOK(bool aValor);
    void SetStatusText(const QString& aTexto);
    // The extra button: OnBtnAuxClick, or the "&Nuevo" and "&Ayuda" actions.
    void BotonExtra();

    QLabel* Texto = nullptr;
    QLabel* Estado = nullptr;
    QTreeView* Arbol = nullptr;
    QFileSystemModel* Modelo = nullptr;
    QPushButton* Extra = nullptr;
    QPushButton* Aceptar = nullptr;
    QPushButton* Cancelar = nullptr;

private:
    void SeleccionCambiada();
    void CrearCarpeta();
    TBrowseFolderDlgJW& FDueno;
};

class TBrowseFolderDlgJW : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TBrowseFolderDlgJW(QObject* parent = nullptr);

    // Runs the dialog; true when a folder was chosen (FolderName).
    bool Execute(QWidget* aParent = nullptr);

    TBtnType BtnType() const { return FOpciones.BtnType; }
    void SetBtnType(TBtnType v);
    QString BtnCaption() const { return FOpciones.BtnCaption; }
    void SetBtnCaption(const QString& v);
    TBrowseKind BrowseKind() const { return FOpciones.BrowseKind; }
    void SetBrowseKind(TBrowseKind v);
    bool ShowStatus() const { return FOpciones.ShowStatus; }
    void SetShowStatus(bool v);

    QString Title = QStringLiteral("Buscar Carpeta");
    bool DesktopRoot = true;
    QString DialogText;
    QString FolderName;
    int HelpContext = 0;
    TDialogPosition Position = dpScreenCenter;

    // The open dialog (nullptr when none is open).
    TDlgBuscarCarpeta* Handle() const { return FHandle; }
    QString DisplayName() const { return FDisplayName; }
    int ImageIndex() const { return FImageIndex; }
    QString StatusText() const { return FStatusText; }
    QString SelectedName() const { return FSelectedName; }
    void SetSelectedName(const QString& v) { FSelectedName = v; }

    TNotifyEvent OnBtnAuxClick;
    TNotifyEvent OnInitialized;
    TNotifyEvent OnSelChanged;

private:
    friend class TDlgBuscarCarpeta;
    TOpcionesCarpeta FOpciones;
    TDlgBuscarCarpeta* FHandle = nullptr;
    QString FDisplayName;
    int FImageIndex = 0;
    QString FStatusText;
    QString FSelectedName;
};
