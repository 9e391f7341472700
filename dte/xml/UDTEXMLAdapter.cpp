#include "dte/xml/UDTEXMLAdapter.h"

#include "dte/model/uLimitesMontos.h"
#include "dte/xml/uValidacionDTE.h"
#include "platform/xml/TextoSimple.h"
#include "dte/model/uTiposDTE.h"

#include "dte/signature/UDTETimbre.h"
#include "dte/model/uCalculadorFacturaElectronica.h"
#include "dte/model/uDTEFolio.h"
#include "dte/signature/uDTESign.h"
#include "dte/xml/uDTEXMLUtil.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uImpuestosDTE.h"
#include "dte/model/uRevisionDocumento.h"
#include "dte/model/uSistema.h"

#include "environment/uInicializacion.h"
#include "foundation/UEdicion.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/crypto/Rsa.h"
#include "platform/crypto/XmlSignature.h"
#include "platform/rtl/Codecs.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SystemFolders.h"
#include "platform/xml/ErrorEsquema.h"

#include <QThread>

#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <unordered_map>

namespace {

const QString Declaracion = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
const QString EspacioDte = QStringLiteral("http://www.sii.cl/SiiDte");
const QString EspacioXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

QString Numero(double valor) { return TDTEXMLUtil::FloatToXmlString(valor); }

double R(double valor, int decimales) { return TEdicion::Redondear(valor, decimales); }

// The lines of a text: CR, LF and CR LF all end a line; a final line break adds no empty line.
QStringList Lineas(const QString& texto)
{
    QStringList lineas;
    const qsizetype n = texto.size();
    qsizetype inicio = 0;
    while (inicio < n) {
        qsizetype fin = inicio;
        while (fin < n && texto[fin] != u'\r' && texto[fin] != u'\n')
            ++fin;
        lineas.append(texto.mid(inicio, fin - inicio));
        if (fin >= n)
            break;
        inicio = fin + ((texto[fin] == u'\r' && fin + 1 < n && texto[fin + 1] == u'\n') ? 2 : 1);
    }
    return lineas;
}

// The text of a string list as the platform's lists give it: every line, the last one included, ends in CR LF.
QString TextoLista(const QStringList& lineas)
{
    QString texto;
    qsizetype total = 0;
    for (const QString& l : lineas)
        total += l.size() + 2;
    texto.reserve(total);
    for (const QString& l : lineas) {
        texto += l;
        texto += CRLF;
    }
    return texto;
}

// True when every unit of p[0, n) is ASCII or a Latin-1 character from U+00A0 on (the same byte in Windows-1252)
// and none is CR or LF. No early exit: the loop is one the compiler can run many units at a time.
bool UnidadesLatin1SinSaltos(const char16_t* p, qsizetype n)
{
    unsigned otras = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        otras |=
            unsigned(u >= 0x100) | unsigned(char16_t(u - 0x80) < 0x20) | unsigned(u == u'\r') | unsigned(u == u'\n');
    }
    return otras == 0;
}

// The Windows-1252 bytes of the lines, every one ending in CR LF: LineasConCrLf(EncodeCp1252(TextoLista(lineas))),
// copied unit by unit when every character is ASCII or a Latin-1 one from U+00A0 on (the same byte in
// Windows-1252) and no line holds a line break of its own.
QByteArray BytesLineas(const QStringList& lineas)
{
    qsizetype total = 0;
    for (const QString& l : lineas)
        total += l.size() + 2;
    QByteArray out(total, Qt::Uninitialized);
    char* q = out.data();
    for (const QString& l : lineas) {
        const char16_t* p = reinterpret_cast<const char16_t*>(l.constData());
        const qsizetype n = l.size();
        if (!UnidadesLatin1SinSaltos(p, n))
            return LineasConCrLf(EncodeCp1252(TextoLista(lineas)));
        for (qsizetype i = 0; i < n; ++i)
            q[i] = char(p[i]);
        q += n;
        *q++ = '\r';
        *q++ = '\n';
    }
    return out;
}

// The signed bytes as text (DecodeCp1252 reads them as Latin-1 when no byte lies in 0x80-0x9F).
QString TextoCp1252(const QByteArray& bytes) { return DecodeCp1252(bytes); }

// Brings what was appended to `Texto` from `Desde` on into the form UnirLineasRecortadas gives it (its lines without
// the blanks at their edges, joined with nothing between them), when it is not in that form already.
void RecortarLineaAgregada(QString& Texto, qsizetype Desde)
{
    const QStringView agregado = QStringView(Texto).mid(Desde);
    if (agregado.isEmpty() ||
        (agregado.front() > u' ' && agregado.back() > u' ' && !agregado.contains(u'\r') && !agregado.contains(u'\n')))
        return;
    const QString linea = agregado.toString();
    Texto.truncate(Desde);
    AgregarLineasRecortadas(Texto, linea);
}

// A document's reasons never name it: whoever reports them names the document once, before them.
QString MensajeSinCaf()
{
    return QStringLiteral("El documento no tiene asignada una autorización de folios (CAF); no se puede timbrar. No se "
                          "envía y queda pendiente: incorpore la autorización de folios que cubre su folio y vuelva a "
                          "enviarlo.");
}

}  // namespace

// --- Pure rules -----------------------------------------------------------------------------------------------------

namespace {

// "<" name ">", the value, "</" name ">", in one text of its exact length: `Escribir` writes the value's `Largo`
// characters from the pointer it is given and answers where it ended.
template <typename Escritor> QString LineaDeElemento(const QString& Nombre, qsizetype Largo, const Escritor& Escribir)
{
    const qsizetype n = Nombre.size();
    const auto* nombre = reinterpret_cast<const char16_t*>(Nombre.constData());
    QString linea(2 * n + 5 + Largo, Qt::Uninitialized);
    char16_t* q = reinterpret_cast<char16_t*>(linea.data());
    *q++ = u'<';
    q = std::copy_n(nombre, n, q);
    *q++ = u'>';
    char16_t* const finValor = q + Largo;
    q = Escribir(q);
    Q_ASSERT(q == finValor);
    Q_UNUSED(finValor);
    *q++ = u'<';
    *q++ = u'/';
    q = std::copy_n(nombre, n, q);
    *q = u'>';
    return linea;
}

}  // namespace

TReglaElemento BuscarRegla(TMetaInfoXML& MetaInfo, enumSeccion Seccion, int TipoDTE, const QString& Tag)
{
    TReglaElemento r;
    r.Nombre = Tag;
    r.Existe = MetaInfo.obtenerDatosTag(Seccion, TipoDTE, r.Nombre, r.Nivel, r.Largo, r.Tipo);
    return r;
}

QString LineaElemento(TMetaInfoXML& MetaInfo, enumSeccion Seccion, int TipoDTE, const QString& Tag,
                      const TValorElemento& Valor)
{
    return LineaElemento(BuscarRegla(MetaInfo, Seccion, TipoDTE, Tag), Seccion, TipoDTE, Valor);
}

QString LineaElemento(const TReglaElemento& Regla, enumSeccion Seccion, int TipoDTE, const TValorElemento& Valor)
{
    if (!Regla.Existe || Regla.Nivel == 0)
        return QString();
    const QString& nombre = Regla.Nombre;
    const quint8 nivel = Regla.Nivel;
    qint32 largo = Regla.Largo;
    enumTipoCampo tipo = Regla.Tipo;
    if ((Seccion == esInformacionReferencia || Seccion == esCabecera) && EsBoletaDTE(TipoDTE)) {
        // Receipts carry a free-text reference code and a shorter receiver name than the other documents.
        if (Seccion == esInformacionReferencia && SameText(nombre, QStringLiteral("CodRef"))) {
            largo = 18;
            tipo = _Alfa;
        } else if (Seccion == esCabecera && SameText(nombre, QStringLiteral("RznSocRecep"))) {
            largo = 40;
        }
    }

    switch (tipo) {
    case _Alfa: {
        // Most of a document's elements are empty: they write nothing.
        if (Valor.EsTexto() && Valor.Texto().isEmpty())
            return QString();
        const QString iso = TextoIso88591(Valor.EsTexto() ? Valor.Texto() : Numero(Valor.Numero()));
        const QStringView cortado = QStringView(iso).left(UnidadesCortadas(iso, largo));
        if (cortado.isEmpty())
            return QString();
        return LineaDeElemento(nombre, LargoXmlString(cortado),
                               [&](char16_t* q) { return EscribirXmlString(q, cortado); });
    }
    case _Num: {
        double numero = 0;
        if (!Valor.EsTexto()) {
            numero = Valor.Numero();
        } else {
            // A number kept as text (a code) is written as the number it holds; other text has no number form.
            bool ok = false;
            numero = Valor.Texto().trimmed().toDouble(&ok);
            if (!ok)
                return QString();
        }
        // The number 0 is written "0", and only at level 1.
        if (numero == 0 && nivel != 1)
            return QString();
        char digitos[LargoMaximoFloatXml];
        const int n = EscribirFloatXml(numero, digitos);
        return LineaDeElemento(nombre, n, [&](char16_t* q) { return std::copy_n(digitos, n, q); });
    }
    case _Fecha: {
        if (Valor.EsTexto() || Valor.Numero() == 0)
            return QString();
        const QString fecha = TDTEXMLUtil::DateTimeToStr(Valor.Numero());
        return LineaDeElemento(nombre, fecha.size(), [&](char16_t* q) {
            return std::copy_n(reinterpret_cast<const char16_t*>(fecha.constData()), fecha.size(), q);
        });
    }
    }
    return QString();
}

QString IdentificacionDocumento(qint32 Folio, int TipoDTE)
{
    return u'F' + QString::number(Folio) + u'T' + QString::number(TipoDTE);
}

QList<double> MontosPagosEscritos(double MntTotal, const QList<double>& Pagos)
{
    QList<double> escritos;
    double resto = MntTotal;
    for (qsizetype i = 0; i < Pagos.size(); ++i) {
        resto -= R(Pagos[i], 0);
        const bool ultimo = i == Pagos.size() - 1;
        escritos.append(ultimo ? R(resto + Pagos[i], 0) : R(Pagos[i], 0));
    }
    return escritos;
}

QList<QPair<int, int>> ConteoPorTipo(const QList<int>& Tipos)
{
    QList<QPair<int, int>> conteo;
    for (const int tipo : {33, 34, 56, 61, 52, 39, 41}) {
        const int n = int(Tipos.count(tipo));
        if (n > 0)
            conteo.append({tipo, n});
    }
    return conteo;
}

// --- Writer ---------------------------------------------------------------------------------------------------------

TDTEXMLAdapter::TDTEXMLAdapter(const QString& pSysDir, const QString& pWrkDir)
    : FSystemDir(IncludeTrailingPathDelimiter(pSysDir)), FWorkingDir(IncludeTrailingPathDelimiter(pWrkDir))
{}

TDTEXMLAdapter::TDTEXMLAdapter() : TDTEXMLAdapter(Inicializacion().SystemDir(), Inicializacion().WorkingDir()) {}

const QStringList& TDTEXMLAdapter::Datos() const
{
    if (FDatosEnElFirmado) {
        Fdatos = Lineas(TextoCp1252(FDatosFirmados));
        FDatosEnElFirmado = false;
    }
    return Fdatos;
}

void TDTEXMLAdapter::LimpiarListas()
{
    Fcaratula.clear();
    Fdatos.clear();
    FDatosEnElFirmado = false;
}

namespace {

// The rule table is fixed data, so its answer for an element name is the same for the whole process. The writers'
// names are literals: their address identifies them.
struct TClaveRegla {
    const char16_t* Tag;
    int Seccion;
    int Tipo;
    bool operator==(const TClaveRegla& o) const { return Tag == o.Tag && Seccion == o.Seccion && Tipo == o.Tipo; }
};

struct THashClaveRegla {
    size_t operator()(const TClaveRegla& c) const { return qHashMulti(0, quintptr(c.Tag), c.Seccion, c.Tipo); }
};

// The same for names given as text.
struct TClaveReglaTexto {
    QString Tag;
    int Seccion;
    int Tipo;
    bool operator==(const TClaveReglaTexto& o) const { return Seccion == o.Seccion && Tipo == o.Tipo && Tag == o.Tag; }
};

struct THashClaveReglaTexto {
    size_t operator()(const TClaveReglaTexto& c) const { return qHashMulti(0, c.Tag, c.Seccion, c.Tipo); }
};

// The answers already looked up. Entries never move, so a reference to one stays good for the whole process.
struct TReglasRecordadas {
    std::mutex Cerrojo;
    TMetaInfoXML Tabla;
    std::unordered_map<TClaveRegla, TReglaElemento, THashClaveRegla> Fijas;
    std::unordered_map<TClaveReglaTexto, TReglaElemento, THashClaveReglaTexto> PorTexto;
};

TReglasRecordadas& LasReglas()
{
    static TReglasRecordadas r;
    return r;
}

const TReglaElemento& ReglaFija(const char16_t* Tag, enumSeccion Seccion, int Tipo)
{
    // Each thread keeps where the answers it has used stand (the shared ones, which never move or change once made),
    // so the shared lock is taken once per name and thread, not once per element written.
    thread_local std::unordered_map<TClaveRegla, const TReglaElemento*, THashClaveRegla> vistas;
    const TClaveRegla clave{Tag, int(Seccion), Tipo};
    if (const auto vista = vistas.find(clave); vista != vistas.end())
        return *vista->second;
    TReglasRecordadas& r = LasReglas();
    std::lock_guard<std::mutex> g(r.Cerrojo);
    auto it = r.Fijas.find(clave);
    if (it == r.Fijas.end())
        it = r.Fijas.emplace(clave, BuscarRegla(r.Tabla, Seccion, Tipo, QString::fromUtf16(Tag))).first;
    vistas.emplace(clave, &it->second);
    return it->second;
}

const TReglaElemento& ReglaPorTexto(const QString& Tag, enumSeccion Seccion, int Tipo)
{
    TReglasRecordadas& r = LasReglas();
    TClaveReglaTexto clave{Tag, int(Seccion), Tipo};
    std::lock_guard<std::mutex> g(r.Cerrojo);
    auto it = r.PorTexto.find(clave);
    if (it == r.PorTexto.end())
        it = r.PorTexto.emplace(std::move(clave), BuscarRegla(r.Tabla, Seccion, Tipo, Tag)).first;
    return it->second;
}

}  // namespace

void TDTEXMLAdapter::AgregarElemento(const QString& Tag, enumSeccion Seccion, const TValorElemento& Valor, int TipoDTE)
{
    QString linea = LineaElemento(ReglaPorTexto(Tag, Seccion, TipoDTE), Seccion, TipoDTE, Valor);
    if (!linea.isEmpty())
        Fdatos.append(std::move(linea));
}

void TDTEXMLAdapter::AgregarElementoFijo(const char16_t* Tag, enumSeccion Seccion, const TValorElemento& Valor)
{
    QString linea = LineaElemento(ReglaFija(Tag, Seccion, FtipoDTE), Seccion, FtipoDTE, Valor);
    if (!linea.isEmpty())
        Fdatos.append(std::move(linea));
}

bool TDTEXMLAdapter::ArmarDTE(TDocumento& Documento, QString& Error)
{
    Datos();  // the lines of a text signed before, when they were not split out yet
    FMontoFueraDelFormato.clear();
    // Without its folio authorisation a document can be neither stamped nor sent.
    if (!Documento.folio) {
        Error = MensajeSinCaf();
        return false;
    }
    ImportesComoSeEscriben(Documento, FEsDulan, FAmbienteCertificacion);
    // An amount the format cannot carry as it is: the document is refused before anything is stamped.
    FMontoFueraDelFormato = MontoFueraDelFormato(Documento);
    if (!FMontoFueraDelFormato.isEmpty()) {
        Error = FMontoFueraDelFormato;
        return false;
    }

    Fdatos.append(QStringLiteral("<DTE version=\"1.0\">"));
    Fdatos.append(QStringLiteral("<Documento ID=\"") +
                  IdentificacionDocumento(Documento.cabecera.idDoc.folio, FtipoDTE) + QStringLiteral("\">"));
    ArmarEncabezado(Documento);
    for (TDetalle& d : Documento.detalles)
        ArmarDetalle(d);
    for (const TSubTotal& s : Documento.subTotales)
        ArmarSubTotal(s);
    for (const TDescuentoRecargo& dr : Documento.descuentosRecargos)
        ArmarDscRcgGlobal(dr);
    for (const TInformacionReferencia& r : Documento.informacionesReferencias)
        ArmarReferencia(r);
    for (const TComisionyOtrosCargo& c : Documento.comisionesYOtrosCargos)
        ArmarComisiones(c);
    if (!ArmarTED(Documento, Error))
        return false;
    Fdatos.append(QStringLiteral("<TmstFirma>") + FTimeStamp + QStringLiteral("</TmstFirma>"));
    Fdatos.append(QStringLiteral("</Documento>"));
    Fdatos.append(QStringLiteral("</DTE>"));
    return true;
}

void TDTEXMLAdapter::ArmarEncabezado(const TDocumento& Documento)
{
    Fdatos.append(QStringLiteral("<Encabezado>"));
    ArmarIdDoc(Documento);
    ArmarEmisor(Documento);
    ArmarReceptor(Documento);
    AgregarElementoFijo(u"rutSolicita", esCabecera, Documento.cabecera.rutSolicita);
    ArmarTransporte(Documento);
    ArmarTotales(Documento);
    Fdatos.append(QStringLiteral("</Encabezado>"));
}

void TDTEXMLAdapter::ArmarIdDoc(const TDocumento& Documento)
{
    const TIdDoc& id = Documento.cabecera.idDoc;
    const auto e = [this](const char16_t* tag, const TValorElemento& v) { AgregarElementoFijo(tag, esCabecera, v); };
    Fdatos.append(QStringLiteral("<IdDoc>"));
    e(u"tipoDTE", id.tipoDTE);
    e(u"folio", id.folio);
    e(u"fchEmis", id.fchEmis);
    e(u"indNoRebaja", id.indNoRebaja);
    e(u"tipoDespacho", id.tipoDespacho);
    e(u"indTraslado", id.indTraslado);
    e(u"tipoImpresion", id.tipoImpresion);
    e(u"IndServicio", id.IndServicio);
    FIndicadorServicio = id.IndServicio;
    e(u"mntBruto", id.mntBruto);
    e(u"tpoTranCompra", id.TpoTranCompra);
    e(u"tpoTranVenta", id.TpoTranVenta);
    e(u"fmaPago", id.fmaPago);
    e(u"fmaPagExp", id.fmaPagExp);
    e(u"fchCancel", id.fchCancel);
    e(u"mntCancel", id.mntCancel);
    e(u"saldoInsol", id.saldoInsol);
    if (id.IndMntNeto != 0)
        e(u"IndMntNeto", id.IndMntNeto);
    ArmarMntPagos(Documento);
    e(u"periodoDesde", id.periodoDesde);
    e(u"periodoHasta", id.periodoHasta);
    e(u"medioPago", id.medioPago);
    e(u"tipoCtaPago", id.tipoCtaPago);
    e(u"numCtaPago", id.numCtaPago);
    e(u"bcoPago", id.bcoPago);
    e(u"termPagoCdg", id.termPagoCdg);
    e(u"termPagoGlosa", id.termPagoGlosa);
    e(u"termPagoDias", id.termPagoDias);
    e(u"fchVenc", id.fchVenc);
    Fdatos.append(QStringLiteral("</IdDoc>"));
}

void TDTEXMLAdapter::ArmarMntPagos(const TDocumento& Documento)
{
    if (EsBoleta())
        return;
    const TMontosDePagos& pagos = Documento.cabecera.idDoc.mntPagos;
    QList<double> montos;
    for (const TMontoPago& p : pagos)
        montos.append(p.mntPago);
    const QList<double> escritos = MontosPagosEscritos(Documento.cabecera.totales.mntTotal, montos);
    int i = 0;
    for (const TMontoPago& p : pagos) {
        Fdatos.append(QStringLiteral("<MntPagos>"));
        AgregarElementoFijo(u"fchPago", esCabecera, p.fchPagos);
        AgregarElementoFijo(u"mntPago", esCabecera, escritos[i++]);
        AgregarElementoFijo(u"GlosaPagos", esCabecera, p.GlosaPagos);
        Fdatos.append(QStringLiteral("</MntPagos>"));
    }
}

void TDTEXMLAdapter::ArmarEmisor(const TDocumento& Documento)
{
    const TEmisor& em = Documento.cabecera.emisor;
    const auto e = [this](const char16_t* tag, const TValorElemento& v) { AgregarElementoFijo(tag, esCabecera, v); };
    Fdatos.append(QStringLiteral("<Emisor>"));
    e(u"rutEmisor", em.rutEmisor);
    e(u"rznSoc", em.rznSoc);
    e(u"RznSocEmisor", em.rznSocEmisor);
    e(u"giroEmis", em.giroEmis);
    e(u"giroEmisor", em.giroEmisor);
    e(u"telefono", em.telefono);
    e(u"correoEmisor", em.correoEmisor);
    e(u"acteco", em.acteco);
    e(u"cdgTraslado", em.cdgTraslado);
    e(u"folioAut", em.folioAut);
    e(u"fchAut", em.fchAut);
    e(u"sucursal", em.sucursal);
    e(u"cdgSIISucur", em.cdgSIISucur);
    e(u"codAdicSucur", em.codAdicSucur);
    e(u"dirOrigen", em.dirOrigen);
    e(u"cmnaOrigen", em.cmnaOrigen);
    e(u"ciudadOrigen", em.ciudadOrigen);
    e(u"cdgVendedor", em.cdgVendedor);
    e(u"idAdicEmisor", em.idAdicEmisor);
    Fdatos.append(QStringLiteral("</Emisor>"));
}

void TDTEXMLAdapter::ArmarReceptor(const TDocumento& Documento)
{
    const TReceptor& r = Documento.cabecera.receptor;
    const auto e = [this](const char16_t* tag, const TValorElemento& v) { AgregarElementoFijo(tag, esCabecera, v); };
    Fdatos.append(QStringLiteral("<Receptor>"));
    e(u"rutRecep", r.rutRecep);
    e(u"cdgIntRecep", r.cdgIntRecep);
    e(u"rznSocRecep", r.rznSocRecep);
    e(u"numId", r.numId);
    e(u"nacionalidad", r.nacionalidad);
    e(u"idAdicRecep", r.idAdicRecep);
    e(u"giroRecep", r.giroRecep);
    e(u"contacto", r.contacto);
    e(u"correoRecep", r.correoRecep);
    e(u"dirRecep", r.dirRecep);
    e(u"cmnaRecep", r.cmnaRecep);
    e(u"ciudadRecep", r.ciudadRecep);
    e(u"dirPostal", r.dirPostal);
    e(u"cmnaPostal", r.cmnaPostal);
    e(u"ciudadPostal", r.ciudadPostal);
    Fdatos.append(QStringLiteral("</Receptor>"));
}

void TDTEXMLAdapter::ArmarTransporte(const TDocumento& Documento)
{
    const TTransporte& t = Documento.cabecera.transporte;
    if (IsBlank(t.patente) && IsBlank(t.rutTrans) && IsBlank(t.rutChofer) && IsBlank(t.nombreChofer) &&
        IsBlank(t.dirDest) && IsBlank(t.cmnaDest) && IsBlank(t.ciudadDest))
        return;
    const auto e = [this](const char16_t* tag, const TValorElemento& v) { AgregarElementoFijo(tag, esCabecera, v); };
    Fdatos.append(QStringLiteral("<Transporte>"));
    e(u"Patente", t.patente);
    e(u"RUTTrans", t.rutTrans);
    if (!IsBlank(t.rutChofer) || !IsBlank(t.nombreChofer)) {
        Fdatos.append(QStringLiteral("<Chofer>"));
        e(u"RUTChofer", t.rutChofer);
        e(u"NombreChofer", t.nombreChofer);
        Fdatos.append(QStringLiteral("</Chofer>"));
    }
    e(u"DirDest", t.dirDest);
    e(u"CmnaDest", t.cmnaDest);
    e(u"CiudadDest", t.ciudadDest);
    Fdatos.append(QStringLiteral("</Transporte>"));
}

void TDTEXMLAdapter::ArmarTotales(const TDocumento& Documento)
{
    const TTotales& t = Documento.cabecera.totales;
    const auto e = [this](const char16_t* tag, const TValorElemento& v) { AgregarElementoFijo(tag, esCabecera, v); };
    Fdatos.append(QStringLiteral("<Totales>"));
    e(u"tpoMoneda", t.tipoMoneda);
    e(u"mntNeto", R(t.mntNeto, 0));
    e(u"mntExe", R(t.mntExe, 0));
    e(u"mntBase", t.mntBase);
    e(u"mntMargenCom", t.mntMargenCom);
    e(u"tasaIva", R(t.tasaIva, 2));
    e(u"iva", R(t.iva, 0));
    e(u"ivaProp", t.ivaProp);
    e(u"ivaTerc", t.ivaTerc);
    ArmarImptoReten(Documento);
    e(u"ivaNoRet", t.ivaNoRet);
    e(u"credEC", t.credEC);
    e(u"grntDep", t.grntDep);
    e(u"valComNeto", t.valComNeto);
    e(u"valComExe", t.valComExe);
    e(u"valComIva", t.valComIva);
    e(u"mntTotal", R(t.mntTotal, 0));
    e(u"montoNF", t.montoNF);
    e(u"montoPeriodo", t.montoPeriodo);
    e(u"saldoAnterior", t.saldoAnterior);
    e(u"vlrPagar", t.vlrPagar);
    e(u"TotalPeriodo", R(t.TotalPeriodo, 0));
    Fdatos.append(QStringLiteral("</Totales>"));
}

void TDTEXMLAdapter::ArmarImptoReten(const TDocumento& Documento)
{
    // One entry per SII code, holding the whole of it, however many tax rows of the model share it.
    for (const TImpuestoAdicionalyRetencion& imp :
         ImpuestosPorCodigo(Documento.cabecera.totales.impuestosAdicionalesYRetenciones)) {
        Fdatos.append(QStringLiteral("<ImptoReten>"));
        AgregarElementoFijo(u"tipoImp", esCabecera, imp.tipoImp);
        AgregarElementoFijo(u"tasaImp", esCabecera, R(imp.tasaImp, 2));
        AgregarElementoFijo(u"montoImp", esCabecera, R(imp.montoImp, 0));
        Fdatos.append(QStringLiteral("</ImptoReten>"));
    }
}

void TDTEXMLAdapter::ArmarDetalle(TDetalle& Detalle)
{
    const bool boleta = EsBoleta();
    // The rounded price and quantity are the line's own from here on.
    Detalle.prcItem = R(Detalle.prcItem, boleta ? 2 : 4);
    Detalle.qtyItem = R(Detalle.qtyItem, boleta ? 6 : 4);

    const auto e = [this](const char16_t* tag, const TValorElemento& v) { AgregarElementoFijo(tag, esItem, v); };
    Fdatos.append(QStringLiteral("<Detalle>"));
    e(u"nroLinDet", Detalle.nroLinDet);
    e(u"tpoDocLiq", Detalle.tpoDocLiq);
    e(u"indExe", Detalle.indExe);
    // A receipt line's show indicator goes between IndExe and NmbItem, where the receipt envelope's schema has it.
    if (boleta)
        e(u"ItemEspectaculo", Detalle.ItemEspectaculo);
    e(u"nmbItem", Detalle.nmbItem);
    if (boleta && FIndicadorServicio == 4) {
        const TInfoTicket& t = Detalle.InfoTicket;
        Fdatos.append(QStringLiteral("<InfoTicket>"));
        e(u"FolioTicket", t.FolioTicket);
        e(u"FchGenera", t.FchGenera);
        e(u"NmbEvento", t.NmbEvento);
        e(u"TpoTiket", t.TpoTiket);
        e(u"CdgEvento", t.CdgEvento);
        e(u"FchEvento", t.FchEvento);
        e(u"LugarEvento", t.LugarEvento);
        e(u"UbicEvento", t.UbicEvento);
        e(u"FilaUbicEvento", t.FilaUbicEvento);
        if (!t.AsntoUbicEvento.isEmpty())
            e(u"AsntoUbicEvento", t.AsntoUbicEvento);
        Fdatos.append(QStringLiteral("</InfoTicket>"));
    }
    e(u"dscItem", Detalle.dscItem);
    e(u"qtyRef", Detalle.qtyRef);
    e(u"unmdRef", Detalle.unmdRef);
    e(u"prcRef", Detalle.prcRef);
    e(u"qtyItem", Detalle.qtyItem);
    e(u"fechElabor", Detalle.fechElabor);
    e(u"fechVencim", Detalle.fechVencim);
    e(u"unmdItem", Detalle.unmdItem);
    e(u"prcItem", Detalle.prcItem);
    e(u"descuentoPct", R(Detalle.descuentoPct, 2));
    e(u"descuentoMonto", R(Detalle.descuentoMonto, 0));
    e(u"recargoPct", Detalle.recargoPct);
    e(u"recargoMonto", Detalle.recargoMonto);
    for (int i = 0; i < 2; ++i) {
        const TCodigoImpuestoAdic* c = Detalle.codigosImpuestosAdic.GetCodigoImpuestoAdic(i);
        if (c && !c->codImpAdic.isEmpty())
            e(u"CodImpAdic", c->codImpAdic);
    }
    e(u"montoItem", R(Detalle.montoItem, 0));
    Fdatos.append(QStringLiteral("</Detalle>"));
}

void TDTEXMLAdapter::ArmarSubTotal(const TSubTotal& SubTotal)
{
    const auto e = [this](const char16_t* tag, const TValorElemento& v) { AgregarElementoFijo(tag, esSubTotales, v); };
    // The schema's element is SubTotInfo; a "SubTotal" element would make the whole document invalid.
    Fdatos.append(QStringLiteral("<SubTotInfo>"));
    e(u"nroSTI", SubTotal.nroSTI);
    e(u"glosaSTI", SubTotal.glosaSTI);
    e(u"ordenSTI", SubTotal.ordenSTI);
    e(u"subTotNetoSTI", SubTotal.subTotNetoSTI);
    e(u"subTotIVASTI", SubTotal.subTotIVASTI);
    e(u"subTotAdicSTI", SubTotal.subTotAdicSTI);
    e(u"subTotExeSTI", SubTotal.subTotExeSTI);
    e(u"ValSubtotSTI", SubTotal.ValSubtotSTI);
    e(u"lineasDeta", SubTotal.lineasDeta);
    Fdatos.append(QStringLiteral("</SubTotInfo>"));
}

void TDTEXMLAdapter::ArmarDscRcgGlobal(const TDescuentoRecargo& DscRcg)
{
    const auto e = [this](const char16_t* tag, const TValorElemento& v) {
        AgregarElementoFijo(tag, esDescuentoRecargo, v);
    };
    Fdatos.append(QStringLiteral("<DscRcgGlobal>"));
    e(u"nroLinDr", DscRcg.nroLinDr);
    e(u"tpoMov", DscRcg.tipoMov);
    e(u"glosaDr", DscRcg.glosaDr);
    e(u"tpoValor", DscRcg.tpoValor);
    e(u"valorDr", DscRcg.valorDr);
    e(u"valorDrOtrMnda", DscRcg.valorDrOtrMnda);
    e(u"IndExeDr", DscRcg.IndExeDr);
    Fdatos.append(QStringLiteral("</DscRcgGlobal>"));
}

void TDTEXMLAdapter::ArmarReferencia(const TInformacionReferencia& Referencia)
{
    const auto e = [this](const char16_t* tag, const TValorElemento& v) {
        AgregarElementoFijo(tag, esInformacionReferencia, v);
    };
    Fdatos.append(QStringLiteral("<Referencia>"));
    e(u"nroLinRef", Referencia.nroLinRef);
    e(u"tpoDocRef", Referencia.tpoDocRef);
    e(u"indGlobal", Referencia.indGlobal);
    e(u"folioRef", Trim(Referencia.folioRef));
    e(u"rutOtr", Referencia.rutOtr);
    e(u"idAdicOtr", Referencia.idAdicOtr);
    e(u"fchRef", Referencia.fchRef);
    if (EsBoleta())
        e(u"codRef", Referencia.CodRefBoleta);
    else
        e(u"codRef", int(Referencia.codRef));
    e(u"razonRef", Referencia.razonRef);
    e(u"CodVndor", Referencia.CodVndor);
    e(u"CodCaja", Referencia.CodCaja);
    Fdatos.append(QStringLiteral("</Referencia>"));
}

void TDTEXMLAdapter::ArmarComisiones(const TComisionyOtrosCargo& Comision)
{
    const auto e = [this](const char16_t* tag, const TValorElemento& v) {
        AgregarElementoFijo(tag, esComisionCargos, v);
    };
    Fdatos.append(QStringLiteral("<Comisiones>"));
    e(u"nroLinCom", Comision.nroLinCom);
    e(u"tipoMovim", Comision.tipoMovim);
    e(u"glosa", Comision.glosa);
    e(u"tasaComision", Comision.tasaComision);
    e(u"valComNeto", Comision.valComNeto);
    e(u"valComExe", Comision.valComExe);
    e(u"valComIva", Comision.valComIva);
    Fdatos.append(QStringLiteral("</Comisiones>"));
}

bool TDTEXMLAdapter::ArmarTED(TDocumento& Documento, QString& Error)
{
    const TDTEFolio* caf = Documento.folio;
    // A document of no authorisation (none assigned to it, so none loaded) is told so, not that its CAF lacks its DA.
    if (!caf || caf->XML().trimmed().isEmpty()) {
        Error = MensajeSinCaf();
        return false;
    }
    const TCabecera& cab = Documento.cabecera;
    if (caf->bloqueDA.isEmpty()) {
        Error = QStringLiteral("La autorización de folios (CAF) del documento no trae sus datos (DA); no se puede "
                               "timbrar. No se envía y queda pendiente: incorpore de nuevo el archivo de la "
                               "autorización tal como lo entregó el SII y vuelva a enviarlo.");
        return false;
    }
    // The DD is written once, already in the form the stamp signs: each of its lines (an element, the CAF's DA as the
    // file wrote it, ...) with the blanks and line breaks of its own taken away as UnirLineasRecortadas does, and
    // nothing between them.
    QString dd;
    dd.reserve(caf->bloqueDA.size() + caf->firma.size() + caf->algoritmoFirma.size() + 512);
    qsizetype desde = 0;  // where the line being written starts
    const auto abrir = [&](QStringView tag) {
        desde = dd.size();
        dd += u'<';
        dd += tag;
        dd += u'>';
    };
    const auto cerrar = [&](QStringView tag) {
        dd += u"</";
        dd += tag;
        dd += u'>';
        RecortarLineaAgregada(dd, desde);
    };
    const auto linea = [&](QStringView tag, const QString& valor) {
        abrir(tag);
        dd += valor;
        cerrar(tag);
    };

    dd += u"<DD>";
    abrir(u"RE");
    AgregarXmlString(dd, cab.emisor.rutEmisor);
    cerrar(u"RE");
    linea(u"TD", QString::number(FtipoDTE));
    linea(u"F", QString::number(cab.idDoc.folio));
    abrir(u"FE");
    AgregarFechaXml(dd, cab.idDoc.fchEmis);
    cerrar(u"FE");
    abrir(u"RR");
    AgregarXmlString(dd, cab.receptor.rutRecep);
    cerrar(u"RR");
    abrir(u"RSR");
    AgregarTextoElementoXml(dd, cab.receptor.rznSocRecep, 40);
    cerrar(u"RSR");
    abrir(u"MNT");
    AgregarFloatXml(dd, R(cab.totales.mntTotal, 0));
    cerrar(u"MNT");
    const TDetalle* primero = Documento.detalles.GetDetalle(0);
    abrir(u"IT1");
    if (primero && !Trim(primero->nmbItem).isEmpty())
        AgregarTextoElementoXml(dd, primero->nmbItem, 40);
    else
        AgregarTextoElementoXml(dd, Documento.DescripcionIT1ComprobantesSinDetalle, 40);
    cerrar(u"IT1");
    dd += u"<CAF version=\"1.0\">";
    // DA goes in as the CAF file wrote it: the authority's FRMA signs those characters, not a rewriting of them.
    desde = dd.size();
    dd += caf->bloqueDA;
    RecortarLineaAgregada(dd, desde);
    desde = dd.size();
    dd += u"<FRMA algoritmo=\"";
    dd += caf->algoritmoFirma;
    dd += u"\">";
    dd += caf->firma;
    dd += u"</FRMA>";
    RecortarLineaAgregada(dd, desde);
    dd += u"</CAF>";
    linea(u"TSTED", FTimeStamp);
    dd += u"</DD>";

    TDTETimbre timbre;
    timbre.SettextoAFirmar(dd);  // one line already: kept as it is
    timbre.SetsystemDir(FSystemDir);
    timbre.SetworkingDir(FWorkingDir);
    timbre.SetprivateKey(caf->llavePrivada);
    QString errorTimbre;
    if (!timbre.timbrar(errorTimbre)) {
        Error = QStringLiteral("No se pudo timbrar el documento: %1").arg(errorTimbre);
        return false;
    }
    const QStringView aperturaTed = u"<TED version=\"1.0\">";
    const QStringView aperturaFrmt = u"<FRMT algoritmo=\"SHA1withRSA\">";
    const QStringView cierreTed = u"</FRMT></TED>";
    QString ted;
    ted.reserve(aperturaTed.size() + timbre.textoAFirmar().size() + aperturaFrmt.size() + timbre.encode().size() +
                cierreTed.size());
    ted += aperturaTed;
    ted += timbre.textoAFirmar();
    ted += aperturaFrmt;
    ted += timbre.encode();
    ted += cierreTed;
    Documento.timbreElectronico = ted;
    Fdatos.append(ted);
    return true;
}

QByteArray TDTEXMLAdapter::Firmar(const QString& CertFileName, const QString& CertPassword, const QByteArray& Entrada,
                                  const QString& URIRefNode,
                                  const std::function<QByteArray(const QByteArray&)>& Resumen, xml::Document* Arbol,
                                  QByteArray* CanonicoReferencia, QByteArray* CanonicoFirma, bool SinArbolSiEsSimple,
                                  xml::CanonicoHijoSimple* Leido)
{
    TDTESign firma;
    firma.SetResumenReferencia(Resumen);
    firma.SetSinArbolSiEsSimple(SinArbolSiEsSimple);
    firma.SetLeido(Leido);
    firma.SetCertFilename(CertFileName);
    firma.SetCertPassword(CertPassword);
    AsegurarCredencial(CertFileName, CertPassword);
    if (FCredencial)
        firma.SetCredencial(*FCredencial);
    QByteArray firmado;
    QString error;
    if (!firma.SignBytes(Entrada, firmado, URIRefNode, error, Arbol, CanonicoReferencia, CanonicoFirma))
        throw EDTEXMLAdapter(QStringLiteral("Falla en la firma de la sección DTE: %1").arg(error.trimmed()));
    // The first line goes back as it was written (the signer need not write the start tag the same way).
    qsizetype finOriginal = 0;
    while (finOriginal < Entrada.size() && Entrada[finOriginal] != '\r' && Entrada[finOriginal] != '\n')
        ++finOriginal;
    const qsizetype finFirmado = firmado.indexOf("\r\n");
    // Usually the signed text already starts with that line: it is answered as it is, without a copy.
    if (finFirmado == finOriginal && std::memcmp(firmado.constData(), Entrada.constData(), size_t(finOriginal)) == 0)
        return firmado;
    return Entrada.left(finOriginal) + (finFirmado < 0 ? QByteArrayLiteral("\r\n") : firmado.mid(finFirmado));
}

bool TDTEXMLAdapter::FirmarSeccion_DTE(const QString& CertFileName, const QString& CertPassword)
{
    return FirmarDTE(CertFileName, CertPassword, true);
}

bool TDTEXMLAdapter::FirmarDTE(const QString& CertFileName, const QString& CertPassword, bool ConArbol,
                               const QByteArray* Entrada, xml::CanonicoHijoSimple* Leido)
{
    FErrorFirma.clear();
    FArbolFirmado = xml::Document();
    FCanonicoDocumento.clear();
    FCanonicoFirma.clear();
    try {
        FDatosFirmados =
            Firmar(CertFileName, CertPassword, Entrada ? *Entrada : BytesLineas(Datos()), QStringLiteral("Documento"),
                   {}, &FArbolFirmado, &FCanonicoDocumento, &FCanonicoFirma, !ConArbol, Leido);
        // The lines of the signed text are split out only when asked for (Datos).
        Fdatos.clear();
        FDatosEnElFirmado = true;
        return true;
    } catch (const Exception& e) {
        FErrorFirma = e.Message();
        ManagedLog().Write(ltError, QStringLiteral("FirmarSeccion_DTE"), e);
    }
    return false;
}

TDateTime TDTEXMLAdapter::FechaResolucion(const TSistema& Sistema) const
{
    return EsBoleta() ? Sistema.FechaResolucionBoleta : Sistema.FchResol;
}

qint32 TDTEXMLAdapter::NumeroResolucion(const TSistema& Sistema) const
{
    return EsBoleta() ? Sistema.NroResolucionBoleta : Sistema.NroResol;
}

QString TDTEXMLAdapter::AperturaEnvio() const
{
    // Two texts only (receipts or not), made once for the process.
    static const auto apertura = [](bool boletas) {
        return QStringLiteral("<%1 xmlns=\"%2\" xmlns:xsi=\"%3\" xsi:schemaLocation=\"%2 %4\" version=\"1.0\">")
            .arg(RaizEnvio(boletas), EspacioDte, EspacioXsi, EsquemaEnvio(boletas));
    };
    static const QString deBoletas = apertura(true);
    static const QString deOtros = apertura(false);
    return EsBoleta() ? deBoletas : deOtros;
}

QString TDTEXMLAdapter::CierreEnvio() const
{
    static const QString deBoletas = QStringLiteral("</%1>").arg(RaizEnvio(true));
    static const QString deOtros = QStringLiteral("</%1>").arg(RaizEnvio(false));
    return EsBoleta() ? deBoletas : deOtros;
}

namespace {

QString CabezaCaratula(const QString& RutEmisor, const QString& RutEnvia, const QString& RutReceptor,
                       TDateTime FchResol, qint32 NroResol, const QString& TmstFirmaEnv)
{
    const QString fecha = TDTEXMLUtil::DateTimeToStr(FchResol);
    const QString numero = QString::number(NroResol);
    QString t;
    t.reserve(256 + RutEmisor.size() + RutEnvia.size() + RutReceptor.size() + TmstFirmaEnv.size());
    t += u"<Caratula version=\"1.0\">\r<RutEmisor>";
    t += RutEmisor;
    t += u"</RutEmisor>\r<RutEnvia>";
    t += RutEnvia;
    t += u"</RutEnvia>\r<RutReceptor>";
    t += RutReceptor;
    t += u"</RutReceptor>\r<FchResol>";
    t += fecha;
    t += u"</FchResol>\r<NroResol>";
    t += numero;
    t += u"</NroResol>\r<TmstFirmaEnv>";
    t += TmstFirmaEnv;
    t += u"</TmstFirmaEnv>\r";
    return t;
}

void AgregarSubTotDTE(QString& Texto, int Tipo, int Cantidad)
{
    Texto += u"<SubTotDTE>\r<TpoDTE>";
    Texto += QString::number(Tipo);
    Texto += u"</TpoDTE>\r<NroDTE>";
    Texto += QString::number(Cantidad);
    Texto += u"</NroDTE>\r</SubTotDTE>\r";
}

}  // namespace

void TDTEXMLAdapter::ArmarCaratula(const TDocumentos& Docs, const QList<int>& TiposEscritos, const QString& RutEnvia,
                                   qint32 NroResol, TDateTime FchResol, const QString& RutReceptor)
{
    Fcaratula = QStringList{TextoCaratula(Docs, TiposEscritos, RutEnvia, NroResol, FchResol, RutReceptor)};
}

QString TDTEXMLAdapter::TextoCaratula(const TDocumentos& Docs, const QList<int>& TiposEscritos, const QString& RutEnvia,
                                      qint32 NroResol, TDateTime FchResol, const QString& RutReceptor) const
{
    const TDocumento* primero = Docs.GetDocumento(0);
    QString texto = CabezaCaratula(primero ? primero->cabecera.emisor.rutEmisor : QString(), RutEnvia, RutReceptor,
                                   FchResol, NroResol, FTimeStamp);
    for (const auto& [tipo, cantidad] : ConteoPorTipo(TiposEscritos))
        AgregarSubTotDTE(texto, tipo, cantidad);
    texto += QStringLiteral("</Caratula>");
    return texto;
}

QByteArray TDTEXMLAdapter::CabezaSobre(const TDocumento& Primero, const QStringList& Caratula) const
{
    const QString cabeza =
        AperturaEnvio() + CR +
        QStringLiteral("<SetDTE ID=\"Documento%1\">")
            .arg(IdentificacionDocumento(Primero.cabecera.idDoc.folio, Primero.cabecera.idDoc.tipoDTE)) +
        CR + TextoLista(Caratula);
    return LineasConCrLf(EncodeCp1252(cabeza));
}

QByteArray TDTEXMLAdapter::PieSobre() const
{
    return LineasConCrLf(EncodeCp1252(QStringLiteral("</SetDTE>") + CR + CierreEnvio() + CR));
}

void TDTEXMLAdapter::ArmarCaratulaCliente(const QString& RutEmisor, const QString& RutEnvia, int TipoDte, int NroResol,
                                          TDateTime FechaResol, const QString& RutReceptor)
{
    const QString receptor =
        (FEtapaDE == QLatin1String("C") && EsBoletaDTE(TipoDte)) ? QStringLiteral("60803000-K") : RutReceptor;
    QString texto = CabezaCaratula(RutEmisor, RutEnvia, receptor, FechaResol, NroResol, TDTEXMLUtil::GetTimeStamp());
    AgregarSubTotDTE(texto, TipoDte, 1);
    texto += QStringLiteral("</Caratula>");
    Fcaratula = QStringList{texto};
}

namespace {

// What an envelope holds besides its DTEs, at most: declaration, root and SetDTE tags, the cover with a line for
// every document type, and the envelope's signature with its certificate.
constexpr qsizetype ReservaSobre = 16 * 1024;

// A DTE's place in the envelope skeleton, and what Canonical XML makes of it there.
const QByteArray MarcaDTE = QByteArrayLiteral("<DTE/>");
const QByteArray MarcaDTECanonica = QByteArrayLiteral("<DTE></DTE>");

qsizetype Ocurrencias(const QByteArray& texto, const QByteArray& marca)
{
    qsizetype n = 0;
    for (qsizetype p = texto.indexOf(marca); p >= 0; p = texto.indexOf(marca, p + marca.size()))
        ++n;
    return n;
}

// The room kept in front of an envelope's DTEs for what goes before them: the declaration, the root and SetDTE
// tags and the cover with a line for every document type.
constexpr qsizetype HuecoCabeza = 4 * 1024;

// An empty buffer for `Capacidad` bytes with `Hueco` bytes free in front of them: what is put in front of its
// bytes later takes that room instead of moving them (a buffer keeps the room in front when it grows).
// Moves the start of the empty buffer `b` up by `Hueco` bytes of its room (it must have them, and one more).
void CorrerInicio(QByteArray& b, qsizetype Hueco)
{
    // Taking bytes off the front moves the start only while some are left behind them.
    b.resize(Hueco + 1);
    b.remove(0, Hueco);
    b.truncate(0);
}

QByteArray BufferConHuecoDelante(qsizetype Hueco, qsizetype Capacidad)
{
    QByteArray b;
    b.reserve(Hueco + 1 + Capacidad);
    CorrerInicio(b, Hueco);
    return b;
}

// A buffer for `Capacidad` bytes with `Hueco` bytes free in front of them, made of `Anterior`'s memory when nobody
// else holds it and it has the room (its pages are already the process's: none is faulted in again), else a new one
// (BufferConHuecoDelante). `Anterior` is left null.
QByteArray BufferReusado(QByteArray& Anterior, qsizetype Hueco, qsizetype Capacidad)
{
    QByteArray b = std::exchange(Anterior, QByteArray());
    if (b.isNull() || !b.isDetached())
        return BufferConHuecoDelante(Hueco, Capacidad);
    b.resize(0);  // its memory stays
    const qsizetype delante = b.data_ptr().freeSpaceAtBegin();
    const qsizetype falta = qMax<qsizetype>(0, Hueco - delante);
    if (b.data_ptr().freeSpaceAtEnd() < falta + Capacidad + 1)
        return BufferConHuecoDelante(Hueco, Capacidad);
    if (falta > 0)
        CorrerInicio(b, falta);
    return b;
}

// The bytes to set aside for an envelope's parts (DTEs or their canonical forms) when the first of `Previstos`
// documents gave `Primero` of them: all of them at about that size, within the envelope's limit (0: none). A
// batch whose documents come a few at a time grows its buffer as they come.
qsizetype PrevisionSobre(qsizetype Primero, int Previstos, qsizetype Maximo)
{
    const qsizetype todos = Primero * qMax(1, Previstos) * 9 / 8;
    return Maximo > 0 ? qMin(todos, Maximo) : todos;
}

}  // namespace

QByteArray TDTEXMLAdapter::FirmarEnvioDesdeCanonicos(const QString& CertFileName, const QString& CertPassword,
                                                     const QByteArray& Esqueleto, QByteArray& Cuerpo,
                                                     const QList<QPair<qsizetype, qsizetype>>& Posiciones,
                                                     QByteArray& Canonicos, QList<qsizetype>& FinesCanonicos,
                                                     QList<qsizetype>* EnEnvio, const QByteArray& Delante,
                                                     const TResumenDado& Dado)
{
    const qsizetype cuantos = FinesCanonicos.size();
    if (Posiciones.size() != cuantos || cuantos == 0 || Ocurrencias(Esqueleto, MarcaDTE) != cuantos)
        return QByteArray();
    bool completo = false;
    const auto resumen = [&](const QByteArray& canonico) {
        if (Dado) {
            if (std::optional<QByteArray> r = Dado(canonico)) {
                completo = true;
                return std::move(*r);
            }
        }
        crypto::ResumenIncremental h;
        qsizetype desde = 0;
        qsizetype i = 0;
        for (qsizetype p = canonico.indexOf(MarcaDTECanonica); p >= 0; p = canonico.indexOf(MarcaDTECanonica, desde)) {
            if (i >= cuantos)
                break;
            h.Add(canonico.constData() + desde, p - desde);
            const qsizetype inicio = i == 0 ? 0 : FinesCanonicos.at(i - 1);
            h.Add(Canonicos.constData() + inicio, FinesCanonicos.at(i) - inicio);
            ++i;
            desde = p + MarcaDTECanonica.size();
        }
        h.Add(canonico.constData() + desde, canonico.size() - desde);
        completo = i == cuantos && canonico.indexOf(MarcaDTECanonica, desde) < 0;
        return h.Final();
    };
    const QByteArray firmado = Firmar(CertFileName, CertPassword, Esqueleto, QStringLiteral("SetDTE"), resumen);
    // The digest is taken: they are not held while the envelope is put together (their memory serves the next
    // envelope's).
    Canonicos.resize(0);
    FCanonicosLibres = std::exchange(Canonicos, QByteArray());
    FinesCanonicos.clear();
    if (!completo || Ocurrencias(firmado, MarcaDTE) != cuantos)
        return QByteArray();
    const qsizetype primera = firmado.indexOf(MarcaDTE);
    const qsizetype finUltima = firmado.lastIndexOf(MarcaDTE) + MarcaDTE.size();
    const qsizetype primeraEsqueleto = Esqueleto.indexOf(MarcaDTE);
    const qsizetype finUltimaEsqueleto = Esqueleto.lastIndexOf(MarcaDTE) + MarcaDTE.size();
    const qsizetype desdeCuerpo = Posiciones.first().first;
    const qsizetype hastaCuerpo = Posiciones.last().first + Posiciones.last().second;
    if (QByteArrayView(firmado).sliced(primera, finUltima - primera) ==
        QByteArrayView(Esqueleto).sliced(primeraEsqueleto, finUltimaEsqueleto - primeraEsqueleto)) {
        // The signature left the DTEs' surroundings as they were: the envelope is the DTEs' bytes as they stand,
        // from the first DTE element to the end of the last, with the signed head in front and the signed tail
        // behind.
        const qsizetype delante = Delante.size() + primera;
        if (EnEnvio)
            for (const auto& posicion : Posiciones)
                EnEnvio->append(delante + posicion.first - desdeCuerpo);
        QByteArray envio = std::move(Cuerpo);
        Cuerpo = QByteArray();
        envio.truncate(hastaCuerpo);
        envio.remove(0, desdeCuerpo);
        envio.prepend(QByteArrayView(firmado).first(primera));
        envio.prepend(Delante);
        envio.append(QByteArrayView(firmado).sliced(finUltima));
        return envio;
    }
    // Otherwise each placeholder of the signed text takes its DTE.
    qsizetype total = Delante.size() + firmado.size();
    for (const auto& posicion : Posiciones)
        total += posicion.second;
    QByteArray envio;
    envio.reserve(total);
    envio.append(Delante);
    qsizetype desde = 0;
    for (const auto& [inicio, largo] : Posiciones) {
        const qsizetype p = firmado.indexOf(MarcaDTE, desde);
        envio.append(firmado.constData() + desde, p - desde);
        if (EnEnvio)
            EnEnvio->append(envio.size());
        envio.append(Cuerpo.constData() + inicio, largo);
        desde = p + MarcaDTE.size();
    }
    envio.append(firmado.constData() + desde, firmado.size() - desde);
    return envio;
}

bool TDTEXMLAdapter::FirmarEnvio(const QString& CertFileName, const QString& CertPassword, QString& XML)
{
    XML = DecodeCp1252(Firmar(CertFileName, CertPassword, LineasConCrLf(EncodeCp1252(XML)), QStringLiteral("SetDTE")));
    return true;
}

void TDTEXMLAdapter::AsegurarCredencial(const QString& CertFileName, const QString& CertPassword)
{
    if (FCredencial && FArchivoCertificado == CertFileName && FClaveCertificado == CertPassword)
        return;
    FCredencial.reset();
    try {
        FCredencial = crypto::Credencial::DesdeArchivoRecordado(CertFileName, CertPassword);
        FArchivoCertificado = CertFileName;
        FClaveCertificado = CertPassword;
    } catch (const Exception&) {
        // The signer reads the file itself and reports the failure in its own words.
    }
}

int TDTEXMLAdapter::HilosEfectivos() const
{
    if (FHilos > 0)
        return FHilos;
    // The cores the process may run on (its affinity: a process kept to some of the machine's cores runs no more
    // writers than those), read once for the process.
    static const int nucleos = qMax(1, QThread::idealThreadCount());
    return nucleos;
}

std::unique_ptr<TDTEXMLAdapter> TDTEXMLAdapter::NuevoTrabajador() const
{
    auto w = std::make_unique<TDTEXMLAdapter>(FSystemDir, FWorkingDir);
    AjustarTrabajador(*w);
    return w;
}

void TDTEXMLAdapter::AjustarTrabajador(TDTEXMLAdapter& w) const
{
    w.FSystemDir = FSystemDir;
    w.FWorkingDir = FWorkingDir;
    w.FTimeStamp = FTimeStamp;
    w.FEtapaDE = FEtapaDE;
    w.FAmbienteCertificacion = FAmbienteCertificacion;
    w.FEsDulan = FEsDulan;
    w.FArchivoCertificado = FArchivoCertificado;
    w.FClaveCertificado = FClaveCertificado;
    w.FCredencial = FCredencial;
}

TDTEXMLAdapter::TImportesDocumento TDTEXMLAdapter::TImportesDocumento::De(const TDocumento& Documento)
{
    TImportesDocumento r;
    r.Lineas.reserve(size_t(Documento.detalles.Count()));
    for (const TDetalle& d : Documento.detalles)
        r.Lineas.push_back({d.qtyItem, d.descuentoPct, d.descuentoMonto, d.prcItem, d.montoItem});
    const TTotales& t = Documento.cabecera.totales;
    r.Iva = t.iva;
    r.Neto = t.mntNeto;
    r.Exento = t.mntExe;
    r.Total = t.mntTotal;
    return r;
}

void TDTEXMLAdapter::TImportesDocumento::Devolver(TDocumento& Documento) const
{
    size_t k = 0;
    for (TDetalle& d : Documento.detalles) {
        if (k >= Lineas.size())
            break;
        const TLinea& l = Lineas[k++];
        d.qtyItem = l.Cantidad;
        d.descuentoPct = l.DescuentoPct;
        d.descuentoMonto = l.DescuentoMonto;
        d.prcItem = l.Precio;
        d.montoItem = l.Monto;
    }
    TTotales& t = Documento.cabecera.totales;
    t.iva = Iva;
    t.mntNeto = Neto;
    t.mntExe = Exento;
    t.mntTotal = Total;
}

TDTEXMLAdapter::TResultadoDTE TDTEXMLAdapter::ProcesarDocumento(TDocumento& doc, const TSistema& sistema,
                                                                bool conCanonico)
{
    TResultadoDTE r;
    // The DTE's text as the writer wrote it, and the schema check made while it was signed, when it was.
    QByteArray sinFirmar;
    std::optional<QString> unaLectura;
    try {
        FtipoDTE = doc.cabecera.idDoc.tipoDTE;
        r.Importes = TImportesDocumento::De(doc);
        LimpiarListas();
        doc.xmlDTE.clear();
        doc.xmlDTECp1252.clear();
        doc.desdeEnEnvio = -1;
        doc.timbreElectronico.clear();
        // Its text values are brought into ISO-8859-1 before they are cut, stamped and signed; a replacement is
        // logged once for the document (the scope is this thread's).
        const TAmbitoIso88591 ambito(doc.cabecera.idDoc.folio, FtipoDTE);
        // A document the book would refuse (no customer RUT or name), or whose folio authorisation is another
        // issuer's, would be refused by the authority: it is neither stamped nor signed, and leaves the batch with
        // its reason.
        r.Error = MotivoRechazoDelDocumento(doc);
        if (r.Error.isEmpty())
            r.Error = CafDeOtroEmisor(doc);
        if (r.Error.isEmpty())
            r.Error = CafNoCubreFolio(doc);
        r.Valido = r.Error.isEmpty();
        if (!r.Valido) {
            ManagedLog().Write(ltError,
                               QStringLiteral("Fill %1: %2").arg(doc.cabecera.idDoc.identificacionDTE(), r.Error));
            r.Ok = true;
        } else {
            r.Ok = ArmarDTE(doc, r.Error);
            if (!r.Ok && !FMontoFueraDelFormato.isEmpty()) {
                // Refused for its amounts as written, like the refusals above: it leaves the batch with its reason.
                r.Ok = true;
                r.Valido = false;
                ManagedLog().Write(ltError,
                                   QStringLiteral("Fill %1: %2").arg(doc.cabecera.idDoc.identificacionDTE(), r.Error));
            } else if (!r.Ok) {
                ManagedLog().Write(
                    ltError, QStringLiteral("ArmarDTE %1: %2").arg(doc.cabecera.idDoc.identificacionDTE(), r.Error));
            } else {
                // The DTE the writer wrote is signed and checked without parsing it, when it reads simply: its text
                // is read once, signed when its Documento has been read, and the reading goes on in the signed text.
                sinFirmar = BytesLineas(Datos());
                // The lines are not the text's any more: they are freed while the conversion has just read them.
                Fdatos.clear();
                bool pedida = false;
                unaLectura = ValidarDTESimpleFirmandoContraEsquema(
                    sinFirmar, EsBoleta(), conCanonico ? &r.Canonico : nullptr,
                    [&](xml::CanonicoHijoSimple& leido, QByteArrayView& firmado, const QByteArray*& canonicoFirma) {
                        pedida = true;
                        r.Ok = FirmarDTE(sistema.certFileName, sistema.certPassword, false, &sinFirmar, &leido);
                        firmado = FDatosFirmados;
                        canonicoFirma = &FCanonicoFirma;
                        return r.Ok;
                    });
                if (!pedida)
                    r.Ok = FirmarDTE(sistema.certFileName, sistema.certPassword, false, &sinFirmar);
                r.Error = FErrorFirma;
            }
        }
        // Checked against the schema before it joins the envelope: one document the authority would refuse
        // leaves the batch with its reason instead of taking the whole envelope down.
        if (r.Ok && r.Valido) {
            QString errorEsquema;
            bool comprobado = false;
            if (FArbolFirmado.IsNull()) {
                // Signed without a parse (a text outside the simple form is parsed, and its tree kept): its bytes
                // are read simply for the check, when they were not read already as it was signed. A DTE they do
                // not show passing is signed again (the same text) with the signer's tree and checked on it as
                // before, so that a failure is told as the parser reads it, with its line.
                bool simple = false;
                if (unaLectura)
                    comprobado = unaLectura->isEmpty();
                else
                    comprobado =
                        ValidarDTESimpleContraEsquema(FDatosFirmados, EsBoleta(), conCanonico ? &r.Canonico : nullptr,
                                                      simple, FCanonicoDocumento, FCanonicoFirma)
                            .isEmpty() &&
                        simple;
                FCanonicoDocumento.clear();
                FCanonicoFirma.clear();
                // The text signed again is the one written, not the signed one.
                if (!comprobado && !FirmarDTE(sistema.certFileName, sistema.certPassword, true,
                                              sinFirmar.isEmpty() ? nullptr : &sinFirmar)) {
                    r.Ok = false;
                    r.Error = FErrorFirma;
                }
            }
            if (r.Ok && !comprobado) {
                // The signer's tree of the DTE serves the check; the text is parsed again only without it.
                bool desdeArbol = false;
                errorEsquema = ValidarArbolDTEContraEsquema(FArbolFirmado.Native(), EsBoleta(),
                                                            conCanonico ? &r.Canonico : nullptr, desdeArbol,
                                                            FCanonicoDocumento, FCanonicoFirma);
                FArbolFirmado = xml::Document();
                FCanonicoDocumento.clear();
                FCanonicoFirma.clear();
                if (!desdeArbol)
                    errorEsquema =
                        ValidarDTEContraEsquema(FDatosFirmados, EsBoleta(), conCanonico ? &r.Canonico : nullptr);
            }
            if (r.Ok && !errorEsquema.isEmpty()) {
                r.Valido = false;
                r.Error = QStringLiteral("El DTE no cumple el esquema del SII: ") + errorEsquema;
                // The validator's own words go to the log only.
                ManagedLog().Write(
                    ltError, QStringLiteral("Fill: %1 [validador: %2]").arg(r.Error, xml::PalabrasDelValidador()));
            }
            if (r.Ok) {
                r.Firmado = FDatosFirmados;
            }
        }
    } catch (...) {
        r.Excepcion = std::current_exception();
    }
    return r;
}

// The worker threads of Fill. One envelope's documents at a time are handed out in the batch's order, each to the
// first free thread, as they are given to it (all at once, or a few at a time while the caller reads the next
// ones); the road's thread takes the results in that order as they come in (and works on a document itself while
// the next result is not in). No thread waits for the others between documents: a slow document holds up only the
// taking of its own result, while the others go on with the documents after it, up to a window ahead.
// The threads live as long as the writer, so an envelope starts no thread and each keeps what it has looked up.
class TDTEXMLAdapter::TPoolTrabajo {
public:
    // Worker 0 is the caller's own; every other worker has a thread.
    TPoolTrabajo(std::vector<std::unique_ptr<TDTEXMLAdapter>> Trabajadores) : FTrabajadores(std::move(Trabajadores))
    {
        FHilos.reserve(FTrabajadores.size());
        for (size_t h = 1; h < FTrabajadores.size(); ++h)
            FHilos.emplace_back([this, w = FTrabajadores[h].get()] { Trabajar(*w); });
    }
    ~TPoolTrabajo()
    {
        {
            const std::lock_guard<std::mutex> g(FM);
            FFin = true;
        }
        FHayTrabajo.notify_all();
        for (std::thread& t : FHilos)
            t.join();
    }
    TPoolTrabajo(const TPoolTrabajo&) = delete;
    TPoolTrabajo& operator=(const TPoolTrabajo&) = delete;

    int Hilos() const { return int(FTrabajadores.size()); }
    // How many documents are handed out ahead of the one being taken.
    int Ventana() const { return 16 * Hilos(); }
    // Only between envelopes (no run under way).
    const std::vector<std::unique_ptr<TDTEXMLAdapter>>& Trabajadores() const { return FTrabajadores; }

    // Starts an envelope; its documents come with Agregar. With Tope > 0, no document is handed out ahead once the
    // signed documents made so far pass Tope bytes: the envelope stops at one of them (the one asked for is always
    // made).
    void Empezar(const TSistema& Sistema, bool ConCanonico, qsizetype Tope)
    {
        const std::lock_guard<std::mutex> g(FM);
        FDocs.clear();
        FSistema = &Sistema;
        FConCanonico = ConCanonico;
        FTope = Tope;
        FBytes = 0;
        FSiguiente = 0;
        FVentana = Ventana();
        FLimite = FVentana;
        FResultados.clear();
        FListo.clear();
        FActiva = true;
    }

    // The next documents of the envelope, in order.
    void Agregar(const std::vector<TDocumento*>& Docs)
    {
        if (Docs.empty())
            return;
        {
            const std::lock_guard<std::mutex> g(FM);
            FDocs.insert(FDocs.end(), Docs.begin(), Docs.end());
            FResultados.resize(FDocs.size());
            FListo.resize(FDocs.size(), 0);
        }
        FHayTrabajo.notify_all();
    }

    // The result of document i, every document before it having been taken.
    TResultadoDTE Tomar(int i)
    {
        std::unique_lock<std::mutex> lk(FM);
        Avanzar(i);
        for (;;) {
            if (FListo[size_t(i)]) {
                FListo[size_t(i)] = 0;
                return std::move(FResultados[size_t(i)]);
            }
            // The one asked for was held back (size or window), or a later one is free: made on this thread.
            if (FSiguiente == i || PuedeRepartir()) {
                const int j = FSiguiente++;
                TDocumento* doc = FDocs[size_t(j)];
                ++FEnCurso;
                lk.unlock();
                TResultadoDTE r = Hacer(*FTrabajadores.front(), *doc);
                lk.lock();
                Guardar(j, std::move(r));
                continue;
            }
            FHayResultado.wait(lk);
        }
    }

    // The result of document i when it is done, without waiting; every document before it having been taken.
    bool TomarSiEsta(int i, TResultadoDTE& Resultado)
    {
        const std::lock_guard<std::mutex> g(FM);
        Avanzar(i);
        if (size_t(i) >= FListo.size() || !FListo[size_t(i)])
            return false;
        FListo[size_t(i)] = 0;
        Resultado = std::move(FResultados[size_t(i)]);
        return true;
    }

    // Hands out nothing more and waits for the documents under way; then gives `Sobrante` each document from
    // `Desde` on that was made and not taken, with its result.
    void Terminar(int Desde, const std::function<void(TDocumento&, TResultadoDTE&)>& Sobrante)
    {
        std::unique_lock<std::mutex> lk(FM);
        if (!FActiva)
            return;
        FActiva = false;
        FHayResultado.wait(lk, [this] { return FEnCurso == 0; });
        for (int j = qMax(0, Desde); j < FSiguiente; ++j)
            if (FListo[size_t(j)])
                Sobrante(*FDocs[size_t(j)], FResultados[size_t(j)]);
        FResultados.clear();
        FResultados.shrink_to_fit();
        FListo.clear();
        FDocs.clear();
        FDocs.shrink_to_fit();
        FSistema = nullptr;
    }

private:
    // With the lock held: document i is the next to be taken, the window moves up to it.
    void Avanzar(int i)
    {
        if (i + FVentana > FLimite) {
            FLimite = i + FVentana;
            if (FEsperando > 0)
                FHayTrabajo.notify_all();
        }
    }
    bool PuedeRepartir() const
    {
        return FActiva && FSiguiente < int(FDocs.size()) && FSiguiente < FLimite && !(FTope > 0 && FBytes > FTope);
    }
    TResultadoDTE Hacer(TDTEXMLAdapter& w, TDocumento& Doc)
    {
        return w.ProcesarDocumento(Doc, *FSistema, FConCanonico);
    }
    // With the lock held.
    void Guardar(int i, TResultadoDTE r)
    {
        if (r.Ok && r.Valido)
            FBytes += r.Firmado.size();
        FResultados[size_t(i)] = std::move(r);
        FListo[size_t(i)] = 1;
        --FEnCurso;
        FHayResultado.notify_all();
    }
    void Trabajar(TDTEXMLAdapter& w)
    {
        std::unique_lock<std::mutex> lk(FM);
        for (;;) {
            ++FEsperando;
            FHayTrabajo.wait(lk, [this] { return FFin || PuedeRepartir(); });
            --FEsperando;
            if (FFin)
                return;
            const int i = FSiguiente++;
            TDocumento* doc = FDocs[size_t(i)];
            ++FEnCurso;
            lk.unlock();
            TResultadoDTE r = Hacer(w, *doc);
            lk.lock();
            Guardar(i, std::move(r));
        }
    }

    std::vector<std::unique_ptr<TDTEXMLAdapter>> FTrabajadores;
    std::vector<std::thread> FHilos;
    std::mutex FM;
    std::condition_variable FHayTrabajo;
    std::condition_variable FHayResultado;
    bool FFin = false;
    int FEsperando = 0;
    // The envelope under way: its documents so far (the caller's collection may grow meanwhile: the workers never
    // look at it).
    bool FActiva = false;
    std::vector<TDocumento*> FDocs;
    const TSistema* FSistema = nullptr;
    bool FConCanonico = false;
    qsizetype FTope = 0;
    qsizetype FBytes = 0;  // signed bytes of the documents made so far that can go into an envelope
    int FSiguiente = 0;    // the next document to hand out
    int FLimite = 0;       // handed out ahead only below it
    int FVentana = 0;
    int FEnCurso = 0;
    std::vector<TResultadoDTE> FResultados;
    std::vector<char> FListo;
};

TDTEXMLAdapter::TPoolTrabajo& TDTEXMLAdapter::Pool(int Hilos)
{
    if (!FPool || FPool->Hilos() != Hilos) {
        FPool.reset();
        // The parser's global state is made once, before any worker uses it.
        xmlInitParser();
        std::vector<std::unique_ptr<TDTEXMLAdapter>> trabajadores;
        for (int h = 0; h < Hilos; ++h)
            trabajadores.push_back(NuevoTrabajador());
        FPool = std::make_unique<TPoolTrabajo>(std::move(trabajadores));
    } else {
        for (const auto& w : FPool->Trabajadores())
            AjustarTrabajador(*w);
    }
    return *FPool;
}

namespace {

// A RUT as digits and check character only: no dots, no hyphen, no leading zeros, upper case.
QString RutComparable(const QString& Rut)
{
    QString r;
    for (const QChar c : Rut.trimmed().toUpper())
        if (c.isDigit() || c == u'K')
            r.append(c);
    while (r.startsWith(u'0'))
        r.remove(0, 1);
    return r;
}

}  // namespace

QString MotivoRechazoDelDocumento(const TDocumento& Doc)
{
    const TReceptor& r = Doc.cabecera.receptor;
    return MotivosRechazoDocumentoEnvio(r.rutRecep, r.rznSocRecep, Doc.cabecera.idDoc.tipoDTE)
        .join(QStringLiteral("; "));
}

QString CafDeOtroEmisor(const TDocumento& Doc)
{
    if (!Doc.folio || Doc.folio->dato_RUT.trimmed().isEmpty())
        return QString();
    // The same text is the same RUT (the usual case), without bringing both into comparable form.
    if (Doc.folio->dato_RUT == Doc.cabecera.emisor.rutEmisor)
        return QString();
    if (RutComparable(Doc.folio->dato_RUT) == RutComparable(Doc.cabecera.emisor.rutEmisor))
        return QString();
    return QStringLiteral("La autorización de folios (CAF) es del RUT %1 y el documento es del emisor %2: no se "
                          "timbra ni se envía.")
        .arg(Doc.folio->dato_RUT.trimmed(), Doc.cabecera.emisor.rutEmisor.trimmed());
}

void ImportesComoSeEscriben(TDocumento& Doc, bool EsDulan, bool AmbienteCertificacion)
{
    if (!EsDulan && (Doc.descuentosRecargos.Count() == 0 || AmbienteCertificacion))
        TCalculadorFacturaElectronica().RecalcularImportes(Doc);
}

QString CafNoCubreFolio(const TDocumento& Doc)
{
    if (!Doc.folio)
        return QString();
    bool okDesde = false;
    bool okHasta = false;
    const qint64 desde = Doc.folio->dato_rangoDeFoliosDesde.trimmed().toLongLong(&okDesde);
    const qint64 hasta = Doc.folio->dato_rangoDeFoliosHasta.trimmed().toLongLong(&okHasta);
    const qint64 folio = Doc.cabecera.idDoc.folio;
    // A CAF without its range is refused where its data (DA) are read for the stamp.
    if (!okDesde || !okHasta || (desde <= folio && folio <= hasta))
        return QString();
    return QStringLiteral("El folio del documento está fuera del rango de su autorización de folios (CAF), del %1 al "
                          "%2: no se timbra ni se envía y el documento queda pendiente. Incorpore la autorización de "
                          "folios que cubre ese folio o corrija el rango del talonario.")
        .arg(desde)
        .arg(hasta);
}

bool TDTEXMLAdapter::Fill(TDocumentos& Docs, QString& XML, QString& error)
{
    XML.clear();
    QByteArray firmado;
    const bool ok = ArmarSobre(Docs, firmado, error);
    if (!firmado.isEmpty())
        XML = Declaracion + CR + DecodeCp1252(firmado);
    for (int i = 0; i < Docs.Count(); ++i)
        Docs.GetDocumento(i)->desdeEnEnvio = -1;  // no bytes were written
    return ok;
}

bool TDTEXMLAdapter::Fill(TDocumentos& Docs, QByteArray& Envio, QString& error)
{
    EmpezarSobre(Docs, Docs.Count());
    return TerminarSobre(Envio, error);
}

// One envelope under way: what its documents have given so far, in the batch's order.
struct TDTEXMLAdapter::TSobreEnCurso {
    TDocumentos* Docs = nullptr;
    const TSistema* Sistema = nullptr;
    TPoolTrabajo* Pool = nullptr;
    QString ErrorInicio;  // it could not start: Terminar answers it
    int Agregados = 0;    // documents of Docs given to it
    int Boletas = 0;      // receipts among them
    bool Mezcla = false;  // receipts and other documents together
    int Unidos = 0;       // documents whose result was taken, in order
    int Corte = -1;       // the first document that did not fit
    bool Detenido = false;
    std::exception_ptr Falla;
    // What the documents taken so far gave: the last one's answer, the signed DTEs one after the other as they go
    // into the envelope (Windows-1252, CR LF), their size and types, and what signs the envelope from a skeleton.
    // The DTEs' bytes are copied in as each one is taken, while the pool works on the next ones, into a buffer with
    // room in front for the envelope's head: once signed, the envelope is that buffer with its head and tail put
    // around it, and not a copy of every DTE made after the last one is in.
    bool Ok = false;
    QByteArray Cuerpo;
    qsizetype TamanoLote = 0;
    QList<int> TiposEscritos;
    // The envelope's signature is made from a skeleton with a placeholder for each DTE and each DTE's canonical
    // bytes (kept from its schema check), so the whole envelope is never parsed again. A DTE without them sends the
    // envelope down the general road: it is signed whole. The canonical bytes are kept one after the other, each
    // ending at its entry of FinesCanonicos: no DTE holds a buffer of its own for them.
    bool DesdeCanonicos = true;
    QByteArray LoteEsqueleto;
    QList<QPair<qsizetype, qsizetype>> Posiciones;  // each DTE element in Cuerpo: where it starts, its size
    QByteArray Canonicos;
    QList<qsizetype> FinesCanonicos;
    QList<QPair<TDocumento*, qsizetype>> Escritos;  // each written document and where its DTE element starts
    // Each document taken and its amounts before it was written: a batch found mixed at the end leaves them as
    // they were given.
    std::vector<std::pair<TDocumento*, TImportesDocumento>> Tocados;
    // Once the collection is closed (CerrarSobre), the envelope's digest is taken as its DTEs come in, while the
    // pool still works on the last ones, instead of all at once after the last one. Its canonical head is foreseen
    // from the documents still to come (every one written, none left out: the cover's counts) and the canonical text
    // between two DTEs from the first ones; the envelope's signature takes that digest only when the real canonical
    // skeleton is, byte for byte, the one hashed (otherwise the digest is taken whole, as before).
    struct TResumenPrevisto {
        bool Cerrando = false;
        bool Abandonado = false;
        std::optional<crypto::ResumenIncremental> Resumen;
        QByteArray Cabeza;          // canonical text before the first DTE
        QByteArray Entre;           // canonical text between two DTEs
        QByteArray AntesEsqueleto;  // skeleton bytes before the first placeholder
        QByteArray EntreEsqueleto;  // skeleton bytes between two placeholders
        qsizetype EnEsqueleto = 0;  // in LoteEsqueleto, past the last placeholder hashed
        qsizetype Hechos = 0;       // DTEs hashed
    } Previsto;
};

void TDTEXMLAdapter::AvanzarResumenPrevisto(TSobreEnCurso& s) const
{
    TSobreEnCurso::TResumenPrevisto& p = s.Previsto;
    if (!p.Cerrando || p.Abandonado || !s.Pool || !s.DesdeCanonicos || s.Detenido)
        return;
    const qsizetype hechos = s.FinesCanonicos.size();
    if (hechos == p.Hechos)
        return;
    if (!p.Resumen && !PreverResumen(s)) {
        p.Abandonado = true;
        return;
    }
    for (qsizetype k = p.Hechos; k < hechos; ++k) {
        const qsizetype marca = s.LoteEsqueleto.indexOf(MarcaDTE, p.EnEsqueleto);
        const QByteArray& esperado = k == 0 ? p.AntesEsqueleto : p.EntreEsqueleto;
        if (marca < 0 || QByteArrayView(s.LoteEsqueleto).sliced(p.EnEsqueleto, marca - p.EnEsqueleto) != esperado) {
            p.Abandonado = true;
            p.Resumen.reset();
            return;
        }
        p.Resumen->Add(k == 0 ? p.Cabeza : p.Entre);
        const qsizetype inicio = k == 0 ? 0 : s.FinesCanonicos.at(k - 1);
        p.Resumen->Add(s.Canonicos.constData() + inicio, s.FinesCanonicos.at(k) - inicio);
        p.EnEsqueleto = marca + MarcaDTE.size();
    }
    p.Hechos = hechos;
}

bool TDTEXMLAdapter::PreverResumen(TSobreEnCurso& s) const
{
    TSobreEnCurso::TResumenPrevisto& p = s.Previsto;
    const TSistema* sistema = s.Sistema;
    const qsizetype primera = s.LoteEsqueleto.indexOf(MarcaDTE);
    if (!sistema || primera < 0 || s.Docs->Count() == 0)
        return false;
    const qsizetype finPrimera = primera + MarcaDTE.size();
    const qsizetype segunda = s.LoteEsqueleto.indexOf(MarcaDTE, finPrimera);
    p.AntesEsqueleto = s.LoteEsqueleto.first(primera);
    // Between two DTEs: what the first two have between them, or what follows the first and goes before it.
    p.EntreEsqueleto = segunda >= 0 ? s.LoteEsqueleto.sliced(finPrimera, segunda - finPrimera)
                                    : s.LoteEsqueleto.sliced(finPrimera) + p.AntesEsqueleto;
    // The cover as it will be if every document still to come is written.
    QList<int> tipos = s.TiposEscritos;
    for (int j = s.Unidos; j < s.Agregados; ++j)
        tipos.append(s.Docs->GetDocumento(j)->cabecera.idDoc.tipoDTE);
    const QStringList caratula{TextoCaratula(*s.Docs, tipos, sistema->RutEnvia, NumeroResolucion(*sistema),
                                             FechaResolucion(*sistema), sistema->rutSII())};
    // Its canonical text, with two DTEs' placeholders, as the envelope's signature will take it.
    const QByteArray esqueleto = CabezaSobre(*s.Docs->GetDocumento(0), caratula) + p.AntesEsqueleto + MarcaDTE +
                                 p.EntreEsqueleto + MarcaDTE + PieSobre();
    crypto::OpcionesFirmaXml opciones;
    opciones.ElementoReferencia = QStringLiteral("SetDTE");
    const std::optional<QByteArray> canonico = crypto::CanonicoDeReferenciaXml(esqueleto, opciones);
    if (!canonico)
        return false;
    const qsizetype a = canonico->indexOf(MarcaDTECanonica);
    const qsizetype b = a < 0 ? -1 : canonico->indexOf(MarcaDTECanonica, a + MarcaDTECanonica.size());
    if (b < 0 || canonico->indexOf(MarcaDTECanonica, b + MarcaDTECanonica.size()) >= 0)
        return false;
    p.Cabeza = canonico->first(a);
    p.Entre = canonico->sliced(a + MarcaDTECanonica.size(), b - a - MarcaDTECanonica.size());
    p.Resumen.emplace();
    return true;
}

std::optional<QByteArray> TDTEXMLAdapter::ResumenPrevisto(TSobreEnCurso& s, const QByteArray& Canonico)
{
    TSobreEnCurso::TResumenPrevisto& p = s.Previsto;
    const qsizetype n = s.FinesCanonicos.size();
    if (!p.Resumen || p.Abandonado || p.Hechos != n || n == 0)
        return std::nullopt;
    // The real canonical skeleton must be the foreseen head, the placeholders with the foreseen text between
    // them, and a tail without any placeholder.
    const QByteArrayView c(Canonico);
    qsizetype en = p.Cabeza.size();
    if (!c.startsWith(p.Cabeza))
        return std::nullopt;
    for (qsizetype k = 0; k < n; ++k) {
        if (k > 0) {
            if (!c.sliced(en).startsWith(p.Entre))
                return std::nullopt;
            en += p.Entre.size();
        }
        if (!c.sliced(en).startsWith(MarcaDTECanonica))
            return std::nullopt;
        en += MarcaDTECanonica.size();
    }
    const QByteArrayView cola = c.sliced(en);
    if (cola.indexOf(MarcaDTECanonica) >= 0)
        return std::nullopt;
    p.Resumen->Add(cola.data(), cola.size());
    QByteArray r = p.Resumen->Final();
    p.Resumen.reset();
    return r;
}

TDTEXMLAdapter::~TDTEXMLAdapter()
{
    // An envelope left under way: the workers stop before anything of it goes.
    if (FSobre && FSobre->Pool)
        FSobre->Pool->Terminar(std::numeric_limits<int>::max(), [](TDocumento&, TResultadoDTE&) {});
}

void TDTEXMLAdapter::EmpezarSobre(TDocumentos& Docs) { EmpezarSobre(Docs, -1); }

void TDTEXMLAdapter::EmpezarSobre(TDocumentos& Docs, int Previstos)
{
    AbandonarSobre();
    FSobre = std::make_unique<TSobreEnCurso>();
    TSobreEnCurso& s = *FSobre;
    s.Docs = &Docs;
    try {
        LimpiarListas();
        FRechazados.clear();
        FNoCupieron.clear();
        FTimeStamp = TDTEXMLUtil::GetTimeStamp();
        const TSistema* sistema = Docs.Sistema;
        if (!sistema)
            throw EDTEXMLAdapter(QStringLiteral("El lote no tiene asignados los datos del emisor (Sistema)."));
        s.Sistema = sistema;
        FSystemDir = IncludeTrailingPathDelimiter(sistema->systemDir);
        FWorkingDir = IncludeTrailingPathDelimiter(sistema->workingDir);
        FAmbienteCertificacion = Docs.AmbienteCertificacion;
        // The documents are written, stamped, signed and checked on the writer's pool of threads when there is
        // more than one; their results join the envelope on the caller's thread, one by one in the batch's order,
        // as they come in.
        AsegurarCredencial(sistema->certFileName, sistema->certPassword);
        const int hilos = Previstos < 0 ? HilosEfectivos() : qMin(HilosEfectivos(), qMax(1, Previstos));
        if (hilos > 1) {
            s.Pool = &Pool(HilosEfectivos());
            const qsizetype tope = FTamanoMaximoSobre > 0 ? qMax<qsizetype>(1, FTamanoMaximoSobre - ReservaSobre) : 0;
            s.Pool->Empezar(*sistema, s.DesdeCanonicos, tope);
        }
    } catch (const Exception& e) {
        s.ErrorInicio = e.Message();
        s.Detenido = true;
    } catch (const std::exception& e) {
        s.ErrorInicio = QString::fromLocal8Bit(e.what());
        s.Detenido = true;
    }
}

void TDTEXMLAdapter::UnirDocumento(int i, TResultadoDTE r)
{
    TSobreEnCurso& s = *FSobre;
    TDocumento& doc = *s.Docs->GetDocumento(i);
    FtipoDTE = doc.cabecera.idDoc.tipoDTE;
    s.Unidos = i + 1;
    if (r.Excepcion) {
        s.Falla = r.Excepcion;
        s.Detenido = true;
        return;
    }
    const bool ok = r.Ok;
    s.Ok = ok;
    const bool valido = r.Valido;
    const QString errorDocumento = r.Error;
    FDatosFirmados = r.Firmado;
    if (ok && valido && FTamanoMaximoSobre > 0 && !s.TiposEscritos.isEmpty() &&
        s.TamanoLote + FDatosFirmados.size() + ReservaSobre > FTamanoMaximoSobre) {
        // It does not fit: it and every later document wait for the next envelope, as they were.
        doc.timbreElectronico.clear();
        r.Importes.Devolver(doc);
        s.Corte = i;
        s.Detenido = true;
        return;
    }
    s.Tocados.emplace_back(&doc, std::move(r.Importes));
    if (ok && valido) {
        // Made by a worker, a copy of this thread's own: what outlives the envelope does not pin a worker's heap.
        // Made on this thread, the signed bytes themselves. The text is those bytes (the lines of Fdatos, each
        // ending in CR LF), decoded only where it is asked for.
        doc.xmlDTECp1252 = s.Pool ? QByteArray(FDatosFirmados.constData(), FDatosFirmados.size()) : FDatosFirmados;
        doc.xmlDTE = TTextoDTE::DesdeCp1252(doc.xmlDTECp1252);
        const qsizetype enCuerpo = s.Cuerpo.size();
        if (s.Cuerpo.capacity() == 0)
            s.Cuerpo = BufferReusado(FSobreAnterior, HuecoCabeza,
                                     PrevisionSobre(FDatosFirmados.size(), s.Agregados, FTamanoMaximoSobre));
        s.Cuerpo.append(FDatosFirmados);
        if (s.DesdeCanonicos) {
            const qsizetype inicio = FDatosFirmados.indexOf("<DTE");
            const qsizetype fin = FDatosFirmados.lastIndexOf("</DTE>");
            if (r.Canonico.isEmpty() || inicio < 0 || fin < inicio) {
                s.DesdeCanonicos = false;
                s.Canonicos = QByteArray();
                s.FinesCanonicos.clear();
            } else {
                s.LoteEsqueleto += QByteArrayView(FDatosFirmados).first(inicio);
                s.LoteEsqueleto += MarcaDTE;
                s.LoteEsqueleto += QByteArrayView(FDatosFirmados).sliced(fin + 6);
                s.Posiciones.append({enCuerpo + inicio, fin + 6 - inicio});
                if (s.Canonicos.capacity() == 0) {
                    s.Canonicos = std::exchange(FCanonicosLibres, QByteArray());
                    s.Canonicos.reserve(PrevisionSobre(r.Canonico.size(), s.Agregados, FTamanoMaximoSobre));
                }
                s.Canonicos.append(r.Canonico);
                s.FinesCanonicos.append(s.Canonicos.size());
                r.Canonico = QByteArray();
                s.Escritos.append({&doc, inicio});
            }
        }
        s.TamanoLote += FDatosFirmados.size();
        s.TiposEscritos.append(FtipoDTE);
        AvanzarResumenPrevisto(s);
    } else {
        // Nothing half made stays with the document: no stamp, no XML.
        doc.timbreElectronico.clear();
        FRechazados.append({&doc, errorDocumento});
    }
}

void TDTEXMLAdapter::AgregarAlSobre()
{
    if (!FSobre)
        return;
    TSobreEnCurso& s = *FSobre;
    // An envelope is either all receipts (EnvioBOLETA) or none; a mixed batch would give an envelope the authority
    // rejects whole. It is told when the envelope ends, whatever was written before.
    std::vector<TDocumento*> nuevos;
    for (; s.Agregados < s.Docs->Count(); ++s.Agregados) {
        TDocumento* d = s.Docs->GetDocumento(s.Agregados);
        d->desdeEnEnvio = -1;
        s.Boletas += EsBoletaDTE(d->cabecera.idDoc.tipoDTE) ? 1 : 0;
        nuevos.push_back(d);
    }
    if (s.Boletas > 0 && s.Boletas < s.Agregados) {
        s.Mezcla = true;
        s.Detenido = true;
    }
    if (s.Detenido)
        return;
    try {
        if (s.Pool) {
            s.Pool->Agregar(nuevos);
            // What is done already joins the envelope now: the caller learns as soon as possible where it stops.
            TResultadoDTE r;
            while (!s.Detenido && s.Unidos < s.Agregados && s.Pool->TomarSiEsta(s.Unidos, r))
                UnirDocumento(s.Unidos, std::move(r));
        } else {
            while (!s.Detenido && s.Unidos < s.Agregados)
                UnirDocumento(s.Unidos,
                              ProcesarDocumento(*s.Docs->GetDocumento(s.Unidos), *s.Sistema, s.DesdeCanonicos));
        }
    } catch (...) {
        s.Falla = std::current_exception();
        s.Detenido = true;
    }
}

bool TDTEXMLAdapter::SobreCortado() const { return FSobre && FSobre->Corte >= 0; }

bool TDTEXMLAdapter::SobreDetenido() const { return !FSobre || FSobre->Detenido; }

bool TDTEXMLAdapter::SobrePideMas() const
{
    if (!FSobre || FSobre->Detenido || !FSobre->Pool)
        return true;
    const TSobreEnCurso& s = *FSobre;
    const int pendientes = s.Agregados - s.Unidos;
    if (pendientes == 0)
        return true;
    if (pendientes >= s.Pool->Ventana())
        return false;
    if (FTamanoMaximoSobre <= 0 || s.TiposEscritos.isEmpty())
        return true;
    // The documents under way, at the average size of those already in, still leave room.
    const qsizetype promedio = s.TamanoLote / s.TiposEscritos.size();
    return s.TamanoLote + pendientes * promedio + ReservaSobre <= FTamanoMaximoSobre;
}

void TDTEXMLAdapter::EsperarDocumentoDelSobre()
{
    if (!FSobre || FSobre->Detenido || !FSobre->Pool || FSobre->Unidos >= FSobre->Agregados)
        return;
    TSobreEnCurso& s = *FSobre;
    try {
        UnirDocumento(s.Unidos, s.Pool->Tomar(s.Unidos));
    } catch (...) {
        s.Falla = std::current_exception();
        s.Detenido = true;
    }
}

void TDTEXMLAdapter::DeshacerDocumentos(TSobreEnCurso& s)
{
    if (s.Pool)
        s.Pool->Terminar(s.Unidos, [](TDocumento& doc, TResultadoDTE& r) {
            doc.timbreElectronico.clear();
            r.Importes.Devolver(doc);
        });
    for (auto& [doc, importes] : s.Tocados) {
        doc->timbreElectronico.clear();
        doc->xmlDTE.clear();
        doc->xmlDTECp1252.clear();
        importes.Devolver(*doc);
    }
    s.Tocados.clear();
}

void TDTEXMLAdapter::AbandonarSobre()
{
    if (!FSobre)
        return;
    // No worker touches the collection once this returns.
    if (FSobre->Pool)
        FSobre->Pool->Terminar(FSobre->Unidos, [](TDocumento& doc, TResultadoDTE& r) {
            doc.timbreElectronico.clear();
            r.Importes.Devolver(doc);
        });
    FSobre.reset();
}

bool TDTEXMLAdapter::ArmarSobre(TDocumentos& Docs, QByteArray& Firmado, QString& error, const QByteArray& Delante)
{
    EmpezarSobre(Docs, Docs.Count());
    return CerrarSobre(Firmado, error, Delante);
}

bool TDTEXMLAdapter::TerminarSobre(QByteArray& Envio, QString& error)
{
    Envio.clear();
    TDocumentos* docs = FSobre ? FSobre->Docs : nullptr;
    // The declaration's bytes are the same for every envelope: the envelope is put together behind them.
    static const QByteArray bytesDeclaracion = EncodeCp1252(Declaracion + CRLF);
    const bool ok = CerrarSobre(Envio, error, bytesDeclaracion);
    if (Envio.isEmpty() && docs) {
        for (int i = 0; i < docs->Count(); ++i)
            docs->GetDocumento(i)->desdeEnEnvio = -1;
    }
    return ok;
}

bool TDTEXMLAdapter::CerrarSobre(QByteArray& Firmado, QString& error, const QByteArray& Delante)
{
    Firmado.clear();
    if (!FSobre) {
        error =
            QStringLiteral("Se ha producido una excepción en el método TXmlDTEAdapter.Fill (no se empezó el envío)");
        return false;
    }
    // Every document of the collection belongs to the envelope, also those appended since they were last given.
    AgregarAlSobre();
    TSobreEnCurso& s = *FSobre;
    TDocumentos& Docs = *s.Docs;
    // The collection is closed: the envelope's digest is taken from here on as its DTEs come in.
    s.Previsto.Cerrando = true;
    AvanzarResumenPrevisto(s);
    // However it ends, no worker touches the collection any more and the envelope is over.
    struct TAlTerminar {
        TDTEXMLAdapter& Escritor;
        ~TAlTerminar() { Escritor.AbandonarSobre(); }
    } alTerminar{*this};
    try {
        if (!s.ErrorInicio.isEmpty())
            throw EDTEXMLAdapter(s.ErrorInicio);
        const TSistema* sistema = s.Sistema;
        if (!s.Mezcla) {
            try {
                while (!s.Detenido && s.Unidos < s.Agregados) {
                    TDocumento& doc = *Docs.GetDocumento(s.Unidos);
                    UnirDocumento(s.Unidos, s.Pool ? s.Pool->Tomar(s.Unidos)
                                                   : ProcesarDocumento(doc, *sistema, s.DesdeCanonicos));
                }
            } catch (...) {
                s.Falla = std::current_exception();
            }
        }
        // Documents past the point where this envelope stops keep nothing of the work done on them ahead.
        if (s.Pool) {
            // No worker touches the batch any more once this returns; what was done ahead is undone.
            s.Pool->Terminar(s.Unidos, [](TDocumento& doc, TResultadoDTE& r) {
                doc.timbreElectronico.clear();
                r.Importes.Devolver(doc);
            });
            Fdatos.clear();
            FDatosEnElFirmado = true;
        }
        if (s.Mezcla) {
            // Nothing of the envelope is kept: the documents are as they were given.
            DeshacerDocumentos(s);
            FRechazados.clear();
            throw EDTEXMLAdapter(QStringLiteral(
                "El lote mezcla boletas con otros documentos; las boletas se envían en un lote propio."));
        }
        if (s.Falla)
            std::rethrow_exception(s.Falla);
        if (s.Corte >= 0)
            for (int j = s.Corte; j < Docs.Count(); ++j)
                FNoCupieron.append(Docs.GetDocumento(j));

        // The cover counts only the documents written into the envelope (TiposEscritos), never the refused ones.
        ArmarCaratula(Docs, s.TiposEscritos, sistema->RutEnvia, NumeroResolucion(*sistema), FechaResolucion(*sistema),
                      sistema->rutSII());
        // A document that could not be written is only left out, wherever it stands (the last one too): the
        // envelope is made whenever one document went in, and not without any.
        const bool ok = s.Ok || !s.TiposEscritos.isEmpty();
        if (ok && !s.TiposEscritos.isEmpty()) {
            // The envelope is put together from bytes: the signed documents go in exactly as they were signed. The
            // line breaks are already those the signature leaves (CR LF everywhere).
            const QByteArray bytesCabeza = CabezaSobre(*Docs.GetDocumento(0), Fcaratula);
            const QByteArray bytesPie = PieSobre();
            QByteArray firmado;
            QList<qsizetype> enEnvio;
            if (s.DesdeCanonicos) {
                firmado = FirmarEnvioDesdeCanonicos(sistema->certFileName, sistema->certPassword,
                                                    bytesCabeza + s.LoteEsqueleto + bytesPie, s.Cuerpo, s.Posiciones,
                                                    s.Canonicos, s.FinesCanonicos, &enEnvio, Delante,
                                                    [this, &s](const QByteArray& canonico) {
                                                        std::optional<QByteArray> r = ResumenPrevisto(s, canonico);
                                                        FResumenesPrevistos += r ? 1 : 0;
                                                        return r;
                                                    });
                // Where each document's signed bytes stand in the envelope, when they stand there whole. Its DTE
                // element went in from the body, a copy of the very bytes the document keeps; what the document has
                // before and after that element is the signed text's around the DTEs, so only that is compared.
                for (qsizetype k = 0;
                     !firmado.isEmpty() && k < s.Escritos.size() && k < s.Posiciones.size() && k < enEnvio.size();
                     ++k) {
                    TDocumento& d = *s.Escritos[k].first;
                    const QByteArray& dte = d.xmlDTECp1252;
                    const qsizetype inicio = s.Escritos[k].second;
                    const qsizetype fin = inicio + s.Posiciones[k].second;
                    const qsizetype desde = enEnvio[k] - inicio;
                    if (desde >= 0 && fin <= dte.size() && desde + dte.size() <= firmado.size() &&
                        std::memcmp(firmado.constData() + desde, dte.constData(), size_t(inicio)) == 0 &&
                        std::memcmp(firmado.constData() + desde + fin, dte.constData() + fin,
                                    size_t(dte.size() - fin)) == 0)
                        d.desdeEnEnvio = desde;
                }
            }
            if (firmado.isEmpty()) {
                QByteArray entero = std::move(s.Cuerpo);
                s.Cuerpo = QByteArray();
                entero.prepend(bytesCabeza);
                entero.append(bytesPie);
                firmado = Firmar(sistema->certFileName, sistema->certPassword, entero, QStringLiteral("SetDTE"));
                if (!Delante.isEmpty())
                    firmado.prepend(Delante);
            }
            Firmado = std::move(firmado);
            FSobreAnterior = Firmado;
        }
        return ok;
    } catch (const EEsquemasSII&) {
        // Without the schemas nothing can be checked: the whole send stops with the reason.
        Firmado.clear();
        throw;
    } catch (const Exception& e) {
        Firmado.clear();
        error = QStringLiteral("Se ha producido una excepción en el método TXmlDTEAdapter.Fill (%1)").arg(e.Message());
    } catch (const std::exception& e) {
        Firmado.clear();
        error = QStringLiteral("Se ha producido una excepción en el método TXmlDTEAdapter.Fill (%1)")
                    .arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

QString TDTEXMLAdapter::armarDteParaCliente(const QString& xmlDTE, const QString& RutEmisor, const QString& RutEnvia,
                                            const QString& RutReceptor, TDateTime FechaResol, int NroResol, int TipoDte,
                                            int Folio, const QString& certFileName, const QString& certPassword,
                                            bool AgregarLinea0)
{
    if (xmlDTE.contains(QStringLiteral("<Caratula version=\"1.0\">")))
        return xmlDTE.contains(Declaracion) ? xmlDTE : Declaracion + CR + xmlDTE;

    FtipoDTE = TipoDte;
    ArmarCaratulaCliente(RutEmisor, RutEnvia, TipoDte, NroResol, FechaResol, RutReceptor);
    QString result = AperturaEnvio() + CR +
                     QStringLiteral("<SetDTE ID=\"Documento%1\">").arg(IdentificacionDocumento(Folio, TipoDte)) + CR +
                     TextoLista(Fcaratula) + xmlDTE + QStringLiteral("</SetDTE>") + CR + CierreEnvio() + CR;
    FirmarEnvio(certFileName, certPassword, result);
    if (AgregarLinea0)
        result = Declaracion + CR + result;
    return result;
}
