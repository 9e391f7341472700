// The branch picker: its rules as a table (preselection, chosen numbers, taxpayers of a head office), and the
// window offscreen on the test database, listing SUCURSAL through a caller's query (the sales registry's way) or
// through a book data module with the branches without RUT or first receipt day left out.

#include "books/udmLibroVentas.h"
#include "books/ventanas/ufrmSeleccionadorSucursales.h"

#include "DocumentosDemo.h"
#include "GuiPrueba.h"
#include "data/uControlesKolvy.h"

#include <QAction>
#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

std::vector<TFilaSucursal> Filas3_7_9()
{
    return {{QStringLiteral("3"), QStringLiteral("Centro"), QStringLiteral("76111111-6"), false},
            {QStringLiteral("7"), QStringLiteral("Norte"), QStringLiteral("76111111-6"), false},
            {QStringLiteral("9 "), QStringLiteral("Sur"), QStringLiteral("77222222-K"), false}};
}

QStringList Marcadas(const std::vector<TFilaSucursal>& Filas)
{
    QStringList t;
    for (const TFilaSucursal& f : Filas)
        if (f.Seleccionado)
            t << f.Numero.trimmed();
    return t;
}

TEST(SeleccionadorSucursalesReglas, PreseleccionMarcaExactamenteLasListadas)
{
    const struct {
        QString Preseleccion;
        QStringList Esperadas;
    } casos[] = {
        {QString(), {QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("9")}},
        {QStringLiteral("7,9"), {QStringLiteral("7"), QStringLiteral("9")}},
        {QStringLiteral(" 9 , 3"), {QStringLiteral("3"), QStringLiteral("9")}},
        {QStringLiteral("7,5"), {QStringLiteral("7")}},  // 5 is not listed
        {QStringLiteral("5"), {}},
    };
    for (const auto& c : casos) {
        std::vector<TFilaSucursal> filas = Filas3_7_9();
        AplicarSeleccionSucursales(filas, SepararSucursales(c.Preseleccion));
        EXPECT_EQ(Marcadas(filas), c.Esperadas) << c.Preseleccion.toStdString();
    }
    EXPECT_EQ(SepararSucursales(QStringLiteral("3, ,7,")), (QStringList{QStringLiteral("3"), QStringLiteral("7")}));
}

TEST(SeleccionadorSucursalesReglas, SucursalesDeUnMismoRutVanJuntasEnElOrdenDeLaGrilla)
{
    std::vector<TFilaSucursal> filas = Filas3_7_9();
    AplicarSeleccionSucursales(filas, {});
    EXPECT_EQ(SucursalesMarcadas(filas), (QStringList{QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("9")}));
    TLista_Ruts ruts = AgruparPorRut(filas);
    ASSERT_EQ(ruts.Count(), 2);
    EXPECT_EQ(ruts.GetItem(0)->Rut, QStringLiteral("76111111-6"));
    EXPECT_EQ(ruts.GetItem(0)->Sucursales, QStringLiteral("3, 7"));
    EXPECT_EQ(ruts.GetItem(1)->Sucursales, QStringLiteral("9"));
    EXPECT_EQ(ruts.GetItem(2), nullptr);

    filas[0].Seleccionado = false;  // only 7 of the first RUT
    ruts = AgruparPorRut(filas);
    ASSERT_EQ(ruts.Count(), 2);
    EXPECT_EQ(ruts.GetItem(0)->Sucursales, QStringLiteral("7"));
}

using guiprueba::MundoGui;

class SeleccionadorSucursales : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        Gui.SetUp();
        Gui.Entorno();
        Gui.Mensajes->EscribirSalida = false;
        Ejecutar(QStringLiteral("DELETE FROM SUCURSAL"));
        Ejecutar(QStringLiteral("INSERT INTO SUCURSAL (NRO_SUCURSAL, DESC_SUCURSAL, CUIT, FECHA_INC_BOLETA) VALUES "
                                "(3, 'Centro', '76111111-6', '2021-01-01'), (7, 'Norte', '76111111-6', "
                                "'2021-01-01'), (9, 'Sur', '77222222-K', '2021-01-01'), (5, 'Bodega', NULL, NULL)"));
    }
    void TearDown() override
    {
        Gui.TearDown();
        BaseDemo::TearDown();
    }
    std::unique_ptr<TfrmSeleccionadorSucursales> Abrir(TdmLibro* Modulo, const QString& Preseleccion, bool Filtra,
                                                       TCustomADODataSet* Consulta = nullptr)
    {
        std::unique_ptr<TfrmSeleccionadorSucursales> v(
            TfrmAncestroInicialERP::Crear<TfrmSeleccionadorSucursales>(nullptr, Modulo, Preseleccion, Filtra));
        v->DstConsultas = Consulta;
        v->Mostrar();
        QApplication::processEvents();
        return v;
    }
    static void Marcar(TfrmSeleccionadorSucursales& v, const QString& Numero, bool Marca)
    {
        for (int i = 0; i < v.Grilla()->rowCount(); ++i)
            if (v.Grilla()->item(i, 1)->text().trimmed() == Numero)
                v.Grilla()->item(i, 0)->setCheckState(Marca ? Qt::Checked : Qt::Unchecked);
    }
    MundoGui Gui;
};

TEST_F(SeleccionadorSucursales, ConLaConsultaDelLlamadorAceptaSoloConAlMenosUnaSucursal)
{
    TADODataSetJW consulta;
    consulta.SetConnection(&Conexion());
    auto v = Abrir(nullptr, QStringLiteral("7,9"), false, &consulta);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Selección de sucursales"));
    const std::vector<TFilaSucursal> filas = v->Filas();
    ASSERT_EQ(filas.size(), 4u);  // the caller's query lists every branch, the highest number first
    EXPECT_EQ(filas[0].Numero.trimmed(), QStringLiteral("9"));
    EXPECT_EQ(filas[3].Numero.trimmed(), QStringLiteral("3"));
    EXPECT_EQ(Marcadas(filas), (QStringList{QStringLiteral("9"), QStringLiteral("7")}));
    guiprueba::Capturar(*v, QStringLiteral("seleccionador-sucursales.png"));

    v->actDeseleccionarTodos->trigger();
    v->actAceptar->trigger();
    ASSERT_EQ(Gui.Mensajes->Cajas.size(), 1);
    EXPECT_EQ(Gui.Mensajes->Cajas[0].Texto, QStringLiteral("Debe seleccionar al menos 1 sucursal"));
    EXPECT_EQ(Gui.Mensajes->Cajas[0].Titulo, QStringLiteral("Atención"));
    EXPECT_NE(v->ModalResult(), 1);
    EXPECT_TRUE(v->isVisible());

    Marcar(*v, QStringLiteral("3"), true);
    Marcar(*v, QStringLiteral("7"), true);
    v->actAceptar->trigger();
    EXPECT_EQ(v->ModalResult(), 1);
    EXPECT_EQ(v->SucursalesSeleccionadas(), (QStringList{QStringLiteral("7"), QStringLiteral("3")}));
}

TEST_F(SeleccionadorSucursales, ConElModuloDeLibrosDejaFueraLasIncompletasYCancelarNoCambiaNada)
{
    TdmLibroVentas modulo(Conexion());
    auto v = Abrir(&modulo, QString(), true);
    EXPECT_EQ(Marcadas(v->Filas()), (QStringList{QStringLiteral("9"), QStringLiteral("7"), QStringLiteral("3")}));
    v->actCancelar->trigger();
    EXPECT_EQ(v->ModalResult(), 2);
    EXPECT_TRUE(v->SucursalesSeleccionadas().isEmpty());

    auto todas = Abrir(&modulo, QStringLiteral("5"), false);
    EXPECT_EQ(Marcadas(todas->Filas()), QStringList{QStringLiteral("5")});
    todas->actSeleccionarTodos->trigger();
    todas->actAceptar->trigger();
    EXPECT_EQ(todas->SucursalesSeleccionadas(),
              (QStringList{QStringLiteral("9"), QStringLiteral("7"), QStringLiteral("5"), QStringLiteral("3")}));
}

}  // namespace
