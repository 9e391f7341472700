// The run parameters of the books: month snapping of the date setters, defaults, calendar functions, document
// number clean-up and the detail getters.

#include "books/uContextoLibros.h"

#include "platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixes today's date for the duration of a test.
class RelojFijo {
public:
    // SetClock replaces the clock for the whole program, not just for this object. The moment is
    // copied into the function, so the clock does not depend on the constructor's argument staying
    // alive.
    explicit RelojFijo(TDateTime Ahora)
    {
        SetClock([Ahora] { return Ahora; });
    }
    // Restores the clock even when a failed ASSERT leaves the test early. The object has to be a
    // named local, since a temporary would restore it at once.
    ~RelojFijo() { ResetClock(); }
};

}  // namespace

TEST(TFiltro, LosSettersDeFechaAjustanAlMesSalvoEnLosReportesDiarios)
{
    // The start lies after the end on purpose, and both carry a time. The daily kinds must hand
    // them back untouched, so the setters neither order the two ends nor strip the time.
    const TDateTime desde = EncodeDateTime(2021, 3, 17, 10, 30, 0, 0);
    const TDateTime hasta = EncodeDateTime(2021, 3, 5, 18, 45, 0, 0);
    struct Caso {
        const char* TipoLibro;
        TDateTime Desde;
        TDateTime Hasta;
    };
    const Caso casos[] = {
        {"Mensual", EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 31)},
        {"Especial", EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 31)},
        {"", EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 31)},
        // The kinds are compared exactly.
        {"reporte_consumo_folios", EncodeDate(2021, 3, 1), EncodeDate(2021, 3, 31)},
        {"Reporte_Consumo_Folios", desde, hasta},
        {"Resumen_Ventas_Diarias", desde, hasta},
    };
    for (const Caso& c : casos) {
        // A new filter for each case, with the kind set before the dates, because a setter adjusts
        // the date when it is called and not when it is read.
        TFiltroVentas f;
        f.SetTipoLibro(QString::fromUtf8(c.TipoLibro));
        f.SetFechaDesde(desde);
        f.SetFechaHasta(hasta);
        EXPECT_EQ(f.FechaDesde(), c.Desde) << c.TipoLibro;
        EXPECT_EQ(f.FechaHasta(), c.Hasta) << c.TipoLibro;
    }

    // The kind held at the moment of the call decides.
    TFiltroReporteBoletas r;
    r.SetFechaDesde(desde);
    r.SetTipoLibro(QStringLiteral("Reporte_Consumo_Folios"));
    r.SetFechaHasta(hasta);
    // The start was snapped from the 17th to the 1st while the filter was not yet a daily one, and
    // changing the kind afterwards does not bring the 17th back. The end, set later, keeps its day
    // and time.
    EXPECT_EQ(r.FechaDesde(), EncodeDate(2021, 3, 1));
    EXPECT_EQ(r.FechaHasta(), hasta);
}

TEST(TFiltro, ValoresDefectoEnAmbasVariantes)
{
    const RelojFijo reloj(EncodeDateTime(2021, 1, 15, 9, 0, 0, 0));

    TFiltroVentas ventas;
    ventas.ValoresDefecto();
    // From 15 January 2021 the default is the whole previous month, so the year goes back as well.
    EXPECT_EQ(ventas.FechaDesde(), EncodeDate(2020, 12, 1));
    EXPECT_EQ(ventas.FechaHasta(), EncodeDate(2020, 12, 31));
    EXPECT_EQ(ventas.TipoLibro(), QStringLiteral("Mensual"));
    EXPECT_EQ(ventas.TipoEnvio(), QStringLiteral("Total"));

    // Held through the base class, so the calls below also show that ValoresDefecto and the
    // getters reach the sworn statements' own versions.
    std::unique_ptr<TFiltro> dj3328 = std::make_unique<TFiltroDJ3328>();
    std::unique_ptr<TFiltro> dj3327 = std::make_unique<TFiltroDJ3327>();
    for (TFiltro* f : {dj3328.get(), dj3327.get()}) {
        f->ValoresDefecto();
        EXPECT_EQ(f->FechaDesde(), EncodeDate(2020, 7, 1));
        // The first day of December, not its last as in the monthly sales book above: with the
        // clock in January 2021 the half-year is given by its first and last month, July and
        // December 2020.
        EXPECT_EQ(f->FechaHasta(), EncodeDate(2020, 12, 1));
        EXPECT_EQ(f->TipoLibro(), QStringLiteral("Especial"));
        EXPECT_EQ(f->TipoEnvio(), QStringLiteral("Total"));
        EXPECT_EQ(f->NroNotificacion(), 102006);
        EXPECT_TRUE(f->DetalleDocElect());
        EXPECT_TRUE(f->DetalleDocNoElect());
    }
    EXPECT_EQ(static_cast<TFiltroDJ3328&>(*dj3328).FechaResolucion, EncodeDate(2006, 1, 20));
    EXPECT_EQ(static_cast<TFiltroDJ3327&>(*dj3327).FechaResolucion, EncodeDate(2006, 1, 20));
    // The data modules tell the sworn statement apart from the sales book by its class.
    EXPECT_NE(dynamic_cast<TFiltroVentas*>(dj3328.get()), nullptr);
    // A sworn statement also passes a cast to its book's class, so code that tells the two apart
    // has to ask for the statement's class first.
    EXPECT_NE(dynamic_cast<TFiltroCompras*>(dj3327.get()), nullptr);
}

TEST(TFiltro, FuncionesDeCalendario)
{
    struct Caso {
        TDateTime Fecha;
        TDateTime MesAnterior;
        TDateTime SeisMeses;
        TDateTime MesSiguiente;
        TDateTime Fin;
        int Dias;
    };
    // The rows cover the edges: six months back across a year's end (30 June 2021 gives 1 December
    // 2020), December running into January, February with 28 and 29 days, and a time of 23:59 that
    // must not survive into the results.
    const Caso casos[] = {
        {EncodeDate(2021, 7, 20), EncodeDate(2021, 6, 1), EncodeDate(2021, 1, 1), EncodeDate(2021, 8, 1),
         EncodeDate(2021, 7, 31), 31},
        {EncodeDate(2021, 6, 30), EncodeDate(2021, 5, 1), EncodeDate(2020, 12, 1), EncodeDate(2021, 7, 1),
         EncodeDate(2021, 6, 30), 30},
        {EncodeDate(2021, 1, 1), EncodeDate(2020, 12, 1), EncodeDate(2020, 7, 1), EncodeDate(2021, 2, 1),
         EncodeDate(2021, 1, 31), 31},
        {EncodeDate(2023, 2, 14), EncodeDate(2023, 1, 1), EncodeDate(2022, 8, 1), EncodeDate(2023, 3, 1),
         EncodeDate(2023, 2, 28), 28},
        {EncodeDateTime(2024, 2, 29, 23, 59, 0, 0), EncodeDate(2024, 1, 1), EncodeDate(2023, 8, 1),
         EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 29), 29},
        {EncodeDate(2020, 12, 31), EncodeDate(2020, 11, 1), EncodeDate(2020, 6, 1), EncodeDate(2021, 1, 1),
         EncodeDate(2020, 12, 31), 31},
    };
    for (const Caso& c : casos) {
        const QString fecha = DateToStr(c.Fecha);
        EXPECT_EQ(InicioMesAnterior(c.Fecha), c.MesAnterior) << fecha.toStdString();
        EXPECT_EQ(InicioSeisMesesAntes(c.Fecha), c.SeisMeses) << fecha.toStdString();
        EXPECT_EQ(InicioMesSiguiente(c.Fecha), c.MesSiguiente) << fecha.toStdString();
        EXPECT_EQ(FinDeMes(c.Fecha), c.Fin) << fecha.toStdString();
        EXPECT_EQ(DiasDelMesDe(c.Fecha), c.Dias) << fecha.toStdString();
    }
}

TEST(TFiltro, NumerosDeComprobanteSinGuiones)
{
    struct Caso {
        const char* Entrada;
        const char* Esperado;
    };
    // Hyphens go wherever they stand and so do the outer blanks; the zeros stay. A text of hyphens
    // alone becomes empty.
    const Caso casos[] = {
        {" 0001-000123-4 ", "00010001234"},
        {"  A000100000123 ", "A000100000123"},
        {"---", ""},
        {"", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TFiltro::SacarGuionNcomp(QString::fromUtf8(c.Entrada)), QString::fromUtf8(c.Esperado));

    TFiltroVentas f;
    f.SetNCompDesde(QStringLiteral(" 0001-00000007 "));
    // The setters clean the number in the same way, and Null turns into an empty string, so the
    // getter does not answer Null here.
    f.SetNCompHasta(Variant::Null());
    EXPECT_EQ(f.NCompDesde(), Variant(QStringLiteral("000100000007")));
    EXPECT_EQ(f.NCompHasta(), Variant(QString()));
}

TEST(TFiltro, LimpiarFiltrosAbreLosRangosYConservaElResto)
{
    TFiltroDespacho d;
    d.SetTipoLibro(QStringLiteral("Especial"));
    // Stored as 1 May, because Especial is not a daily kind; that is the date expected after the
    // clean-up.
    d.SetFechaDesde(EncodeDate(2021, 5, 10));
    d.SetReceptorDesde(QStringLiteral("C001"));
    d.SetTipoComp(QStringLiteral("FAC"));
    d.SetNCompDesde(QStringLiteral("1-2"));
    d.SetMontoTotalHasta(5000.0);
    d.SetNroNotificacion(77);
    d.EstadoAnuladas = d.TipoGuiaVta = true;
    d.IndicadorDesde = 1;
    d.LimpiarFiltros();
    // A cleared field takes one of three forms, and code that tests for an open range must know
    // which: an unset variant here, an empty string for the document number, and 0 for the total.
    EXPECT_TRUE(d.ReceptorDesde().IsClear());
    EXPECT_TRUE(d.TipoComp().IsClear());
    EXPECT_EQ(d.NCompDesde(), Variant(QString()));
    EXPECT_EQ(d.MontoTotalHasta(), Variant(0));
    EXPECT_FALSE(d.EstadoAnuladas || d.TipoGuiaVta);
    EXPECT_TRUE(d.IndicadorDesde.IsClear());
    EXPECT_EQ(d.FechaDesde(), EncodeDate(2021, 5, 1));
    EXPECT_EQ(d.TipoLibro(), QStringLiteral("Especial"));
    EXPECT_EQ(d.NroNotificacion(), 77);

    TFiltroCompras c;
    c.MontoNetoDesde = 10;
    c.NoAfectaHasta = 20;
    // FactorProp is not a range, so it keeps its 0.6 while the amounts around it return to 0.
    c.FactorProp = 0.6;
    c.LimpiarFiltros();
    EXPECT_EQ(c.MontoNetoDesde, 0);
    EXPECT_EQ(c.NoAfectaHasta, 0);
    EXPECT_EQ(c.FactorProp, 0.6);
}

TEST(TFiltro, GettersDeDetalle)
{
    struct Caso {
        std::shared_ptr<TFiltro> Filtro;
        const char* TipoLibro;
        bool Elect;
        bool NoElect;
    };
    // Stored flags: electronic true, non-electronic false.
    const Caso casos[] = {
        {std::make_shared<TFiltroVentas>(), "Mensual", false, true},
        {std::make_shared<TFiltroVentas>(), "Especial", true, false},
        {std::make_shared<TFiltroDJ3328>(), "Mensual", false, true},
        {std::make_shared<TFiltroCompras>(), "Mensual", true, false},
        {std::make_shared<TFiltroDespacho>(), "Mensual", true, false},
        {std::make_shared<TFiltroReporteBoletas>(), "Mensual", true, true},
        {std::make_shared<TFiltroLibroBoletas>(), "Mensual", true, true},
    };
    for (const Caso& c : casos) {
        c.Filtro->SetTipoLibro(QString::fromUtf8(c.TipoLibro));
        c.Filtro->SetDetalleDocElect(true);
        c.Filtro->SetDetalleDocNoElect(false);
        EXPECT_EQ(c.Filtro->DetalleDocElect(), c.Elect) << typeid(*c.Filtro).name() << " " << c.TipoLibro;
        EXPECT_EQ(c.Filtro->DetalleDocNoElect(), c.NoElect) << typeid(*c.Filtro).name() << " " << c.TipoLibro;
    }
}
