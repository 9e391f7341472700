// The print, customer, accepted-document and receipt batches: their listing texts for one filter set, the
// customer-state order, and the mailbox reader's filters and folder.
#include "admin/uAdministraCompElectCL_CLI.h"
#include "admin/uAdministraLecturaMail.h"
#include "admin/uMgrPop3.h"
#include "admin/uPop3MsgFilter.h"

#include "data/uControlesKolvy.h"
#include "platform/dataset/ADODataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

#include "admin/uAdministraCompElectCL_Imprimir_golden.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// A manager over unconnected datasets with one filter set: its text pieces need no database.
template <typename T> struct Manejador {
    // The datasets, memory table and summary stand before M because M is built from their
    // addresses: members are constructed in declaration order and destroyed in reverse, so the
    // manager is gone before what it points to.
    TCustomADODataSet Listado, Consulta;
    TCustomMemDataJw Memoria;
    TResumenDTE Resumen;
    T M{&Listado, &Memoria, &Consulta, &Resumen};
    Manejador()
    {
        // These values are written into the golden texts, so changing one here means changing the
        // golden header too.
        M.SetEsDulan(false);
        M.SetFiltro_Cli(Variant(QStringLiteral("C00001")));
        M.SetFiltro_Vendedor(Variant(QStringLiteral("V1")));
        M.SetFiltro_Talonario(Variant(5));
        M.SetFiltro_FechaDesde(Variant::FromDateTime(EncodeDate(2021, 3, 1)));
        M.SetFiltro_FechaHasta(Variant::FromDateTime(EncodeDate(2021, 3, 31)));
        M.SetFiltro_TComp(Variant(QStringLiteral("FAC")));
    }
};

// N is deduced from the golden array, so the number of parts in a listing is checked as well as
// their text. The separator is dropped by the split, which leaves each golden entry holding one
// SELECT or condition without " UNION ".
template <size_t N> void CompararConGolden(const QString& Texto, const char* const (&Golden)[N])
{
    const QStringList partes = Texto.split(QStringLiteral(" UNION "));
    // A different number of parts ends the helper here, before the loop could index past the end
    // of the shorter list. Only the helper returns: the calling test goes on with its next checks.
    ASSERT_EQ(size_t(partes.size()), N);
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(partes[int(i)].toStdString(), std::string(Golden[i])) << "part " << i;
}

TEST(AdministraImprimirSql, EachClassListingForOneFilterSet)
{
    {
        // Each block builds its own manager, so flags forced or set for one class do not reach the
        // next listing.
        Manejador<TAdministraCompElectCL_Imprimir> m;
        m.M.SetPendiente_SII(true);  // the print listing forces A/O whatever the flags say
        CompararConGolden(m.M.SentenciaComprobantes(), golden::SentenciaImprimir);
        // The flags are read after SentenciaComprobantes because building the text is what changes
        // them: pending was set to true above and must now be false.
        EXPECT_FALSE(m.M.Pendiente_SII());
        EXPECT_TRUE(m.M.Aceptado_SII() && m.M.Aceptado_Rep_SII());
    }
    {
        Manejador<TAdministraCompElectCL_ImprimirEstadoEnviado> m;
        CompararConGolden(m.M.WhereVentas(), golden::WhereVentasImprimirEstadoEnviado);
    }
    {
        Manejador<TAdministraCompElectCL_CLI> m;
        CompararConGolden(m.M.SentenciaComprobantes(), golden::SentenciaCLI);
    }
    {
        Manejador<TAdministraCompElectCL_Aceptados> m;
        m.M.SetPendiente_CLI(true);  // the accepted listing forces the customer's A/O
        CompararConGolden(m.M.SentenciaComprobantes(), golden::SentenciaAceptados);
        EXPECT_FALSE(m.M.Pendiente_CLI());
    }
    {
        Manejador<TAdministraCompElectCL_Boleta> m;
        CompararConGolden(m.M.SentenciaComprobantes(), golden::SentenciaBoleta);
    }
}

TEST(AdministraImprimirSql, ReceiptGateAndTaxTypeFilter)
{
    Manejador<TAdministraCompElectCL_Boleta> m;
    // The text is only the opening of the condition, with its parentheses left unbalanced, so it
    // must match the generated SQL character for character up to this point.
    const QString gate = QStringLiteral("((GVA12DE.ESTADO_DE IN ('A', 'O')) OR ((GVA16.ETAPA_BOLETA = 'P')");
    EXPECT_TRUE(m.M.WhereVentas().contains(gate));
    m.M.SetEsImpresionBoleta(true);
    EXPECT_FALSE(m.M.WhereVentas().contains(gate));
    // The print flag goes back to false so that the next check depends on SoloGeneraXML alone:
    // either flag by itself must remove the gate.
    m.M.SetEsImpresionBoleta(false);
    m.M.SetSoloGeneraXML(true);
    EXPECT_FALSE(m.M.WhereVentas().contains(gate));
    // A chosen tax type replaces the default pair of receipt types: with '41' the condition is an
    // equality and the IN list must be gone.
    m.M.SetFiltro_TDocDTE(Variant(QStringLiteral("41")));
    EXPECT_TRUE(m.M.WhereVentas().contains(QStringLiteral("GVA12.T_DOC_DTE = '41'")));
    EXPECT_FALSE(m.M.WhereVentas().contains(QStringLiteral("IN ('39', '41')")));
    // A number filter of blanks adds nothing.
    m.M.SetFiltro_NCompDesde(Variant(QStringLiteral("   ")));
    EXPECT_FALSE(m.M.WhereVentas().contains(QStringLiteral("N_COMP >=")));
}

TEST(AdministraImprimirSql, BookFilterThatIsNotANumberIsRefused)
{
    Manejador<TAdministraCompElectCL_Imprimir> m;
    // The setter takes the text as it is; the refusal comes when a WHERE is built, in the sales
    // and the dispatch filters alike.
    m.M.SetFiltro_Talonario(Variant(QStringLiteral("5 OR 1=1")));
    EXPECT_THROW(m.M.WhereFiltrosVentas(), Exception);
    EXPECT_THROW(m.M.WhereFiltrosDespachos(), Exception);
}

TEST(AdministraImprimirSql, DateFiltersAreWrittenAsEveryServerReadsThem)
{
    // A day/month/year text is misread or refused by a server that reads month first: every form becomes 'yyyymmdd'.
    const struct {
        Variant Valor;
        const char* Sql;
    } casos[] = {
        {Variant::FromDateTime(EncodeDate(2024, 3, 11)), "'20240311'"},
        {Variant(QStringLiteral("20240311")), "'20240311'"},
        {Variant(QStringLiteral("2024-03-11")), "'20240311'"},
        {Variant(QStringLiteral("11/03/2024")), "'20240311'"},
        {Variant(QStringLiteral("1/3/2024")), "'20240301'"},
    };
    // Slashed dates are read day first and padded: "1/3/2024" gives '20240301', not '20240103'.
    // The expected text includes the quotes, since FechaFiltro returns a finished SQL literal.
    for (const auto& c : casos)
        EXPECT_EQ(TAdministraCompElectCL_Imprimir::FechaFiltro(c.Valor), QLatin1String(c.Sql))
            << c.Valor.ToString().toStdString();
    // The first two have an accepted form but name no real day or month. The last begins with a
    // valid date, so the whole text must be checked and not just its first eight characters.
    for (const char* malo : {"31/02/2024", "2024-13-01", "ayer", "20240311' OR '1'='1"})
        EXPECT_THROW(TAdministraCompElectCL_Imprimir::FechaFiltro(Variant(QLatin1String(malo))), EConvertError) << malo;
}

TEST(AdministraImprimirSql, CustomerStatesInTheirOrder)
{
    // The six flags follow the order of the setters called in the loop, which is also the order of
    // the states in the expected list.
    struct Caso {
        bool P, E, R, A, O, L;
        const char* Esperado;
    };
    // The pending flag stands for the empty state '', so the second row, with P, E, R and L set,
    // gives ('', 'E', 'R', 'L'). The leading space belongs to the expected text.
    const Caso casos[] = {
        {true, true, true, true, true, true, " gva12de.estado_cli IN ('', 'E', 'R', 'A', 'O', 'L')"},
        {true, true, true, false, false, true, " gva12de.estado_cli IN ('', 'E', 'R', 'L')"},
        {false, false, false, true, true, false, " gva12de.estado_cli IN ('A', 'O')"},
        {false, false, false, false, false, true, " gva12de.estado_cli IN ('L')"},
    };
    for (const Caso& c : casos) {
        Manejador<TAdministraCompElectCL_CLI> m;
        m.M.SetPendiente_CLI(c.P);
        m.M.SetEnviado_CLI(c.E);
        m.M.SetRechazado_CLI(c.R);
        m.M.SetAceptado_CLI(c.A);
        m.M.SetAceptado_Rep_CLI(c.O);
        m.M.SetLeido_CLI(c.L);
        EXPECT_EQ(m.M.WhereEstadosCliente().toStdString(), std::string(c.Esperado));
    }
}

TEST(AdministraLecturaMail, OneSenderPerAddressWithItsEarliestDate)
{
    // The clock is fixed because the end date of each filter is today's date, expected below as 10
    // March.
    SetClock([] { return EncodeDateTime(2021, 3, 10, 10, 0, 0, 0); });
    QTemporaryDir raiz;
    TAdministraLecturaMail l(raiz.filePath(QStringLiteral("corrida")));
    // There is no filter object until the first address is added, which callers can use to tell
    // that there is nothing to read.
    EXPECT_EQ(l.Filtros(), nullptr);
    l.AgregarFiltro(QStringLiteral("uno@example.com"), EncodeDate(2021, 3, 5));
    // Several addresses in one customer's mail text, one of them already listed with a later date.
    l.AgregarFiltro(QStringLiteral(" dos@example.com; uno@example.com , tres@example.com;"), EncodeDate(2021, 3, 2));
    // A later date never moves an address's date forward.
    l.AgregarFiltro(QStringLiteral("dos@example.com"), EncodeDate(2021, 3, 8));
    ASSERT_NE(l.Filtros(), nullptr);
    // All the senders share one filter, which keeps addresses, start dates and end dates as
    // parallel lists.
    EXPECT_EQ(l.MgrPop3().Filters().Count(), 1);
    const QStringList esperadas{QStringLiteral("uno@example.com"), QStringLiteral("dos@example.com"),
                                QStringLiteral("tres@example.com")};
    // Addresses keep the order in which they first appeared: "uno" stays first although the second
    // call lists it after "dos".
    EXPECT_EQ(l.Filtros()->FromList(), esperadas);
    const QString dos = FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(2021, 3, 2));
    const QString hoy = FormatDateTime(FormatSettings().ShortDateFormat, EncodeDate(2021, 3, 10));
    // "uno" moves back from 5 to 2 March, "dos" stays at 2 March despite the later call with 8
    // March, and "tres" starts there.
    EXPECT_EQ(l.Filtros()->FromDate(), (QStringList{dos, dos, dos}));
    EXPECT_EQ(l.Filtros()->ToDate(), (QStringList{hoy, hoy, hoy}));
    ResetClock();
}

TEST(AdministraLecturaMail, EachRunRemovesOnlyItsOwnFolder)
{
    QTemporaryDir raiz;
    const QString otra = raiz.filePath(QStringLiteral("otra"));
    // Held by pointer so that this run outlives the one created below and is ended at a chosen
    // moment.
    auto otraCorrida = std::make_unique<TAdministraLecturaMail>(otra);
    QFile respuestaAjena(otra + QStringLiteral("/cliente@example.com/rta.xml"));
    // The subfolder must exist before the file is opened, since QFile creates the file but not its
    // directories.
    QDir().mkpath(otra + QStringLiteral("/cliente@example.com"));
    ASSERT_TRUE(respuestaAjena.open(QIODevice::WriteOnly));
    respuestaAjena.close();
    // Declared outside the block because the path is checked after the reader that owned the
    // folder is destroyed.
    QString propia;
    {
        TAdministraLecturaMail l(raiz.filePath(QStringLiteral("propia")));
        propia = l.Carpeta();
        EXPECT_TRUE(QDir(propia).exists());
        // Without a filter nothing is read (no mailbox is asked).
        l.GrabarAdjuntos();
    }
    EXPECT_FALSE(QDir(propia).exists());
    EXPECT_TRUE(respuestaAjena.exists());
    // Ending the other run removes its folder even though it holds a subfolder with a file.
    otraCorrida.reset();
    EXPECT_FALSE(QDir(otra).exists());
}

TEST(AdministraLecturaMail, AddressesOfAMailText)
{
    EXPECT_EQ(DireccionesMail(QStringLiteral("a@example.com")), QStringList{QStringLiteral("a@example.com")});
    // Commas and semicolons both separate, surrounding blanks are trimmed, and the blank piece
    // between two semicolons is dropped.
    EXPECT_EQ(DireccionesMail(QStringLiteral(" a@example.com,b@example.com ; ;c@example.com")),
              (QStringList{QStringLiteral("a@example.com"), QStringLiteral("b@example.com"),
                           QStringLiteral("c@example.com")}));
    // Separators alone give an empty list, not a list holding empty addresses.
    EXPECT_TRUE(DireccionesMail(QStringLiteral(" ; , ")).isEmpty());
}

}  // namespace
