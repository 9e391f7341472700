/*
 * Builds in memory the input of the book generator tests and drives a generator over it. Vectors
 * of plain structures become datasets through one template fed with a list of columns, each with a
 * type and a function reading its value from a row; a second builder takes loose names and values.
 * The walk moves the document and tax datasets in step, which works only while the tax rows follow
 * the order of the documents. The rest supplies a run's surroundings: a certificate read from a
 * file, fixed company data and a private temporary folder.
 */
#include "GeneradoresPrueba.h"

#include "../dte/ValidacionXml_support.h"

#include "foundation/uQxStrUtils.h"
#include "platform/dataset/DataSet.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace generadores {

namespace {

// Columns of a table built from rows of structures: name, type and how to read the value from a row.
template <class R> struct Col {
    const char* Nombre;
    TFieldType Tipo;
    // Receives the whole row, so a column can convert on the way: the int 33 of a document type
    // leaves as the text "33".
    std::function<Variant(const R&)> Valor;
};

// The columns are fixed before Open and hold for the whole table, so a row cannot leave one out: a
// value the test did not set goes in as the structure's default, not as null. An empty vector
// still gives an open table with its columns and no records.
template <class R>
std::unique_ptr<TCustomMemDataJw> Construir(const std::vector<Col<R>>& Cols, const std::vector<R>& Filas)
{
    auto t = std::make_unique<TCustomMemDataJw>();
    for (const Col<R>& c : Cols) {
        const QString nombre = QString::fromUtf8(c.Nombre);
        switch (c.Tipo) {
        case ftString:
            t->AddField<TStringField>(nombre, 60);
            break;
        case ftInteger:
            t->AddField<TIntegerField>(nombre);
            break;
        case ftBoolean:
            t->AddField<TBooleanField>(nombre);
            break;
        case ftDateTime:
            t->AddField<TDateTimeField>(nombre);
            break;
        default:
            t->AddField<TFloatField>(nombre);
            break;
        }
    }
    t->Open();
    for (const R& f : Filas) {
        t->Append();
        for (const Col<R>& c : Cols) {
            TField* campo = t->FieldByName(QString::fromUtf8(c.Nombre));
            const Variant v = c.Valor(f);
            if (c.Tipo == ftDateTime)
                campo->SetAsDateTime(v.ToDouble());
            else
                campo->SetAsVariant(v);
        }
        t->Post();
    }
    t->First();
    return t;
}

QString Numero(int n) { return QString::number(n); }

// Answers the certificate query without a database: the argument is ignored and the same row is
// built from the file at each call. If the file cannot be opened there is no row at all.
class ConsultaFija : public IConsultaCertificados {
public:
    std::optional<TFilaCertificado> PrimeraFila(const QString&) override
    {
        QFile f(pruebas::CertificadoPrueba());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        TFilaCertificado fila;
        fila.cuit_envio = QStringLiteral("12345678-5");
        fila.clave = StrToHex(pruebas::ClaveCertificadoPrueba());
        fila.certif = f.readAll();
        fila.fecha_des = EncodeDate(2020, 1, 1);
        fila.fecha_has = EncodeDate(2099, 12, 31);
        return fila;
    }
};

}  // namespace

std::unique_ptr<TCustomMemDataJw> TablaVentas(const std::vector<DocVenta>& Docs, bool ConCodCliente)
{
    using C = Col<DocVenta>;
    std::vector<C> cols = {
        {"T_COMP", ftString, [](const DocVenta& d) { return Variant(d.TComp); }},
        {"N_COMP", ftString, [](const DocVenta& d) { return Variant(d.NComp); }},
        {"T_DOC_DTE", ftString, [](const DocVenta& d) { return Variant(Numero(d.Tipo)); }},
        {"IMPORTE_EX", ftFloat, [](const DocVenta& d) { return Variant(d.Exento); }},
        {"IMPORTE_GR", ftFloat, [](const DocVenta& d) { return Variant(d.Neto); }},
        {"T_DTO_COMP", ftString, [](const DocVenta& d) { return Variant(d.TDtoComp); }},
        {"IMPORTE_NETO", ftFloat, [](const DocVenta& d) { return Variant(d.NetoDto); }},
        {"TASAIMP", ftFloat, [](const DocVenta& d) { return Variant(d.Tasa); }},
        {"ANULADO", ftBoolean, [](const DocVenta& d) { return Variant(d.Anulado); }},
        {"CORRECCION", ftString, [](const DocVenta& d) { return Variant(d.Correccion); }},
        {"IND_SERVIC", ftInteger, [](const DocVenta& d) { return Variant(d.Servicio); }},
        {"SERV_HASTA", ftDateTime, [](const DocVenta& d) { return Variant(d.ServHasta); }},
        {"FECHA_EMIS", ftDateTime, [](const DocVenta& d) { return Variant(d.Emision); }},
        {"SUCURS_SII", ftInteger, [](const DocVenta& d) { return Variant(d.SucursSII); }},
        {"NRO_SUCURS", ftInteger, [](const DocVenta& d) { return Variant(d.NroSucurs); }},
        {"CUIT", ftString, [](const DocVenta& d) { return Variant(d.Cuit); }},
        {"RAZON_SOCI", ftString, [](const DocVenta& d) { return Variant(d.Razon); }},
        {"DTE_ANU", ftString, [](const DocVenta& d) { return Variant(d.DteAnu); }},
        {"FOLIO_ANU", ftString, [](const DocVenta& d) { return Variant(d.FolioAnu); }},
        {"TCOMP_IN_V", ftString, [](const DocVenta& d) { return Variant(d.TCompInV); }},
        {"REBAJA_DEB", ftBoolean, [](const DocVenta& d) { return Variant(d.RebajaDeb); }},
        {"CANTIDAD_TICKETS", ftFloat, [](const DocVenta& d) { return Variant(d.Tickets); }},
    };
    if (ConCodCliente)
        cols.push_back({"COD_CLIENT", ftString, [](const DocVenta& d) { return Variant(d.CodClient); }});
    // One nonzero total adds the column for all rows: totals 1190 and 0 give IMPORTE with both
    // values, totals 0 and 0 give no IMPORTE. A column of zeros alone cannot be made this way.
    if (std::any_of(Docs.begin(), Docs.end(), [](const DocVenta& d) { return d.Total != 0; }))
        cols.push_back({"IMPORTE", ftFloat, [](const DocVenta& d) { return Variant(d.Total); }});
    return Construir(cols, Docs);
}

// Rows keep the order of the vector, and Recorrer needs them grouped by document in the order of
// the sales table. It matches on T_COMP and N_COMP; T_DOC_DTE plays no part.
std::unique_ptr<TCustomMemDataJw> TablaImpVentas(const std::vector<ImpVenta>& Filas)
{
    using C = Col<ImpVenta>;
    return Construir<ImpVenta>(
        {
            C{"T_COMP", ftString, [](const ImpVenta& i) { return Variant(i.TComp); }},
            C{"N_COMP", ftString, [](const ImpVenta& i) { return Variant(i.NComp); }},
            C{"T_DOC_DTE", ftString, [](const ImpVenta& i) { return Variant(Numero(i.Tipo)); }},
            C{"COD_SII", ftString, [](const ImpVenta& i) { return Variant(i.CodSii); }},
            C{"PORCENTAJE", ftFloat, [](const ImpVenta& i) { return Variant(i.Porcentaje); }},
            C{"IMPORTE", ftFloat, [](const ImpVenta& i) { return Variant(i.Importe); }},
        },
        Filas);
}

// The key columns are TCOMP_IN_C and NCOMP_IN_C, so Recorrer has to be given both names: its
// default T_COMP does not exist in this table, and N_COMP holds a value apart from the key.
std::unique_ptr<TCustomMemDataJw> TablaCompras(const std::vector<DocCompra>& Docs)
{
    using C = Col<DocCompra>;
    return Construir<DocCompra>(
        {
            C{"TCOMP_IN_C", ftString, [](const DocCompra& d) { return Variant(d.TCompInC); }},
            C{"NCOMP_IN_C", ftString, [](const DocCompra& d) { return Variant(d.NCompInC); }},
            C{"T_DOC_DTE", ftString, [](const DocCompra& d) { return Variant(Numero(d.Tipo)); }},
            C{"N_COMP", ftString, [](const DocCompra& d) { return Variant(d.NComp); }},
            C{"CORRECCION", ftString, [](const DocCompra& d) { return Variant(d.Correccion); }},
            C{"PORC_IVA1", ftFloat, [](const DocCompra& d) { return Variant(d.PorcIva1); }},
            C{"N_INT_MES", ftInteger, [](const DocCompra& d) { return Variant(d.NIntMes); }},
            C{"FECHA_CONT", ftDateTime, [](const DocCompra& d) { return Variant(d.FechaCont); }},
            C{"SUCURS_SII", ftInteger, [](const DocCompra& d) { return Variant(d.SucursSII); }},
            C{"CUIT", ftString, [](const DocCompra& d) { return Variant(d.Cuit); }},
            C{"RAZON_SOCI", ftString, [](const DocCompra& d) { return Variant(d.Razon); }},
            C{"NRO_SUCURS", ftInteger, [](const DocCompra& d) { return Variant(d.NroSucurs); }},
            C{"IMPORTE_EX", ftFloat, [](const DocCompra& d) { return Variant(d.Exento); }},
            C{"IMPORTE_NE", ftFloat, [](const DocCompra& d) { return Variant(d.Neto); }},
            C{"IMP_IVA", ftFloat, [](const DocCompra& d) { return Variant(d.Iva); }},
            C{"ACTIVOFIJO", ftString, [](const DocCompra& d) { return Variant(d.ActivoFijo); }},
            C{"AFECTO_AF", ftFloat, [](const DocCompra& d) { return Variant(d.AfectoAf); }},
            C{"IVA_AF", ftFloat, [](const DocCompra& d) { return Variant(d.IvaAf); }},
            C{"IVA_CHILE", ftString, [](const DocCompra& d) { return Variant(d.IvaChile); }},
            C{"COD_NO_RECUP", ftInteger, [](const DocCompra& d) { return Variant(d.CodNoRecup); }},
            C{"IMPORTE_TO", ftFloat, [](const DocCompra& d) { return Variant(d.Total); }},
        },
        Docs);
}

std::unique_ptr<TCustomMemDataJw> TablaImpCompras(const std::vector<ImpCompra>& Filas)
{
    using C = Col<ImpCompra>;
    return Construir<ImpCompra>(
        {
            C{"TCOMP_IN_C", ftString, [](const ImpCompra& i) { return Variant(i.TCompInC); }},
            C{"NCOMP_IN_C", ftString, [](const ImpCompra& i) { return Variant(i.NCompInC); }},
            C{"T_DOC_DTE", ftString, [](const ImpCompra& i) { return Variant(Numero(i.Tipo)); }},
            C{"COD_SII", ftString, [](const ImpCompra& i) { return Variant(i.CodSii); }},
            C{"PORC_IVA", ftFloat, [](const ImpCompra& i) { return Variant(i.PorcIva); }},
            C{"IMPORTE", ftFloat, [](const ImpCompra& i) { return Variant(i.Importe); }},
        },
        Filas);
}

std::unique_ptr<TCustomMemDataJw> TablaGuias(const std::vector<DocGuia>& Docs)
{
    using C = Col<DocGuia>;
    return Construir<DocGuia>(
        {
            C{"N_COMP", ftString, [](const DocGuia& d) { return Variant(d.NComp); }},
            C{"T_COMP", ftString, [](const DocGuia& d) { return Variant(d.TComp); }},
            C{"N_COMP_ORI", ftString, [](const DocGuia& d) { return Variant(d.NCompOri); }},
            C{"ORIGEN", ftString, [](const DocGuia& d) { return Variant(d.Origen); }},
            C{"ESTADO", ftString, [](const DocGuia& d) { return Variant(d.Estado); }},
            C{"ESTADO_DE", ftString, [](const DocGuia& d) { return Variant(d.EstadoDE); }},
            C{"LOTE_DE", ftFloat, [](const DocGuia& d) { return Variant(d.LoteDE); }},
            C{"TCOMP_IN_S", ftString, [](const DocGuia& d) { return Variant(d.TCompInS); }},
            C{"TRASLADO", ftInteger, [](const DocGuia& d) { return Variant(d.Traslado); }},
            C{"FECHA_EMIS", ftDateTime, [](const DocGuia& d) { return Variant(d.Emision); }},
            C{"CUIT", ftString, [](const DocGuia& d) { return Variant(d.Cuit); }},
            C{"RAZON_SOCI", ftString, [](const DocGuia& d) { return Variant(d.Razon); }},
            C{"MONTONETO", ftFloat, [](const DocGuia& d) { return Variant(d.MontoNeto); }},
            C{"IMP_IVA", ftFloat, [](const DocGuia& d) { return Variant(d.ImpIva); }},
            C{"PORCENTAJE", ftFloat, [](const DocGuia& d) { return Variant(d.Porcentaje); }},
            C{"importe", ftFloat, [](const DocGuia& d) { return Variant(d.Importe); }},
        },
        Docs);
}

// The first row decides the types, and what is neither text nor logical becomes floating point, so
// an integer 5 lands in a float column. Once there are columns, at least one row is needed, and
// each row must have a value per column, since at() throws std::out_of_range otherwise.
std::unique_ptr<TCustomMemDataJw> Tabla(const QStringList& Columnas, const std::vector<std::vector<Variant>>& Filas)
{
    auto t = std::make_unique<TCustomMemDataJw>();
    for (int i = 0; i < Columnas.size(); ++i) {
        const Variant& v = Filas.at(0).at(size_t(i));
        if (v.IsString())
            t->AddField<TStringField>(Columnas[i], 60);
        else if (v.Type() == VarType::Boolean)
            t->AddField<TBooleanField>(Columnas[i]);
        else
            t->AddField<TFloatField>(Columnas[i]);
    }
    t->Open();
    for (const auto& fila : Filas) {
        t->Append();
        // Values go in by position, which works because the fields were added in the order of the
        // names.
        for (int i = 0; i < Columnas.size(); ++i)
            t->Fields(i)->SetAsVariant(fila.at(size_t(i)));
        t->Post();
    }
    t->First();
    return t;
}

// Keeps the tax cursor at the first tax row of the current document. If tax rows 1 and 2 belong to
// the first document and 3 to the second, the first starts at 1 and ends by skipping to 3, where
// the second starts. A document without taxes skips nothing. A tax row that matches no later
// document holds the cursor there for the rest of the walk, and of two neighbouring documents with
// the same key only the first gets the rows.
void Recorrer(TGeneradorLibros& Generador, TDataSet& Docs, TDataSet* Impuestos, Pasos P, const QString& ClaveTipo,
              const QString& ClaveNumero)
{
    auto delDocumento = [&] {
        return Impuestos && !Impuestos->Eof() &&
               Impuestos->FieldByName(ClaveTipo)->AsString() == Docs.FieldByName(ClaveTipo)->AsString() &&
               Impuestos->FieldByName(ClaveNumero)->AsString() == Docs.FieldByName(ClaveNumero)->AsString();
    };
    if (Impuestos)
        Impuestos->First();
    for (Docs.First(); !Docs.Eof(); Docs.Next()) {
        // By record number: a bookmark is found by a search, a number at once. SetRecNo on the current record keeps
        // Eof, hence the step from the record before.
        const int inicio = Impuestos && !Impuestos->Eof() ? Impuestos->RecNo() : 0;
        // A start of 0 means no tax table or no rows left, and the cursor then stays as it is.
        // Record 1 has no record before it to step from, hence First; for record 3 the move is to
        // 2 and then Next.
        auto volver = [&] {
            if (inicio == 1) {
                Impuestos->First();
            } else if (inicio > 1) {
                Impuestos->SetRecNo(inicio - 1);
                Impuestos->Next();
            }
        };
        if (P.Detalle) {
            volver();
            Generador.GenerarDetalle();
        }
        if (P.Segmento) {
            volver();
            Generador.AcumularSegmento();
        }
        if (P.Periodo) {
            volver();
            Generador.AcumularPeriodo();
        }
        // The last call may have left the cursor elsewhere. Starting the skip from another
        // document's row would end it at once and put the following documents out of step.
        volver();
        while (delDocumento())
            Impuestos->Next();
    }
}

// FConsulta is declared before FCertificado, so it exists when it is dereferenced here and is
// destroyed after the object that received it. Swapping the two members would break both.
CertificadoDePrueba::CertificadoDePrueba()
    : FConsulta(std::make_unique<ConsultaFija>()),
      FCertificado(std::make_unique<TCertificadoActivo>(*FConsulta, QStringLiteral("ANA"), true, false))
{}

CertificadoDePrueba::~CertificadoDePrueba() = default;

TDatosEmisor Emisor()
{
    TDatosEmisor d;
    d.CUIT = QStringLiteral(" 0076543210-3 ");
    d.FecInsDE = EncodeDate(2014, 8, 22);
    // The cover is expected to show 80, which only dropping the fraction gives; rounding would
    // give 81.
    d.ResSII = 80.7;
    d.FechaInclusionBoleta = EncodeDate(2019, 2, 1);
    d.NroResolucionBoleta = 45;
    return d;
}

// The old value is read in the initializers, before the body overwrites it. FDir comes first, so
// its folder is created under the old location.
TemporalPropio::TemporalPropio() : FAnterior(qgetenv("TMPDIR")), FHabia(qEnvironmentVariableIsSet("TMPDIR"))
{
    qputenv("TMPDIR", QFile::encodeName(FDir.path()));
}

// A variable that was unset is removed, not set to empty; the saved bytes alone do not show that
// difference. The environment belongs to the process, so nested objects must end in reverse order.
// QTemporaryDir deletes the folder after this body, when TMPDIR no longer points at it.
TemporalPropio::~TemporalPropio()
{
    if (FHabia)
        qputenv("TMPDIR", FAnterior);
    else
        qunsetenv("TMPDIR");
}

}  // namespace generadores
