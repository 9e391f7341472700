#pragma once
// The common dialogs with Spanish captions: TOpenDialogJw (choose a file), TSaveDialogJw (choose a file to write)
// and TPrintDialogJw (choose a printer). They run Qt's own dialogs, the file dialogs in their non-native form so
// that the captions, the tool tips and the list (its column headers, types and dates) are ours whatever the desktop
// and the system's locale (gui/uDialogosArchivo.h); the rest of Qt's texts come from its Spanish catalogue, which the
// program installs at start-up with the program's own words over it. The dialogs run through the
// controls' dialog runner (uControlesEntorno.h): an unattended run answers Cancel.
//
// The caller sets Title, Filter ("Archivos CSV (*.csv)|*.csv|Todos los archivos|*"), DefaultExt, InitialDir,
// FileName and Options, calls Execute and reads FileName (or Files).

#include "gui/uDialogosArchivo.h"

#include <QFlags>
#include <QObject>
#include <QPrinter>
#include <QStringList>
#include <functional>
#include <memory>

class QFileDialog;
class QPrintDialog;
class QWidget;

enum TOpenOption {
    ofOverwritePrompt = 0x1,   // save: ask before replacing an existing file (set by TSaveDialogJw)
    ofAllowMultiSelect = 0x2,  // open: several files (Files)
    ofFileMustExist = 0x4,     // open: only existing files
    ofPathMustExist = 0x8,     // the folder of a typed name must exist
};
Q_DECLARE_FLAGS(TOpenOptions, TOpenOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOpenOptions)

// The filter of the forms ("description|patterns|description|patterns", patterns separated by ";") as Qt's name
// filters ("description (patterns)").
QStringList FiltrosQt(const QString& aFilter);

class TOpenDialogJw : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TOpenDialogJw(QObject* parent = nullptr);

    QString Title;
    QString Filter;
    int FilterIndex = 1;  // from 1, as the forms count it
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
    QStringList Files;
    TOpenOptions Options;

    // Runs the dialog; true when the user chose a file (FileName, Files and FilterIndex then hold the choice).
    bool Execute(QWidget* aParent = nullptr);

    // The dialog is about to be shown (its captions are set); the file type changed.
    TNotifyEvent OnShow;
    TNotifyEvent OnTypeChange;

protected:
    // Sets up the dialog: mode and the captions of its kind (the list and the tips are set before).
    virtual void Preparar(QFileDialog& aDialogo);
    // Whether a chosen file may be taken (the save dialog asks before replacing one).
    virtual bool Aceptable(const QString& aArchivo);
};

class TSaveDialogJw : public TOpenDialogJw {
    Q_OBJECT
public:
    explicit TSaveDialogJw(QObject* parent = nullptr);

protected:
    void Preparar(QFileDialog& aDialogo) override;
    bool Aceptable(const QString& aArchivo) override;
};

enum TPrintRange { prAllPages, prSelection, prPageNums };

class TPrintDialogJw : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TPrintDialogJw(QObject* parent = nullptr);
    ~TPrintDialogJw() override;

    // The printer the dialog sets up (its own unless the caller gives one).
    QPrinter* Printer() const { return FPrinter; }
    void SetPrinter(QPrinter* aPrinter);
    int Copies = 1;
    int FromPage = 0;
    int ToPage = 0;
    int MinPage = 0;
    int MaxPage = 0;
    TPrintRange PrintRange = prAllPages;
    bool PrintToFile = false;

    bool Execute(QWidget* aParent = nullptr);

    TNotifyEvent OnShow;

private:
    std::unique_ptr<QPrinter> FPropia;
    QPrinter* FPrinter = nullptr;
};
