/*
 * Builds complete books and reports with fixed values, and compares and signs what is written from
 * them. Each builder creates the object, fills its cover, adds summaries and lines through the
 * object's own methods and hands ownership to the caller. The summaries are literals, not sums of
 * the lines, so changing a line leaves them as they were. Output has to be the same on each run to
 * match a golden file byte by byte, which is why the clock can be held at a fixed moment.
 */
#include "LibrosPrueba.h"

#include "dte/signature/uDTESign.h"

#include "../dte/ValidacionXml_support.h"

#include <QFile>

#include <gtest/gtest.h>

namespace libros {

namespace {

// Fills what the books have in common, with both folios set whatever the kind of book.
// TipoOperacion is left to the caller, and the guide book does not set it. The consumption report
// has another cover type and fills its own.
void Cubierta(TDTEIE_Caratula& c, const QString& TipoLibro, const QString& TipoEnvio, qint32 NroSegmento)
{
    c.RutEmisorLibro = RutEmpresa;
    c.RutEnvia = RutFirmante;
    c.PeriodoTributario = EncodeDate(2021, 3, 1);
    c.FchResol = EncodeDate(2014, 8, 22);
    c.NroResol = 80;
    c.TipoLibro = TipoLibro;
    c.TipoEnvio = TipoEnvio;
    c.NroSegmento = NroSegmento;
    c.FolioNotificacion = 102006;
    c.FolioRectificacion = QStringLiteral("AB12CD34");
}

}  // namespace

std::unique_ptr<TDTEIELibroVentas> LibroVentas(const QString& TipoLibro, const QString& TipoEnvio, qint32 NroSegmento)
{
    auto libro = std::make_unique<TDTEIELibroVentas>();
    Cubierta(*libro->Caratula(), TipoLibro, TipoEnvio, NroSegmento);
    libro->Caratula()->TipoOperacion = QStringLiteral("VENTA");

    // The total includes the other tax: 1000 + 20000.4 + 3800 + 250 = 25050.4.
    TDTEIEV_ResumenSegmento* s = libro->AddResumenSegmento();
    s->TpoDoc = 33;
    s->TotDoc = 2;
    s->TotMntExe = 1000;
    s->TotMntNeto = 20000.4;
    s->TotMntIVA = 3800;
    s->TotMntTotal = 25050.4;
    TDTEIECV_TotOtrosImp* so = s->AddTotOtrosImp();
    so->CodImp = 27;
    so->TotMntImp = 250;

    TDTEIEV_ResumenPeriodo* p33 = libro->AddResumenPeriodo();
    p33->TpoDoc = 33;
    p33->TotDoc = 2;
    p33->TotMntExe = 1000;
    p33->TotMntNeto = 20000.4;
    p33->TotMntIVA = 3800;
    p33->TotMntTotal = 25050.4;
    TDTEIECV_TotOtrosImp* po = p33->AddTotOtrosImp();
    po->CodImp = 27;
    po->TotMntImp = 250;
    // The summary is negative, -1234.5 - 234.5 = -1469, while the line of type 60 below holds
    // positive amounts. TotIVAFueraPlazo is not part of that total.
    TDTEIEV_ResumenPeriodo* p61 = libro->AddResumenPeriodo();
    p61->TpoDoc = 61;
    p61->TotDoc = 2;
    p61->TotAnulado = 1;
    p61->TotMntNeto = -1234.5;
    p61->TotMntIVA = -234.5;
    p61->TotIVAFueraPlazo = 190;
    p61->TotMntTotal = -1469;

    // The name has 60 characters, and its first 50 end in the space after Ñuñoa. The total is 1000
    // + 10000.4 + 1900 + 250 = 13150.4.
    TDTEIEV_Detalle* d1 = libro->AddDetalle();
    d1->TpoDoc = 30;
    d1->NroDoc = 1501;
    d1->TasaImp = 19;
    d1->FchDoc = EncodeDate(2021, 3, 2);
    d1->CdgSIISucur = 81234567;
    d1->RutDoc = QStringLiteral("11111111-1");
    // Over 50 characters: an ampersand, accents and a euro sign before the cut.
    d1->RznSoc = QStringLiteral("Comercial Núñez & Hijos € Limitada Sucursal Ñuñoa Poniente 2");
    d1->MntExe = 1000;
    d1->MntNeto = 10000.4;
    d1->MntIVA = 1900;
    TDTEIECV_OtrosImp* o = d1->AddTotOtrosImp();
    o->CodImp = 27;
    o->TasaImp = 10;
    o->MntImp = 250;
    d1->MntTotal = 13150.4;

    // The rate has three decimals, and 10000 at 19.456 % gives the 1945.6 of VAT. The curved
    // quotes in the name do not exist in ISO-8859-1, though accented letters do.
    TDTEIEV_Detalle* d2 = libro->AddDetalle();
    d2->TpoDoc = 30;
    d2->NroDoc = 1502;
    d2->TasaImp = 19.456;
    d2->FchDoc = EncodeDate(2021, 3, 15);
    d2->RutDoc = QStringLiteral("22222222-2");
    d2->RznSoc = QStringLiteral("Distribuidora “El Roble” SpA");
    d2->MntNeto = 10000;
    d2->MntIVA = 1945.6;
    d2->MntTotal = 11945.6;

    // A credit note of a document of another period, with VAT 0 and nothing exempt.
    TDTEIEV_Detalle* d3 = libro->AddDetalle();
    d3->TpoDoc = 60;
    d3->NroDoc = 88;
    d3->TasaImp = 19;
    d3->FchDoc = EncodeDate(2021, 3, 20);
    d3->RutDoc = QStringLiteral("11111111-1");
    d3->RznSoc = QStringLiteral("Comercial Sur");
    d3->TpoDocRef = 30;
    d3->FolioDocRef = 1400;
    d3->MntNeto = 1234.5;
    d3->MntIVA = 0;
    d3->MntTotal = 1234.5;

    TDTEIEV_Detalle* d4 = libro->AddDetalle();
    d4->TpoDoc = 30;
    d4->NroDoc = 1503;
    d4->Anulado = QStringLiteral("A");
    d4->FchDoc = EncodeDate(2021, 3, 21);
    d4->MntTotal = 0;
    return libro;
}

std::unique_ptr<TDTEIELibroCompras> LibroCompras()
{
    auto libro = std::make_unique<TDTEIELibroCompras>();
    Cubierta(*libro->Caratula(), QStringLiteral("MENSUAL"), QStringLiteral("TOTAL"), 0);
    libro->Caratula()->TipoOperacion = QStringLiteral("COMPRA");

    // TotMntIVA takes the VAT of the first two lines, 19000 + 38000 = 57000; the 1900 of the third
    // goes to the TotIVANoRec entry instead.
    TDTEIEC_ResumenSegmento* s = libro->AddResumenSegmento();
    s->TpoDoc = 33;
    s->TotDoc = 3;
    s->TotOpExe = 1;
    s->TotMntExe = 500;
    s->TotMntNeto = 300000;
    s->TotOpIVARec = 2;
    s->TotMntIVA = 57000;
    s->TotOpActivoFijo = 1;
    s->TotMntActivoFijo = 200000;
    s->TotMntIVAActivoFijo = 38000;
    TDTEIEC_TotIVANoRec* sn = s->AddTotIVANoRec();
    sn->CodIVANoRec = civnr2;
    sn->TotOpIVANoRec = 1;
    sn->TotMntIVANoRec = 1900;
    TDTEIECV_TotOtrosImp* so = s->AddTotOtrosImp();
    so->CodImp = 28;
    so->TotMntImp = 4500;
    s->TotMntTotal = 363000;

    TDTEIEC_ResumenPeriodo* p = libro->AddResumenPeriodo();
    p->TpoDoc = 33;
    p->TotDoc = 3;
    p->TotOpExe = 1;
    p->TotMntExe = 500;
    p->TotMntNeto = 300000;
    p->TotOpIVARec = 2;
    p->TotMntIVA = 57000;
    p->TotOpIVAUsoComun = 1;
    p->TotIVAUsoComun = 1900;
    // The credit is the factor times the amount before it: 1900 x 0.456 = 866.4, and 4500 x 0.5 =
    // 2250 for the other tax below. Nothing computes these products, so a new factor needs a new
    // credit.
    p->FctProp = 0.456;
    p->TotCredIVAUsoComun = 866.4;
    TDTEIEC_TotIVANoRec* pn = p->AddTotIVANoRec();
    pn->CodIVANoRec = civnr2;
    pn->TotOpIVANoRec = 1;
    pn->TotMntIVANoRec = 1900;
    TDTEIECVRPC_TotOtrosImp* po = p->AddTotOtrosImp();
    po->CodImp = 28;
    po->TotMntImp = 4500;
    po->FctImpAdic = 0.5;
    po->TotCredImp = 2250;
    p->TotMntTotal = 363000;

    // The name holds an apostrophe and angle brackets, which have a meaning in XML. The total is
    // 100000 + 19000 + 4500 = 123500.
    TDTEIEC_Detalle* d1 = libro->AddDetalle();
    d1->TpoDoc = 33;
    d1->NroDoc = 9001;
    d1->TasaImp = 19;
    d1->NumInt = 17;
    d1->FchDoc = EncodeDate(2021, 3, 4);
    d1->RutDoc = QStringLiteral("33333333-3");
    d1->RznSoc = QStringLiteral("Ferretería O'Higgins <Centro>");
    d1->MntNeto = 100000;
    d1->MntIVA = 19000;
    TDTEIECV_OtrosImp* o = d1->AddTotOtrosImp();
    o->CodImp = 28;
    o->TasaImp = 4.5;
    o->MntImp = 4500;
    d1->MntTotal = 123500;

    // The fixed-asset amounts repeat the net and the VAT and are not added again: 200000 + 38000 =
    // 238000.
    TDTEIEC_Detalle* d2 = libro->AddDetalle();
    d2->TpoDoc = 33;
    d2->NroDoc = 9002;
    d2->TasaImp = 19;
    d2->FchDoc = EncodeDate(2021, 3, 9);
    d2->RutDoc = QStringLiteral("44444444-4");
    d2->RznSoc = QStringLiteral("Maquinarias del Norte");
    d2->MntNeto = 200000;
    d2->MntIVA = 38000;
    d2->MntActivoFijo = 200000;
    d2->MntIVAActivoFijo = 38000;
    d2->MntTotal = 238000;

    TDTEIEC_Detalle* d3 = libro->AddDetalle();
    d3->TpoDoc = 33;
    d3->NroDoc = 9003;
    d3->TasaImp = 19;
    d3->FchDoc = EncodeDate(2021, 3, 30);
    d3->RutDoc = QStringLiteral("55555555-5");
    d3->RznSoc = QStringLiteral("Servicios Generales");
    d3->MntExe = 500;
    d3->MntNeto = 10000;
    d3->MntIVA = 1900;
    // The same 1900 stands in MntIVA and in this entry, and the total counts it once: 500 + 10000
    // + 1900 = 12400.
    TDTEIEC_IVANoRec* n = d3->AddTotIVANoRec();
    n->CodIVANoRec = civnr2;
    n->MntIVANoRec = 1900;
    d3->IVAUsoComun = 0;
    d3->MntTotal = 12400;
    return libro;
}

// Net and VAT are left unset in the lines, so a writer that needs them has to work back from the
// total, the rate and the exempt part.
std::unique_ptr<TDTEIELibroVentas> LibroBoletas()
{
    auto libro = std::make_unique<TDTEIELibroVentas>();
    Cubierta(*libro->Caratula(), QStringLiteral("ESPECIAL"), QStringLiteral("TOTAL"), 0);
    libro->Caratula()->TipoOperacion = QStringLiteral("VENTA");

    TDTEIEV_ResumenPeriodo* p39 = libro->AddResumenPeriodo();
    p39->TpoDoc = 39;
    p39->TotAnulado = 1;
    libro->AddResumenPeriodo()->TpoDoc = 41;

    struct Linea {
        qint32 Tipo;
        double Folio;
        qint32 Servicio;
        double Tasa;
        double Exento;
        double OtrosImp;
        double Total;
        double Tickets;
        int Dia;
        bool Anulada;
    };
    // Order matters in kind 2, where the line with rate 0 comes first. Kind 2 leaves 1290 + 2380 -
    // 100 = 3570 and kind 3 leaves 4320 - 500 - 250 = 3570, which at 19 % is 3000 net and 570 VAT.
    // The 5950 of kind 4 is 5000 and 950.
    const Linea lineas[] = {
        // Kind 1: 1190 at 19 % gives net 1000 and VAT 190.
        {39, 101, 1, 19, 0, 0, 1190, 0, 3, false},
        // Kind 2: the first rate is 0, the next one decides; accrual month of the last line.
        {39, 102, 2, 0, 100, 0, 1290, 0, 4, false},
        {39, 103, 2, 19, 0, 0, 2380, 0, 28, false},
        // Kind 3: with an exempt part and another tax.
        {39, 104, 3, 19, 500, 250, 4320, 0, 9, false},
        {39, 105, 3, 19, 0, 0, 0, 0, 9, true},
        // Kind 4: tickets, also those of type 41 count for 39.
        {39, 106, 4, 19, 0, 0, 5950, 12.7, 12, false},
        {41, 201, 4, 0, 3000, 0, 3000, 3, 12, false},
        {41, 202, 3, 0, 800, 0, 800, 0, 13, false},
    };
    for (const Linea& l : lineas) {
        TDTEIEV_Detalle* d = libro->AddDetalle();
        d->TpoDoc = l.Tipo;
        d->NroDoc = l.Folio;
        d->IndServicio = l.Servicio;
        d->TasaImp = l.Tasa;
        d->MntExe = l.Exento;
        d->ImporteOtrosImp = l.OtrosImp;
        d->MntTotal = l.Total;
        d->TotTicketBoleta = l.Tickets;
        d->FchDoc = EncodeDate(2021, 3, l.Dia);
        d->RutDoc = QStringLiteral("66666666-6");
        d->CdgSIISucur = l.Tipo == 39 ? 81234567 : 0;
        if (l.Anulada)
            d->Anulado = QStringLiteral("A");
        if (l.OtrosImp != 0) {
            TDTEIECV_OtrosImp* o = d->AddTotOtrosImp();
            o->CodImp = 27;
            o->TasaImp = 10;
            o->MntImp = l.OtrosImp;
        }
    }
    libro->GetUltimoDetalle()->CodIntCli = QStringLiteral("CLI-Ñ01");
    return libro;
}

std::unique_ptr<TDTEIEReporteConsumoFolios> ReporteConsumoFolios()
{
    auto reporte = std::make_unique<TDTEIEReporteConsumoFolios>();
    TDTEReporteConsumoFolios_Caratula& c = *reporte->Caratula();
    c.RutEmisorLibro = RutEmpresa;
    c.RutEnvia = RutFirmante;
    c.FchResol = EncodeDate(2014, 8, 22);
    c.NroResol = 80;
    c.FechaInicioResumen = c.FechaFinalResumen = c.FechaHoraFirma = EncodeDate(2021, 3, 10);
    c.SecuenciaEnvio = 1;

    // Counts and amounts agree: 5 issued and 1 annulled make 6, and 4201.68 + 798.32 = 5000, the
    // net being 5000 / 1.19 rounded to two decimals.
    TDTEIEV_ResumenSegmento* s39 = reporte->AddResumenSegmento();
    s39->TpoDoc = 39;
    s39->TotDoc = 6;
    s39->TotEmitidos = 5;
    s39->TotAnulado = 1;
    s39->TotMntNeto = 4201.68;
    s39->TotMntIVA = 798.32;
    s39->TotMntExe = 0;
    s39->TotMntTotal = 5000;
    s39->TasaIva = 19;
    TDTEIEV_ResumenSegmento* s41 = reporte->AddResumenSegmento();
    s41->TpoDoc = 41;

    // Marking folio 4 splits the used folios into 1-3 and 5-6. The mark here is the flag
    // EstaAnulado, not the text "A" of the sales lines.
    const double folios[] = {1, 2, 3, 4, 5, 6};
    for (double f : folios) {
        TDTEIEV_Detalle* d = reporte->AddDetalle();
        d->TpoDoc = 39;
        d->NroDoc = f;
        d->EstaAnulado = f == 4;
    }
    return reporte;
}

// PARCIAL, compared exactly and in upper case, gets segment number 2; another kind gets 0.
std::unique_ptr<TDTELibroGuiaDespacho> LibroGuias(const QString& TipoEnvio)
{
    auto libro = std::make_unique<TDTELibroGuiaDespacho>();
    // The authority's schema takes only special dispatch-guide books.
    Cubierta(*libro->Caratula(), QStringLiteral("ESPECIAL"), TipoEnvio, TipoEnvio == QStringLiteral("PARCIAL") ? 2 : 0);

    // Both summaries get the same figures. Sales are folios 7 and 8, 11900 + 23800 = 35700; folio
    // 10 counts as annulled and its 5950 stays out.
    for (TDTEIEGD_Resumen* r : {libro->ResumenSegmento(), libro->ResumenPeriodo()}) {
        r->TotFolAnulado = 1;
        r->TotGuiaAnulada = 1;
        r->TotGuiaVenta = 2;
        r->TotMntGuiaVta = 35700;
        TDTEIEGD_TotTraslado* t5 = r->AddTotTraslado();
        t5->TpoTraslado = 5;
        t5->CantGuia = 1;
        TDTEIEGD_TotTraslado* t6 = r->AddTotTraslado();
        t6->TpoTraslado = 6;
        t6->CantGuia = 2;
        t6->MntGuia = 4500;
    }

    TDTEIEGD_Detalle* d1 = libro->AddDetalle();
    d1->Folio = 7;
    d1->TpoOper = 1;
    d1->FchDoc = EncodeDate(2021, 3, 3);
    d1->RUTDoc = QStringLiteral("11111111-1");
    d1->RznSoc = QStringLiteral("Constructora Peñalolén & Cía.");
    d1->MntNeto = 10000;
    d1->TasaImp = 19;
    d1->IVA = 1900;
    d1->MntTotal = 11900;
    d1->TpoDocRef = 33;
    d1->FolioDocRef = 1234;
    d1->FchDocRef = EncodeDate(2021, 3, 5);

    // A reference without a folio.
    TDTEIEGD_Detalle* d2 = libro->AddDetalle();
    d2->Folio = 8;
    d2->TpoOper = 1;
    d2->FchDoc = EncodeDate(2021, 3, 8);
    d2->RUTDoc = QStringLiteral("22222222-2");
    d2->RznSoc = QStringLiteral("Agrícola Los Álamos");
    d2->MntNeto = 20000;
    d2->TasaImp = 19;
    d2->IVA = 3800;
    d2->MntTotal = 23800;
    d2->TpoDocRef = 33;
    d2->FchDocRef = EncodeDate(2021, 3, 1);

    // A transfer between own warehouses: no VAT.
    TDTEIEGD_Detalle* d3 = libro->AddDetalle();
    d3->Folio = 9;
    d3->TpoOper = 5;
    d3->FchDoc = EncodeDate(2021, 3, 10);
    d3->RUTDoc = RutEmpresa;
    d3->RznSoc = QStringLiteral("Bodega Central");

    // The annulled guide keeps its amounts, 5000 + 950 = 5950, so only Anulado tells it apart;
    // here that is a number, not text.
    TDTEIEGD_Detalle* d4 = libro->AddDetalle();
    d4->Folio = 10;
    d4->Anulado = 2;
    d4->TpoOper = 1;
    d4->FchDoc = EncodeDate(2021, 3, 11);
    d4->RUTDoc = QStringLiteral("11111111-1");
    d4->RznSoc = QStringLiteral("Constructora Peñalolén & Cía.");
    d4->MntNeto = 5000;
    d4->TasaImp = 19;
    d4->IVA = 950;
    d4->MntTotal = 5950;
    return libro;
}

TDateTime MomentoFirma() { return EncodeDateTime(2021, 3, 31, 18, 20, 5, 0); }

// No earlier clock is saved, so keep only one of these objects alive at a time.
RelojFirma::RelojFirma()
{
    SetClock([] { return MomentoFirma(); });
}

RelojFirma::~RelojFirma() { ResetClock(); }

QByteArray LeerBytes(const QString& Archivo)
{
    QFile f(Archivo);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// In update mode nothing is compared: the run accepts whatever was produced, so read the new file
// before keeping it. A failed ASSERT leaves this function but not the test that called it.
// LeerBytes gives an empty array for a file it cannot open, so a missing golden file and an empty
// one fail alike.
void CompararConGolden(const QByteArray& Producido, const QString& Nombre)
{
    const QString ruta = QStringLiteral(OVLN_FIXTURES_DIR "/books/") + Nombre;
    if (qEnvironmentVariableIntValue("OVLN_ACTUALIZAR_GOLDEN") == 1) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Producido);
        return;
    }
    const QByteArray golden = LeerBytes(ruta);
    ASSERT_FALSE(golden.isEmpty()) << "falta " << ruta.toStdString();
    EXPECT_TRUE(Producido == golden) << "difiere de " << ruta.toStdString() << "\n" << Producido.toStdString();
}

// The callable captures the signer by shared pointer, so the signer lives as long as the last copy
// of the callable, and the copies share its settings. Without EspacioDte the signer keeps its own
// default namespace.
TSignMethod Firmador(bool EspacioDte)
{
    auto firmador = std::make_shared<TDTESign>();
    firmador->SetCertFilename(pruebas::CertificadoPrueba());
    firmador->SetCertPassword(pruebas::ClaveCertificadoPrueba());
    if (EspacioDte)
        firmador->SetSignatureNamespace(QByteArrayLiteral("http://www.sii.cl/SiiDte"));
    return [firmador](const QString& in, const QString& out, const QString& nodo, QString& error) {
        return firmador->Sign(in, out, nodo, error);
    };
}

}  // namespace libros
