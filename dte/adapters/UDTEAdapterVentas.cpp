/*
 * Turns each header row into one tax document of the model. Fill walks Cabecera and, inside the
 * callback it hands to AgregarDocumento, runs the steps for header, detail, instalments,
 * discounts, taxes and references on the same TDocumento. The header step must come first, because
 * the type and receipt indicators it stores steer the later ones. Detail, instalment and tax rows
 * are picked by a client filter on the document's class and number, while the reference rows are
 * taken as they stand. The adaptador functions convert the columns, and a conversion error
 * abandons the current document.
 */
#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/model/uTiposDTE.h"

#include "dte/model/uDocumentos.h"
#include "dte/model/uImpuestosDTE.h"
#include "dte/model/uIdentificadorTributario.h"
#include "dte/model/uSistema.h"
#include "foundation/Qx.Classes.NumeroComprobanteHelper.h"
#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

#include <cmath>
#include <optional>

using namespace adaptador;

namespace {

// Inclusive limit: 30 instalments pass and the 31st row makes AsignarDatosPagos raise.
constexpr int MaximoCuotas = 30;
// Characters kept of a line's description; AsignarDatosDetalle cuts the rest without an error.
constexpr int LargoMaximoDescripcion = 1000;
constexpr QChar RetornoDeCarro = u'\r';

// A decimal integer with an optional sign, nothing else (no blanks, no hexadecimal).
std::optional<qint64> EnteroDecimal(const QString& s)
{
    // Must come before the sign test, which reads the first character.
    if (s.isEmpty())
        return std::nullopt;
    // Index of the first digit. A lone "-" or "+" leaves it equal to the size and is refused next.
    qsizetype i = (s.at(0) == u'-' || s.at(0) == u'+') ? 1 : 0;
    if (i == s.size())
        return std::nullopt;
    // toLongLong ignores blanks around the number, so the form is checked character by character
    // first.
    for (qsizetype j = i; j < s.size(); ++j)
        if (s.at(j) < u'0' || s.at(j) > u'9')
            return std::nullopt;
    bool ok = false;
    // After the digit scan the conversion can only fail by overflow, and a number beyond 64 bits
    // is then reported as no integer.
    const qint64 v = s.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// "yyyy-mm-ddThh:nn:ss", as the event-ticket data carries its dates.
QString FechaHoraTicket(TDateTime Valor)
{
    // Milliseconds are decoded because the call needs the argument, then dropped without rounding.
    int y, m, d, h, n, s, ms;
    DecodeDateTime(Valor, y, m, d, h, n, s, ms);
    // Every part within its width (always, for a date the program can hold): its digits written in place.
    const auto cabe = [](int v, int tope) { return v >= 0 && v <= tope; };
    // digitos writes a fixed number of columns: a year of 10000 would lose its first digit and a
    // negative part would give characters that are not digits. Such values take the slower
    // formatting at the end, whose widths are minimums.
    if (cabe(y, 9999) && cabe(m, 99) && cabe(d, 99) && cabe(h, 99) && cabe(n, 99) && cabe(s, 99)) {
        // 19 is 10 for the date, 1 for the T and 8 for the time. The buffer starts uninitialized,
        // so the writes below must cover every position.
        QString texto(19, Qt::Uninitialized);
        QChar* q = texto.data();
        // Fills the field from right to left and then moves q past it: 7 in a width of 2 writes
        // "7", then "0" before it, giving "07".
        const auto digitos = [&q](int v, int ancho) {
            for (int i = ancho - 1; i >= 0; --i, v /= 10)
                q[i] = QChar(u'0' + v % 10);
            q += ancho;
        };
        const auto separador = [&q](char16_t c) { *q++ = QChar(c); };
        digitos(y, 4);
        separador(u'-');
        digitos(m, 2);
        separador(u'-');
        digitos(d, 2);
        separador(u'T');
        digitos(h, 2);
        separador(u':');
        digitos(n, 2);
        separador(u':');
        digitos(s, 2);
        return texto;
    }
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

// A description row's text: DESCRIPCIO, a blank, DESC_ADIC and a carriage return.
QString TextoDescripcion(const TDataSet& D)
{
    // The blank and the return are added even when both columns are empty, so the result is never
    // an empty string.
    return Texto(D, QStringLiteral("DESCRIPCIO")) + u' ' + Texto(D, QStringLiteral("DESC_ADIC")) + RetornoDeCarro;
}

// A blank article code marks a row that carries only description text; AsignarDatosDetalle uses
// this to decide whether a row opens a line or extends one.
bool CodigoVacio(const TDataSet& D) { return Trim(Texto(D, QStringLiteral("COD_ARTICU"))).isEmpty(); }

// The article is measured in two units. The column is a flag: "S" where it is text, true where it is a number or
// a Boolean.
bool LlevaDobleUnidad(const TDataSet& D)
{
    const TField* f = D.FieldByName(QStringLiteral("LLEVA_DOBLE_UNIDAD_MEDIDA"));
    if (f->IsNull())
        return false;
    // Only a capital "S" counts in a text column; "s" or any other text means a single unit, as
    // does null.
    if (IsStringType(f->DataType()))
        return Trim(f->AsString()) == u"S";
    return f->AsBoolean();
}

// Appends Valor to s between single quotes, each quote inside doubled.
void AgregarLiteral(QString& s, const QString& Valor)
{
    // Two enclosing quotes plus one more for each inner quote: O'Higgins has 9 characters and
    // needs 12.
    s.reserve(s.size() + Valor.size() + 2 + Valor.count(u'\''));
    s += u'\'';
    // Doubling keeps a quote inside the value from ending the literal early in the filter
    // expression.
    for (const QChar c : Valor) {
        s += c;
        if (c == u'\'')
            s += c;
    }
    s += u'\'';
}

// Whether the filter "<CampoT>='<TComp>' and <CampoN>='<NComp>'" would show every record the dataset shows now, in
// the same order: the dataset is neither filtered nor a detail, compares texts as they are, both are text fields and
// every record holds exactly TComp and NComp in them (a document's rows, as its own statement or the block gives
// them). The filter is then not applied; the cursor moves as it would.
bool SoloDelDocumento(const TDataSet& D, const QString& CampoT, const QString& CampoN, const QString& TComp,
                      const QString& NComp)
{
    // With any of these active, the rows in view or the way texts compare could differ from what
    // the plain filter would give, so the shortcut is refused.
    if (D.Filtered() || D.MasterSource() || D.FilterOptions() != TFilterOptions())
        return false;
    const TField* t = D.FindField(CampoT);
    const TField* n = D.FindField(CampoN);
    // Accepts only stored text columns. A missing column gives a null pointer and also answers
    // false, which leaves the matter to the real filter.
    const auto texto = [](const TField* f) {
        return f && f->FieldKind() == fkData &&
               (f->DataType() == ftString || f->DataType() == ftFixedChar || f->DataType() == ftWideString ||
                f->DataType() == ftFixedWideChar);
    };
    if (!texto(t) || !texto(n))
        return false;
    // The comparison is exact: a value padded with blanks, or one that is not a string, does not
    // match and the real filter is applied.
    const auto es = [&D](int Fila, const TField* f, const QString& Valor) {
        const Variant v = D.ValueAt(Fila, f);
        return v.IsString() && v.ToString() == Valor;
    };
    // Stops at the first row of another document. An empty view passes, since there is nothing to
    // hide.
    for (int i = 0; i < D.ViewRecordCount(); ++i)
        if (!es(i, t, TComp) || !es(i, n, NComp))
            return false;
    return true;
}

// Shows only the document's rows of D through its filter (set, as always, to "<CampoT>='<TComp>' <Y>
// <CampoN>='<NComp>'"), the cursor on the first; where the rows are all the document's already (SoloDelDocumento) the
// filter stays off and the cursor goes to the first as the filter would leave it. Quitar takes the filter away again,
// the cursor back on the first.
class TFiltroDocumento {
public:
    // The caller ends the work with Quitar, as destroying the object does not touch the dataset.
    TFiltroDocumento(TDataSet& D, const QString& CampoT, const QString& Y, const QString& CampoN, const QString& TComp,
                     const QString& NComp)
        : FD(D)
    {
        // Clears whatever filter an earlier document left on, for instance after an error that
        // skipped Quitar. SoloDelDocumento also needs this: it refuses a filtered dataset and has
        // to look at all the rows.
        FD.SetFiltered(false);
        QString texto;
        // The 6 covers two equal signs and four quotes; the values count twice for the worst case,
        // in which every character is a quote to be doubled.
        texto.reserve(CampoT.size() + Y.size() + CampoN.size() + 2 * (TComp.size() + NComp.size()) + 6);
        texto += CampoT;
        texto += u'=';
        AgregarLiteral(texto, TComp);
        texto += Y;
        texto += CampoN;
        texto += u'=';
        AgregarLiteral(texto, NComp);
        // The text is set even when the filter stays off, so the dataset's Filter property reads
        // the same on both paths.
        FD.SetFilter(texto);
        FFiltrado = !SoloDelDocumento(FD, CampoT, CampoN, TComp, NComp);
        if (FFiltrado)
            FD.SetFiltered(true);
        else
            FD.First();
    }
    void Quitar()
    {
        if (FFiltrado)
            FD.SetFiltered(false);
        else
            FD.First();
    }

private:
    // Borrowed; the dataset must outlive this object.
    TDataSet& FD;
    // Remembers which path the constructor took, so that Quitar undoes just that one.
    bool FFiltrado = true;
};

}  // namespace

// --- Reading the rows ------------------------------------------------------------------------------------------

namespace adaptador {

QString Texto(const TDataSet& D, const QString& Campo) { return D.FieldByName(Campo)->AsString(); }

int Entero(const TDataSet& D, const QString& Campo)
{
    const TField* f = D.FieldByName(Campo);
    // Text and blob columns are trimmed and parsed, so a null or blank one does not read as 0 but
    // fails the conversion. Other types use the field's own conversion.
    if (IsStringType(f->DataType()) || IsBlobType(f->DataType()))
        return StrToInt(Trim(f->AsString()));
    return f->AsInteger();
}

qint64 Importe(const TDataSet& D, const QString& Campo)
{
    const TField* f = D.FieldByName(Campo);
    if (IsStringType(f->DataType()) || IsBlobType(f->DataType()))
        return StrToInt64(Trim(f->AsString()));
    return f->AsLargeInt();
}

double Flotante(const TDataSet& D, const QString& Campo)
{
    const TField* f = D.FieldByName(Campo);
    // A null text column goes to AsFloat instead of being parsed as an empty text. Blob columns
    // also go there, unlike in Entero and Importe.
    if (IsStringType(f->DataType()) && !f->IsNull())
        return Variant(Trim(f->AsString())).ToDouble();
    return f->AsFloat();
}

double Fecha(const TDataSet& D, const QString& Campo) { return D.FieldByName(Campo)->AsDateTime(); }

bool EsNulo(const TDataSet& D, const QString& Campo) { return D.FieldByName(Campo)->IsNull(); }

QString Literal(const QString& Valor)
{
    QString s;
    AgregarLiteral(s, Valor);
    return s;
}

QString FolioNormalizado(const QString& Folio, bool* Ok)
{
    const QString t = Trim(Folio);
    const std::optional<qint64> v = EnteroDecimal(t);
    if (Ok)
        *Ok = v.has_value();
    // A text that is no integer, or one too large for 64 bits, comes back trimmed but otherwise
    // unchanged, with its leading zeros. A plus sign is lost: "+5" gives "5".
    return v ? QString::number(*v) : t;
}

}  // namespace adaptador

// --- The adapter -------------------------------------------------------------------------------------------------

TDTEAdapterVentas::TDTEAdapterVentas() = default;

// The list is borrowed: it is only forgotten.
TDTEAdapterVentas::~TDTEAdapterVentas() = default;

bool TDTEAdapterVentas::Fill(TDocumentos& Docs, TDataSet& ParametrosGenerales, TDataSet& Cabecera, TDataSet& Detalle,
                             TDataSet& ArticuloCliente, TDataSet& Pagos, TDataSet& Impuestos,
                             TDataSet& InformacionReferencia)
{
    // The flag is copied to the list once, at the start of the run, so it has to be set on the
    // adapter before Fill.
    Docs.AmbienteCertificacion = FambienteCertificacion;
    // Lets the header and detail steps reach Sistema through the list. The pointer stays set after
    // Fill returns and is replaced by the next call.
    FDocs = &Docs;
    Cabecera.First();
    // This dataset is opened on demand and left open; its first row supplies the issuer's data for
    // every document of the run.
    if (!ParametrosGenerales.Active())
        ParametrosGenerales.Open();
    ParametrosGenerales.First();

    while (!Cabecera.Eof()) {
        // A document that fails leaves the list before the error goes on.
        Docs.AgregarDocumento([&](TDocumento& Documento) {
            // Class and number together identify the document in the other datasets. The steps
            // below take NComp before TComp while TFiltroDocumento takes them the other way round;
            // both are QString, so the compiler will not notice a swap.
            const QString TComp = Texto(Cabecera, QStringLiteral("T_COMP"));
            const QString NComp = Texto(Cabecera, QStringLiteral("N_COMP"));
            // Has to run first: it sets tipoDTE, which the detail, tax and reference steps test,
            // and IndMntNeto, which decides whether detail amounts are gross.
            AsignarDatosCabecera(ParametrosGenerales, Cabecera, Documento);

            // Narrows the customer's article codes to this document's customer; AsignarCodigosItem
            // then matches by article alone. The filter stays on until the next document replaces
            // it.
            ArticuloCliente.SetFiltered(false);
            ArticuloCliente.SetFilter(QStringLiteral("Cod_Client=") +
                                      Literal(Texto(Cabecera, QStringLiteral("Cod_Client"))));
            ArticuloCliente.SetFiltered(true);

            AsignarDatosDetalle(Detalle, ArticuloCliente, NComp, TComp, Documento);
            AsignarDatosPagos(Pagos, NComp, TComp, Documento);
            AsignarDescuentosRecargos(Cabecera, Documento);
            // An exempt invoice gets neither a tax rate nor additional taxes, so its tax rows are
            // not even read.
            if (Documento.cabecera.idDoc.tipoDTE != 34)
                AsignarImpuestos(Impuestos, NComp, TComp, Documento);
            // No filter by document is applied here: every row in the dataset is taken for this
            // document, so it must hold only that document's references.
            AsignarInformacionReferencia(InformacionReferencia, Documento);
        });
        // Moves on only after the document was added; when a step raises, the header cursor stays
        // on the failing row.
        Cabecera.Next();
    }
    return true;
}

void TDTEAdapterVentas::AsignarTipoDTE(TDataSet& Cabecera, TDocumento& Documento)
{
    Documento.cabecera.idDoc.tipoDTE = static_cast<qint16>(Entero(Cabecera, QStringLiteral("t_doc_dte")));
}

void TDTEAdapterVentas::AsignarDatosCabecera(TDataSet& P, TDataSet& H, TDocumento& Documento)
{
    // Virtual and called before anything else, since the rest of the header depends on the type it
    // stores.
    AsignarTipoDTE(H, Documento);
    TCabecera& cab = Documento.cabecera;
    TIdDoc& id = cab.idDoc;
    TTotales& tot = cab.totales;
    const qint16 tipo = id.tipoDTE;
    const bool boleta = EsBoletaDTE(tipo);

    // The number must fit a 32-bit integer once NroComp has processed it; otherwise the conversion
    // raises and the document is dropped.
    id.folio = StrToInt(Trim(TNroComprobanteHelper::NroComp(Texto(H, QStringLiteral("N_Comp")))));
    cab.tipoDescuento = Trim(Texto(H, QStringLiteral("T_DTO_COMP")));
    id.fchEmis = Fecha(H, QStringLiteral("Fecha_emis"));
    if (FDocs && FDocs->Sistema && FDocs->Sistema->sistemaPuntoDeVenta)
        id.mntBruto = 1;

    // A receipt takes the indicator from its own row. Other types get 2 when the company's
    // SERV_PREST is "S" and otherwise keep the model's default.
    if (boleta)
        id.IndServicio = static_cast<qint16>(Entero(H, QStringLiteral("Ind_Servic")));
    else if (Trim(Texto(P, QStringLiteral("SERV_PREST"))) == u"S")
        id.IndServicio = 2;
    // The receipt test is repeated because the branch above may have just given 2 to another type,
    // which must not pick up the receipt's dates.
    if (boleta && id.IndServicio == 1) {
        id.periodoDesde = Fecha(H, QStringLiteral("Serv_Desde"));
        id.periodoHasta = Fecha(H, QStringLiteral("Serv_Hasta"));
    } else if (boleta && id.IndServicio == 2) {
        id.fchVenc = Fecha(H, QStringLiteral("FECHA_PAGO_SERV_DOMICILIARIO"));
    }
    // A receipt with taxed amounts states its line amounts as net.
    if (EsBoletaDTE(tipo) && !EsExentoDTE(tipo))
        id.IndMntNeto = 0;
    // Compared untrimmed: exactly three asterisks give 1, and anything else, an empty state
    // included, gives 2.
    id.fmaPago = Texto(H, QStringLiteral("Estado")) == u"***" ? 1 : 2;

    AsignarDatosEmisor(P, Documento);
    AsignarDatosReceptor(H, Documento);
    AsignarDatosTransporte(H, Documento);

    // Only these types get a net amount and IVA from the header; for the others, receipts
    // included, both keep their defaults.
    const bool conNetoEIva = tipo == 33 || tipo == 56 || tipo == 61;
    // Credit documents may carry negative columns, so the sign is dropped: -10000 becomes 10000.
    // Importe also rounds to whole pesos.
    if (conNetoEIva)
        tot.mntNeto = double(std::abs(Importe(H, QStringLiteral("IMPORTE_GR"))));
    tot.mntExe = double(std::abs(Importe(H, QStringLiteral("IMPORTE_EX"))));
    if (conNetoEIva)
        tot.iva = double(std::abs(Importe(H, QStringLiteral("IMPORTE_IV"))));
    // Read as floating point, so unlike the amounts above it is not rounded to whole pesos.
    tot.mntTotal = std::fabs(Flotante(H, QStringLiteral("IMPORTE")));
    if (boleta)
        tot.TotalPeriodo = tot.mntTotal + tot.montoNF;

    const QString setPrueba = Texto(H, QStringLiteral("SET_PRUEBA"));
    // Added before AsignarInformacionReferencia runs, so the test-set reference precedes the
    // document's own and uses up one of the list's places.
    if (FambienteCertificacion && !setPrueba.isEmpty())
        AgregarReferenciaSetPrueba(Documento, setPrueba);

    // Both columns are read for every type, so a text column that holds no integer fails a receipt
    // as well.
    id.TpoTranVenta = static_cast<qint16>(Entero(H, QStringLiteral("TIPO_TRANSACCION_VENTA")));
    id.TpoTranCompra = static_cast<qint16>(Entero(H, QStringLiteral("TIPO_TRANSACCION_COMPRA")));
}

void TDTEAdapterVentas::AgregarReferenciaSetPrueba(TDocumento& Documento, const QString& ASetPrueba)
{
    TInformacionReferencia* ref = Documento.informacionesReferencias.AddInformacionReferencia();
    // Without a free entry the reference is left out and no error is raised.
    if (!ref)
        return;
    // A receipt carries the mark in its own code field, with no folio or date; the other types
    // need a complete reference, so a fixed folio and the current time are supplied.
    if (EsBoletaDTE(Documento.cabecera.idDoc.tipoDTE)) {
        ref->CodRefBoleta = QStringLiteral("SET");
    } else {
        ref->tpoDocRef = QStringLiteral("SET");
        ref->folioRef = QStringLiteral("1");
        ref->fchRef = Now();
        ref->codRef = 1;
    }
    ref->razonRef = ASetPrueba;
}

void TDTEAdapterVentas::AsignarDatosEmisor(TDataSet& P, TDocumento& Documento)
{
    TEmisor& e = Documento.cabecera.emisor;
    e.rutEmisor = QuitarCerosIzquierda(Texto(P, QStringLiteral("CUIT")));
    e.rznSoc = Texto(P, QStringLiteral("RAZON_SOCI"));
    e.rznSocEmisor = e.rznSoc;
    // The null tests here and below leave the model's defaults in place where the company has no
    // value.
    if (!EsNulo(P, QStringLiteral("GIRO_ACTIV"))) {
        e.giroEmis = Texto(P, QStringLiteral("GIRO_ACTIV"));
        e.giroEmisor = e.giroEmis;
    }
    if (!EsNulo(P, QStringLiteral("TELEFONO_1")))
        e.telefono = Texto(P, QStringLiteral("TELEFONO_1"));
    if (!EsNulo(P, QStringLiteral("EMAIL")))
        e.correoEmisor = Texto(P, QStringLiteral("EMAIL"));
    if (!EsNulo(P, QStringLiteral("COD_ACTIV1")))
        e.acteco = Flotante(P, QStringLiteral("COD_ACTIV1"));

    // The street, then the number (when it is a number other than 0), the floor and the flat.
    QString dir = Texto(P, QStringLiteral("CALLE"));
    // The number is added only when it is a whole number other than 0, so "S/N" or "120A" is left
    // out. "Alameda", "120" and floor "3" give "Alameda Nº120 Piso 3".
    const QString numero = Texto(P, QStringLiteral("DOMI_NUMER"));
    if (!Trim(numero).isEmpty() && StrToIntDef(Trim(numero), 0) != 0)
        dir += QStringLiteral(" Nº") + numero;
    const QString piso = Texto(P, QStringLiteral("DOMI_PISO"));
    if (!Trim(piso).isEmpty())
        dir += QStringLiteral(" Piso ") + piso;
    const QString dto = Texto(P, QStringLiteral("DOMI_DTO"));
    if (!Trim(dto).isEmpty())
        dir += QStringLiteral(" Dto. ") + dto;
    e.dirOrigen = dir;
    e.cmnaOrigen = Texto(P, QStringLiteral("LOCALIDAD"));
    if (!EsNulo(P, QStringLiteral("SUCURS_SII")))
        e.cdgSIISucur = Flotante(P, QStringLiteral("SUCURS_SII"));
}

void TDTEAdapterVentas::AsignarDatosReceptor(TDataSet& H, TDocumento& Documento)
{
    TCabecera& cab = Documento.cabecera;
    TReceptor& r = cab.receptor;
    // Depends on tipoDTE being set already. Only receipts carry the internal customer code and
    // fall back to "0"; other types keep the RUT as the row gives it, less its leading zeros.
    if (EsBoletaDTE(cab.idDoc.tipoDTE)) {
        r.cdgIntRecep = Texto(H, QStringLiteral("COD_CLIENT"));
        // A receipt's customer RUT goes only when it is a valid Chilean RUT; otherwise "0".
        const QString rut = QuitarCerosIzquierda(Texto(H, QStringLiteral("CUIT")));
        r.rutRecep = ValidarIdentificadorTributario(rut, 1) ? rut : QStringLiteral("0");
    } else {
        r.rutRecep = QuitarCerosIzquierda(Texto(H, QStringLiteral("CUIT")));
    }
    r.rznSocRecep = Texto(H, QStringLiteral("Razon_soci"));
    r.giroRecep = Texto(H, QStringLiteral("IVA"));
    r.dirRecep = Texto(H, QStringLiteral("Domicilio"));
    r.cmnaRecep = Texto(H, QStringLiteral("Localidad"));
    r.contacto = Texto(H, QStringLiteral("CONTACTO_EN_EMPRESA_RECEPTORA"));
    r.correoRecep = Texto(H, QStringLiteral("EMAIL_CONTACTO_EN_EMPRESA_RECEPTORA"));
    cab.rutSolicita = Texto(H, QStringLiteral("RUT_SOLICITANTE"));
}

void TDTEAdapterVentas::AsignarDatosTransporte(TDataSet& H, TDocumento& Documento)
{
    TTransporte& t = Documento.cabecera.transporte;
    // Copied for every type and without null tests: a null column reads as empty text and
    // overwrites the field with it.
    t.patente = Texto(H, QStringLiteral("PATENTE_TRANSPORTE"));
    t.rutTrans = Texto(H, QStringLiteral("RUT_TRANSPORTISTA"));
    t.rutChofer = Texto(H, QStringLiteral("RUT_CHOFER"));
    t.nombreChofer = Texto(H, QStringLiteral("NOMBRE_CHOFER"));
    t.dirDest = Texto(H, QStringLiteral("DIRECCION_DESTINO"));
    t.cmnaDest = Texto(H, QStringLiteral("COMUNA_DESTINO"));
    t.ciudadDest = Texto(H, QStringLiteral("CIUDAD_DESTINO"));
}

void TDTEAdapterVentas::AsignarDatosPagos(TDataSet& Pagos, const QString& NComp, const QString& TComp,
                                          TDocumento& Documento)
{
    // The filter has to be in place before RecordCount is read, or the instalments of other
    // documents would count towards the limit.
    TFiltroDocumento filtro(Pagos, QStringLiteral("T_Comp"), QStringLiteral(" and "), QStringLiteral("N_Comp"), TComp,
                            NComp);
    // Checked before any instalment is added. The error leaves through AgregarDocumento, which
    // takes the document out of the list.
    if (Pagos.RecordCount() > MaximoCuotas)
        throw ELimiteExcedido(QStringLiteral("La factura ") + NComp + QStringLiteral(" tiene más de ") +
                              QString::number(MaximoCuotas) +
                              QStringLiteral(" cuotas. No es posible enviar este documento al SII."));
    for (Pagos.First(); !Pagos.Eof(); Pagos.Next()) {
        TMontoPago* pago = Documento.cabecera.idDoc.mntPagos.AddMontoPago();
        pago->fchPagos = Fecha(Pagos, QStringLiteral("FECHA_VTO"));
        pago->mntPago = Flotante(Pagos, QStringLiteral("IMPORTE_VT"));
    }
    filtro.Quitar();
}

void TDTEAdapterVentas::AgregarDescuentoRecargo(TDocumento& Documento, const QString& ATipoMov, const QString& AGlosa,
                                                double AValor, const QString& ATpoValor, bool AExento)
{
    TDescuentoRecargo* dr = Documento.descuentosRecargos.AddDescuentoRecargo();
    if (!dr)
        return;
    dr->tipoMov = ATipoMov;
    dr->glosaDr = AGlosa;
    dr->valorDr = AValor;
    dr->tpoValor = ATpoValor;
    // Otherwise the indicator keeps its default instead of being written as 0.
    if (AExento)
        dr->IndExeDr = 1;
}

void TDTEAdapterVentas::AsignarDescuentosRecargos(TDataSet& H, TDocumento& Documento)
{
    // Trimmed and in capitals, so " e " counts as "E". The lambda below captures this variable by
    // reference: changing it later changes whether the next line is exempt.
    QString k = Trim(UpperCase(Texto(H, QStringLiteral("T_DTO_COMP"))));
    const QString descuento = QStringLiteral("Descuento General");
    const auto agregar = [&](const QString& tipo, const QString& glosa, double valor, const QString& tpoValor) {
        AgregarDescuentoRecargo(Documento, tipo, glosa, valor, tpoValor, k == u"E");
    };
    const double porcBonif = Flotante(H, QStringLiteral("PORC_BONIF"));
    // Outside certification the bonus amount only decides whether there is a discount; the value
    // sent is the percentage. An "E" still makes the line exempt.
    if (!FambienteCertificacion || k.isEmpty()) {
        if (Flotante(H, QStringLiteral("IMPORTE_BO")) > 0)
            agregar(QStringLiteral("D"), descuento, porcBonif, QStringLiteral("%"));
    } else if (k == u"T") {
        // The discount on the taxed part, then the same on the exempt part.
        if (porcBonif > 0)
            agregar(QStringLiteral("D"), descuento, porcBonif, QStringLiteral("%"));
        // The lambda now sees "E". With PORC_BONIF 10 the document gets two lines of 10 %, the
        // first taxed and the second exempt.
        k = QStringLiteral("E");
        if (porcBonif > 0)
            agregar(QStringLiteral("D"), descuento, porcBonif, QStringLiteral("%"));
        // Keeps the freight and interest lines below from being marked exempt as well.
        k.clear();
    } else {
        const double porcDto = Flotante(H, QStringLiteral("PORC_DTO"));
        if (porcDto > 0)
            agregar(QStringLiteral("D"), descuento, porcDto, QStringLiteral("%"));
    }
    // Surcharges go as amounts, not percentages, and are exempt when the document's code is "E".
    const double flete = Flotante(H, QStringLiteral("IMPORTE_FL"));
    if (flete > 0)
        agregar(QStringLiteral("R"), QStringLiteral("Recargo por flete"), flete, QStringLiteral("$"));
    const double interes = Flotante(H, QStringLiteral("IMPORTE_IN"));
    if (interes > 0)
        agregar(QStringLiteral("R"), QStringLiteral("Recargo general"), interes, QStringLiteral("$"));
}

void TDTEAdapterVentas::AsignarImpuestos(TDataSet& Impuestos, const QString& NComp, const QString& TComp,
                                         TDocumento& Documento)
{
    // The filter is switched off, rewritten and switched on for each document; it is left on at
    // the end, and the next document starts by clearing it.
    Impuestos.SetFiltered(false);
    Impuestos.SetFilter(QStringLiteral("T_COMP=") + Literal(TComp) + QStringLiteral(" AND N_COMP=") + Literal(NComp));
    Impuestos.SetFiltered(true);
    TTotales& tot = Documento.cabecera.totales;
    // Only one rate fits in the totals, so the first suitable row wins.
    bool tasaTomada = false;
    for (Impuestos.First(); !Impuestos.Eof(); Impuestos.Next()) {
        const int codigo = Entero(Impuestos, QStringLiteral("COD_ALICUO"));
        const double porcentaje = Flotante(Impuestos, QStringLiteral("PORCENTAJE"));
        // Skipped before the rate is taken, so a zero row cannot claim it: codes 1, 2 and 3 with
        // 0, 19 and 10 give a rate of 19.
        if (porcentaje == 0)
            continue;
        // Codes 1 to 10 can supply the IVA rate and those above 20 are additional taxes; 11 to 20
        // contribute nothing.
        if (!tasaTomada && codigo >= 1 && codigo <= 10) {
            tot.tasaIva = porcentaje;
            tasaTomada = true;
        }
        // The company's tax table may hold several rows of one SII code (a rate per kind of article): the
        // document declares each code once, with the sum of its rows (a row past a full list is skipped).
        if (codigo > 20)
            SumarImpuestoPorCodigo(tot.impuestosAdicionalesYRetenciones, Texto(Impuestos, QStringLiteral("COD_SII")),
                                   std::fabs(porcentaje), std::fabs(Flotante(Impuestos, QStringLiteral("IMPORTE"))));
    }
}

void TDTEAdapterVentas::AsignarInformacionReferencia(TDataSet& R, TDocumento& Documento)
{
    const bool boleta = EsBoletaDTE(Documento.cabecera.idDoc.tipoDTE);
    const int filas = R.RecordCount();
    // With more than 20 references, a type referred to more than 20 times goes as one global reference.
    QStringList tipos;
    // A separate pass is needed because whether the first row is grouped depends on how often its
    // type occurs in all the rows. The types are kept untrimmed, as they are compared below.
    if (filas > 20 && !boleta) {
        for (R.First(); !R.Eof(); R.Next())
            tipos << Texto(R, QStringLiteral("TpoDocRef"));
    }
    QStringList tiposGlobales;
    TInformacionesReferencias& refs = Documento.informacionesReferencias;
    for (R.First(); !R.Eof(); R.Next()) {
        // Tested before each addition, which is why the entries below are used without a null
        // test. Rows beyond the list's capacity are left out without an error.
        if (refs.Lleno())
            break;
        if (boleta) {
            TInformacionReferencia* ref = refs.AddInformacionReferencia();
            // CodRef is copied as text here, while the other types need it as an integer.
            ref->CodRefBoleta = Texto(R, QStringLiteral("CodRef"));
            ref->razonRef = Texto(R, QStringLiteral("RazonRef"));
            ref->CodVndor = Texto(R, QStringLiteral("CodVndor"));
            ref->CodCaja = Texto(R, QStringLiteral("CodCaja"));
            continue;
        }
        const QString tipo = Texto(R, QStringLiteral("TpoDocRef"));
        // With 22 rows of type A and 3 of type B, A becomes one global reference and B keeps
        // three, 4 in all. With 20 of A and 5 of B nothing is grouped, since 20 is not above the
        // limit.
        if (filas > 20 && tipos.count(tipo) > 20) {
            // The type's first row has already produced the global entry, and its date, code and
            // reason stand for the whole group.
            if (tiposGlobales.contains(tipo))
                continue;
            tiposGlobales << tipo;
            TInformacionReferencia* ref = refs.AddInformacionReferencia();
            ref->tpoDocRef = Trim(tipo);
            ref->indGlobal = 1;
            ref->folioRef = QStringLiteral("0");
            ref->fchRef = Fecha(R, QStringLiteral("FchRef"));
            ref->codRef = Entero(R, QStringLiteral("CodRef"));
            ref->razonRef = Texto(R, QStringLiteral("RazonRef"));
            continue;
        }
        TInformacionReferencia* ref = refs.AddInformacionReferencia();
        ref->tpoDocRef = Trim(tipo);
        // Ok is not asked for: a folio that is no integer is a valid reference and goes trimmed.
        ref->folioRef = FolioNormalizado(Texto(R, QStringLiteral("FolioRef")));
        ref->fchRef = Fecha(R, QStringLiteral("FchRef"));
        ref->codRef = Entero(R, QStringLiteral("CodRef"));
        ref->razonRef = Texto(R, QStringLiteral("RazonRef"));
    }
}

// --- Detail lines --------------------------------------------------------------------------------------------------

void TDTEAdapterVentas::AsignarDatosDetalle(TDataSet& D, TDataSet& ArticuloCliente, const QString& NComp,
                                            const QString& TComp, TDocumento& Documento)
{
    TFiltroDocumento filtro(D, QStringLiteral("T_COMP"), QStringLiteral(" AND "), QStringLiteral("N_COMP"), TComp,
                            NComp);
    D.First();

    const TIdDoc& id = Documento.cabecera.idDoc;
    const bool boleta = EsBoletaDTE(id.tipoDTE);
    // Any value but 2 means gross amounts for a receipt, so the 0 that the header step gives taxed
    // receipts counts as gross.
    const bool brutos = boleta && id.IndMntNeto != 2;
    // The system's own setting wins when there is one; otherwise production is taken as the
    // opposite of certification.
    const bool produccion = FDocs && FDocs->Sistema ? FDocs->Sistema->ambienteProduccion : !FambienteCertificacion;
    TDetalles& detalles = Documento.detalles;

    QString a;  // descriptions before the first line
    QString b;  // continuation of the last line
    bool agregada = false;
    // Points at the line added last, and is used only before another is added, so growth of the
    // list cannot leave it dangling.
    TDetalle* ultima = nullptr;
    while (!D.Eof()) {
        const QString descripcio = Texto(D, QStringLiteral("DESCRIPCIO"));
        // A tip is recognised by its description, so a charged one can become a line even with a
        // blank article code.
        const bool propina = Trim(descripcio) == u"PROPINA";
        if (propina && Flotante(D, QStringLiteral("PRECSINDTO")) <= 0) {
            // A tip that is not charged.
        } else if (CodigoVacio(D) && !propina) {
            // Reached only until the first line exists; after that the inner loop below consumes
            // the description rows.
            a += TextoDescripcion(D);
        } else if (Trim(UpperCase(Texto(D, QStringLiteral("DESC_ADIC")))) == u"Z") {
            // A row marked not to be printed.
        } else {
            // Used without a null test: past the line limit the document fails as a whole instead
            // of losing lines.
            TDetalle& l = *detalles.AddDetalleObligatorio();
            l.dscItem = a;
            a.clear();
            // The count already includes the new line, so numbering starts at 1 and skipped rows
            // leave no gaps.
            l.nroLinDet = static_cast<qint16>(detalles.Count());
            const double porcIva = Flotante(D, QStringLiteral("PORC_IVA"));
            if (porcIva == 0) {
                l.indExe = 1;
                l.esExento = true;
            }
            l.PorcIVA = porcIva;
            l.nmbItem = descripcio;
            l.qtyItem = std::fabs(Flotante(D, QStringLiteral("CANTIDAD")));
            l.unmdItem = Texto(D, QStringLiteral("UNIDAD"));
            if (l.unmdItem == u"Hor" && !produccion)
                l.unmdItem = QStringLiteral("Hora");
            l.porcDescuento = Flotante(D, QStringLiteral("PORC_DTO"));
            const double precio = Flotante(D, QStringLiteral("PRECSINDTO"));
            // Factor from net to gross: a rate of 19 gives 1.19. PRECSINDTO is treated as net, and
            // prcItem stays net even for receipts.
            const double bruto = 1 + porcIva / 100;
            l.prcItem = std::fabs(precio);
            if (brutos)
                l.prcItemConIva = std::fabs(precio) * bruto;
            const QString k = Trim(UpperCase(Texto(D, QStringLiteral("T_DTO_COMP"))));
            l.ItemEspectaculo = Texto(D, QStringLiteral("ITEM_ESPECTACULO"));
            l.montoItem = l.qtyItem * l.prcItem;
            const QString codSii = Texto(D, QStringLiteral("COD_SII"));
            if (!codSii.isEmpty())
                l.codigosImpuestosAdic.AddCodigoImpuestoAdic()->codImpAdic = codSii;
            // Other codes, "E" among them, leave the amount untouched, though porcDescuento still
            // holds the row's percentage.
            if (l.porcDescuento > 0 && (k.isEmpty() || k == u"T")) {
                l.descuentoPct = l.porcDescuento;
                // Quantity 2 at 1000 with 10 % off gives a discount of 200 and an amount of 1800.
                // In gross terms at 19 % these become 238 and 2142.
                const double neto = std::fabs(precio * l.descuentoPct / 100) * l.qtyItem;
                l.montoItem -= neto;
                if (brutos) {
                    l.descuentoMonto = neto * bruto;
                    l.montoItem *= bruto;
                } else {
                    l.descuentoMonto = neto;
                }
            }
            const double equivalencia = Flotante(D, QStringLiteral("can_equi_v"));
            // A factor of 1 or less, null or zero included, gives no reference quantity, which
            // also rules out dividing by zero. For 24 units and a factor of 12 the result is 2.
            if (equivalencia > 1) {
                l.qtyRef = LlevaDobleUnidad(D) ? std::fabs(Flotante(D, QStringLiteral("CANTIDAD_2")) / equivalencia)
                                               : std::fabs(l.qtyItem / equivalencia);
                l.unmdRef = Texto(D, QStringLiteral("UNIDAD"));
            }
            AsignarInfoTicket(l, D);
            AsignarCodigosItem(l, ArticuloCliente, D);
            agregada = true;
            ultima = &l;
        }

        // Moves off the current row first, so the loop below looks only at the rows after it.
        D.Next();
        if (agregada) {
            // Rows without an article code after a line continue its description.
            while (!D.Eof() && CodigoVacio(D)) {
                b += TextoDescripcion(D);
                D.Next();
            }
            // The cut applies to the joined text, even when nothing was appended, so long leading
            // descriptions are limited too. After a skipped row, the text rows that follow go to
            // the line added before it.
            ultima->dscItem = (ultima->dscItem + b).left(LargoMaximoDescripcion);
            b.clear();
        }
    }

    // A document made only of descriptions becomes one line named by them.
    if (!agregada && !Trim(a).isEmpty()) {
        TDetalle& l = *detalles.AddDetalleObligatorio();
        // Number, name and esExento are all this line receives; quantity, price and amount keep
        // the model's defaults.
        l.nroLinDet = 1;
        l.nmbItem = a;
        l.esExento = true;
    }
    filtro.Quitar();
}

void TDTEAdapterVentas::AsignarCodigosItem(TDetalle& Linea, TDataSet& C, TDataSet& D)
{
    const auto agregar = [&Linea](const QString& tipo, const QString& valor) {
        // When the list gives no more entries the code is dropped quietly, so the calls below run
        // in order of priority, with the article code first.
        if (TCodigoItem* c = Linea.codigosItems.AddCodigoItem()) {
            c->tpoCodigo = tipo;
            c->vlrCodigo = valor;
        }
    };
    const QString articulo = Texto(D, QStringLiteral("Cod_articu"));
    agregar(QStringLiteral("Cod.Art."), articulo);
    const QString barra = Texto(D, QStringLiteral("Cod_barra"));
    if (!barra.isEmpty())
        agregar(QStringLiteral("Cod.Barra"), barra);
    const QString sinonimo = Texto(D, QStringLiteral("Sinonimo"));
    if (!sinonimo.isEmpty())
        agregar(QStringLiteral("Sinonimo"), sinonimo);
    if (C.IsEmpty())
        return;
    for (C.First(); !C.Eof(); C.Next()) {
        // Blanks at the end are ignored on both sides, as either column may be padded. The loop
        // does not stop at a match: every row of the article adds its codes.
        if (TrimRight(Texto(C, QStringLiteral("Cod_articu"))) != TrimRight(articulo))
            continue;
        const QString desc = Texto(C, QStringLiteral("Desc_Sinon"));
        if (!desc.isEmpty())
            agregar(QStringLiteral("Desc. Cli."), desc);
        const QString cod = Texto(C, QStringLiteral("Sinonimo"));
        if (!cod.isEmpty())
            agregar(QStringLiteral("Cod. Cli."), cod);
    }
}

void TDTEAdapterVentas::AsignarInfoTicket(TDetalle& Linea, TDataSet& D)
{
    TInfoTicket& t = Linea.InfoTicket;
    // Filled for every line, whether or not it is a ticket, so a text column without an integer
    // here fails the document.
    t.FolioTicket = Entero(D, QStringLiteral("FolioTicket"));
    // A null date reads as 0 and is still formatted, so the text is never empty.
    t.FchGenera = FechaHoraTicket(Fecha(D, QStringLiteral("FchGenera")));
    t.FchEvento = FechaHoraTicket(Fecha(D, QStringLiteral("FchEvento")));
    t.NmbEvento = Texto(D, QStringLiteral("NmbEvento"));
    t.TpoTiket = Texto(D, QStringLiteral("TpoTiket"));
    t.CdgEvento = Texto(D, QStringLiteral("CdgEvento"));
    t.LugarEvento = Texto(D, QStringLiteral("LugarEvento"));
    t.UbicEvento = Texto(D, QStringLiteral("UbicEvento"));
    t.FilaUbicEvento = Texto(D, QStringLiteral("FilaUbicEvento"));
    t.AsntoUbicEvento = Texto(D, QStringLiteral("AsntoUbicEvento"));
}
