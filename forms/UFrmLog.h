#pragma once
// TFrmLogRepos: the window that shows the lines of a long run (one row per line, all white, wrapped) under a title
// ("Log del Proceso" unless the caller sets another), with "&Cerrar" and, on the list's menu, "Enviar a archivo",
// which saves the lines to a text file chosen in the save dialog (offered as "Log.txt", written in UTF-8).
//
// The small routines beside it: RegistrarMensaje (one message-level log line "A | B[ | C]"), ObtenerNombreEquipo
// (the computer's name) and MostrarTecladoConfigurado (the user's on-screen keyboard setting).

#include <QDialog>
#include <QStringList>

class QAction;
class QMenu;
class QPushButton;
class QTableWidget;
class TSaveDialogJw;

class TFrmLogRepos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogRepos(QWidget* parent = nullptr);

    QString GridTitle;

    // Shows the lines modally (the caller keeps the list).
    int ShowLog(const QStringList& ErrorList);
    // Fills the window without showing it.
    void Preparar(const QStringList& ErrorList);

    QTableWidget* Grid() const { return FGrid; }
    QPushButton* BtnCerrar() const { return FBtnCerrar; }
    QAction* Enviaraarchivo1() const { return FEnviar; }
    QMenu* PmnLog() const { return FPmnLog; }
    TSaveDialogJw* SaveDlg() const { return FSaveDlg; }

    // Runs the save dialog and writes the lines to the chosen file; false when nothing was written.
    bool Enviaraarchivo1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QStringList FErrorList;
    QTableWidget* FGrid;
    QPushButton* FBtnCerrar;
    QMenu* FPmnLog;
    QAction* FEnviar;
    TSaveDialogJw* FSaveDlg;
    bool FEstilado = false;
};

// "A | B" and, when C is not empty, " | C".
QString LineaMensaje(const QString& A, const QString& B, const QString& C);
// Writes LineaMensaje at message level.
void RegistrarMensaje(const QString& A, const QString& B, const QString& C);
// Fills an empty Nombre with the computer's name (at most 50 characters); a name already set is kept.
void ObtenerNombreEquipo(QString& Nombre);
// The Boolean "MostrarTeclado" of the user's configuration (false when absent); asks the service every call.
bool MostrarTecladoConfigurado();
