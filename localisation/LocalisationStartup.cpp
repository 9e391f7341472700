/*
 * Turns the component texts and Qt's own texts to Spanish and can undo the Qt part.
 * InitialiseLocalisation connects the text store to the log, runs the translators, changes the
 * default locale and then installs the catalogue, whose failure only alters the closing log line.
 * One process-wide State remembers what ResetLocalisation needs: the earlier locale, the installed
 * translator and whether the start-up ran.
 */
#include "localisation/LocalisationStartup.h"

#include "foundation/uQxWriteToLog.h"
#include "localisation/ucxEditConstsTranslate.h"
#include "localisation/ucxExportStrsTranslate.h"
#include "localisation/ucxFilterConstsTranslate.h"
#include "localisation/ucxFilterControlStrsTranslate.h"
#include "localisation/ucxGridStrsTranslate.h"
#include "localisation/ucxLibraryStrsTranslate.h"
#include "localisation/ucxPivotGridStrsTranslate.h"
#include "localisation/udxBarManagerTranslate.h"
#include "localisation/udxExtCtrlsStrsTranslate.h"
#include "localisation/udxNavBarConstsTranslate.h"
#include "localisation/udxPSResTranslate.h"
#include "platform/rtl/ResourceStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

struct State {
    bool Initialised = false;
    QLocale PreviousLocale;           // Qt's default locale before the start-up
    // The application may delete its translator first; the QPointer then turns null and nobody
    // deletes it twice.
    QPointer<QTranslator> Catalogue;  // owned by the application object
};

State& Current()
{
    static State state;
    return state;
}

}  // namespace

void RunTranslators()
{
    TcxFilterConstsTranslate().TranslateResourceStrings(blSpanish);
    TcxFilterControlStrsTranslate().TranslateResourceStrings(blSpanish);
    TdxBarManagerTranslate().TranslateResourceStrings(blSpanish);
    TcxEditConstsTranslate().TranslateResourceStrings(blSpanish);
    TcxExportStrsTranslate().TranslateResourceStrings(blSpanish);
    TcxLibraryStrsTranslate().TranslateResourceStrings(blSpanish);
    TcxGridStrsTranslate().TranslateResourceStrings(blSpanish);
    TdxExtCtrlsStrsTranslate().TranslateResourceStrings(blSpanish);
    TdxPSResTranslate().TranslateResourceStrings(blSpanish);
    TranslatePrintingSystemStrings(blSpanish);
    TcxPivotGridStrsTranslate().TranslateResourceStrings(blSpanish);
    TdxNavBarConstsTranslate().TranslateResourceStrings(blSpanish);
}

QLocale ProgramLocale() { return QLocale(QLocale::Spanish, QLocale::Chile); }

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool InstallQtCatalogue(const QString& aFolder)
{
    const QString path = QDir(aFolder).filePath(QStringLiteral("qtbase_es.qm"));
    // Logs the reason and returns false, so each failure below is a single return. Both values go
    // in one arg call, so a percent sign in the path is not taken for a placeholder.
    const auto missing = [&](const QString& aWhy) {
        ManagedLog().Write(ltError,
                           QStringLiteral("Catálogo de Qt en español %1: %2; los diálogos de Qt se muestran en "
                                          "inglés")
                               .arg(aWhy, path));
        return false;
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return missing(QStringLiteral("sin aplicación"));
    if (!QFileInfo::exists(path))
        return missing(QStringLiteral("no encontrado"));
    auto* catalogue = new QTranslator(app);
    // The new catalogue is loaded and installed before the earlier one is touched, so a failure
    // leaves the earlier one working.
    if (!catalogue->load(path) || !QCoreApplication::installTranslator(catalogue)) {
        delete catalogue;
        return missing(QStringLiteral("ilegible"));
    }
    State& state = Current();
    if (state.Catalogue) {
        QCoreApplication::removeTranslator(state.Catalogue);
        delete state.Catalogue;
    }
    state.Catalogue = catalogue;
    return true;
}

void InitialiseLocalisation(const QString& aQtCatalogueFolder)
{
    State& state = Current();
    if (state.Initialised)
        return;
    // Set before the work, so a start-up whose catalogue was missing is not tried again by a later
    // call.
    state.Initialised = true;
    // Comes before the translators so that lines the store writes while they run reach the log.
    ResourceStrings().SetLogSink([](const QString& aLine) { ManagedLog().Write(ltError, aLine); });
    RunTranslators();
    // QLocale() reads the current default, so it has to be saved before setDefault replaces it.
    state.PreviousLocale = QLocale();
    QLocale::setDefault(ProgramLocale());
    const bool catalogue =
        InstallQtCatalogue(aQtCatalogueFolder.isEmpty() ? QtTranslationsFolder() : aQtCatalogueFolder);
    ManagedLog().Write(ltStart, QStringLiteral("Localización: %1 textos de componentes en español, catálogo de Qt %2")
                                    .arg(ResourceStrings().SetKeys().size())
                                    .arg(catalogue ? QStringLiteral("instalado") : QStringLiteral("sin instalar")));
}

void ResetLocalisation()
{
    State& state = Current();
    // Tested apart from Initialised because InstallQtCatalogue can also be called on its own. The
    // locale is put back only after a real start-up, when PreviousLocale was saved. The component
    // texts and the log sink stay as they are.
    if (state.Catalogue) {
        QCoreApplication::removeTranslator(state.Catalogue);
        delete state.Catalogue;
    }
    if (state.Initialised)
        QLocale::setDefault(state.PreviousLocale);
    state = State();
}
