#include "DocumentosPrueba.h"

#include "foundation/uQxPaths.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Rsa.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/DateTime.h"

#include <QFile>

#include <map>
#include <memory>

namespace prueba {

namespace {

QString ArchivoCaf(int tipo)
{
    switch (tipo) {
    case 33:
    case 39:
    case 52:
    case 61:
        return QStringLiteral(OVLN_FIXTURES_DIR "/caf/caf-%1.xml").arg(tipo);
    default:
        return QStringLiteral(OVLN_FIXTURES_DIR "/cert/caf-%1.xml").arg(tipo);
    }
}

}  // namespace

const TDTEFolio& Caf(int tipo)
{
    static std::map<int, std::unique_ptr<TDTEFolio>> cafs;
    auto& caf = cafs[tipo];
    if (!caf) {
        QFile f(ArchivoCaf(tipo));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ArchivoCaf(tipo).toStdString();
        caf = std::make_unique<TDTEFolio>();
        caf->loadSIIXml(DecodeLatin1(f.readAll()));
    }
    return *caf;
}

const TDTEFolio& CafQueCubre(int tipo, qint32 folio)
{
    static std::map<int, std::unique_ptr<TDTEFolio>> cafs;
    auto& caf = cafs[tipo];
    if (!caf)
        caf = std::make_unique<TDTEFolio>(Caf(tipo));
    // Only the range the writer checks grows; the DA block the stamp carries stays the authority's.
    if (folio < caf->dato_rangoDeFoliosDesde.toLongLong())
        caf->dato_rangoDeFoliosDesde = QString::number(folio);
    if (folio > caf->dato_rangoDeFoliosHasta.toLongLong())
        caf->dato_rangoDeFoliosHasta = QString::number(folio);
    return *caf;
}

void LlenarSistema(TSistema& s, const QString& carpeta)
{
    s.RutCompany = RutEmisor;
    s.RutEnvia = QStringLiteral("12345678-5");
    s.FchResol = EncodeDate(2014, 8, 22);
    s.NroResol = 80;
    s.FechaResolucionBoleta = EncodeDate(2020, 11, 2);
    s.NroResolucionBoleta = 0;
    s.systemDir = carpeta;
    s.workingDir = carpeta;
    s.certFileName = QStringLiteral(OVLN_FIXTURES_DIR "/cert/firmante.pfx");
    s.certPassword = ClaveCertificado;
}

namespace {

void Emisor(TEmisor& e, bool boleta)
{
    e.rutEmisor = RutEmisor;
    if (boleta) {
        e.rznSocEmisor = QStringLiteral("Empresa de Prueba Limitada");
        e.giroEmisor = QStringLiteral("Venta al por menor");
    } else {
        e.rznSoc = QStringLiteral("Empresa de Prueba Limitada");
        e.giroEmis = QStringLiteral("Venta al por mayor de artículos de ferretería");
        e.acteco = 465000;
        e.telefono = QStringLiteral("+56 2 2345 6789");
    }
    e.dirOrigen = QStringLiteral("Avda. Providencia 1234 Nº 5");
    e.cmnaOrigen = QStringLiteral("Providencia");
    e.ciudadOrigen = QStringLiteral("Santiago");
}

void Lineas(TDocumento& d, int lineas, double porcIva, bool exento)
{
    static const char16_t* const nombres[] = {u"Martillo carpintero 16 oz", u"Caja de tornillos 3/4\" (100 u.)",
                                              u"Cinta métrica 5 m", u"Llave inglesa & alicate",
                                              u"Guantes de cuero talla M"};
    for (int i = 0; i < lineas; ++i) {
        TDetalle* l = d.detalles.AddDetalle();
        l->nroLinDet = qint16(i + 1);
        l->nmbItem = QString::fromUtf16(nombres[i % 5]);
        l->qtyItem = 1 + (i % 3);
        l->unmdItem = QStringLiteral("UN");
        l->prcItem = 1250.5 + 1000 * i;
        l->PorcIVA = porcIva;
        l->esExento = exento;
        l->indExe = exento ? 1 : 0;
    }
}

}  // namespace

void LlenarDocumento(TDocumento& d, int tipo, qint32 folio, int lineas)
{
    TIdDoc& id = d.cabecera.idDoc;
    id.tipoDTE = qint16(tipo);
    id.folio = folio;
    id.fchEmis = EncodeDate(2021, 2, 26);
    if (tipo == 52) {
        id.tipoDespacho = 1;
        id.indTraslado = 1;
    } else {
        id.fmaPago = 1;
    }
    Emisor(d.cabecera.emisor, false);
    TReceptor& r = d.cabecera.receptor;
    r.rutRecep = QStringLiteral("77777777-7");
    r.rznSocRecep = QStringLiteral("Comercial Peñalolén & Cía. Limitada");
    r.giroRecep = QStringLiteral("Construcción");
    r.dirRecep = QStringLiteral("Los Almendros 55");
    r.cmnaRecep = QStringLiteral("Peñalolén");
    r.ciudadRecep = QStringLiteral("Santiago");
    const bool exento = tipo == 34;
    d.cabecera.totales.tasaIva = exento ? 0 : 19;
    Lineas(d, lineas, exento ? 0 : 19, exento);
    if (tipo == 56 || tipo == 61) {
        TInformacionReferencia* ref = d.informacionesReferencias.AddInformacionReferencia();
        ref->tpoDocRef = QStringLiteral("33");
        ref->folioRef = QStringLiteral(" 15 ");
        ref->fchRef = EncodeDate(2021, 2, 20);
        ref->codRef = tipo == 61 ? 3 : 2;
        ref->razonRef = QStringLiteral("Corrige montos");
    }
    d.folio = &CafQueCubre(tipo, folio);
}

void LlenarBoleta(TDocumento& d, int tipo, qint32 folio, int lineas)
{
    TIdDoc& id = d.cabecera.idDoc;
    id.tipoDTE = qint16(tipo);
    id.folio = folio;
    id.fchEmis = EncodeDate(2021, 2, 26);
    id.IndServicio = 3;
    Emisor(d.cabecera.emisor, true);
    d.cabecera.receptor.rutRecep = QStringLiteral("66666666-6");
    const bool exenta = tipo == 41;
    d.cabecera.totales.tasaIva = exenta ? 0 : 19;
    Lineas(d, lineas, exenta ? 0 : 19, exenta);
    d.folio = &CafQueCubre(tipo, folio);
}

void PruebaDte::SetUp()
{
    ASSERT_TRUE(FRaiz.isValid());
    ASSERT_TRUE(FTrabajo.isValid());
    FRaizAnterior = qgetenv("OVLN_ROOT");
    qputenv("OVLN_ROOT", QFile::encodeName(FRaiz.path()));
    TQxPaths::ResetCache();
    ResetManagedLog();
    SetClock([] { return EncodeDateTime(2021, 2, 26, 14, 30, 15, 0); });
}

void PruebaDte::TearDown()
{
    ResetClock();
    ResetManagedLog();
    if (FRaizAnterior.isNull())
        qunsetenv("OVLN_ROOT");
    else
        qputenv("OVLN_ROOT", FRaizAnterior);
    TQxPaths::ResetCache();
}

QString TextoDD(const QString& ted)
{
    const qsizetype a = ted.indexOf(QStringLiteral("<DD>"));
    const qsizetype b = ted.indexOf(QStringLiteral("</DD>"));
    return (a < 0 || b < a) ? QString() : ted.mid(a, b + 5 - a);
}

bool TimbreVerifica(const QString& ted, const TDTEFolio& caf)
{
    const QString apertura = QStringLiteral("<FRMT algoritmo=\"SHA1withRSA\">");
    const qsizetype a = ted.indexOf(apertura);
    const qsizetype b = ted.indexOf(QStringLiteral("</FRMT>"));
    if (a < 0 || b < a)
        return false;
    const QByteArray firma = crypto::FromBase64(ted.mid(a + apertura.size(), b - a - apertura.size()).toLatin1());
    const crypto::RsaKey llave =
        crypto::RsaKey::FromComponents(crypto::FromBase64(caf.dato_llavePublicaModulo.toLatin1()),
                                       crypto::FromBase64(caf.dato_llavePublicaExponente.toLatin1()));
    return llave.VerifySha1(EncodeCp1252(TextoDD(ted)), firma);
}

}  // namespace prueba
