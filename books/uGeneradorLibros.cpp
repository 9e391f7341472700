#include "books/uGeneradorLibros.h"

#include "foundation/uCarpetaTemporal.h"
#include "books/uDTEIECV_XMLWriter.h"
#include "books/uDTEIELibroBoletas_XMLWriter.h"
#include "books/uDTEIEReporteConsumoFolios_XMLWriter.h"
#include "dte/model/uDTE_EnumTypes.h"
#include "dte/model/uTiposDTE.h"
#include "dte/signature/uCertificadoActivo.h"
#include "dte/signature/uDTESign.h"
#include "environment/UTParamsGestion.h"
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uArchivoNuevo.h"
#include "foundation/uArchivoTemporal.h"
#include "foundation/UEdicion.h"
#include "foundation/uQxStrUtils.h"

#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cerrno>

#include <cmath>
#include <map>

namespace {

const QString Ajuste = QStringLiteral("Ajuste");
const QString Parcial = QStringLiteral("Parcial");
const QString Especial = QStringLiteral("Especial");
const QString Rectifica = QStringLiteral("Rectifica");
const QString Agregar = QStringLiteral("Agregar");
const QString Eliminar = QStringLiteral("Eliminar");
// The suite's code of an invoice, and of a sale outside the VAT term.
const QString CodigoFactura = QStringLiteral("FAC");
const QString FueraDePlazo = QStringLiteral("CC");
const QString DescuentoSobreNeto = QStringLiteral("A");

// Credit notes: the manual one (60) and the electronic one.
constexpr qint32 NotaCreditoManual = 60;

double Redondear(double x) { return TEdicion::Redondear(x, 0); }

QString SinCerosIniciales(const QString& Texto)
{
    qsizetype i = 0;
    while (i < Texto.size() && Texto.at(i) == u'0')
        ++i;
    return Texto.mid(i);
}

}  // namespace

// --- Company values -------------------------------------------------------------------------------------------------

TDatosEmisor DatosEmisorDe(const TParamsGestion& Params)
{
    TDatosEmisor d;
    d.CUIT = Params.GetCUIT();
    d.FecInsDE = Params.GetFecInsDE();
    d.ResSII = Params.GetResSII();
    d.FechaInclusionBoleta = Params.FechaInclusionBoleta();
    d.NroResolucionBoleta = Params.NroResolucionBoleta();
    return d;
}

// --- Columns --------------------------------------------------------------------------------------------------------

void TColumnasLibro::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet)
        return;
    FDataSet = Value;
    FPosiciones.clear();
}

TDataSet* TColumnasLibro::Abierto() const { return FDataSet && FDataSet->Active() ? FDataSet : nullptr; }

TField* TColumnasLibro::Buscar(const QString& Nombre) const
{
    if (!FDataSet)
        return nullptr;
    const QChar* clave = Nombre.constData();
    TPosicion* hallada = nullptr;
    for (TPosicion& p : FPosiciones)
        if (p.Clave == clave && p.Nombre == Nombre) {
            hallada = &p;
            break;
        }
    if (!hallada)
        for (TPosicion& p : FPosiciones)
            if (p.Nombre == Nombre) {
                p.Clave = clave;  // the same name from another text: found by address next time
                hallada = &p;
                break;
            }
    if (hallada && hallada->Indice < FDataSet->FieldCount()) {
        TField* f = FDataSet->Fields(hallada->Indice);
        if (f->FieldName() == hallada->Campo)
            return f;
    }
    // First use of the name, or the dataset's columns changed.
    TField* f = FDataSet->FindField(Nombre);
    if (!f)
        return nullptr;
    if (hallada)
        *hallada = TPosicion{clave, Nombre, f->Index(), f->FieldName()};
    else
        FPosiciones.push_back(TPosicion{clave, Nombre, f->Index(), f->FieldName()});
    return f;
}

bool TColumnasLibro::Existe(const QString& Nombre) const { return Buscar(Nombre) != nullptr; }

TField* TColumnasLibro::Campo(const QString& Nombre) const
{
    TField* f = Buscar(Nombre);
    if (!f)
        throw EDatabaseError(DataSetText::FieldNotFound(Nombre));
    return f;
}

QString TColumnasLibro::Texto(const QString& Nombre) const { return Campo(Nombre)->AsString(); }
double TColumnasLibro::Numero(const QString& Nombre) const { return Campo(Nombre)->AsFloat(); }
qint32 TColumnasLibro::Entero(const QString& Nombre) const { return Campo(Nombre)->AsInteger(); }
qint64 TColumnasLibro::Pesos(const QString& Nombre) const { return Campo(Nombre)->AsLargeInt(); }
bool TColumnasLibro::Logico(const QString& Nombre) const { return Campo(Nombre)->AsBoolean(); }
TDateTime TColumnasLibro::Fecha(const QString& Nombre) const { return Campo(Nombre)->AsDateTime(); }

qint32 TColumnasLibro::Tipo(const QString& Nombre) const
{
    TField* f = Campo(Nombre);
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
        return CodigoTipoDTE(f->AsString());
    default:
        return f->AsInteger();
    }
}

// --- Rules ----------------------------------------------------------------------------------------------------------

double NumeroComprobante(const QString& NComp) { return StrToFloat(TNroComprobanteHelper::NroComp(NComp)); }

double NumeroFolio(const QString& NComp)
{
    return StrToFloat(SinCerosIniciales(TNroComprobanteHelper::NroComp(NComp)));
}

double NumeroComprobanteCompra(const QString& NComp)
{
    return StrToFloat(TNroComprobanteHelper::NroCompComprasCL(NComp));
}

QString RutLibro(const QString& Rut) { return QuitarCerosIzquierda(Rut); }

int SignoSegunCorreccion(const QString& TipoEnvio, const QString& Correccion)
{
    return TipoEnvio == Ajuste && Correccion == Eliminar ? -1 : 1;
}

qint32 OperacionAjuste(const QString& Correccion)
{
    if (Correccion == Agregar)
        return 1;
    if (Correccion == Eliminar)
        return 2;
    return 0;
}

TImportesDeclarados ImportesDeclarados(qint32 TpoDoc, bool Anulado, double Exento, double Neto, double Tasa,
                                       double OtrosImp, double Total)
{
    TImportesDeclarados d;
    if (Anulado)
        return d;
    d.Exento = Redondear(Exento);
    d.Otros = OtrosImp;
    if (TpoDoc == tdte39 || TpoDoc == tdte41) {
        d.Total = Redondear(Total);
        const double gravado = d.Total - d.Exento - d.Otros;
        d.Neto = Tasa > 0 ? Redondear(gravado / (1 + Tasa / 100)) : gravado;
        d.IVA = gravado - d.Neto;
        return d;
    }
    d.Neto = Redondear(Neto);
    d.IVA = Redondear(Tasa * d.Neto / 100);
    d.Total = d.Exento + d.Neto + d.IVA + d.Otros;
    return d;
}

bool UpdateXml(const QString& aFileName)
{
    QFile archivo(aFileName);
    if (!archivo.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("No se pudo leer el archivo %1: %2").arg(aFileName, MotivoFallaArchivo(archivo, errno)));
    const QByteArray bytes = archivo.readAll();
    archivo.close();

    // Lines as a text file reads them: CR LF, LF or CR end a line; a last line without end counts.
    QList<QByteArray> lineas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lineas << bytes.mid(inicio, i - inicio);
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < bytes.size())
        lineas << bytes.mid(inicio);
    if (lineas.size() < 2)
        return false;
    const qsizetype pos = lineas[1].toLower().indexOf("<librocompraventa");
    if (pos < 1)
        return false;
    lineas[1] = lineas[1].mid(lineas[1].indexOf('>') + 1);

    QByteArray salida;
    salida.reserve(bytes.size());
    for (const QByteArray& l : lineas)
        salida += l + "\r\n";
    GrabarArchivoLibro(aFileName, salida);
    return true;
}

// --- Base -----------------------------------------------------------------------------------------------------------

TGeneradorLibros::TGeneradorLibros() = default;
TGeneradorLibros::~TGeneradorLibros() = default;

std::unique_ptr<TDTESign> TGeneradorLibros::ObtenerDTESign() const
{
    if (!CertificadoActivo)
        throw Exception(QStringLiteral("No hay un certificado activo para firmar el libro."));
    auto firmador = std::make_unique<TDTESign>();
    firmador->SetCertFilename(CertificadoActivo->FileName());
    firmador->SetCertPassword(CertificadoActivo->Clave());
    return firmador;
}

// Only an adjustment reads "CORRECCION": the documents of the other books (the query of a monthly total) have no
// such column.
int TGeneradorLibros::SignoComprobante() const
{
    const QString& envio = ElFiltro().TipoEnvio();
    return envio == Ajuste ? SignoSegunCorreccion(envio, FDoc.Texto(QStringLiteral("CORRECCION"))) : 1;
}

QString TGeneradorLibros::RutCertificado() const { return CertificadoActivo ? CertificadoActivo->RUT() : QString(); }

TFiltro& TGeneradorLibros::ElFiltro() const
{
    if (!Filtro)
        throw EInvalidOperation(QStringLiteral("El generador de libros no tiene filtro."));
    return *Filtro;
}

void TGeneradorLibros::FiltroInadecuado() const
{
    throw EInvalidOperation(QStringLiteral("El filtro no corresponde al libro que se genera."));
}

void TGeneradorLibros::LlenarCaratula(TDTEIE_Caratula& c) const
{
    const TFiltro& filtro = ElFiltro();
    c.RutEmisorLibro = RutEmpresa();
    c.RutEnvia = RutCertificado();
    c.PeriodoTributario = filtro.FechaDesde();
    c.FchResol = DatosEmisor.FecInsDE;
    c.NroResol = static_cast<qint32>(std::trunc(DatosEmisor.ResSII));
    c.TipoLibro = filtro.TipoLibro().toUpper();
    c.TipoEnvio = filtro.TipoEnvio().toUpper();
    if (filtro.TipoEnvio() == Parcial)
        c.NroSegmento = NroSegmento;
    if (filtro.TipoLibro() == Especial)
        c.FolioNotificacion = filtro.NroNotificacion();
    if (filtro.TipoLibro() == Rectifica)
        c.FolioRectificacion = filtro.CodNotificacion();
}

QString TGeneradorLibros::ArchivoEnCarpeta(const QString& Carpeta, const QString& Nombre, bool Crear)
{
    if (Crear && !Carpeta.isEmpty() && !QDir().mkpath(Carpeta))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1").arg(Carpeta));
    QString c = Carpeta;
    while (c.size() > 1 && (c.endsWith(u'/') || c.endsWith(u'\\')))
        c.chop(1);
    return c.isEmpty() ? Nombre : c + u'/' + Nombre;
}

namespace {

// The whole of a file this process wrote for itself.
QByteArray LeerArchivoPropio(const QString& Propio)
{
    QFile f(Propio);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("No se pudo leer el archivo %1: %2").arg(Propio, MotivoFallaArchivo(f, errno)));
    return f.readAll();
}

}  // namespace

QString TGeneradorLibros::GuardarEnCarpeta(const QString& Propio, const QString& Carpeta, const QString& Nombre,
                                           const QString& Que)
{
    const TArchivoTemporal temporal(Propio);
    const QByteArray bytes = LeerArchivoPropio(Propio);
    ArchivoEnCarpeta(Carpeta, Nombre, true);
    return GrabarArchivoNuevo(Carpeta.isEmpty() ? QStringLiteral(".") : Carpeta, Nombre, bytes, Que);
}

QString TGeneradorLibros::GuardarPendienteEnCarpeta(const QString& Propio, const QString& Carpeta,
                                                    const QString& Nombre, const QString& Que)
{
    if (TipoPendiente.isEmpty())
        return GuardarEnCarpeta(Propio, Carpeta, Nombre, Que);
    const TArchivoTemporal temporal(Propio);
    const QByteArray bytes = LeerArchivoPropio(Propio);
    ArchivoEnCarpeta(Carpeta, Nombre, true);
    TArchivoPendiente pendiente;
    const QString ruta =
        pendiente.Grabar(Carpeta.isEmpty() ? QStringLiteral(".") : Carpeta, TipoPendiente, Nombre, bytes, Que);
    FPendientes.push_back(std::move(pendiente));
    return ruta;
}

void TGeneradorLibros::ConservarArchivos()
{
    for (TArchivoPendiente& p : FPendientes)
        p.Conservar();
    FPendientes.clear();
}

QString TGeneradorLibros::ArchivoTemporal(const QString& Nombre)
{
    return ArchivoEnCarpeta(CarpetaTemporalUsuario(), Nombre, false);
}

QString TGeneradorLibros::ArchivoMensualTemporal(const QString& Prefijo) const
{
    const TFiltro& filtro = ElFiltro();
    return ArchivoTemporal(Prefijo + filtro.TipoLibro() + filtro.TipoEnvio() + FechaArchivo(QStringLiteral("yyyymm")) +
                           ".xml");
}

QString TGeneradorLibros::FechaArchivo(const QString& Formato) const
{
    return FormatDateTime(Formato, ElFiltro().FechaDesde());
}

void TGeneradorLibros::LlenarCaratulaDeclaracion(TDTELibroCompraVenta_Caratula& Caratula,
                                                 TDateTime FechaResolucion) const
{
    const TFiltro& filtro = ElFiltro();
    Caratula.RutEmisorLibro = RutEmpresa();
    Caratula.RutEnvia = RutEmpresa();
    Caratula.PeriodoTributario = filtro.FechaDesde();
    Caratula.FchResol = FechaResolucion;
    Caratula.NroResol = static_cast<qint32>(std::trunc(filtro.NroNotificacion()));
    Caratula.TipoOperacion = TipoOperacion();
    Caratula.TipoLibro = filtro.TipoLibro().toUpper();
    Caratula.TipoEnvio = filtro.TipoEnvio().toUpper();
    Caratula.FolioNotificacion = filtro.NroNotificacion();
}

void TGeneradorLibros::EscribirFirmado(TSignMethod& OnSign, const std::function<void()>& Escribir,
                                       const QByteArray& EspacioFirma) const
{
    const std::unique_ptr<TDTESign> firmador = ObtenerDTESign();
    if (!EspacioFirma.isEmpty())
        firmador->SetSignatureNamespace(EspacioFirma);
    TDTESign* f = firmador.get();
    OnSign = [f](const QString& in, const QString& out, const QString& nodo, QString& error) {
        return f->Sign(in, out, nodo, error);
    };
    struct Desligar {
        TSignMethod& OnSign;
        ~Desligar() { OnSign = nullptr; }
    } desligar{OnSign};
    Escribir();
}

// --- Sales book -----------------------------------------------------------------------------------------------------

TGeneradorLibrosVtas::TGeneradorLibrosVtas() = default;
TGeneradorLibrosVtas::~TGeneradorLibrosVtas() = default;

void TGeneradorLibrosVtas::GenerarCaratula()
{
    TDTELibroVenta_Caratula& c = *FLibro->Caratula();
    LlenarCaratula(c);
    c.TipoOperacion = TipoOperacion();
}

TGeneradorLibrosVtas::TImportes TGeneradorLibrosVtas::ImportesFila(bool Redondeados) const
{
    TImportes i;
    i.Exento = FDoc.Numero(QStringLiteral("IMPORTE_EX"));
    i.Neto = FDoc.Texto(QStringLiteral("T_DTO_COMP")) == DescuentoSobreNeto
                 ? FDoc.Numero(QStringLiteral("IMPORTE_NETO"))
                 : FDoc.Numero(QStringLiteral("IMPORTE_GR"));
    i.Tasa = FDoc.Numero(QStringLiteral("TASAIMP"));
    if (Redondeados) {
        i.Exento = Redondear(i.Exento);
        i.Neto = Redondear(i.Neto);
    }
    return i;
}

TGeneradorLibrosVtas::TClave TGeneradorLibrosVtas::ClaveComprobante() const
{
    return TClave{FDoc.Texto(QStringLiteral("T_COMP")), FDoc.Texto(QStringLiteral("N_COMP"))};
}

bool TGeneradorLibrosVtas::ImpuestoDe(const TClave& Clave) const
{
    return FImp.Texto(QStringLiteral("N_COMP")) == Clave.NComp && FImp.Texto(QStringLiteral("T_COMP")) == Clave.TComp;
}

namespace {
// A document's other taxes in its total: each SII code's rows as one amount rounded to the peso.
double SumaRedondeadaPorCodigo(const std::map<qint32, double>& PorCodigo)
{
    double suma = 0;
    for (const auto& [codigo, monto] : PorCodigo)
        suma += Redondear(monto);
    return suma;
}
}  // namespace

TImportesDeclarados TGeneradorLibrosVtas::Declarados(double OtrosImp, bool Absolutos) const
{
    TImportes imp = ImportesFila(false);
    // A receipt's total, in pesos as its other amounts; a query without the column gives the sum of its parts.
    double total = FDoc.Existe(QStringLiteral("IMPORTE")) ? FDoc.Numero(QStringLiteral("IMPORTE"))
                                                          : imp.Exento + imp.Neto * (1 + imp.Tasa / 100) + OtrosImp;
    if (Absolutos) {
        imp.Exento = std::fabs(imp.Exento);
        imp.Neto = std::fabs(imp.Neto);
        OtrosImp = std::fabs(OtrosImp);
        total = std::fabs(total);
    }
    return ImportesDeclarados(FDoc.Tipo(QStringLiteral("T_DOC_DTE")), FDoc.Logico(QStringLiteral("ANULADO")),
                              imp.Exento, imp.Neto, imp.Tasa, OtrosImp, total);
}

void TGeneradorLibrosVtas::GenerarDetalle()
{
    const TFiltro& filtro = ElFiltro();
    const bool anulado = FDoc.Logico(QStringLiteral("ANULADO"));

    TDTEIEV_Detalle* d = FLibro->AddDetalle();
    d->TpoDoc = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    d->NroDoc = NumeroComprobante(FDoc.Texto(QStringLiteral("N_COMP")));
    if (anulado)
        d->Anulado = QStringLiteral("A");
    if (filtro.TipoEnvio() == Ajuste)
        d->Operacion = OperacionAjuste(FDoc.Texto(QStringLiteral("CORRECCION")));
    d->TasaImp = ImportesFila(false).Tasa;
    const qint32 servicio = FDoc.Entero(QStringLiteral("IND_SERVIC"));
    if (servicio != 0)
        d->IndServicio = servicio;
    d->FchDoc = servicio == 1 ? FDoc.Fecha(QStringLiteral("SERV_HASTA")) : FDoc.Fecha(QStringLiteral("FECHA_EMIS"));
    d->CdgSIISucur = FDoc.Entero(QStringLiteral("SUCURS_SII"));
    const QString cuit = FDoc.Texto(QStringLiteral("CUIT"));
    if (!cuit.trimmed().isEmpty())
        d->RutDoc = RutLibro(cuit);
    const QString razon = FDoc.Texto(QStringLiteral("RAZON_SOCI"));
    if (!razon.trimmed().isEmpty())
        d->RznSoc = razon;
    const QString dteAnu = FDoc.Texto(QStringLiteral("DTE_ANU")).trimmed();
    if (FDoc.Texto(QStringLiteral("T_COMP")) != CodigoFactura && !dteAnu.isEmpty()) {
        d->TpoDocRef = StrToInt(dteAnu);
        d->FolioDocRef = NumeroComprobante(FDoc.Texto(QStringLiteral("FOLIO_ANU")));
    }
    if (filtro.EsLibroConsolidado())
        d->CdgSIISucur = FDoc.Entero(QStringLiteral("NRO_SUCURS"));

    // The document's other taxes: on the line with their amounts, and in its total. An annulled document's line
    // carries none of its amounts. Rows of one SII code at one rate are one entry with their sum, as the document
    // declares them (the book's entry must carry a rate, so rows of one code at different rates stay apart); the
    // total takes each code's rows rounded once, as the document's does.
    std::map<qint32, double> porCodigo;
    TDataSet* ds = FImp.Abierto();
    const TClave clave = ClaveComprobante();
    while (ds && !ds->Eof() && ImpuestoDe(clave)) {
        if (!anulado) {
            const qint32 codigo = FImp.Entero(QStringLiteral("COD_SII"));
            const double tasa = FImp.Numero(QStringLiteral("PORCENTAJE"));
            TDTEIECV_OtrosImp* o = d->OtrosImp().Primero(
                [&](const TDTEIECV_OtrosImp& p) { return p.CodImp == codigo && p.TasaImp == tasa; });
            if (!o) {
                o = d->AddTotOtrosImp();
                o->CodImp = codigo;
                o->TasaImp = tasa;
            }
            const double monto = FImp.Numero(QStringLiteral("IMPORTE"));
            o->MntImp += monto;
            porCodigo[codigo] += monto;
        }
        ds->Next();
    }
    const TImportesDeclarados imp = Declarados(SumaRedondeadaPorCodigo(porCodigo));
    d->MntExe = imp.Exento;
    d->MntNeto = imp.Neto;
    d->MntIVA = imp.IVA;
    d->MntTotal = imp.Total;
    if (FDoc.Texto(QStringLiteral("TCOMP_IN_V")) == FueraDePlazo && !FDoc.Logico(QStringLiteral("REBAJA_DEB")))
        d->IVAFueraPlazo = d->MntIVA;
}

void TGeneradorLibrosVtas::AcumularSegmento()
{
    const qint32 tipo = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    TDTEIEV_ResumenSegmento* s = FLibro->GetResumenSegmentoByTpoDoc(tipo);
    if (!s) {
        s = FLibro->AddResumenSegmento();
        s->TpoDoc = tipo;
        s->TasaIva = ImportesFila(false).Tasa;
    }
    const int signo = SignoComprobante();
    const bool anulado = FDoc.Logico(QStringLiteral("ANULADO"));
    s->TotDoc += signo;
    if (anulado)
        s->TotAnulado += signo;
    else
        s->TotEmitidos += signo;

    // Only the document's own rows: the type alone would take the taxes of the documents that follow. The rows of
    // one SII code count in the document's total as one amount rounded to the peso, as the document declares them.
    std::map<qint32, double> porCodigo;
    TDataSet* ds = FImp.Abierto();
    const TClave clave = ClaveComprobante();
    while (ds && !ds->Eof() && ImpuestoDe(clave) && FImp.Tipo(QStringLiteral("T_DOC_DTE")) == tipo) {
        if (!anulado) {
            const qint32 codigo = FImp.Entero(QStringLiteral("COD_SII"));
            TDTEIECV_TotOtrosImp* t = s->GetTotOtrosImpByCodImp(codigo);
            if (!t) {
                t = s->AddTotOtrosImp();
                t->CodImp = codigo;
            }
            const double monto = FImp.Numero(QStringLiteral("IMPORTE"));
            t->TotMntImp += signo * monto;
            porCodigo[codigo] += monto;
        }
        ds->Next();
    }
    const TImportesDeclarados imp = Declarados(SumaRedondeadaPorCodigo(porCodigo));
    s->TotMntExe += signo * imp.Exento;
    s->TotMntNeto += signo * imp.Neto;
    s->TotMntIVA += signo * imp.IVA;
    s->TotMntTotal += signo * imp.Total;
}

void TGeneradorLibrosVtas::AcumularPeriodo()
{
    const qint32 tipo = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    TDTEIEV_ResumenPeriodo* p = FLibro->GetResumenPeriodoByTpoDoc(tipo);
    if (!p) {
        p = FLibro->AddResumenPeriodo();
        p->TpoDoc = tipo;
    }
    const int signo = SignoComprobante();
    const bool anulado = FDoc.Logico(QStringLiteral("ANULADO"));
    p->TotDoc += signo;
    if (anulado)
        p->TotAnulado += signo;

    std::map<qint32, double> porCodigo;
    TDataSet* ds = FImp.Abierto();
    const TClave clave = ClaveComprobante();
    while (ds && !ds->Eof() && ImpuestoDe(clave) && FImp.Tipo(QStringLiteral("T_DOC_DTE")) == tipo) {
        const QString codigo = FImp.Texto(QStringLiteral("COD_SII")).trimmed();
        if (codigo.isEmpty())
            throw Exception(QStringLiteral("Existen alícuotas sin código SII asociado."));
        if (!anulado) {
            const qint32 cod = StrToInt(codigo);
            TDTEIECV_TotOtrosImp* t = p->GetTotOtrosImpByCodImp(cod);
            if (!t) {
                t = p->AddTotOtrosImp();
                t->CodImp = cod;
            }
            const double monto = FImp.Numero(QStringLiteral("IMPORTE"));
            t->TotMntImp += signo * monto;
            porCodigo[cod] += monto;
        }
        ds->Next();
    }

    // An annulled document adds nothing but its count; any other adds what it declares.
    const TImportesDeclarados imp = Declarados(SumaRedondeadaPorCodigo(porCodigo));
    p->TotMntExe += signo * imp.Exento;
    p->TotMntNeto += signo * imp.Neto;
    // VAT out of term goes to its own total and, as the authority's book expects it, into the net as well; a
    // credit note's VAT out of term goes there instead of the period's VAT.
    const bool fueraDePlazo =
        FDoc.Texto(QStringLiteral("TCOMP_IN_V")) == FueraDePlazo && !FDoc.Logico(QStringLiteral("REBAJA_DEB"));
    const bool notaCredito = tipo == NotaCreditoManual || tipo == tdte61;
    const double iva = notaCredito && fueraDePlazo ? 0 : signo * imp.IVA;
    p->TotMntIVA += iva;
    double fuera = 0;
    if (fueraDePlazo) {
        fuera = signo * imp.IVA;
        p->TotIVAFueraPlazo += fuera;
        p->TotMntNeto += fuera;
    }
    p->TotMntTotal += signo * (imp.Exento + imp.Neto + imp.Otros) + iva + fuera;
}

void TGeneradorLibrosVtas::AcumularPeriodo(TDataSet* ResumenPeriodo)
{
    TColumnasLibro r;
    r.SetDataSet(ResumenPeriodo);
    TDataSet* ds = FImp.Abierto();
    for (ResumenPeriodo->First(); !ResumenPeriodo->Eof(); ResumenPeriodo->Next()) {
        const qint32 tipo = r.Tipo(QStringLiteral("T_DOC_DTE"));
        TDTEIEV_ResumenPeriodo* p = FLibro->GetResumenPeriodoByTpoDoc(tipo);
        if (!p) {
            p = FLibro->AddResumenPeriodo();
            p->TpoDoc = tipo;
        }
        p->TotDoc += r.Numero(QStringLiteral("Cantidad"));
        p->TotAnulado += r.Numero(QStringLiteral("ANULADO"));
        p->TotMntExe += r.Numero(QStringLiteral("IMPORTE_EX"));
        p->TotMntNeto += r.Numero(QStringLiteral("IMPORTE_GR"));
        p->TotMntIVA += r.Numero(QStringLiteral("IMPORTE_IV"));
        if (ds) {
            ds->First();
            while (!ds->Eof() && FImp.Tipo(QStringLiteral("T_DOC_DTE")) != tipo)
                ds->Next();
            while (!ds->Eof() && FImp.Tipo(QStringLiteral("T_DOC_DTE")) == tipo) {
                if (FImp.Texto(QStringLiteral("COD_SII")).trimmed().isEmpty())
                    throw Exception(QStringLiteral("Existen alícuotas sin código SII asociado."));
                const qint32 cod = FImp.Entero(QStringLiteral("COD_SII"));
                TDTEIECV_TotOtrosImp* t = p->GetTotOtrosImpByCodImp(cod);
                if (!t) {
                    t = p->AddTotOtrosImp();
                    t->CodImp = cod;
                }
                t->TotMntImp += FImp.Numero(QStringLiteral("IMPORTE"));
                ds->Next();
            }
        }
        p->TotMntTotal += r.Numero(QStringLiteral("IMPORTE"));
    }
}

QString TGeneradorLibrosVtas::ObtenerArchivoXML(const QString& IdLibro)
{
    TDTEIELibroVentas_XMLWriter writer(FLibro.get());
    return EscribirLibroFirmado(writer, IdLibro, ArchivoMensualTemporal(QString()));
}

// --- Sworn sales statement ------------------------------------------------------------------------------------------

void TGeneradorLibrosVtasDJ3328::GenerarCaratula()
{
    LlenarCaratulaDeclaracion(*FLibro->Caratula(), FiltroComo<TFiltroDJ3328>().FechaResolucion);
}

QString TGeneradorLibrosVtasDJ3328::ObtenerArchivoXML(const QString& IdLibro)
{
    TDTEIELibroVentasDJ3328_XMLWriter writer(FLibro.get());
    return EscribirDeclaracion(writer, IdLibro, FiltroComo<TFiltroDJ3328>().Directorio, QStringLiteral("VENTAS.xml"));
}

// --- Electronic receipts book ---------------------------------------------------------------------------------------

void TGeneradorLibrosBoletasElectronicas::GenerarCaratula()
{
    const TFiltroLibroBoletas& filtro = FiltroComo<TFiltroLibroBoletas>();
    TGeneradorLibrosVtas::GenerarCaratula();
    TDTELibroVenta_Caratula& c = *FLibro->Caratula();
    c.TipoLibro = QStringLiteral("ESPECIAL");
    c.FchResol = filtro.FechaResolucion;
    c.NroResol = filtro.ResolucionSIIBoletas;
}

void TGeneradorLibrosBoletasElectronicas::GenerarDetalle()
{
    TGeneradorLibrosVtas::GenerarDetalle();
    TDTEIEV_Detalle* d = FLibro->GetUltimoDetalle();
    if (FDoc.Existe(QStringLiteral("COD_CLIENT")))
        d->CodIntCli = FDoc.Texto(QStringLiteral("COD_CLIENT"));
    d->FchDoc = FDoc.Fecha(QStringLiteral("FECHA_EMIS"));
    if (FDoc.Entero(QStringLiteral("IND_SERVIC")) == 4)
        d->TotTicketBoleta = FDoc.Numero(QStringLiteral("CANTIDAD_TICKETS"));
    double suma = 0;
    for (const TDTEIECV_OtrosImp* o : d->OtrosImp())
        suma += o->MntImp;
    d->ImporteOtrosImp = suma;
}

QString TGeneradorLibrosBoletasElectronicas::ObtenerArchivoXML(const QString& IdLibro)
{
    const TFiltro& filtro = FiltroComo<TFiltroLibroBoletas>();
    TDTEIELibroBoletas_XMLWriter writer(FLibro.get());
    writer.SetIDEnvioLibro(IdLibro);
    const QString archivo =
        ArchivoTemporal(filtro.TipoLibro() + filtro.TipoEnvio() + FechaArchivo(QStringLiteral("yyyymm")) + ".xml");
    // The receipts book declares its own Signature element, in the DTE namespace: this signer only.
    EscribirFirmado(
        writer.OnSign, [&] { writer.WriteXMLToFile(archivo); }, EspacioDTE.toUtf8());
    UpdateXml(archivo);
    return archivo;
}

// --- Folio-consumption report ---------------------------------------------------------------------------------------

TGeneradorReporteConsumoFolios::TGeneradorReporteConsumoFolios() = default;
TGeneradorReporteConsumoFolios::~TGeneradorReporteConsumoFolios() = default;

void TGeneradorReporteConsumoFolios::InicializarSegmentos()
{
    for (const qint32 tipo : {qint32(tdte39), qint32(tdte41), qint32(tdte61)}) {
        if (!FReporte->GetResumenSegmentoByTpoDoc(tipo))
            FReporte->AddResumenSegmento()->TpoDoc = tipo;
        ReiniciarSegmento(tipo);
    }
}

void TGeneradorReporteConsumoFolios::ReiniciarSegmento(qint32 TpoDoc)
{
    TDTEIEV_ResumenSegmento* s = FReporte->GetResumenSegmentoByTpoDoc(TpoDoc);
    if (!s)
        return;
    s->TotDoc = 0;
    s->TotAnulado = 0;
    s->TotEmitidos = 0;
    s->TotMntExe = 0;
    s->TotMntNeto = 0;
    s->TotMntIVA = 0;
    s->TotMntTotal = 0;
    s->TasaIva = 0;
}

void TGeneradorReporteConsumoFolios::LiberarDetalles()
{
    if (FReporte->Detalle().Count() > 0)
        FReporte->RemoveAllDetalle();
}

void TGeneradorReporteConsumoFolios::GenerarCaratula()
{
    const TFiltroReporteBoletas& filtro = FiltroComo<TFiltroReporteBoletas>();
    InicializarSegmentos();
    TDTEReporteConsumoFolios_Caratula& c = *FReporte->Caratula();
    if (filtro.EsReporteCentralizado) {
        c.RutEmisorLibro = RutLibro(filtro.Rut);
        c.FchResol = filtro.FechaInclusionBoleta();
        c.NroResol = filtro.NroResolucionBoleta();
    } else {
        c.RutEmisorLibro = RutEmpresa();
        c.FchResol = DatosEmisor.FechaInclusionBoleta;
        c.NroResol = DatosEmisor.NroResolucionBoleta;
    }
    c.RutEnvia = RutCertificado();
    c.FechaInicioResumen = filtro.FechaDesde();
    c.FechaFinalResumen = filtro.FechaDesde();
    c.FechaHoraFirma = filtro.FechaDesde();
    c.SecuenciaEnvio = filtro.Secuencia;
}

void TGeneradorReporteConsumoFolios::AcumularSegmentoReporte()
{
    const qint32 tipo = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    TDTEIEV_ResumenSegmento* s = FReporte->GetResumenSegmentoByTpoDoc(tipo);
    if (!s)
        throw Exception(QStringLiteral("Error, falta crear el segmento"));
    s->TotDoc += 1;
    if (FDoc.Logico(QStringLiteral("ANULADO")))
        s->TotAnulado += 1;
    else
        s->TotEmitidos += 1;
    // The report carries what each document declares; an annulled one only its folio. Credit notes add positive
    // amounts.
    const TImportesDeclarados imp = Declarados(0, true);
    s->TotMntExe += imp.Exento;
    s->TotMntNeto += imp.Neto;
    s->TotMntIVA += imp.IVA;
    s->TotMntTotal = s->TotMntExe + s->TotMntNeto + s->TotMntIVA;
}

void TGeneradorReporteConsumoFolios::AcumularSegmento() { AcumularSegmentoReporte(); }

void TGeneradorReporteConsumoFolios::GenerarDetalle()
{
    TDTEIEV_Detalle* d = FReporte->AddDetalle();
    d->TpoDoc = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    d->NroDoc = NumeroFolio(FDoc.Texto(QStringLiteral("N_COMP")));
    d->EstaAnulado = FDoc.Logico(QStringLiteral("ANULADO"));
}

QString TGeneradorReporteConsumoFolios::NombreArchivo(const QString& Fecha) const
{
    const TFiltroReporteBoletas& filtro = FiltroComo<TFiltroReporteBoletas>();
    const QString rut = RutEnNombreArchivo(FReporte->Caratula()->RutEmisorLibro);
    return (rut.isEmpty() ? QString() : rut + u'_') + filtro.TipoLibro() + u'_' + Fecha + u'_' +
           QString::number(filtro.Secuencia) + QStringLiteral(".xml");
}

QString TGeneradorReporteConsumoFolios::ObtenerArchivoXML(const QString& IdLibro)
{
    TDTEIEReporteConsumoFolios_XMLWriter writer(FReporte.get());
    const QString nombre = NombreArchivo(FechaArchivo(QStringLiteral("dd-mm-yyyy")));
    return GuardarPendienteEnCarpeta(EscribirLibroFirmado(writer, IdLibro, ArchivoTemporal(nombre)),
                                     FiltroComo<TFiltroReporteBoletas>().PathToSave, nombre,
                                     QStringLiteral("archivo del reporte de consumo de folios"));
}

// --- Daily sales summary --------------------------------------------------------------------------------------------

void TGeneradorResumenVentasDiarias::InicializarSegmentos()
{
    for (const qint32 tipo : {qint32(tdte39), qint32(tdte41)}) {
        if (!FReporte->GetResumenSegmentoByTpoDoc(tipo))
            FReporte->AddResumenSegmento()->TpoDoc = tipo;
        ReiniciarSegmento(tipo);
    }
}

void TGeneradorResumenVentasDiarias::AcumularSegmento()
{
    AcumularSegmentoReporte();
    const qint32 tipo = FDoc.Tipo(QStringLiteral("T_DOC_DTE"));
    if (tipo == tdte39)
        FReporte->GetResumenSegmentoByTpoDoc(tipo)->TasaIva = FDoc.Numero(QStringLiteral("TASAIMP"));
}

QString TGeneradorResumenVentasDiarias::ObtenerArchivoXML(const QString& IdLibro)
{
    TDTEIEResumenVentasDiarias_XMLWriter writer(FReporte.get());
    const QString nombre = NombreArchivo(FechaArchivo(QStringLiteral("yyyymmdd")));
    return GuardarPendienteEnCarpeta(EscribirLibroFirmado(writer, IdLibro, ArchivoTemporal(nombre)),
                                     FiltroComo<TFiltroReporteBoletas>().PathToSave, nombre,
                                     QStringLiteral("archivo del resumen de ventas diarias"));
}
