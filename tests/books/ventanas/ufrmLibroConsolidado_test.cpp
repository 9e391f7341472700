// The consolidated book window offscreen on the demo company's consolidated March 2024 copies: the sales book of
// two picked branches generated and sent (an authority double that takes it and accepts it); the purchase mode
// (no menu opens it) with its factor and the invalid-folio refusal; and the read-only results window TfrmLog.

#include "books/ventanas/ufrmLibroConsolidado.h"
#include "books/ventanas/ufrmSeleccionadorSucursales.h"

#include "AutoridadLibrosFalsa.h"
#include "CertificadoLibros.h"
#include "DocumentosDemo.h"
#include "GuiPrueba.h"
#include "dte/signature/uCertificadoActivo.h"
#include "forms/uFrmLogResultados.h"
#include "platform/dataset/DataSet.h"
#include "platform/db/Recordset.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using guiprueba::MundoGui;

using librosprueba::AutoridadFalsa;

class VentanaConsolidado : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        Gui.Entorno();
        Gui.Mensajes->EscribirSalida = false;
        Contexto.Conexion = &Conexion();
        Contexto.Certificado = &Certificado;
        Contexto.DatosEmisor.CUIT = QStringLiteral("76354771-K");
        Contexto.DatosEmisor.FecInsDE = EncodeDate(2014, 8, 22);
        Contexto.DatosEmisor.ResSII = 80;
        Contexto.CrearEnvio = [this]() -> std::unique_ptr<IEnvioLibros> {
            ++Envios;
            return std::make_unique<AutoridadFalsa>();
        };
        Contexto.AbrirArchivo = [](const QString&) {};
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
    std::unique_ptr<TfrmLibroConsolidado> Abrir(bool EsCompras)
    {
        std::unique_ptr<TfrmLibroConsolidado> v(
            TfrmAncestroInicialERP::Crear<TfrmLibroConsolidado>(nullptr, Contexto, EsCompras));
        v->Mostrar();
        QApplication::processEvents();
        v->deDesdePeriodo->setDate(QDate(2024, 3, 1));
        v->deHastaPeriodo->setDate(QDate(2024, 3, 1));
        v->edtDesdeFechaLibro->setDate(QDate(2024, 3, 1));
        v->edtHastaFechaLibro->setDate(QDate(2024, 3, 1));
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
    QString Texto(const QString& Sql)
    {
        auto rs = Conexion().OpenRecordset(Sql);
        return rs->Eof() ? QString() : rs->Fields(0).Value().ToString().trimmed();
    }

    MundoGui Gui;
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};
    TContextoLibros Contexto;
    int Envios = 0;
    std::function<int(TfrmAncestroInicialERP&)> AlAbrir;
};

}  // namespace

TEST_F(VentanaConsolidado, VentasDeDosSucursalesGeneradoYEnviado)
{
    auto v = Abrir(false);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Información electrónica de ventas consolidada"));
    EXPECT_FALSE(v->neFactor->isVisible());
    // Without a branch nothing can start.
    EXPECT_FALSE(v->actGenerarLibro->isEnabled());
    EXPECT_FALSE(v->actConsultarComp->isEnabled());

    // The picker lists every branch (none left out) with the current choice ticked.
    AlAbrir = [](TfrmAncestroInicialERP& f) {
        auto& p = static_cast<TfrmSeleccionadorSucursales&>(f);
        p.actDeseleccionarTodos->trigger();
        for (int i = 0; i < p.Grilla()->rowCount(); ++i)
            if (p.Filas()[size_t(i)].Numero.trimmed() == u"1" || p.Filas()[size_t(i)].Numero.trimmed() == u"2")
                p.Grilla()->item(i, 0)->setCheckState(Qt::Checked);
        p.actAceptar->trigger();
        return p.ModalResult();
    };
    v->actSucursales->trigger();
    AlAbrir = nullptr;
    EXPECT_EQ(v->Sucursales(), QStringLiteral("2,1"));
    EXPECT_TRUE(v->actGenerarLibro->isEnabled());  // a monthly total needs no selection
    guiprueba::Capturar(*v, QStringLiteral("libro-consolidado.png"));
    v->rgxTipoEnvio->SetIndice(1);  // an adjustment does
    v->ActualizarAcciones();
    EXPECT_FALSE(v->actGenerarLibro->isEnabled());
    v->rgxTipoEnvio->SetIndice(0);
    v->ActualizarAcciones();

    v->actGenerarLibro->trigger();
    Cajas();
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM CTA_IEV_CONSOLIDADO")), QStringLiteral("1"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(DISTINCT NRO_SUCURS) FROM CTA_RELACION_COMPROBANTES_IEV_CONSOLIDADO")),
              QStringLiteral("2"));

    v->actConsultarLibro->trigger();
    TDataSet* libros = v->DataModule().Libros();
    ASSERT_TRUE(libros && libros->RecordCount() == 1);
    libros->Edit();
    libros->FieldByName(QStringLiteral("Seleccionado"))->SetAsBoolean(true);
    libros->Post();
    v->actEnvRecSII->trigger();
    Cajas();
    EXPECT_EQ(Envios, 1);
    EXPECT_EQ(Texto(QStringLiteral("SELECT ESTADO FROM CTA_IEV_CONSOLIDADO")), QStringLiteral("S"));
}

TEST_F(VentanaConsolidado, ComprasConFactorYFoliosInvalidos)
{
    auto v = Abrir(true);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Información electrónica de compras consolidada"));
    EXPECT_TRUE(v->neFactor->isVisible());
    EXPECT_EQ(v->neFactor->text(), QStringLiteral("0,00"));
    // The demo's electronic purchase copy of branch 2 has a folio with a hyphen.
    v->SetSucursales(QStringLiteral("1,2"));
    v->cbxDocElect->setChecked(true);
    Ejecutar(QStringLiteral("INSERT INTO GVA113 (T_DOC_DTE, DESC_DTE) VALUES ('33', 'Factura electrónica')"));
    Cajas();
    v->actGenerarLibro->trigger();
    EXPECT_EQ(Cajas(),
              QStringList{QStringLiteral("Existen documentos con folio inválido (incluyen punto, guión, letra u "
                                         "otro caracter).")});
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM CTA_IEC_CONSOLIDADO")), QStringLiteral("0"));
    EXPECT_EQ(static_cast<TFiltroCompras&>(v->FiltroLibro()).FactorProp, 0.0);
    EXPECT_TRUE(static_cast<TFiltroCompras&>(v->FiltroLibro()).EsLibroConsolidado());
}

TEST(VentanaLog, MuestraLasLineasSinDejarEditarlas)
{
    guiprueba::AppPrueba();
    TfrmLog log;
    log.SetLineas({QStringLiteral("Estado: Aceptado"), QStringLiteral("Glosa: sin reparos")});
    EXPECT_EQ(log.cxMAfip()->toPlainText(), QStringLiteral("Estado: Aceptado\nGlosa: sin reparos"));
    EXPECT_TRUE(log.cxMAfip()->isReadOnly());
    EXPECT_EQ(log.Lineas().size(), 2);
}
