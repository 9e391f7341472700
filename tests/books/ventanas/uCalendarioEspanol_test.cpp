// The calendar pop-up of a book window speaks Spanish after the program's start-up, whatever the machine's language:
// the test runs itself again under LANG=C and LC_ALL=C (a machine in English, or with no language at all) and opens
// the pop-up of the sales book's "from" month offscreen.

#include "books/ventanas/ufrmLibroVentas.h"
#include "localisation/LocalisationStartup.h"

#include "CertificadoLibros.h"
#include "DocumentosDemo.h"
#include "GuiPrueba.h"
#include "dte/signature/uCertificadoActivo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using guiprueba::MundoGui;

constexpr const char* Hijo = "OVLN_CALENDARIO_LANG_C";

class CalendarioLibro : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(Hijo))
            return;  // the parent only runs its child
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        Gui.Entorno();
        Gui.Mensajes->EscribirSalida = false;
        Contexto.Conexion = &Conexion();
        Contexto.Certificado = &Certificado;
        Contexto.AbrirArchivo = [](const QString&) {};
    }
    void TearDown() override
    {
        if (!qEnvironmentVariableIsSet(Hijo))
            return;
        ResetLocalisation();
        Gui.TearDown();
        BaseDemo::TearDown();
    }

    MundoGui Gui;
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    TContextoLibros Contexto;
};

// The texts of the visible calendar: its month button and its weekday header.
struct TextosCalendario {
    QString Mes;
    QStringList Dias;
};

TextosCalendario Textos(QCalendarWidget& aCalendario)
{
    TextosCalendario t;
    if (auto* mes = aCalendario.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")))
        t.Mes = mes->text();
    if (auto* vista = aCalendario.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
        for (int c = 0; c < vista->model()->columnCount(); ++c)
            t.Dias << vista->model()->index(0, c).data().toString();
    return t;
}

TEST_F(CalendarioLibro, ElDesplegableDelMesHablaEspanolBajoLangC)
{
    if (!qEnvironmentVariableIsSet(Hijo)) {
        QProcess hijo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(Hijo), QStringLiteral("1"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        hijo.setProcessEnvironment(env);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        hijo.start(QStringLiteral("/proc/self/exe"),
                   {QStringLiteral("--gtest_filter=CalendarioLibro.ElDesplegableDelMesHablaEspanolBajoLangC")});
        ASSERT_TRUE(hijo.waitForFinished(120000));
        const QString salida = QString::fromLocal8Bit(hijo.readAll());
        EXPECT_EQ(hijo.exitStatus(), QProcess::NormalExit) << salida.toStdString();
        EXPECT_EQ(hijo.exitCode(), 0) << salida.toStdString();
        if (salida.contains(QStringLiteral("[  SKIPPED ] 1 test")))
            GTEST_SKIP() << salida.toStdString();
        EXPECT_TRUE(salida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << salida.toStdString();
        return;
    }

    // The child: a machine without Spanish, then the program's start-up.
    ASSERT_NE(QLocale::system().language(), QLocale::Spanish);
    InitialiseLocalisation();
    std::unique_ptr<TfrmLibroVentas> v(TfrmAncestroInicialERP::Crear<TfrmLibroVentas>(nullptr, Contexto, false));
    v->Mostrar();
    QApplication::processEvents();
    QDateEdit* mes = v->deDesdePeriodo;
    mes->setDate(QDate(2024, 3, 1));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mes->window()));
    // A click on the arrow at the right end opens the calendar pop-up.
    QTest::mouseClick(mes, Qt::LeftButton, {}, QPoint(mes->width() - 6, mes->height() / 2));
    QApplication::processEvents();
    QCalendarWidget* calendario = mes->calendarWidget();
    ASSERT_TRUE(calendario);
    ASSERT_TRUE(calendario->isVisible());

    const TextosCalendario t = Textos(*calendario);
    EXPECT_EQ(t.Mes, QStringLiteral("marzo"));
    // Monday first, as in Chile.
    EXPECT_EQ(t.Dias, (QStringList{"lun", "mar", "mié", "jue", "vie", "sáb", "dom"}));
}

}  // namespace
