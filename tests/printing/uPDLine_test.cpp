#include "printing/uPDLine.h"

#include "printing/uPrntDestFile.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

struct Plantilla {
    TPDKeywords Keywords;
    TPDBands Bands;
    TPDEventosToken Eventos;
    std::vector<TLineBandAssoc> Lineas;

    Plantilla() { Keywords.Cargar(); }
    void Analizar(const QStringList& aLineas)
    {
        for (const QString& l : aLineas)
            Lineas.push_back({l, nullptr});
        TPDParser(Keywords, Bands, Eventos).Analize(Lineas);
    }
};

// Prints template line i of a parsed template into a text destination; the records it produced.
QStringList Imprimir(Plantilla& p, int i, TPDLine& linea)
{
    TPrntDestTxtFile archivo;
    linea.Archivo = &archivo;
    linea.Preparar(i, p.Lineas[size_t(i)].Texto, p.Lineas[size_t(i)].Band, false);
    linea.LineFeed = true;
    linea.Analize();
    int adicionales = 0;
    linea.PrintLine(adicionales);
    QStringList out;
    for (int r = 0; r < archivo.RecCount(); ++r) {
        archivo.SetRecNumber(r);
        out << archivo.RecValue();
    }
    linea.Archivo = nullptr;
    return out;
}

}  // namespace

// A line goes to the deepest band one of its variables names; lines without tokens go to the master band.
TEST(PDBands, NestedVariablesAttachTheLine)
{
    Plantilla p;
    TPDCustomBand* items = p.Bands.PDMasterBand()->CreateDetailBand(QStringLiteral("Items"));
    items->Add(QStringLiteral("codigo"));
    items->Add(QStringLiteral("DESCRIP"));
    TPDCustomBand* series = items->CreateDetailBand(QStringLiteral("Series"));
    series->Add(QStringLiteral("LOTE"));
    TPDCustomBand* pagos = p.Bands.PDMasterBand()->CreateDetailBand(QStringLiteral("Pagos"));
    pagos->Add(QStringLiteral("CUOTA"));
    EXPECT_EQ(items->Code, QStringLiteral("AA"));
    EXPECT_EQ(series->Code, QStringLiteral("AAA"));
    EXPECT_EQ(pagos->Code, QStringLiteral("AB"));

    p.Analizar({QStringLiteral("FACTURA @TITULO"), QStringLiteral("@CODIGO @DESCRIP"),
                QStringLiteral("  @LOTE  @codigo"), QStringLiteral("texto sin variables"), QStringLiteral("@CUOTA"),
                QStringLiteral("@COPIAS=2")});
    const QList<TPDCustomBand*> esperado = {p.Bands.PDMasterBand(), items, series,
                                            p.Bands.PDMasterBand(), pagos, p.Bands.PDMasterBand()};
    for (int i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(p.Lineas[size_t(i)].Band, esperado[i]) << i;
    EXPECT_TRUE(series->BandInTyp);
    EXPECT_EQ(series->Lines, QStringList({QStringLiteral("  @LOTE  @CODIGO")}));
    EXPECT_EQ(series->TokensDeFila(2).size(), 2u);

    EXPECT_EQ(p.Bands.Band(0), nullptr);
    EXPECT_EQ(p.Bands.Band(256), nullptr);
    EXPECT_EQ(p.Bands.Band(2), nullptr);
    EXPECT_EQ(p.Bands.Band(1), p.Bands.PDMasterBand());
    EXPECT_EQ(p.Bands.BandByName(QStringLiteral("series")), series);
    EXPECT_EQ(p.Bands.BandByName(QStringLiteral("PAGOS")), pagos);
    EXPECT_EQ(p.Bands.BandByName(QStringLiteral("otra")), nullptr);
}

// Print-with-data variables: a line whose data are all blank does not print; one value makes it print. Control and
// comment lines never print.
TEST(PDLine, PrintableRules)
{
    Plantilla p;
    TPDCustomBand* m = p.Bands.PDMasterBand();
    m->Add(QStringLiteral("OBS"), pvPrintData);
    m->Add(QStringLiteral("NOTA"), pvPrintData);
    m->Add(QStringLiteral("SIEMPRE"));
    QHash<QString, QString> valores;
    p.Eventos.UserDef = [&](const QString&, TPDToken& t) { t.SetValue(valores.value(t.Text())); };
    p.Analizar({QStringLiteral("@OBS @NOTA"), QStringLiteral("@SIEMPRE"), QStringLiteral("@LINEAS 66"),
                QStringLiteral("@COMENTARIO hola")});
    TPDLine l;
    const auto analizar = [&](int i) {
        l.Preparar(i, p.Lineas[size_t(i)].Texto, p.Lineas[size_t(i)].Band, false);
        l.Analize();
    };
    analizar(0);
    EXPECT_FALSE(l.IsPrintableLine);
    valores[QStringLiteral("NOTA")] = QStringLiteral("x");
    analizar(0);
    EXPECT_TRUE(l.IsPrintableLine);
    analizar(1);
    EXPECT_TRUE(l.IsPrintableLine);  // blank, but not a print-with-data variable
    analizar(2);
    EXPECT_TRUE(l.IsControlLine);
    analizar(3);
    EXPECT_TRUE(l.IsCommentLine);
}

// Control tokens inside a printed line: the room they take with each pair of flags.
TEST(PDLine, SpaceConsumption)
{
    struct Caso {
        bool Controls, Font;
        const char* Esperado;
    };
    const Caso casos[] = {
        {false, false, "A          |B    |C"},  // NEGRITAON 10 blanks, NON 4
        {false, true, "A          |B    |C"},
        {true, false, "A|B    |C"},  // NON, NOF, SON, SOF still take their blanks
        {true, true, "A|B|C"},
    };
    for (const Caso& c : casos) {
        Plantilla p;
        p.Analizar({QStringLiteral("A@NEGRITAON|B@NON|C")});
        TPDLine l;
        l.ControlsConsumeSpace = c.Controls;
        l.FontControlsConsumeSpace = c.Font;
        EXPECT_EQ(Imprimir(p, 0, l), QStringList({QString::fromUtf8(c.Esperado), QString()})) << c.Controls << c.Font;
    }
}

// A multi-line token prints its pieces on successive lines; the other tokens are blank in the later pieces, and a
// value longer than its token covers the template text after it.
TEST(PDLine, MultiLinePiecesAndCoveringValues)
{
    Plantilla p;
    p.Eventos.UserDef = [](const QString&, TPDToken& t) {
        if (t.Text() == u"OBS")
            t.SetValue(QStringLiteral("uno dos tres cuatro cinco seis"));
        else if (t.Text() == u"COD")
            t.SetValue(QStringLiteral("X1"));
        else if (t.Text() == u"LARGO")
            t.SetValue(QStringLiteral("valor largo"));
    };
    p.Analizar({QStringLiteral("[@COD] @OBS=10M |fin"), QStringLiteral("@LARGO|abcdefgh|")});
    TPDLine l;
    l.ControlsConsumeSpace = false;
    // The 10-character pieces cover the two template characters after the 8-character token.
    EXPECT_EQ(Imprimir(p, 0, l),
              QStringList({QStringLiteral("[X1  ] uno dos trfin"), QStringLiteral("[    ] es cuatro fin"),
                           QStringLiteral("[    ] cinco seisfin"), QString()}));
    EXPECT_EQ(Imprimir(p, 1, l), QStringList({QStringLiteral("valor largoefgh|"), QString()}));
}

// A line holding only a typography token and printing nothing does not feed.
TEST(PDLine, TypographyOnlyLineDoesNotFeed)
{
    Plantilla p;
    p.Analizar({QStringLiteral("@NEGRITAON"), QStringLiteral("@EXP texto")});
    TPDLine l;
    EXPECT_EQ(Imprimir(p, 0, l), QStringList({QString()}));
    EXPECT_EQ(Imprimir(p, 1, l), QStringList({QStringLiteral(" texto"), QString()}));
}
