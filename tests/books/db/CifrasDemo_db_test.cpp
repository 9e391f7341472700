// The demo company's March 2024 books and receipt reports read back against the documents they sum: every total of
// the sales book, the dispatch-guide book, the folio-consumption reports of 14 to 16 March and the daily summaries of
// those days equals the sum of the amounts the documents themselves declare (their signed DTEs; a document written
// by hand, its stored amounts).

#include "CertificadoLibros.h"
#include "books/udmLibroDespacho.h"
#include "books/udmLibroVentas.h"
#include "books/udmReporteConsumoFoliosBoletas.h"
#include "books/udmResumenVentasDiarias.h"
#include "dte/signature/uCertificadoActivo.h"
#include "platform/dataset/DataSet.h"

#include "CifrasDemo.h"
#include "DocumentosDemo.h"
#include "LibrosDeMarzoDemo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

using demo::Documento;
using demo::Documentos;

struct Totales {
    double Docs = 0, Anulados = 0, Exento = 0, Neto = 0, IVA = 0, Otros = 0, Total = 0;
};

// The value of an element inside a piece of XML; 0 when it is not there.
double Valor(const QString& Xml, const QString& Elemento)
{
    const QRegularExpression re(u'<' + Elemento + QStringLiteral(">([-0-9.]+)</") + Elemento + u'>');
    const auto m = re.match(Xml);
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// The pieces of XML between <Bloque> and </Bloque>.
QStringList Bloques(const QString& Xml, const QString& Bloque)
{
    QStringList r;
    const QRegularExpression re(u'<' + Bloque + QStringLiteral(">(.*?)</") + Bloque + u'>',
                                QRegularExpression::DotMatchesEverythingOption);
    for (auto it = re.globalMatch(Xml); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

// The expected totals of one type, of the documents Toma takes.
template <class F> Totales Suma(int Tipo, F Toma)
{
    Totales t;
    for (const Documento& d : Documentos) {
        if (d.Tipo != Tipo || !Toma(d))
            continue;
        t.Docs += 1;
        t.Anulados += d.Anulado ? 1 : 0;
        t.Exento += d.Exento;
        t.Neto += d.Neto;
        t.IVA += d.IVA;
        t.Otros += d.Otros;
        t.Total += d.Total;
    }
    return t;
}

class CifrasDemo : public demo::BaseDemo {
protected:
    QTemporaryDir Carpeta;
    QByteArray TmpAnterior = qgetenv("TMPDIR");
    CertificadoLibros Consulta;
    TCertificadoActivo Certificado{Consulta, QStringLiteral("ANA"), true, false};

    void SetUp() override
    {
        BaseDemo::SetUp();
        if (HasFatalFailure())
            return;
        qputenv("TMPDIR", QFile::encodeName(Carpeta.path()));
        // As the demo's send run leaves them: every electronic document it sends accepted; guide 10 was annulled
        // before it was ever sent.
        Ejecutar(QStringLiteral("UPDATE GVA12DE SET ESTADO_DE = 'A' WHERE ESTADO_DE = 'P'"));
        Ejecutar(QStringLiteral("UPDATE STA14DE SET ESTADO_DE = 'A' WHERE N_COMP IN ('R0520100000007', "
                                "'R0520100000008')"));
    }

    void TearDown() override
    {
        qputenv("TMPDIR", TmpAnterior);
        BaseDemo::TearDown();
    }

    template <class M> void Emisor(M& m)
    {
        demo::EmisorDeLibros(m, Certificado);
        m.DatosEmisor.FechaInclusionBoleta = EncodeDate(2021, 1, 4);
    }

    static QString Leer(const QString& Archivo)
    {
        QFile f(Archivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    // The day reports of one kind written into a folder of their own; answers the folder.
    template <class M> QString Reportes(M& Modulo, const QString& TipoLibro)
    {
        Emisor(Modulo);
        TFiltroReporteBoletas f;
        f.SetTipoLibro(TipoLibro);
        f.PathToSave = Carpeta.path() + u'/' + TipoLibro;
        EXPECT_GT(Modulo.GenerarReportes(f), 0) << TipoLibro.toStdString();
        return f.PathToSave;
    }
};

}  // namespace

TEST_F(CifrasDemo, ElLibroDeVentasDeMarzoSumaLoQueDeclaranLosDocumentos)
{
    TdmLibroVentas ventas(Conexion());
    Emisor(ventas);
    TFiltroVentas f = demo::VentasDeMarzo();
    ventas.GenerarLibro(f);
    const QString xml = Leer(ventas.ConsultarXMLLibro(ventas.IdLibro()));
    ASSERT_FALSE(xml.isEmpty());

    std::set<int> tipos;
    for (const Documento& d : Documentos)
        tipos.insert(d.Tipo);
    std::set<int> enLibro;
    for (const QString& p : Bloques(xml, QStringLiteral("TotalesPeriodo"))) {
        const int tipo = int(Valor(p, QStringLiteral("TpoDoc")));
        enLibro.insert(tipo);
        const Totales e = Suma(tipo, [](const Documento&) { return true; });
        const std::string que = "type " + std::to_string(tipo);
        EXPECT_EQ(Valor(p, QStringLiteral("TotDoc")), e.Docs) << que;
        EXPECT_EQ(Valor(p, QStringLiteral("TotAnulado")), e.Anulados) << que;
        EXPECT_EQ(Valor(p, QStringLiteral("TotMntExe")), e.Exento) << que;
        EXPECT_EQ(Valor(p, QStringLiteral("TotMntNeto")), e.Neto) << que;
        EXPECT_EQ(Valor(p, QStringLiteral("TotMntIVA")), e.IVA) << que;
        EXPECT_EQ(Valor(p, QStringLiteral("TotMntImp")), e.Otros) << que;
        EXPECT_EQ(Valor(p, QStringLiteral("TotMntTotal")), e.Total) << que;
    }
    EXPECT_EQ(enLibro, tipos);

    // The detail lines (the documents written by hand): each as its document, VAT at VAT's rate.
    int lineas = 0;
    for (const QString& l : Bloques(xml, QStringLiteral("Detalle"))) {
        const int tipo = int(Valor(l, QStringLiteral("TpoDoc")));
        const int folio = int(Valor(l, QStringLiteral("NroDoc")));
        for (const Documento& d : Documentos) {
            if (d.Tipo != tipo || d.Folio != folio)
                continue;
            ++lineas;
            const std::string que = std::to_string(folio) + " (" + d.Caso + ")";
            EXPECT_EQ(Valor(l.section(QStringLiteral("<OtrosImp>"), 0, 0), QStringLiteral("TasaImp")), 19) << que;
            EXPECT_EQ(Valor(l, QStringLiteral("MntNeto")), d.Neto) << que;
            EXPECT_EQ(Valor(l, QStringLiteral("MntIVA")), d.IVA) << que;
            EXPECT_EQ(Valor(l, QStringLiteral("MntImp")), d.Otros) << que;
            EXPECT_EQ(Valor(l, QStringLiteral("MntTotal")), d.Total) << que;
        }
    }
    EXPECT_EQ(lineas, 4);  // 301, 302, 303 and the credit note 15

    // The document lists, of the monthly book and of a special one: each document as it declares itself (in pesos,
    // a receipt's net and VAT as its DTE splits its total, a credit note with its VAT, annulled ones without
    // amounts).
    for (const char* tipoLibro : {"Mensual", "Especial"}) {
        TFiltroVentas lista = f;
        lista.SetTipoLibro(QLatin1String(tipoLibro));
        lista.SetEsConsultaDeDocumentos(QLatin1String(tipoLibro) == u"Mensual");
        lista.SetFechaHasta(EncodeDate(2024, 3, 31));
        ventas.ConsultarComprobantes(lista);
        TDataSet& docs = *ventas.Comprobantes();
        int filas = 0;
        for (docs.First(); !docs.Eof(); docs.Next()) {
            const int tipo = docs.FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed().toInt();
            const int folio = docs.FieldByName(QStringLiteral("n_comp"))->AsString().right(8).toInt();
            const Documento* d = demo::BuscarDocumento(tipo, folio);
            const std::string que = std::string(tipoLibro) + " " + std::to_string(tipo) + "/" + std::to_string(folio);
            ASSERT_NE(d, nullptr) << que;
            ++filas;
            EXPECT_EQ(docs.FieldByName(QStringLiteral("importe"))->AsFloat(), d->Total) << que;
            EXPECT_EQ(docs.FieldByName(QStringLiteral("importe_ex"))->AsFloat(), d->Exento) << que;
            EXPECT_EQ(docs.FieldByName(QStringLiteral("importe_gr"))->AsFloat(), d->Neto) << que;
            EXPECT_EQ(docs.FieldByName(QStringLiteral("importe_iv"))->AsFloat(), d->IVA) << que;
        }
        EXPECT_EQ(filas, int(std::size(Documentos))) << tipoLibro;
    }
}

TEST_F(CifrasDemo, LosReportesDeLasBoletasSumanLoQueDeclaranLasBoletasDelDia)
{
    // 14 to 18 March, reported on the 19th.
    Ejecutar(QStringLiteral("UPDATE GVA16 SET FECHA_INC_BOLETA = '20240314'"));
    Ejecutar(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-19 09:00:00', false)"));
    TdmReporteConsumoFoliosBoletas consumo(Conexion());
    const QString carpetaConsumo = Reportes(consumo, QStringLiteral("Reporte_Consumo_Folios"));
    TdmResumenVentasDiarias resumen(Conexion());
    resumen.FechaDesde = EncodeDate(2024, 3, 10);
    resumen.FechaHasta = EncodeDate(2024, 3, 20);
    const QString carpetaResumen = Reportes(resumen, QStringLiteral("Resumen_Ventas_Diarias"));

    for (const int dia : {14, 15, 16, 18}) {
        const QString fecha = QStringLiteral("%1-03-2024").arg(dia);
        for (const QString& archivo :
             {carpetaConsumo + QStringLiteral("/76354771-K_Reporte_Consumo_Folios_") + fecha + QStringLiteral("_1.xml"),
              carpetaResumen + QStringLiteral("/76354771-K_Resumen_Ventas_Diarias_202403%1_1.xml").arg(dia)}) {
            const QString xml = Leer(archivo);
            ASSERT_FALSE(xml.isEmpty()) << archivo.toStdString();
            for (const QString& r : Bloques(xml, QStringLiteral("Resumen"))) {
                const int tipo = int(Valor(r, QStringLiteral("TipoDocumento")));
                const Totales e = Suma(tipo, [dia](const Documento& d) { return d.Dia == dia; });
                const std::string que = QFileInfo(archivo).fileName().toStdString() + " type " + std::to_string(tipo);
                EXPECT_EQ(Valor(r, QStringLiteral("MntNeto")), e.Neto) << que;
                EXPECT_EQ(Valor(r, QStringLiteral("MntIva")), e.IVA) << que;
                EXPECT_EQ(Valor(r, QStringLiteral("MntExento")), e.Exento) << que;
                EXPECT_EQ(Valor(r, QStringLiteral("MntTotal")), e.Total) << que;
                EXPECT_EQ(Valor(r, QStringLiteral("FoliosEmitidos")), e.Docs - e.Anulados) << que;
                EXPECT_EQ(Valor(r, QStringLiteral("FoliosAnulados")), e.Anulados) << que;
            }
        }
    }
}

TEST_F(CifrasDemo, ElLibroDeGuiasDeclaraLasGuiasElectronicasDelMes)
{
    TdmLibroDespacho guias(Conexion(), false);
    Emisor(guias);
    TFiltroDespacho f = demo::GuiasDeMarzo();
    guias.ConsultarComprobantes(f);
    for (guias.Comprobantes()->First(); !guias.Comprobantes()->Eof(); guias.Comprobantes()->Next())
        guias.SeleccionarComprobante(QStringLiteral("Agregar"));
    guias.GenerarLibro(f);
    const QString xml = Leer(guias.ConsultarXMLLibro(guias.IdLibro()));
    ASSERT_FALSE(xml.isEmpty());

    // Guide 7 (a sale: its DTE's total), the return 8 to an occasional supplier, the folio 10 annulled before it was
    // sent; never the paper guide 41.
    QList<int> folios;
    for (const QString& l : Bloques(xml, QStringLiteral("Detalle")))
        folios << int(Valor(l, QStringLiteral("Folio")));
    std::sort(folios.begin(), folios.end());
    EXPECT_EQ(folios, (QList<int>{7, 8, 10}));
    // Each guide as its DTE declares it: guide 7 its net 66804 (its exempt book, 12900, only in its total), VAT
    // 12693 and total 92397; the annulled guide 10 no amounts at all.
    for (const QString& l : Bloques(xml, QStringLiteral("Detalle"))) {
        const int folio = int(Valor(l, QStringLiteral("Folio")));
        if (folio == 7) {
            EXPECT_EQ(Valor(l, QStringLiteral("MntNeto")), 66804);
            EXPECT_EQ(Valor(l, QStringLiteral("IVA")), 12693);
            EXPECT_EQ(Valor(l, QStringLiteral("MntTotal")), 92397);
        } else if (folio == 10) {
            EXPECT_EQ(Valor(l, QStringLiteral("Anulado")), 1) << l.toStdString();  // a folio never used
            for (const char* e : {"MntNeto", "TasaImp", "IVA", "MntTotal"})
                EXPECT_FALSE(l.contains(u'<' + QLatin1String(e) + u'>')) << e << ": " << l.toStdString();
        }
    }
    const QString r = Bloques(xml, QStringLiteral("ResumenPeriodo")).value(0);
    EXPECT_EQ(Valor(r, QStringLiteral("TotGuiaVenta")), 1);
    EXPECT_EQ(Valor(r, QStringLiteral("TotMntGuiaVta")), 92397);
    EXPECT_EQ(Valor(r, QStringLiteral("TotFolAnulado")), 1);
    EXPECT_EQ(Valor(r, QStringLiteral("TpoTraslado")), 7);
    EXPECT_EQ(Valor(r, QStringLiteral("CantGuia")), 1);
}

TEST_F(CifrasDemo, LaListaDelResumenDiarioMuestraLoQueDeclaraCadaBoleta)
{
    // "Consultar documentos" of the daily summaries of 10 to 20 March, as of the 21st: every accepted receipt as
    // its DTE declares it, the annulled 504 without amounts, and each day's subtotal the sum of its receipts.
    Ejecutar(QStringLiteral("UPDATE GVA16 SET FECHA_INC_BOLETA = '20240314'"));
    Ejecutar(QStringLiteral("SELECT set_config('ovln.fecha_servidor', '2024-03-21 09:00:00', false)"));
    TdmResumenVentasDiarias resumen(Conexion());
    Emisor(resumen);
    resumen.FechaDesde = EncodeDate(2024, 3, 10);
    resumen.FechaHasta = EncodeDate(2024, 3, 20);
    TFiltroReporteBoletas f;
    f.SetTipoLibro(QStringLiteral("Resumen_Ventas_Diarias"));
    f.PathToSave = Carpeta.path() + QStringLiteral("/consulta");
    f.EsConsulta = true;
    resumen.ConsultarComprobantes(f);
    TDataSet& docs = *resumen.Comprobantes();

    std::map<int, Totales> dias;
    std::set<int> folios;
    for (docs.First(); !docs.Eof(); docs.Next()) {
        const int tipo = docs.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString().trimmed().toInt();
        const int folio = docs.FieldByName(QStringLiteral("N_COMP"))->AsString().right(8).toInt();
        const Documento* d = demo::BuscarDocumento(tipo, folio);
        const std::string que = std::to_string(tipo) + "/" + std::to_string(folio);
        ASSERT_NE(d, nullptr) << que;
        folios.insert(folio);
        EXPECT_EQ(docs.FieldByName(QStringLiteral("IMPORTE"))->AsFloat(), d->Total) << que;
        EXPECT_EQ(docs.FieldByName(QStringLiteral("IMPORTE_EX"))->AsFloat(), d->Exento) << que;
        EXPECT_EQ(docs.FieldByName(QStringLiteral("IMPORTE_GR"))->AsFloat(), d->Neto) << que;
        EXPECT_EQ(docs.FieldByName(QStringLiteral("IMPORTE_IV"))->AsFloat(), d->IVA) << que;
        Totales& t = dias[DayOf(docs.FieldByName(QStringLiteral("FECHA_EMIS"))->AsDateTime())];
        t.Total += docs.FieldByName(QStringLiteral("IMPORTE"))->AsFloat();
        t.Neto += docs.FieldByName(QStringLiteral("IMPORTE_GR"))->AsFloat();
        t.IVA += docs.FieldByName(QStringLiteral("IMPORTE_IV"))->AsFloat();
        t.Exento += docs.FieldByName(QStringLiteral("IMPORTE_EX"))->AsFloat();
    }
    EXPECT_EQ(folios, (std::set<int>{31, 501, 502, 503, 504, 505, 506}));
    for (const auto& [dia, t] : dias) {
        Totales e;
        for (const int tipo : {39, 41}) {
            const Totales s = Suma(tipo, [dia](const Documento& d) { return d.Dia == dia; });
            e.Total += s.Total;
            e.Neto += s.Neto;
            e.IVA += s.IVA;
            e.Exento += s.Exento;
        }
        EXPECT_EQ(t.Total, e.Total) << dia;
        EXPECT_EQ(t.Neto, e.Neto) << dia;
        EXPECT_EQ(t.IVA, e.IVA) << dia;
        EXPECT_EQ(t.Exento, e.Exento) << dia;
    }
}
