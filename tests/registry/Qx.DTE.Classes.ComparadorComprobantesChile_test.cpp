#include "registry/Qx.DTE.Classes.ComparadorComprobantesChile.h"

#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Doc {
    int tipo;
    qint64 folio;
    QString rut = QStringLiteral("76000000-K");
};

void Agregar(TComprobanteChileList& ALista, const Doc& d)
{
    TComprobanteChileItem* c = ALista.AddComprobanteChile();
    c->SetTDocDTE(d.tipo);
    c->SetFolio(d.folio);
    c->SetRut(d.rut);
}

// Every row as "tipo/folio: line | line" plus its Dif flag.
QStringList Filas(TComprobanteChileResultadoComparacionList& AResultados)
{
    QStringList filas;
    for (int i = 0; i < AResultados.Count(); ++i) {
        TComprobanteChileResultadoComparacionItem* f = AResultados.GetComprobanteChileResultadoComparacionItem(i);
        filas << QStringLiteral("%1/%2%3: %4")
                     .arg(f->TDocDTE())
                     .arg(f->Folio())
                     .arg(f->Dif() ? QStringLiteral(" dif") : QString())
                     .arg(f->Diferencias().join(QStringLiteral(" | ")));
    }
    return filas;
}

const QString Ok = QStringLiteral("Documento Ok.");
const QString FaltaEnVandrel = QStringLiteral("Documento inexistente en Vandrel.");
const QString FaltaEnSII = QStringLiteral("Documento inexistente en el SII, para el período seleccionado.");

}  // namespace

TEST(ComparadorComprobantesChile, SalesModeTellsWhichSideLacksADocument)
{
    TComparadorComprobantesChile c;
    EXPECT_EQ(c.GetListaResultados().Count(), 0);

    // The registry: 33/1 twice, 34/1 (another document than 33/1), 33/2147483648 (above 32 bits), 33/5 only there.
    for (const Doc& d : std::vector<Doc>{{33, 1}, {34, 1}, {33, 1}, {33, 2147483648LL}, {33, 5}})
        Agregar(c.ListaComprobantesSII(), d);
    // The books: 33/1, 34/1, 33/2147483648, 61/7 only there; 33/1 matched twice never becomes "missing".
    for (const Doc& d : std::vector<Doc>{{33, 1}, {34, 1}, {33, 2147483648LL}, {61, 7}})
        Agregar(c.ListaComprobantesKolvy(), d);
    EXPECT_EQ(Filas(c.GetListaResultados()), (QStringList{
                                                 QStringLiteral("33/1: ") + Ok + QStringLiteral(" | ") + Ok,
                                                 QStringLiteral("34/1: ") + Ok,
                                                 QStringLiteral("33/2147483648: ") + Ok,
                                                 QStringLiteral("33/5 dif: ") + FaltaEnVandrel,
                                                 QStringLiteral("61/7 dif: ") + FaltaEnSII,
                                             }));
    // A second call starts afresh.
    EXPECT_EQ(c.GetListaResultados().Count(), 5);
}

TEST(ComparadorComprobantesChile, PurchaseModeGivesOneLinePerDifferingFieldInOrder)
{
    ResetFormatSettings();
    const TDateTime dia = EncodeDate(2024, 3, 15);
    auto base = [&](TComprobanteChileItem& d) {
        d.SetTDocDTE(33);
        d.SetFolio(10);
        d.SetRut(QStringLiteral("76000000-K"));
        d.SetFechaDocto(dia);
        d.SetFechaRecepcionSII(dia);
        d.SetIVANoRecuperable(0);
        d.SetIVARecuperable(19000);
        d.SetMontoNeto(100000);
        d.SetMontoExento(0);
        d.SetIVAUsoComun(0);
        d.SetMontoTotal(119000);
        d.SetTipoTransaccion(1);
        d.SetEstado(eRegistro);
    };
    using Cambio = std::function<void(TComprobanteChileItem&)>;
    struct Caso {
        const char* que;
        Cambio libros;
        QStringList lineas;
    };
    const QString vs = QStringLiteral(" vs Vandrel: ");
    const std::vector<Caso> casos = {
        {"nothing", [](auto&) {}, {Ok}},
        {"issue date",
         [&](auto& d) { d.SetFechaDocto(dia + 1); },
         {QStringLiteral("La fecha de emisión no coincide. (SII: 15/03/2024") + vs + QStringLiteral("16/03/2024)")}},
        {"issue date with a time of day", [&](auto& d) { d.SetFechaDocto(dia + 0.75); }, {Ok}},
        {"reception date",
         [&](auto& d) { d.SetFechaRecepcionSII(dia - 1); },
         {QStringLiteral("La fecha de Recepción SII no coincide. (SII: 15/03/2024") + vs +
          QStringLiteral("14/03/2024)")}},
        {"non-recoverable VAT",
         [](auto& d) { d.SetIVANoRecuperable(1500.25L); },
         {QStringLiteral("El monto de IVA no recuperable no coincide. (SII: 0") + vs + QStringLiteral("1500.25)")}},
        {"recoverable VAT",
         [](auto& d) { d.SetIVARecuperable(19001); },
         {QStringLiteral("El monto de IVA recuperable no coincide. (SII: 19000") + vs + QStringLiteral("19001)")}},
        {"net by a hair",
         [](auto& d) { d.SetMontoNeto(100000.0000001L); },
         {QStringLiteral("El monto neto no coincide. (SII: 100000") + vs + QStringLiteral("100000.0000001)")}},
        {"exempt",
         [](auto& d) { d.SetMontoExento(5); },
         {QStringLiteral("El monto exento no coincide. (SII: 0") + vs + QStringLiteral("5)")}},
        {"VAT of common use",
         [](auto& d) { d.SetIVAUsoComun(7); },
         {QStringLiteral("El monto de IVA uso común no coincide. (SII: 0") + vs + QStringLiteral("7)")}},
        {"total",
         [](auto& d) { d.SetMontoTotal(1500); },
         {QStringLiteral("El monto total no coincide. (SII: 119000") + vs + QStringLiteral("1500)")}},
        // An amount past the 15 digits a double shows, with all its digits.
        {"total of 18 digits",
         [](auto& d) { d.SetMontoTotal(999999999999999999.0L); },
         {QStringLiteral("El monto total no coincide. (SII: 119000") + vs + QStringLiteral("999999999999999999)")}},
        {"purchase type",
         [](auto& d) { d.SetTipoTransaccion(4); },
         {QStringLiteral("El tipo de compra no coincide. (SII: 1") + vs + QStringLiteral("4)")}},
        {"state",
         [](auto& d) { d.SetEstado(ePendiente); },
         {QStringLiteral("El estado no coincide. (SII: Aceptado") + vs + QStringLiteral("Pendiente)")}},
        {"other taxes are not compared", [](auto& d) { d.SetValorOtrosImpuestos(99); }, {Ok}},
        {"not received by mail: that line only",
         [](auto& d) { d.SetRegistrado(QStringLiteral("X")); },
         {QStringLiteral("Documento no recibido por e-mail.")}},
        {"not received: reception and state unchecked",
         [&](auto& d) {
             d.SetRegistrado(QStringLiteral("X"));
             d.SetFechaRecepcionSII(0);
             d.SetEstado(eSinAsignar);
         },
         {QStringLiteral("Documento no recibido por e-mail.")}},
        {"every field, in order",
         [&](auto& d) {
             d.SetFechaDocto(dia + 1);
             d.SetFechaRecepcionSII(dia + 1);
             d.SetIVANoRecuperable(1);
             d.SetIVARecuperable(1);
             d.SetMontoNeto(1);
             d.SetMontoExento(1);
             d.SetIVAUsoComun(1);
             d.SetMontoTotal(1);
             d.SetTipoTransaccion(2);
             d.SetEstado(eReclamado);
         },
         {QStringLiteral("La fecha de emisión no coincide. (SII: 15/03/2024") + vs + QStringLiteral("16/03/2024)"),
          QStringLiteral("La fecha de Recepción SII no coincide. (SII: 15/03/2024") + vs +
              QStringLiteral("16/03/2024)"),
          QStringLiteral("El monto de IVA no recuperable no coincide. (SII: 0") + vs + QStringLiteral("1)"),
          QStringLiteral("El monto de IVA recuperable no coincide. (SII: 19000") + vs + QStringLiteral("1)"),
          QStringLiteral("El monto neto no coincide. (SII: 100000") + vs + QStringLiteral("1)"),
          QStringLiteral("El monto exento no coincide. (SII: 0") + vs + QStringLiteral("1)"),
          QStringLiteral("El monto de IVA uso común no coincide. (SII: 0") + vs + QStringLiteral("1)"),
          QStringLiteral("El monto total no coincide. (SII: 119000") + vs + QStringLiteral("1)"),
          QStringLiteral("El tipo de compra no coincide. (SII: 1") + vs + QStringLiteral("2)"),
          QStringLiteral("El estado no coincide. (SII: Aceptado") + vs + QStringLiteral("Reclamado)")}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.que);
        TComparadorComprobantesChile c;
        c.SetEsCompras(true);
        base(*c.ListaComprobantesSII().AddComprobanteChile());
        TComprobanteChileItem& libros = *c.ListaComprobantesKolvy().AddComprobanteChile();
        base(libros);
        caso.libros(libros);
        TComprobanteChileResultadoComparacionList& r = c.GetListaResultados();
        ASSERT_EQ(r.Count(), 1);
        EXPECT_EQ(r.GetComprobanteChileResultadoComparacionItem(0)->Diferencias(), caso.lineas);
        EXPECT_EQ(r.GetComprobanteChileResultadoComparacionItem(0)->Dif(), caso.lineas != QStringList{Ok});
    }

    // A type without reception at the authority never gets the reception, state or e-mail lines.
    TComparadorComprobantesChile c;
    c.SetEsCompras(true);
    TComprobanteChileItem& sii = *c.ListaComprobantesSII().AddComprobanteChile();
    base(sii);
    sii.SetTDocDTE(30);
    TComprobanteChileItem& libros = *c.ListaComprobantesKolvy().AddComprobanteChile();
    base(libros);
    libros.SetTDocDTE(30);
    libros.SetRegistrado(QStringLiteral("X"));
    libros.SetFechaRecepcionSII(0);
    libros.SetEstado(ePendiente);
    EXPECT_EQ(c.GetListaResultados().GetComprobanteChileResultadoComparacionItem(0)->Diferencias(), QStringList{Ok});
}

TEST(ComparadorComprobantesChile, PurchaseKeysAndTheStickyDifference)
{
    TComparadorComprobantesChile c;
    c.SetEsCompras(true);
    // RUTs that differ in the case of the check digit are different suppliers.
    Agregar(c.ListaComprobantesSII(), {33, 1, QStringLiteral("11111111-k")});
    Agregar(c.ListaComprobantesKolvy(), {33, 1, QStringLiteral("11111111-K")});
    // 33/2 twice in the registry: the first disagrees on the total, the second agrees. The row stays a difference.
    for (long double total : {100.0L, 200.0L}) {
        Agregar(c.ListaComprobantesSII(), {33, 2});
        c.ListaComprobantesSII().GetComprobanteChileItem(c.ListaComprobantesSII().Count() - 1)->SetMontoTotal(total);
    }
    Agregar(c.ListaComprobantesKolvy(), {33, 2});
    c.ListaComprobantesKolvy().GetComprobanteChileItem(1)->SetMontoTotal(200);
    EXPECT_EQ(Filas(c.GetListaResultados()),
              (QStringList{QStringLiteral("33/1 dif: ") + FaltaEnVandrel,
                           QStringLiteral("33/2 dif: El monto total no coincide. (SII: 100 vs Vandrel: 200) | ") + Ok,
                           QStringLiteral("33/1 dif: ") + FaltaEnSII}));
}

TEST(ComprobanteChileList, SearchesFindTheFirstMatchAfterKeysChange)
{
    TComprobanteChileList l;
    for (const Doc& d : std::vector<Doc>{{33, 7, "a"}, {33, 7, "b"}, {33, 7, "a"}, {39, 7, "a"}})
        Agregar(l, d);
    EXPECT_EQ(l.BuscarPorTipoYFolio(33, 7), 0);
    EXPECT_EQ(l.BuscarPorTipoFolioYRut(33, 7, QStringLiteral("a")), 0);
    EXPECT_EQ(l.BuscarPorTipoFolioYRut(33, 7, QStringLiteral("b")), 1);
    EXPECT_EQ(l.BuscarPorTipoFolioYRut(33, 7, QStringLiteral("A")), -1);
    l.GetComprobanteChileItem(0)->SetFolio(8);
    EXPECT_EQ(l.BuscarPorTipoYFolio(33, 7), 1);
    EXPECT_EQ(l.BuscarPorTipoFolioYRut(33, 7, QStringLiteral("a")), 2);
    EXPECT_EQ(l.BuscarPorTipoYFolio(33, 8), 0);
    l.GetComprobanteChileItem(3)->SetTDocDTE(33);
    l.GetComprobanteChileItem(3)->SetFolio(1);
    l.GetComprobanteChileItem(0)->SetFolio(7);
    EXPECT_EQ(l.BuscarPorTipoYFolio(33, 7), 0);
    EXPECT_EQ(l.BuscarPorTipoYFolio(39, 7), -1);
    EXPECT_EQ(l.GetComprobanteChileItem(4), nullptr);
    l.Clear();
    EXPECT_EQ(l.BuscarPorTipoYFolio(33, 1), -1);
}
