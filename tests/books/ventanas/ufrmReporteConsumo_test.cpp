// The consumption-report and daily-summary windows offscreen on the demo company's March 2024 receipts (accepted):
// the day files written into the chosen folder and the folder remembered in Ovalin.ini at close, the report list
// by day with its XML, an unwritable folder refused with nothing generated, the head office's runs per RUT under
// folder + RUT with a failing second RUT leaving the first stored, the branch data check, and the summary's day
// range. Pictures go to OVLN_CAPTURAS when it is set.

#include "books/ventanas/ufrmReporteConsumoFoliosBoletas.h"
#include "books/ventanas/ufrmResumenVentasDiarias.h"
#include "books/ventanas/ufrmSeleccionadorSucursales.h"

#include "CertificadoLibros.h"
#include "DocumentosDemo.h"
#include "GuiPrueba.h"
#include "dte/sending/uDTEComprobantes.h"
#include "dte/signature/uCertificadoActivo.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Recordset.h"
#include "platform/rtl/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using guiprueba::Capturar;
using guiprueba::MundoGui;

class VentanasReporte : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        Gui.Entorno();
        Gui.Mensajes->EscribirSalida = false;
        Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P'"));
        Ejecutar(QStringLiteral("UPDATE GVA16 SET FECHA_INC_BOLETA = '20240314'"));
        Ejecutar(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-19 09:00:00', false)"));
        Contexto.Conexion = &Conexion();
        Contexto.Certificado = &Certificado;
        Contexto.DatosEmisor.CUIT = QStringLiteral("76354771-K");
        Contexto.DatosEmisor.FechaInclusionBoleta = EncodeDate(2024, 3, 14);
        Contexto.DatosEmisor.NroResolucionBoleta = 80;
        Contexto.DirComunes = Carpeta.path() + QStringLiteral("/comun");
        Contexto.AbrirArchivo = [this](const QString& a) { Abiertos << a; };
        Contexto.EjecutarModal = [this](TfrmAncestroInicialERP& f) {
            f.Mostrar();
            QApplication::processEvents();
            return AlAbrir ? AlAbrir(f) : 2;
        };
    }
    void TearDown() override
    {
        Gui.TearDown();
        BaseDemo::TearDown();
    }

    template <class V> std::unique_ptr<V> Abrir(bool Centralizado)
    {
        std::unique_ptr<V> v(TfrmAncestroInicialERP::Crear<V>(nullptr, Contexto, Centralizado));
        v->ArchivoIni = Carpeta.path() + QStringLiteral("/Ovalin.ini");
        v->Mostrar();
        QApplication::processEvents();
        return v;
    }
    QStringList Cajas()
    {
        QStringList t;
        for (const TCajaMensaje& c : Gui.Mensajes->Cajas)
            t << c.Texto;
        Gui.Mensajes->Cajas.clear();
        return t;
    }
    // The log the windows write (under the window tests' own root).
    static QString LineasDelLog()
    {
        QString texto;
        for (QDirIterator it(qEnvironmentVariable("OVLN_ROOT"), {QStringLiteral("*.log")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                texto += QString::fromLatin1(f.readAll());
        }
        return texto;
    }
    int Cantidad(const QString& Sql) { return Scalar(Conexion(), Sql).ToInt(); }
    QStringList Archivos(const QString& Sub)
    {
        return QDir(Carpeta.path() + u'/' + Sub).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    }

    MundoGui Gui;
    QTemporaryDir Carpeta;
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    TContextoLibros Contexto;
    QStringList Abiertos;
    std::function<int(TfrmAncestroInicialERP&)> AlAbrir;
};

}  // namespace

TEST_F(VentanasReporte, ReportesDelDiaEnLaCarpetaElegidaQueQuedaEnOvalinIni)
{
    auto v = Abrir<TfrmReporteConsumoFoliosBoletas>(false);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Reporte de consumo de folios"));
    // The default folder under the suite's common folder, created when the window opens.
    EXPECT_EQ(v->edtDirectorio->text(), Contexto.DirComunes + QStringLiteral("/ReporteConsumoFolios"));
    EXPECT_TRUE(QDir(v->edtDirectorio->text()).exists());
    Capturar(*v, QStringLiteral("reporte-consumo-folios.png"));

    v->edtDirectorio->setText(Carpeta.path() + QStringLiteral("/reportes"));
    v->actGenerarLibro->trigger();
    // 14 to 18 March, one file a day.
    EXPECT_EQ(Archivos(QStringLiteral("reportes")).size(), 5) << Cajas().join(u'\n').toStdString();
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS")), 5);

    // The list by day and the XML of a row.
    v->edtDesdeFechaLibro->setDate(QDate(2024, 3, 14));
    v->edtHastaFechaLibro->setDate(QDate(2024, 3, 18));
    v->actConsultarLibro->trigger();
    TDataSet* libros = v->DataModule().Libros();
    ASSERT_TRUE(libros && libros->Active());
    EXPECT_EQ(libros->RecordCount(), 5);
    libros->First();
    v->ConsultarXML();
    ASSERT_EQ(Abiertos.size(), 1);
    EXPECT_TRUE(QFile::exists(Abiertos[0]));

    v->close();
    TIniFile ini(v->ArchivoIni);
    EXPECT_EQ(ini.ReadString(QStringLiteral("ULTIMO_PATH_UTILIZADO"), QStringLiteral("PATH"), QString()),
              Carpeta.path() + QStringLiteral("/reportes"));
}

TEST_F(VentanasReporte, CarpetaSinPermisoNoGeneraNada)
{
    QFile archivo(Carpeta.path() + QStringLiteral("/archivo"));
    ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
    archivo.close();
    auto v = Abrir<TfrmReporteConsumoFoliosBoletas>(false);
    Cajas();
    v->edtDirectorio->setText(archivo.fileName() + QStringLiteral("/sub"));
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("No se puede acceder al directorio especificado . \r\nVerifique si "
                                                  "tiene permisos de escritura.")});
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM REPORTES_CONSUMO_FOLIOS")), 0);
    EXPECT_TRUE(
        LineasDelLog().contains(QStringLiteral("TfrmReporteConsumoFoliosBoletas.VerificarSiSePodraGrabarLosArchivos")));
}

TEST_F(VentanasReporte, CasaCentralUnaCarpetaPorRutYUnFalloDejaLoAnterior)
{
    auto v = Abrir<TfrmReporteConsumoFoliosBoletas>(true);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Reporte consumo de folios consolidado"));
    // No branch with RUT and first receipt day: the picker does not open.
    Ejecutar(QStringLiteral("UPDATE SUCURSAL SET CUIT = NULL"));
    Cajas();
    v->actSeleccionarSucursales->trigger();
    EXPECT_EQ(Cajas(), QStringList{MensajeSucursalesIncompletas()});
    EXPECT_FALSE(v->actGenerarLibro->isEnabled());

    Ejecutar(QStringLiteral("UPDATE SUCURSAL SET CUIT = '76111111-6', FECHA_INC_BOLETA = '20240317' WHERE "
                            "NRO_SUCURSAL = 1"));
    Ejecutar(QStringLiteral("UPDATE SUCURSAL SET CUIT = '77222222-K', FECHA_INC_BOLETA = '20240318' WHERE "
                            "NRO_SUCURSAL = 2"));
    AlAbrir = [](TfrmAncestroInicialERP& f) {
        static_cast<TfrmSeleccionadorSucursales&>(f).actAceptar->trigger();
        return f.ModalResult();
    };
    v->actSeleccionarSucursales->trigger();
    EXPECT_EQ(v->Sucursales(), QStringLiteral("2,1"));
    ASSERT_EQ(v->ListaRuts().Count(), 2);
    v->edtDirectorio->setText(Carpeta.path() + QStringLiteral("/central"));
    v->ActualizarAcciones();
    EXPECT_TRUE(v->actGenerarLibro->isEnabled());
    v->actGenerarLibro->trigger();
    // Days 18 (RUT of branch 2) and 17, 18 (branch 1) without documents, each under its RUT.
    EXPECT_EQ(Archivos(QStringLiteral("central/77222222-K")).size(), 1);
    EXPECT_EQ(Archivos(QStringLiteral("central/76111111-6")).size(), 2);
    EXPECT_EQ(ListaResultados().size(), 3);

    // A second RUT whose branch list is refused stops the loop; the first RUT's day stays stored.
    Ejecutar(QStringLiteral("DELETE FROM CTA_REPORTES_CONSUMO_FOLIOS"));
    v->AplicarSucursales({QStringLiteral("1")},
                         {{QStringLiteral("1"), QStringLiteral("Centro"), QStringLiteral("76111111-6"), true},
                          {QStringLiteral("x"), QStringLiteral("Malo"), QStringLiteral("79999999-9"), true}});
    Cajas();
    ASSERT_TRUE(v->actGenerarLibro->isEnabled());
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas().size(), 1) << ListaResultados().join(u'\n').toStdString();
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM CTA_REPORTES_CONSUMO_FOLIOS WHERE RUT = '76111111-6'")), 2);
    Capturar(*v, QStringLiteral("reporte-consumo-folios-consolidado.png"));
}

TEST_F(VentanasReporte, ResumenDeVentasDiariasDelRangoElegido)
{
    auto v = Abrir<TfrmResumenVentasDiarias>(false);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Resumen de Ventas Diarias"));
    EXPECT_EQ(v->edtDirectorio->text(), Contexto.DirComunes + QStringLiteral("/ResumenVentasDiarias"));
    Cajas();
    v->dtFechaDesde->setDate(QDate(2024, 3, 16));
    v->dtFechaHasta->setDate(QDate(2024, 3, 15));
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(), QStringList{QStringLiteral("Rango de fecha inválido.")});

    v->edtDirectorio->setText(Carpeta.path() + QStringLiteral("/resumen"));
    v->dtFechaDesde->setDate(QDate(2024, 3, 15));
    v->dtFechaHasta->setDate(QDate(2024, 3, 16));
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Archivos(QStringLiteral("resumen")),
              (QStringList{QStringLiteral("Resumen_Ventas_Diarias_20240315_1.xml"),
                           QStringLiteral("Resumen_Ventas_Diarias_20240316_1.xml")}));
    Capturar(*v, QStringLiteral("resumen-ventas-diarias.png"));
    v->close();
    TIniFile ini(v->ArchivoIni);
    EXPECT_EQ(ini.ReadString(QStringLiteral("RV_ULTIMO_PATH_UTILIZADO"), QStringLiteral("PATH"), QString()),
              Carpeta.path() + QStringLiteral("/resumen"));
}
