// The start-up of the Spanish: the translators' order, Qt's own catalogue in real Qt dialogs, and the program's
// start-up order seen in its log.
//
// OVLN_CAPTURAS=<folder> saves the dialogs as pictures (run under xvfb-run with QT_QPA_PLATFORM=xcb to look at
// them as a user sees them).

#include "foundation/uQxWriteToLog.h"
#include "localisation/LocalisationStartup.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/FloatFormat.h"
#include "TraductoresPrueba.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Checks the Spanish start-up as a whole: the translators' order, Qt's catalogue as seen in real
// dialogs, a missing or damaged catalogue, and the log of the built program. App gives the process
// its one QApplication, and the fixture gives each test a reset localisation and a temporary
// OVLN_ROOT, from which LogLines reads back what was logged. InitialiseLocalisation runs the
// translators once until a reset, so the fixture resets before and after each test. The last test
// starts the program as a separate process on the same root and reads its log when it has ended.
void App()
{
    // QApplication keeps references to argc and argv, so they are static and live as long as it
    // does.
    static int argc = 1;
    static char name[] = "ovln_localisation_tests";
    static char* argv[] = {name, nullptr};
    // A process may have only one application object: an existing one is used as it is, and one
    // made here is not deleted.
    static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

// Takes the shortcut marks out of a caption, so "&Abrir" compares equal to "Abrir"; the parameter
// is a copy and the widget keeps its text.
QString WithoutMnemonic(QString aText) { return aText.remove(u'&'); }

void Capture(QWidget& aWidget, const char* aName)
{
    const QString folder = qEnvironmentVariable("OVLN_CAPTURAS");
    if (folder.isEmpty())
        return;
    // Lets the pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    aWidget.grab().save(QDir(folder).filePath(QString::fromLatin1(aName) + QStringLiteral(".png")));
}

// The texts a Yes/No question box shows on its buttons.
QStringList YesNoButtons(const char* aCapture)
{
    // A new box on each call, so that its button texts come from the catalogue installed at that
    // moment.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmación"),
                    QStringLiteral("¿Desea guardar los cambios?"), QMessageBox::Yes | QMessageBox::No);
    box.show();
    Capture(box, aCapture);
    return {WithoutMnemonic(box.button(QMessageBox::Yes)->text()),
            WithoutMnemonic(box.button(QMessageBox::No)->text())};
}

// The store, the log and Qt's catalogue of one test; the log lives in a folder of its own.
class StartupTest : public TraductoresTest {
protected:
    void SetUp() override
    {
        TraductoresTest::SetUp();
        // The application object has to exist before a translator is installed in it and before a
        // widget is made.
        App();
        ResetLocalisation();
        // Saved ahead of the assertion below, because googletest runs TearDown even after a fatal
        // failure in SetUp, and TearDown writes this value back.
        FPreviousRoot = qgetenv("OVLN_ROOT");
        ASSERT_TRUE(FRoot.isValid());
        qputenv("OVLN_ROOT", QFile::encodeName(FRoot.path()));
        // Comes after the change of root, so that this test's log goes under FRoot, where LogLines
        // looks.
        ResetManagedLog();
    }
    void TearDown() override
    {
        ResetLocalisation();
        // The root goes back before the log is reset, so that later logging does not aim at this
        // test's folder.
        qputenv("OVLN_ROOT", FPreviousRoot);
        ResetManagedLog();
        TraductoresTest::TearDown();
    }

    // Collects the lines of the .log files at any depth under the root. A file that cannot be
    // opened is passed over, and with no log at all the list is empty.
    QStringList LogLines() const
    {
        QStringList lines;
        for (QDirIterator it(FRoot.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            // Decoded from code page 1252, as the tests search for accented words such as
            // "Localización".
            if (f.open(QIODevice::ReadOnly))
                lines += DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
        return lines;
    }

    QTemporaryDir FRoot;
    QByteArray FPreviousRoot;
};

TEST_F(StartupTest, ElevenStepsOnceEachInOrderAndTheLastSetStands)
{
    RunTranslators();
    EXPECT_EQ(Pasos(),
              (QStringList{"TcxFilterConstsTranslate", "TcxFilterControlStrsTranslate", "TdxBarManagerTranslate",
                           "TcxEditConstsTranslate", "TcxExportStrsTranslate", "TcxLibraryStrsTranslate",
                           "TcxGridStrsTranslate", "TdxExtCtrlsStrsTranslate", "TdxPSResTranslate",
                           "TranslatePrintingSystemStrings", "TcxPivotGridStrsTranslate", "TdxNavBarConstsTranslate"}));

    TResourceStringStore& store = ResourceStrings();
    // The library's date words over the editors', the printing routine's header and footer texts over the class's.
    EXPECT_EQ(store.Text(QStringLiteral("cxSDateToday")), QStringLiteral("Hoy"));
    EXPECT_EQ(store.Text(QStringLiteral("sdxHFFunctionNamePageNumber")), QStringLiteral("Nro. de página"));
    EXPECT_EQ(store.Text(QStringLiteral("sdxPrintPreview")), QStringLiteral("Vista\r\npreliminar"));
    EXPECT_EQ(store.Text(QStringLiteral("cxSFilterOperatorEqual")), QStringLiteral("es igual a"));

    // The start-up call runs them once per process.
    Sets.clear();
    // Sets was cleared once before the two calls, so 12 steps and not 24 show that the second call
    // ran no translator. The direct RunTranslators above does not count as the first call.
    InitialiseLocalisation(QtTranslationsFolder());
    InitialiseLocalisation(QtTranslationsFolder());
    EXPECT_EQ(Pasos().size(), 12);
    EXPECT_EQ(Pasos().first(), QStringLiteral("TcxFilterConstsTranslate"));
}

TEST_F(StartupTest, QtDialogsSpeakSpanishAndTheProcessFormatsStay)
{
    // A default-constructed QLocale copies the default locale of the moment; the reset further
    // down must bring this one back.
    const QLocale before;
    InitialiseLocalisation();
    EXPECT_EQ(YesNoButtons("mensaje-es"), (QStringList{"Sí", "No"}));

    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("EMP01")));
    ASSERT_TRUE(QFile(QDir(folder.path()).filePath(QStringLiteral("ventas.csv"))).open(QIODevice::WriteOnly));
    QFileDialog dialog(nullptr, QStringLiteral("Abrir"), folder.path());
    // Makes Qt build the dialog from its own widgets; a platform dialog would have no buttons or
    // labels for findChildren to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    Capture(dialog, "archivo");
    QStringList buttons;
    for (QPushButton* b : dialog.findChildren<QDialogButtonBox*>().value(0)->findChildren<QPushButton*>())
        buttons << WithoutMnemonic(b->text());
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancelar"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Abrir"))) << buttons.join(u'|').toStdString();
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << WithoutMnemonic(l->text());
    EXPECT_TRUE(labels.contains(QStringLiteral("Ver en:"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Nombre de fichero:"))) << labels.join(u'|').toStdString();

    // Qt's default locale is Spanish (Chile); the program's numbers keep the process formats all the same.
    EXPECT_EQ(QLocale(), QLocale(QLocale::Spanish, QLocale::Chile));
    EXPECT_EQ(QLocale().monthName(3), QStringLiteral("marzo"));
    // Spanish (Chile) would write the decimal part after a comma, so the point here shows that the
    // number did not follow QLocale.
    EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1,234.50"));
    ResetLocalisation();
    EXPECT_EQ(QLocale(), before);

    const QStringList log = LogLines();
    EXPECT_TRUE(log.filter(QStringLiteral("qtbase_es.qm")).isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("Localización: ")).size(), 1) << log.join(u'\n').toStdString();
}

TEST_F(StartupTest, MissingCatalogueGivesOneLogLineAndEnglishButtons)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    InitialiseLocalisation(empty.path());

    EXPECT_EQ(YesNoButtons("mensaje-sin-catalogo"), (QStringList{"Yes", "No"}));
    EXPECT_EQ(Pasos().size(), 12);  // the component texts are there all the same
    const QStringList log = LogLines();
    const QStringList missing = log.filter(QStringLiteral("qtbase_es.qm"));
    // Stops here unless there is exactly one line, since first() below needs a list that is not
    // empty.
    ASSERT_EQ(missing.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(missing.first().contains(QStringLiteral("Catálogo de Qt en español no encontrado: ") +
                                         QDir(empty.path()).filePath(QStringLiteral("qtbase_es.qm"))))
        << missing.first().toStdString();

    // A damaged catalogue is refused the same way.
    QTemporaryDir damaged;
    ASSERT_TRUE(damaged.isValid());
    QFile qm(QDir(damaged.path()).filePath(QStringLiteral("qtbase_es.qm")));
    ASSERT_TRUE(qm.open(QIODevice::WriteOnly));
    qm.write("no es un catálogo");
    qm.close();
    // Called directly, because InitialiseLocalisation has already done its one run in this test.
    EXPECT_FALSE(InstallQtCatalogue(damaged.path()));
    EXPECT_EQ(YesNoButtons("mensaje-catalogo-danado"), (QStringList{"Yes", "No"}));
    EXPECT_EQ(LogLines().filter(QStringLiteral("Catálogo de Qt en español ilegible: ") + qm.fileName()).size(), 1);

    // The store writes to the program's log from now on.
    ResourceStrings().Text(QStringLiteral("sdxSinRegistrar"));
    EXPECT_EQ(LogLines().filter(QStringLiteral("Texto de componente sin registrar: sdxSinRegistrar")).size(), 1);
}

// The program run as the menu program runs it, for a user the logon refuses: its log shows the Spanish start-up
// before the first step of the start-up sequence, which creates the first window (the waiting notice, the splash).
TEST_F(StartupTest, ProgramFillsTheStoreBeforeItsFirstWindow)
{
    // The file is closed when the lambda returns, so its text is on disk before the program
    // starts. A failed assertion leaves the lambda only.
    const auto write = [&](const char* aRelative, const QString& aText) {
        QFile f(QDir(FRoot.path()).filePath(QString::fromLatin1(aRelative)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aText.toUtf8());
    };
    ASSERT_TRUE(QDir(FRoot.path()).mkpath(QStringLiteral("etc")));
    write("etc/registry.ini", QStringLiteral("[Software\\Zelvo\\Kolvy2000\\llaves]\nNumeroInstalacion=0001\n"));
    // The company admits JUAN only, while the program is started below as PEDRO: that makes the
    // logon refuse. Each %1 becomes the temporary root.
    write("etc/logon.ini",
          QStringLiteral("[Instalacion]\nSystemDir=%1\nConfigDir=%1\nCommonDir=%1\nCountryCode=CL\n"
                         "InstalledModules=VC\n\n[Empresa EMP01]\nName=Comercial Ejemplo Ltda.\nDataDir=EMP01\n"
                         "ConnectionString=Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=9;Database=ninguna\n"
                         "Users=JUAN\n\n[Usuario JUAN]\nName=Juan Pérez\nProcesses=3054\n")
              .arg(FRoot.path()));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OVLN_ROOT"), FRoot.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OVLN_OVALIN), {"XXX", "XXX", "PEDRO", "EMP01", "3054", "a", "b", "c"});
    // The log is read only after the process has ended; a run longer than 30 seconds fails the
    // test.
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output.toStdString();

    const QStringList log = LogLines();
    const auto first = [&](const QString& aText) {
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log[i].contains(aText))
                return i;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return qsizetype(-1);
    };
    const qsizetype localisation = first(QStringLiteral("Localización: "));
    const qsizetype startup = first(QStringLiteral("TInitApp.AntesDeIniciar"));
    // A missing line gives -1, which would pass the "less than" below, so both lines must be found
    // before their order is compared.
    ASSERT_GE(localisation, 0) << log.join(u'\n').toStdString();
    ASSERT_GE(startup, 0) << log.join(u'\n').toStdString();
    EXPECT_LT(localisation, startup) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log[localisation].contains(QStringLiteral("catálogo de Qt instalado")))
        << log[localisation].toStdString();
    EXPECT_EQ(first(QStringLiteral("qtbase_es.qm")), -1) << log.join(u'\n').toStdString();
}

}  // namespace
