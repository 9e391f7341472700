#pragma once
// The window-layer tests' world: one Qt application (offscreen), a folder tree of their own, a scriptable logon
// service, a small environment object and a message service that records the boxes instead of showing them.

#include "environment/uInicializacion.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/services/LogOnService.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace guiprueba {

// The process's Qt application, created on first use.
void AppPrueba();

// Each toolbar of a window as it shows: its visible actions' texts, "-" for a separator, joined by ",". Checks that
// none starts or ends with a separator or shows two in a row, and answers how many toolbars it read.
int ComprobarSeparadoresDeBarras(QWidget& Ventana);

// The logon service of the tests: accepts or refuses as told and writes "logon" into a shared step list.
struct LogOnFalso : services::ILogOn {
    bool Acepta = true;
    int Estado = 0;
    QString Modulos;
    QStringList* Pasos = nullptr;
    int LogOns = 0;

    bool LogOn(const QString&, const QString&, const QString&, const QString&, quintptr, int) override
    {
        ++LogOns;
        if (Pasos)
            *Pasos << QStringLiteral("logon");
        return Acepta;
    }
    QString InstallationNumber() override { return QStringLiteral("0001"); }
    QString ConfigDir() override { return QString(); }
    QString SystemDir() override { return QString(); }
    int LogState() override { return Estado; }
    std::shared_ptr<services::IUser> ActiveUser() override { return nullptr; }
    std::shared_ptr<services::ICompany> ActiveCompany() override { return nullptr; }
    void LogOff() override {}
    bool ActivateProcess(int, const QString&) override { return true; }
    QString Options() override { return QString(); }
    QString SuiteIni() override { return QString(); }
    QString CommonDir() override { return QString(); }
    std::shared_ptr<services::IInstallation> Installation() override { return nullptr; }
    std::shared_ptr<services::IResources> Resources() override { return nullptr; }
    QString SystemConnectionString(const QString&) override { return QString(); }
    std::shared_ptr<services::IApplicationNotifier> ApplicationNotifier() override { return nullptr; }
    QStringList Users() override { return {}; }
    QString SuiteVersion() override { return QString(); }
    QString SystemName() override { return QString(); }
    QString InstalledModules() override { return Modulos; }
};

class TEntornoGui : public TInicializacion {
public:
    QString GetShortCutTableName() override { return QStringLiteral("TRA71"); }
    QString NameModuleConfigKeys() override { return QStringLiteral("Prueba"); }
    QString GetIdxAccionForm() override { return QStringLiteral("ACCION;FORM"); }
    QString GetDatabaseName() override { return QStringLiteral("dbPrueba"); }
};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The environment object, logged on to the test service.
    TInicializacion& Entorno();

    std::shared_ptr<LogOnFalso> Servicio = std::make_shared<LogOnFalso>();
    std::shared_ptr<TServicioMensajesDesatendido> Mensajes = std::make_shared<TServicioMensajesDesatendido>();

private:
    QTemporaryDir FRaiz;
    QByteArray FRaizAnterior;
};

// The window layer's test world (offscreen application, own folders and environment) inside a database test.
struct MundoGui : GuiTest {
    void TestBody() override {}
    using GuiTest::Entorno;
    using GuiTest::Mensajes;
    using GuiTest::SetUp;
    using GuiTest::TearDown;
};

// Where the tests leave their pictures when asked (OVLN_CAPTURAS: a folder).
inline void Capturar(QWidget& w, const QString& nombre)
{
    const QString carpeta = qEnvironmentVariable("OVLN_CAPTURAS");
    if (carpeta.isEmpty())
        return;
    QApplication::processEvents();
    w.grab().save(carpeta + u'/' + nombre);
}

// The amount a grid's footer text shows ("$ 1.234.567" gives 1234567; a text without digits, -1).
inline qint64 MontoPie(const QString& Texto)
{
    QString digitos = Texto;
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9-]")));
    return digitos.isEmpty() ? -1 : digitos.toLongLong();
}

}  // namespace guiprueba
