/*
 * Runs a modal folder tree and hands the chosen path back through the component that opened it.
 * The dialog keeps no result of its own: each change of the current row writes the path and name
 * into the component, enables the buttons and then calls OnSelChanged. The component points to the
 * dialog only while Execute runs, which lets its setters update the open window and lets handlers
 * reach it.
 */
#include "controls/FileCtrlJw.h"

#include "controls/uControlesEntorno.h"
#include "gui/uAplicacion.h"
#include "gui/uHtmlHelp.h"
#include "gui/uKolvyMessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int MB_OK_ERROR = 0x10;
}

bool DirExists(const QString& aPath) { return !aPath.isEmpty() && QFileInfo(aPath).isDir(); }

void CenterWindow(QWidget* aWindow)
{
    // On a screen 1920 wide, a window 360 wide goes to left + 780. The screen's own left and top
    // are added because they need not be 0.
    const QRect pantalla = RectanguloPantalla(nullptr);
    aWindow->move(pantalla.left() + (pantalla.width() - aWindow->width()) / 2,
                  pantalla.top() + (pantalla.height() - aWindow->height()) / 2);
}

// ---- the dialog --------------------------------------------------------------------------------------------------

TDlgBuscarCarpeta::TDlgBuscarCarpeta(TBrowseFolderDlgJW& aDueno, QWidget* parent) : QDialog(parent), FDueno(aDueno)
{
    // Title and texts are copied once here. Of the component's setters, only those for the extra
    // button and the status line update an open dialog.
    setWindowTitle(aDueno.Title);
    resize(360, 420);
    auto caja = new QVBoxLayout(this);
    Texto = new QLabel(aDueno.DialogText, this);
    Texto->setWordWrap(true);
    Texto->setVisible(!aDueno.DialogText.isEmpty());
    caja->addWidget(Texto);
    Estado = new QLabel(this);
    Estado->setVisible(aDueno.ShowStatus());
    // Keeps a folder name that contains markup characters from being rendered as rich text.
    Estado->setTextFormat(Qt::PlainText);
    caja->addWidget(Estado);

    Modelo = new QFileSystemModel(this);
    Modelo->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    Modelo->setReadOnly(true);
    Modelo->setRootPath(QDir::rootPath());
    Arbol = new QTreeView(this);
    Arbol->setModel(Modelo);
    // Only column 0, the name, stays visible.
    for (int c = 1; c < Modelo->columnCount(); ++c)
        Arbol->hideColumn(c);
    Arbol->header()->hide();
    // Starting at the parent of the root folder's index makes the root itself a visible node, not
    // just its contents.
    Arbol->setRootIndex(Modelo->index(QDir::rootPath()).parent());
    caja->addWidget(Arbol, 1);

    auto botones = new QHBoxLayout;
    Extra = new QPushButton(CaptionBotonExtra(aDueno.FOpciones), this);
    Extra->setVisible(aDueno.BtnType() != btnone);
    Aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    Aceptar->setDefault(true);
    Cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    botones->addWidget(Extra);
    botones->addStretch(1);
    botones->addWidget(Aceptar);
    botones->addWidget(Cancelar);
    caja->addLayout(botones);

    connect(Aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(Extra, &QPushButton::clicked, this, [this] { BotonExtra(); });
    // Must come after setModel, which gives the tree a new selection model.
    connect(Arbol->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SeleccionCambiada(); });
    // Nothing is selected yet; SeleccionCambiada enables both buttons when a folder becomes
    // current.
    EnableOK(false);
    Extra->setEnabled(false);
}

void TDlgBuscarCarpeta::SetSelection(const QString& aPath)
{
    if (!DirExists(aPath))
        return;
    // The path is made absolute and cleaned before the lookup, so "/a/b/../c" finds "/a/c".
    const QModelIndex i = Modelo->index(QDir::cleanPath(QFileInfo(aPath).absoluteFilePath()));
    if (!i.isValid())
        return;
    // A change of the current row fires SeleccionCambiada, so a selection made in code updates the
    // component just as a click does.
    Arbol->setCurrentIndex(i);
    Arbol->scrollTo(i);
    Arbol->expand(i);
}

void TDlgBuscarCarpeta::EnableOK(bool aValor) { Aceptar->setEnabled(aValor); }

void TDlgBuscarCarpeta::SetStatusText(const QString& aTexto)
{
    // The text is kept even while the status line is hidden; SetShowStatus(true) then displays it.
    FDueno.FStatusText = aTexto;
    if (FDueno.ShowStatus())
        Estado->setText(aTexto);
}

void TDlgBuscarCarpeta::SeleccionCambiada()
{
    const QModelIndex i = Arbol->currentIndex();
    FDueno.FSelectedName = i.isValid() ? Modelo->filePath(i) : QString();
    FDueno.FDisplayName = i.isValid() ? Modelo->fileName(i) : QString();
    // Checked on the disk again, as the folder may have gone since the tree listed it. The extra
    // button needs only a name.
    EnableOK(DirExists(FDueno.FSelectedName));
    if (FDueno.ShowStatus())
        SetStatusText(FDueno.FSelectedName);
    Extra->setEnabled(!FDueno.FSelectedName.isEmpty());
    // Called last, so the handler sees the new SelectedName, and an EnableOK(false) made by it
    // holds until the selection changes again.
    if (FDueno.OnSelChanged)
        FDueno.OnSelChanged(&FDueno);
}

void TDlgBuscarCarpeta::BotonExtra()
{
    try {
        // A handler replaces the built-in action entirely, whatever the button type.
        if (FDueno.OnBtnAuxClick) {
            FDueno.OnBtnAuxClick(&FDueno);
            return;
        }
        if (FDueno.BtnType() == btNew)
            CrearCarpeta();
        else if (FDueno.BtnType() == btHelp && FDueno.HelpContext != 0)
            HtmlHelpContext(FDueno.HelpContext, Aplicacion().HelpFile, this);
    } catch (const std::exception& error) {
        // Passes the error to the application's handler, so it does not travel out through Qt's
        // event loop.
        Aplicacion().HandleException(&FDueno, error);
    }
}

void TDlgBuscarCarpeta::CrearCarpeta()
{
    QInputDialog pregunta(this);
    pregunta.setWindowTitle(QStringLiteral("Nueva Carpeta"));
    pregunta.setLabelText(QStringLiteral("Ingrese nombre de carpeta a crear"));
    pregunta.setTextValue(QString());
    pregunta.setOkButtonText(QStringLiteral("Aceptar"));
    pregunta.setCancelButtonText(QStringLiteral("Cancelar"));
    if (EjecutarDialogo(pregunta) != QDialog::Accepted)
        return;
    const QString nombre = pregunta.textValue().trimmed();
    if (nombre.isEmpty())
        return;
    const QString ruta = IncludeBackslash(FDueno.FSelectedName) + nombre;
    // mkpath also creates missing parents and succeeds when the folder already exists, so entering
    // an existing name just selects that folder.
    if (!QDir().mkpath(ruta)) {
        KolvyMessageBox(QStringLiteral("No se pudo crear la ruta ") + ruta, FDueno.Title, MB_OK_ERROR);
        return;
    }
    SetSelection(ruta);
}

// ---- the component -----------------------------------------------------------------------------------------------

TBrowseFolderDlgJW::TBrowseFolderDlgJW(QObject* parent) : QObject(parent) {}

void TBrowseFolderDlgJW::SetBtnType(TBtnType v)
{
    FOpciones = ConBtnType(FOpciones, v);
    // With no dialog open only the options change, and the next dialog reads them in its
    // constructor.
    if (FHandle) {
        FHandle->Extra->setText(CaptionBotonExtra(FOpciones));
        FHandle->Extra->setVisible(FOpciones.BtnType != btnone);
    }
}

void TBrowseFolderDlgJW::SetBtnCaption(const QString& v)
{
    FOpciones.BtnCaption = v;
    if (FHandle)
        FHandle->Extra->setText(v);
}

// Read only at the start of Execute, so a change made while the dialog is open counts from the
// next call.
void TBrowseFolderDlgJW::SetBrowseKind(TBrowseKind v) { FOpciones = ConBrowseKind(FOpciones, v); }

void TBrowseFolderDlgJW::SetShowStatus(bool v)
{
    FOpciones = ConShowStatus(FOpciones, v);
    if (FHandle) {
        FHandle->Estado->setVisible(FOpciones.ShowStatus);
        // Hiding clears the label but not FStatusText, which is put back when the line is shown
        // again.
        FHandle->Estado->setText(FOpciones.ShowStatus ? FStatusText : QString());
    }
}

bool TBrowseFolderDlgJW::Execute(QWidget* aParent)
{
    // The computers of the network cannot be browsed here.
    if (FOpciones.BrowseKind == bfComputers)
        return false;
    TDlgBuscarCarpeta dialogo(*this, aParent);
    FImageIndex = 0;
    // Clears FHandle on every way out, exceptions included. It is declared after the dialog and so
    // is destroyed before it, leaving no moment when FHandle points to a dead window.
    struct TCerrar {
        TDlgBuscarCarpeta*& h;
        ~TCerrar() { h = nullptr; }
    } cerrar{FHandle};
    // Set before the first selection, because OnSelChanged may already run there and use Handle().
    // OnInitialized comes after that selection.
    FHandle = &dialogo;
    if (Position == dpScreenCenter)
        CenterWindow(&dialogo);
    if (DirExists(FolderName))
        dialogo.SetSelection(FolderName);
    if (OnInitialized)
        OnInitialized(this);
    // An accepted dialog still fails when the name is empty, which a handler can cause with
    // SetSelectedName. After a cancel FolderName is unchanged, while SelectedName keeps the last
    // folder that was current.
    if (EjecutarDialogo(dialogo) != QDialog::Accepted || FSelectedName.isEmpty())
        return false;
    FolderName = RemoveBackslash(FSelectedName);
    FSelectedName = FolderName;
    return true;
}
