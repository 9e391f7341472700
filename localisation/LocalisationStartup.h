#pragma once
// The start-up of the program's Spanish: the component texts and Qt's own dialogs.
//
// main calls InitialiseLocalisation right after the application object exists and before any window (the splash
// included). It runs the eleven translator steps, each once and in this order, with blSpanish:
//
//      1 TcxFilterConstsTranslate          7 TcxGridStrsTranslate
//      2 TcxFilterControlStrsTranslate     8 TdxExtCtrlsStrsTranslate
//      3 TdxBarManagerTranslate            9 TdxPSResTranslate, then TranslatePrintingSystemStrings
//      4 TcxEditConstsTranslate           10 TcxPivotGridStrsTranslate
//      5 TcxExportStrsTranslate           11 TdxNavBarConstsTranslate
//      6 TcxLibraryStrsTranslate
//
// (the last set of a key stands: the library's date words over the editors', the printing routine's header and
// footer texts over the class's), then makes Spanish (Chile) Qt's default locale, so that Qt's own widgets (the
// calendar pop-up of a date edit: "marzo", "lun") speak Spanish whatever the machine's LANG, and then installs Qt's
// Spanish catalogue, qtbase_es.qm, so that Qt's message-box buttons, file, print and page-setup dialogs and edit menus
// speak Spanish. A missing catalogue gives one log line and English buttons, never a failure. The program's numbers
// and dates keep the process formats of platform/rtl, which never read Qt's default locale; a Qt widget that writes
// numbers through its own locale (QDoubleSpinBox) writes them as Chile does, with a decimal comma. Nothing is set
// back later. Main thread only.

#include <QLocale>
#include <QString>

// The eleven steps, in order, with blSpanish.
void RunTranslators();

// The folder of Qt's own catalogues (QLibraryInfo's translations path).
QString QtTranslationsFolder();

// Loads qtbase_es.qm from aFolder and installs it in the application. A missing or unreadable file, or no
// application object, gives one log line and false.
bool InstallQtCatalogue(const QString& aFolder);

// Qt's default locale of the program: Spanish (Chile).
QLocale ProgramLocale();

// The start-up call: the translators, Qt's default locale, then Qt's catalogue from aQtCatalogueFolder (empty:
// QtTranslationsFolder()).
// The store of component texts writes its log lines to the program's log from here on. Runs once per process;
// later calls do nothing.
void InitialiseLocalisation(const QString& aQtCatalogueFolder = QString());

// Removes Qt's catalogue, puts back the default locale there was before the start-up and forgets that the start-up
// ran (tests).
void ResetLocalisation();
