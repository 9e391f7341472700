#include "registry/uConciliacionDocumentos.h"

#include "registry/Qx.Share.StringTokenizer.h"
#include "registry/uRegistroSQL.h"
#include "registry/udmRegistroDeComprasYVentas.h"

#include "data/UadoUtils.h"
#include "dte/authority/SiiHttp.h"
#include "dte/model/uTiposDTE.h"
#include "foundation/uQxStrUtils.h"
#include "foundation/uQxWriteToLog.h"
#include "platform/db/SqlText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <QFile>
#include <QHash>

#include <cmath>
#include <optional>

namespace {

// The fields of a recordset looked up once by name (ignoring case); values read with the data layer's rules
// (Null and Empty give the default).
class TColumnas {
public:
    explicit TColumnas(db::Recordset* Rs) : FRs(Rs) {}
    db::Field& Campo(const QString& ANombre)
    {
        auto it = FCampos.constFind(ANombre);
        if (it != FCampos.cend())
            return *it.value();
        db::Field* f = &FRs->FieldByName(ANombre);
        FCampos.insert(ANombre, f);
        return *f;
    }
    QString Texto(const QString& ANombre)
    {
        const Variant v = Campo(ANombre).Value();
        return v.IsClear() ? QString() : TVandrelRecordset::FieldAsString(v);
    }
    int Entero(const QString& ANombre)
    {
        const Variant v = Campo(ANombre).Value();
        return v.IsClear() ? 0 : TVandrelRecordset::FieldAsInteger(v);
    }
    long double Importe(const QString& ANombre) { return ImporteDeValor(Campo(ANombre).Value()); }
    bool Tiene(const QString& ANombre) const { return TQxDB::FieldExists(FRs, ANombre); }
    TDateTime Fecha(const QString& ANombre) { return TextoAFecha(Texto(ANombre).trimmed()); }

private:
    db::Recordset* FRs;
    QHash<QString, db::Field*> FCampos;
};

// The number before the first ASeparador of ATexto, removing both; the whole text is not a number without one.
int NumeroHasta(QString& ATexto, QChar ASeparador)
{
    const qsizetype p = ATexto.indexOf(ASeparador);
    const QString numero = p < 0 ? QString() : ATexto.left(p);
    ATexto.remove(0, p < 0 ? 0 : p + 1);
    return StrToInt(numero);
}

bool TieneColumna(db::Recordset* Rs, const QString& ANombre) { return TQxDB::FieldExists(Rs, ANombre); }

}  // namespace

const QStringList& ColumnasCompras()
{
    static const QStringList c = {
        "Nro",
        "Tipo Doc",
        "Tipo Compra",
        "RUT Proveedor",
        "Razon Social",
        "Folio",
        "Fecha Docto",
        "Fecha Recepcion",
        "Monto Exento",
        "Monto Neto",
        "Monto IVA Recuperable",
        "Monto Iva No Recuperable",
        "Codigo IVA No Rec.",
        "Monto Total",
        "Monto Neto Activo Fijo",
        "IVA Activo Fijo",
        "IVA uso Comun",
        "Impto. Sin Derecho a Credito",
        "IVA No Retenido",
        "NCE o NDE sobre Fact. de Compra",
        "Codigo Otro Impuesto",
        "Valor Otro Impuesto",
        "Tasa Otro Impuesto",
    };
    return c;
}

const QStringList& ColumnasDistintivasCompras()
{
    static const QStringList c = {"Fecha Acuse", "Tabacos Puros", "Tabacos Cigarrillos", "Tabacos Elaborados"};
    return c;
}

const QStringList& ColumnasVentas()
{
    static const QStringList c = {
        "Nro",
        "Tipo Doc",
        "Tipo Venta",
        "Rut cliente",
        "Razon Social",
        "Folio",
        "Fecha Docto",
        "Fecha Recepcion",
        "Fecha Acuse Recibo",
        "Fecha Reclamo",
        "Monto Exento",
        "Monto Neto",
        "Monto IVA",
        "Monto total",
        "IVA Retenido Total",
        "IVA Retenido Parcial",
        "IVA no retenido",
        "IVA propio",
        "IVA Terceros",
        "RUT Emisor Liquid. Factura",
        "Neto Comision Liquid. Factura",
        "Exento Comision Liquid. Factura",
        "IVA Comision Liquid. Factura",
        "IVA fuera de plazo",
        "Tipo Docto. Referencia",
        "Folio Docto. Referencia",
        "Num. Ident. Receptor Extranjero",
        "Nacionalidad Receptor Extranjero",
        "Credito empresa constructora",
        "Impto. Zona Franca (Ley 18211)",
        "Garantia Dep. Envases",
        "Indicador Venta sin Costo",
        "Indicador Servicio Periodico",
        "Monto No facturable",
        "Total Monto Periodo",
        "Venta Pasajes Transporte Nacional",
        "Venta Pasajes Transporte Internacional",
        "Numero Interno",
        "Codigo Sucursal",
        "NCE o NDE sobre Fact. de Compra",
        "Codigo Otro Imp.",
        "Valor Otro Imp.",
        "Tasa Otro Imp.",
    };
    return c;
}

TDateTime TextoAFecha(const QString& Texto)
{
    if (Texto.trimmed().isEmpty())
        return 0;
    QString s = Texto;
    const QChar separador = s.contains(u'/') ? u'/' : u'-';
    const int dia = NumeroHasta(s, separador);
    const int mes = NumeroHasta(s, separador);
    const int anio = StrToInt(s.left(4));
    s.remove(0, 5);
    int hora = 0;
    int minuto = 0;
    int segundo = 0;
    if (!s.isEmpty()) {
        hora = NumeroHasta(s, u':');
        minuto = StrToInt(s.left(2));
        s.remove(0, 2);
        // The registry's reception times carry their seconds.
        if (s.startsWith(u':')) {
            segundo = StrToInt(s.mid(1, 2));
            s.remove(0, 3);
        }
        if (s.trimmed().toUpper().contains(QStringLiteral("P.M.")) && hora < 12)
            hora += 12;
    }
    return EncodeDate(anio, mes, dia) + EncodeTime(hora, minuto, segundo, 0);
}

namespace {

// Upper case without accents: "Común" and "COMUN" compare equal.
QString SinAcentos(const QString& Texto)
{
    QString r;
    const QString d = Texto.toUpper().normalized(QString::NormalizationForm_D);
    r.reserve(d.size());
    for (const QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            r += c;
    return r;
}

// The columns of another tax of a row, by the file's kind.
QString CodigoOtroImpuesto(bool EsCompras)
{
    return EsCompras ? QStringLiteral("Codigo Otro Impuesto") : QStringLiteral("Codigo Otro Imp.");
}
QString ValorOtroImpuesto(bool EsCompras)
{
    return EsCompras ? QStringLiteral("Valor Otro Impuesto") : QStringLiteral("Valor Otro Imp.");
}

}  // namespace

int TipoTransaccionDesdeTexto(const QString& Texto)
{
    const QString t = SinAcentos(Texto);
    if (t == QStringLiteral("DEL GIRO"))
        return 1;
    static const std::pair<const char*, int> contiene[] = {
        {"SUPERMERCADO", 2}, {"ADQUISICION", 9},        {"BIENES RAICES", 9},  {"ACTIVO FIJO", 4}, {"USO COMUN", 5},
        {"CREDITO", 6},      {"IVA NO RECUPERABLE", 6}, {"NO CORRESPONDE", 7}, {"NO CORRESP.", 7},
    };
    for (const auto& [texto, tipo] : contiene)
        if (t.contains(QLatin1String(texto)))
            return tipo;
    return 1;
}

namespace {

// The largest whole amount the currency type holds: 922.337.203.685.477.
constexpr long double MayorImporteMoneda = 922337203685477.0L;

// A plain decimal text ("-123", "123.45", "123,45"), as a long double, which holds 19 digits whole; nullopt for any
// other text.
std::optional<long double> ImporteDeTexto(const QString& Texto)
{
    const QString t = Texto.trimmed();
    qsizetype i = 0;
    const bool negativo = i < t.size() && t[i] == u'-';
    if (negativo || (i < t.size() && t[i] == u'+'))
        ++i;
    long double entero = 0;
    long double fraccion = 0;
    long double escala = 1;
    bool digitos = false;
    bool separador = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            digitos = true;
            if (separador) {
                escala /= 10;
                fraccion += (c.unicode() - u'0') * escala;
            } else {
                entero = entero * 10 + (c.unicode() - u'0');
            }
        } else if ((c == u'.' || c == u',') && !separador) {
            separador = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digitos)
        return std::nullopt;
    const long double v = entero + fraccion;
    return negativo ? -v : v;
}

}  // namespace

long double ImporteDeValor(const Variant& AValor)
{
    if (AValor.IsClear() || AValor.ToString().isEmpty())
        return 0;
    switch (AValor.Type()) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
        return static_cast<long double>(AValor.ToInt64());
    case VarType::Double:
        if (std::fabs(AValor.ToDouble()) > static_cast<double>(MayorImporteMoneda))
            return AValor.ToDouble();
        break;
    case VarType::Decimal:
    case VarType::String:
        // Past the currency type, the text's own digits.
        if (const std::optional<long double> v = ImporteDeTexto(AValor.ToString());
            v && std::fabs(*v) > MayorImporteMoneda)
            return *v;
        break;
    default:
        break;
    }
    return static_cast<long double>(AValor.ToCurrency().Raw()) / Currency::Scale;
}

qint64 FolioRegistro(const QString& Texto)
{
    const QString t = Texto.trimmed();
    bool digitos = !t.isEmpty() && t.size() <= 10;
    for (const QChar c : t)
        digitos = digitos && c >= u'0' && c <= u'9';
    if (!digitos)
        throw EConvertError(QStringLiteral("'%1' no es un folio válido").arg(t));
    return t.toLongLong();
}

TFilaRegistro ClaseFilaRegistro(const QString& Nro, const QString& Folio, const QString& CodigoOtroImpuesto,
                                const QString& ValorOtroImpuesto, bool HayDocumentoAnterior)
{
    const bool sinNro = Nro.trimmed().isEmpty();
    const bool otroImpuesto = !CodigoOtroImpuesto.trimmed().isEmpty() || !ValorOtroImpuesto.trimmed().isEmpty();
    if ((sinNro || Folio.trimmed().isEmpty()) && otroImpuesto && HayDocumentoAnterior)
        return TFilaRegistro::Continuacion;
    return sinNro ? TFilaRegistro::Resumen : TFilaRegistro::Documento;
}

TEnumEstados EstadoCompra(const QString& Estado, const QString& Registrado, int TipoTransaccion)
{
    if (TipoTransaccion == 7)
        return eNoIncluir;
    if (Registrado == QStringLiteral("X"))
        return eSinAsignar;
    if (Estado == QStringLiteral("OK"))
        return eRegistro;
    if (Estado == QStringLiteral("PE"))
        return ePendiente;
    if (Estado == QStringLiteral("RE"))
        return eReclamado;
    return eSinAsignar;
}

TEnumEstados EstadoVenta(const QString& Estado)
{
    const TEstadoDE e = EstadoDEDesdeTexto(Estado.toUpper());
    if (EsAceptadoDE(e))
        return eResumenVenta;
    if (e == TEstadoDE::Pendiente)
        return ePendiente;
    if (e == TEstadoDE::Rechazado)
        return eRechazado;
    return eSinAsignar;
}

TConciliacionDocumentos::TConciliacionDocumentos(TdmRegistroDeComprasYVentas& AModulo)
    : FModulo(AModulo), FComparador(std::make_unique<TComparadorComprobantesChile>())
{}

TConciliacionDocumentos::~TConciliacionDocumentos() = default;

void TConciliacionDocumentos::Vaciar()
{
    FFiltroComprobantes.clear();
    FFiltroRuts.clear();
    FDocumentosRegistro.clear();
    FListaRuts.clear();
    FRutsVistos.clear();
    FComparador->ListaComprobantesSII().Clear();
    FComparador->ListaComprobantesKolvy().Clear();
    FComprobantesInvalidos = 0;
}

bool TConciliacionDocumentos::ValidarArchivo(TEnumEstados ATipo, db::Recordset* Rs, const QString& ANombre) const
{
    // The columns the kind needs and lacks, and those of another kind it has: the message names them.
    QStringList faltan, sobran;
    auto exigir = [&](const QStringList& AColumnas) {
        for (const QString& c : AColumnas)
            if (!TieneColumna(Rs, c))
                faltan << c;
    };
    auto prohibir = [&](const QStringList& AColumnas) {
        for (const QString& c : AColumnas)
            if (TieneColumna(Rs, c))
                sobran << c;
    };
    const QStringList& distintivas = ColumnasDistintivasCompras();
    const QStringList tabacos = distintivas.mid(1);
    bool conocido = true;
    switch (ATipo) {
    case eRegistro:
        exigir(ColumnasCompras());
        exigir(distintivas);
        break;
    case ePendiente:
    case eReclamado:
        exigir(ColumnasCompras());
        prohibir(distintivas);
        break;
    case eNoIncluir:
        exigir(ColumnasCompras());
        exigir({distintivas.front()});
        prohibir(tabacos);
        break;
    case eResumenVenta:
        exigir(ColumnasVentas());
        break;
    default:
        conocido = false;
        break;
    }
    if (conocido && faltan.isEmpty() && sobran.isEmpty())
        return true;
    const auto lista = [](const QStringList& AColumnas) {
        return u'"' + AColumnas.join(QStringLiteral("\", \"")) + u'"';
    };
    QString motivo;
    if (!faltan.isEmpty())
        motivo =
            (faltan.size() == 1 ? QStringLiteral("le falta la columna ") : QStringLiteral("le faltan las columnas ")) +
            lista(faltan);
    if (!sobran.isEmpty())
        motivo += (motivo.isEmpty() ? QString() : QStringLiteral(" y ")) +
                  (sobran.size() == 1 ? QStringLiteral("tiene la columna %1, propia de otro tipo de archivo")
                                      : QStringLiteral("tiene las columnas %1, propias de otro tipo de archivo"))
                      .arg(lista(sobran));
    throw Exception(QStringLiteral("El archivo ") + ANombre + QStringLiteral(" es inválido") +
                    (motivo.isEmpty() ? QString() : QStringLiteral(": ") + motivo + u'.'));
}

namespace {

void LlenarCompra(TComprobanteChileItem& AItem, TColumnas& c, bool EsSII, TEnumEstados Estado)
{
    AItem.SetTDocDTE(StrToInt(c.Texto(QStringLiteral("Tipo Doc")).trimmed()));
    AItem.SetFolio(EsSII ? FolioRegistro(c.Texto(QStringLiteral("Folio")))
                         : StrToInt64(c.Texto(QStringLiteral("Folio")).trimmed()));
    AItem.SetFechaDocto(c.Fecha(QStringLiteral("Fecha Docto")));
    AItem.SetFechaRecepcionSII(c.Fecha(QStringLiteral("Fecha Recepcion")));
    AItem.SetMontoExento(c.Importe(QStringLiteral("Monto Exento")));
    AItem.SetMontoNeto(c.Importe(QStringLiteral("Monto Neto")));
    AItem.SetIVARecuperable(c.Importe(QStringLiteral("Monto IVA Recuperable")));
    AItem.SetIVANoRecuperable(c.Importe(QStringLiteral("Monto Iva No Recuperable")));
    AItem.SetMontoTotal(c.Importe(QStringLiteral("Monto Total")));
    AItem.SetValorOtrosImpuestos(c.Importe(QStringLiteral("Valor Otro Impuesto")));
    // The registry writes the purchase type as a text; the books keep its number.
    AItem.SetTipoTransaccion(EsSII ? TipoTransaccionDesdeTexto(c.Texto(QStringLiteral("Tipo Compra")).trimmed())
                                   : c.Entero(QStringLiteral("Tipo Compra")));
    AItem.SetIVAUsoComun(c.Importe(QStringLiteral("IVA uso Comun")));
    AItem.SetRut(c.Texto(QStringLiteral("RUT Proveedor")));
    if (EsSII) {
        AItem.SetCodigo(QString());
        AItem.SetRazonSocial(QString());
        AItem.SetTComp(QString());
        AItem.SetNComp(QString());
        // A purchase the registry marks as not to be included is one, whichever file lists it (as in the books).
        AItem.SetEstado(AItem.TipoTransaccion() == 7 ? eNoIncluir : Estado);
    } else {
        AItem.SetCodigo(c.Texto(QStringLiteral("CODIGO")));
        AItem.SetRazonSocial(c.Texto(QStringLiteral("RAZON_SOCIAL")));
        AItem.SetEstado(EstadoCompra(c.Texto(QStringLiteral("ESTADO")), c.Texto(QStringLiteral("REGISTRADO")),
                                     AItem.TipoTransaccion()));
        AItem.SetRegistrado(c.Texto(QStringLiteral("REGISTRADO")));
        AItem.SetTComp(c.Texto(QStringLiteral("TCOMP")));
        AItem.SetNComp(c.Texto(QStringLiteral("NCOMP")));
    }
}

void LlenarVenta(TComprobanteChileItem& AItem, TColumnas& c, bool EsSII, TEnumEstados Estado)
{
    AItem.SetTDocDTE(StrToInt(c.Texto(QStringLiteral("Tipo Doc")).trimmed()));
    AItem.SetTipoTransaccion(TipoTransaccionDesdeTexto(c.Texto(QStringLiteral("Tipo Venta")).trimmed()));
    AItem.SetRut(c.Texto(QStringLiteral("Rut cliente")));
    AItem.SetRazonSocial(c.Texto(QStringLiteral("Razon Social")));
    AItem.SetFolio(EsSII ? FolioRegistro(c.Texto(QStringLiteral("Folio")))
                         : StrToInt64(c.Texto(QStringLiteral("Folio")).trimmed()));
    AItem.SetFechaDocto(c.Fecha(QStringLiteral("Fecha Docto")));
    AItem.SetFechaRecepcionSII(c.Fecha(QStringLiteral("Fecha Recepcion")));
    AItem.SetFechaReclamo(c.Fecha(QStringLiteral("Fecha Reclamo")));
    AItem.SetMontoExento(c.Importe(QStringLiteral("Monto Exento")));
    AItem.SetMontoNeto(c.Importe(QStringLiteral("Monto Neto")));
    AItem.SetIVAUsoComun(c.Importe(QStringLiteral("Monto IVA")));
    AItem.SetMontoTotal(c.Importe(QStringLiteral("Monto Total")));
    // The row's own other tax; the continuation rows after it add theirs.
    if (c.Tiene(QStringLiteral("Valor Otro Imp.")))
        AItem.SetValorOtrosImpuestos(c.Importe(QStringLiteral("Valor Otro Imp.")));
    if (EsSII) {
        AItem.SetCodigo(QString());
        AItem.SetTComp(QString());
        AItem.SetNComp(QString());
        AItem.SetEstado(Estado);
    } else {
        AItem.SetCodigo(c.Texto(QStringLiteral("CODIGO")));
        AItem.SetTComp(c.Texto(QStringLiteral("TCOMP")));
        AItem.SetNComp(c.Texto(QStringLiteral("NCOMP")));
        AItem.SetEstado(EstadoVenta(c.Texto(QStringLiteral("ESTADO"))));
    }
}

}  // namespace

void TConciliacionDocumentos::CargarComprobantes(db::Recordset* Rs, TEnumEstados Estado, bool EsSII)
{
    if (!TQxDB::IsValid(Rs) || Rs->RecordCount() == 0)
        return;
    TComprobanteChileList& lista = EsSII ? FComparador->ListaComprobantesSII() : FComparador->ListaComprobantesKolvy();
    const bool consolidado = FModulo.EsConsolidado();
    TColumnas c(Rs);
    const bool conOtroImpuesto =
        EsSII && TieneColumna(Rs, CodigoOtroImpuesto(FEsCompras)) && TieneColumna(Rs, ValorOtroImpuesto(FEsCompras));
    TComprobanteChileItem* anterior = nullptr;
    for (TQxDB::MoveFirst(Rs); !Rs->Eof(); TQxDB::MoveNext(Rs)) {
        if (EsSII) {
            const TFilaRegistro clase = ClaseFilaRegistro(
                c.Texto(QStringLiteral("Nro")), c.Texto(QStringLiteral("Folio")),
                conOtroImpuesto ? c.Texto(CodigoOtroImpuesto(FEsCompras)) : QString(),
                conOtroImpuesto ? c.Texto(ValorOtroImpuesto(FEsCompras)) : QString(), anterior != nullptr);
            if (clase == TFilaRegistro::Resumen)
                continue;
            if (clase == TFilaRegistro::Continuacion) {
                try {
                    anterior->SetValorOtrosImpuestos(anterior->ValorOtrosImpuestos() +
                                                     c.Importe(ValorOtroImpuesto(FEsCompras)));
                } catch (const Exception&) {
                    ++FComprobantesInvalidos;
                    ManagedLog().Write(ltError, QStringLiteral("El comprobante T: %1 Folio: %2 tiene un valor de otro "
                                                               "impuesto inválido: %3")
                                                    .arg(QString::number(anterior->TDocDTE()),
                                                         QString::number(anterior->Folio()),
                                                         c.Texto(ValorOtroImpuesto(FEsCompras))));
                }
                continue;
            }
        }
        TComprobanteChileItem& item = *lista.AddComprobanteChile();
        anterior = &item;
        try {
            if (FEsCompras)
                LlenarCompra(item, c, EsSII, Estado);
            else
                LlenarVenta(item, c, EsSII, Estado);
            if (consolidado && !EsSII)
                item.SetSucursal(c.Entero(QStringLiteral("SUCURSAL")));
        } catch (const Exception&) {
            ++FComprobantesInvalidos;
            ManagedLog().Write(ltError, QStringLiteral("El comprobante T: ") + c.Texto(QStringLiteral("Tipo Doc")) +
                                            QStringLiteral(" Folio: ") + c.Texto(QStringLiteral("Folio")).trimmed() +
                                            QStringLiteral(" Tiene un número de folio inválido."));
        }
    }
}

void TConciliacionDocumentos::ArmarFiltros(db::Recordset* Rs)
{
    const registro::TColumnasFiltroConciliacion columnas =
        registro::ColumnasFiltroConciliacion(FEsCompras, FModulo.EsConsolidado());
    const QString columnaRut = FEsCompras ? QStringLiteral("RUT Proveedor") : QStringLiteral("RUT Cliente");
    if (!TQxDB::IsValid(Rs) || Rs->RecordCount() == 0)
        return;
    TColumnas c(Rs);
    const bool conOtroImpuesto =
        TieneColumna(Rs, CodigoOtroImpuesto(FEsCompras)) && TieneColumna(Rs, ValorOtroImpuesto(FEsCompras));
    bool hayDocumento = false;
    for (TQxDB::MoveFirst(Rs); !Rs->Eof(); TQxDB::MoveNext(Rs)) {
        const TFilaRegistro clase =
            ClaseFilaRegistro(c.Texto(QStringLiteral("Nro")), c.Texto(QStringLiteral("Folio")),
                              conOtroImpuesto ? c.Texto(CodigoOtroImpuesto(FEsCompras)) : QString(),
                              conOtroImpuesto ? c.Texto(ValorOtroImpuesto(FEsCompras)) : QString(), hayDocumento);
        if (clase == TFilaRegistro::Continuacion)
            continue;
        hayDocumento = hayDocumento || clase == TFilaRegistro::Documento;
        // A row whose type or folio cannot be read names no document: neither it nor its RUT goes into the
        // filters (a folio of more than 10 digits would otherwise be compared as written).
        bool tipoValido = false;
        c.Texto(QStringLiteral("Tipo Doc")).trimmed().toInt(&tipoValido);
        try {
            FolioRegistro(c.Texto(QStringLiteral("Folio")));
        } catch (const EConvertError&) {
            tipoValido = false;
        }
        if (!tipoValido)
            continue;
        TDocumentoRegistro d;
        d.Tipo = c.Texto(QStringLiteral("Tipo Doc")).trimmed();
        d.Folio = LPadChar(c.Texto(QStringLiteral("Folio")).trimmed(), u'0', quint8(columnas.AnchoFolio));
        d.Rut = c.Texto(columnaRut);
        if (!FFiltroComprobantes.isEmpty())
            FFiltroComprobantes += QStringLiteral("\r OR \r");
        FFiltroComprobantes += registro::CondicionDocumentoRegistro(columnas, d.Tipo, d.Folio, d.Rut);
        FDocumentosRegistro.append(d);
        const QString rut = db::SqlQuoted(d.Rut);
        if (!FRutsVistos.contains(rut)) {
            FRutsVistos.insert(rut);
            FListaRuts.append(d.Rut);
            FFiltroRuts += FFiltroRuts.isEmpty() ? rut : QStringLiteral(", ") + rut;
        }
    }
    if (!FFiltroComprobantes.isEmpty())
        FFiltroComprobantes = u'(' + FFiltroComprobantes + u')';
}

long double TConciliacionDocumentos::ImporteDeCampo(db::Recordset* Rs, const QString& ACampo)
{
    return ImporteDeValor(Rs->FieldByName(ACampo).Value());
}

void TConciliacionDocumentos::CargarComprobantesKolvy(TDateTime APeriodo, const QList<TArchivoRegistro>& AArchivos)
{
    TParamConciliadorDocumentos param;
    param.SetEsVentas(!FEsCompras);
    for (const TArchivoRegistro& a : AArchivos) {
        if (a.Nombre.isEmpty())
            continue;
        switch (a.Tipo) {
        case eRegistro:
            param.SetRegistro(true);
            break;
        case ePendiente:
            param.SetPendiente(true);
            break;
        case eNoIncluir:
            param.SetNoIncluir(true);
            break;
        case eReclamado:
            param.SetReclamado(true);
            break;
        default:
            break;
        }
    }
    param.SetPeriodo(APeriodo);
    param.SetFiltroRuts(FFiltroRuts);
    param.SetFiltroComprobantes(FFiltroComprobantes);
    param.SetDocumentosRegistro(FDocumentosRegistro);
    param.SetListaRuts(FListaRuts);
    const std::unique_ptr<db::Recordset> rs = FModulo.ObtenerDocumentosAConciliar(param);
    CargarComprobantes(rs.get(), eSinAsignar, false);
}

void TConciliacionDocumentos::CompletarCodigos()
{
    if (FFiltroRuts.isEmpty())
        return;
    const std::unique_ptr<db::Recordset> rs = FEsCompras ? FModulo.ObtenerCodigoYRazonSocial(FFiltroRuts, FListaRuts)
                                                         : FModulo.ObtenerCodigosClientes(FFiltroRuts, FListaRuts);
    CompletarCodigosDesde(rs.get());
}

void TConciliacionDocumentos::CompletarCodigosDesde(db::Recordset* Rs)
{
    if (!TQxDB::IsValid(Rs) || Rs->RecordCount() == 0)
        return;
    // Every RUT of the lookup with its first row and how many rows it has: one pass instead of a filter per
    // document.
    struct TCoincidencia {
        QString Codigo;
        QString RazonSocial;
        int Filas = 0;
    };
    QHash<QString, TCoincidencia> porRut;
    TColumnas c(Rs);
    for (TQxDB::MoveFirst(Rs); !Rs->Eof(); TQxDB::MoveNext(Rs)) {
        TCoincidencia& m = porRut[c.Texto(QStringLiteral("RUT")).toUpper()];
        if (++m.Filas == 1) {
            m.Codigo = c.Texto(QStringLiteral("CODIGO"));
            if (FEsCompras)
                m.RazonSocial = c.Texto(QStringLiteral("RAZON_SOCIAL"));
        }
    }
    TComprobanteChileList& sii = FComparador->ListaComprobantesSII();
    for (int i = 0; i < sii.Count(); ++i) {
        TComprobanteChileItem& d = *sii.GetComprobanteChileItem(i);
        auto it = porRut.constFind(d.Rut().toUpper());
        if (it == porRut.cend() || it->Filas != 1)
            continue;
        d.SetCodigo(it->Codigo);
        if (FEsCompras)
            d.SetRazonSocial(it->RazonSocial);
    }
}

namespace {

// A file saved from a download that brought a page (a gateway's, a login) instead of the registry: it is named by the
// page's title, not by the columns it lacks.
void ValidarQueNoSeaPagina(const QString& ANombre)
{
    QFile f(ANombre);
    if (!f.open(QIODevice::ReadOnly))
        return;  // the reading says why
    const QByteArray inicio = f.read(1024);
    if (!dte::EsPaginaHTML(inicio))
        return;
    f.seek(0);
    throw Exception(QStringLiteral("El archivo %1 no es un registro del SII: guarda la %2 que se recibió en su lugar. "
                                   "Descargue el registro de nuevo.")
                        .arg(ANombre, dte::ResumenRespuestaSII(QString::fromUtf8(f.read(256 * 1024)))));
}

}  // namespace

TComprobanteChileResultadoComparacionList& TConciliacionDocumentos::Conciliar(const QList<TArchivoRegistro>& AArchivos,
                                                                              TDateTime APeriodo)
{
    Vaciar();
    bool hayDocumentos = false;
    int nombrados = 0;
    for (const TArchivoRegistro& a : AArchivos) {
        if (a.Nombre.isEmpty())
            continue;
        ++nombrados;
        ValidarQueNoSeaPagina(a.Nombre);
        const std::unique_ptr<db::Recordset> rs = TStringTokenizer::GetRecordsetFromCSV(a.Nombre);
        ValidarArchivo(a.Tipo, rs.get(), a.Nombre);
        CargarComprobantes(rs.get(), a.Tipo, true);
        ArmarFiltros(rs.get());
        hayDocumentos = hayDocumentos || rs->RecordCount() > 0;
    }
    if (!hayDocumentos && nombrados == 0)
        throw Exception(QStringLiteral("No se eligió ningún archivo del registro del SII: elíjalo con \"Examinar\" (o "
                                       "escriba su ruta) y concilie de nuevo."));
    if (!hayDocumentos)
        throw ERegistroSinDocumentos(nombrados > 1 ? QStringLiteral("Los archivos seleccionados no tienen documentos.")
                                                   : QStringLiteral("El archivo seleccionado no tiene documentos."));
    CompletarCodigos();
    CargarComprobantesKolvy(APeriodo, AArchivos);
    FComparador->SetEsCompras(FEsCompras);
    return FComparador->GetListaResultados();
}
