#include "dte/adapters/uLecturaBloqueVentas.h"

#include "dte/adapters/udmDTEclConsultas.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

// A key as the server compares it (trailing blanks and case aside): rows are handed to documents by it.
QString Normal(const QString& s) { return TrimRight(s).toUpper(); }

// The rows of one block statement, each document's in statement order.
struct TTablaBloque {
    std::unique_ptr<TConsultaDocumento> Datos = std::make_unique<TConsultaDocumento>();
    std::vector<std::vector<int>> Filas;  // per document of the group
};

class TGrupo {
public:
    TGrupo(TdmDTEclConsultas& Bloque, std::vector<TDocumentoEnBloque*> Docs) : FBloque(Bloque), FDocs(std::move(Docs))
    {
        for (size_t k = 0; k < FDocs.size(); ++k) {
            const QString n = Normal(FDocs[k]->NComp);
            const auto visto = FPorNumero.find(n);
            if (visto == FPorNumero.end()) {
                FPorNumero.emplace(n, std::vector<size_t>{k});
                FNumeros << FDocs[k]->NComp;
                continue;
            }
            // The same document taken twice gets the same rows; one number written in two ways is left to each
            // document's own statements.
            if (FDocs[visto->second.front()]->NComp != FDocs[k]->NComp)
                FAmbiguos.push_back(n);
            visto->second.push_back(k);
        }
        for (const QString& n : FAmbiguos)
            FPorNumero.erase(n);
    }

    size_t Count() const { return FDocs.size(); }
    TDocumentoEnBloque& Doc(size_t k) const { return *FDocs[k]; }
    bool Ambiguo(size_t k) const { return FPorNumero.find(Normal(FDocs[k]->NComp)) == FPorNumero.end(); }

    // Runs one block statement for the documents (all, or those of Numeros) and splits its rows by the key columns
    // (the named ones, else the last two).
    TTablaBloque Leer(const QString& Nombre, const QString& Sql, const QStringList* Numeros = nullptr,
                      const char* ColumnaT = nullptr, const char* ColumnaN = nullptr) const
    {
        TTablaBloque t;
        t.Filas.resize(FDocs.size());
        const QStringList& numeros = Numeros ? *Numeros : FNumeros;
        if (numeros.isEmpty())
            return t;
        TConsultaDocumento& d = *t.Datos;
        d.SetName(Nombre);
        d.SetEnableBCD(false);
        d.SetCursorType(ctStatic);
        d.SetConnection(FBloque.Conexion());
        // The N_COMPs go as values of a text that is the same for every block of the T_COMP: each reader's
        // connection keeps it prepared, and neither the server nor the reader reads, plans or describes it again for
        // each block. Elsewhere, or for a longer list, in the text.
        const bool preparada = FBloque.Conexion() && FBloque.Conexion()->GetBackend() == db::Backend::PostgreSQL &&
                               numeros.size() <= TdmDTEclConsultas::ClavesPorBloque;
        const TdmDTEclConsultas::TConMarcadoresBloque marcado(preparada ? Sql : QString(),
                                                              TdmDTEclConsultas::ClavesPorBloque);
        if (preparada && marcado.Partida()) {
            d.SetCommandText(marcado.Sql(FDocs.front()->TComp));
            d.MarkerValues() = marcado.Valores(numeros);
            d.SetKeepPrepared(true);
        } else {
            d.SetCommandText(TdmDTEclConsultas::ConClavesBloque(Sql, FDocs.front()->TComp, numeros));
        }
        d.Open();
        const int campos = d.FieldDefs().Count();
        const int ct = ColumnaT ? d.FieldDefs().IndexOf(QString::fromLatin1(ColumnaT)) : campos - 2;
        const int cn = ColumnaN ? d.FieldDefs().IndexOf(QString::fromLatin1(ColumnaN)) : campos - 1;
        if (ct < 0 || cn < 0)
            throw Exception(QStringLiteral("La lectura en bloque de %1 no trae la clave del documento.").arg(Nombre));
        const QString tipo = Normal(FDocs.front()->TComp);
        for (int fila = 0; fila < d.Filas(); ++fila) {
            if (Normal(d.ValorGuardado(fila, ct).ToString()) != tipo)
                continue;
            const auto docs = FPorNumero.find(Normal(d.ValorGuardado(fila, cn).ToString()));
            if (docs == FPorNumero.end())
                continue;
            for (const size_t k : docs->second)
                t.Filas[k].push_back(fila);
        }
        return t;
    }

private:
    TdmDTEclConsultas& FBloque;
    std::vector<TDocumentoEnBloque*> FDocs;
    std::map<QString, std::vector<size_t>> FPorNumero;
    std::vector<QString> FAmbiguos;
    QStringList FNumeros;
};

// What a one-value lookup of the document's own answers (its first row's value, read through a field of the
// column's type), from the document's row in the block. Undecided when the document has several rows (its own
// lookup takes the server's first) or the value cannot be read (its own lookup raises that).
struct TConsulta {
    bool Decidido = false;
    bool Valor = false;
};

// The value a one-value lookup reads from each row of its block statement (read through a field of the column's
// type, the third): none where it cannot be read.
std::vector<std::optional<bool>> Valores(const TTablaBloque& t, const std::function<bool(const TField&)>& Valor)
{
    std::vector<int> filas(size_t(t.Datos->Filas()));
    for (size_t k = 0; k < filas.size(); ++k)
        filas[k] = int(k);
    std::vector<std::optional<bool>> r(filas.size());
    if (filas.empty())
        return r;
    TConsultaDocumento todas;
    todas.SetEnableBCD(false);
    todas.AbrirConFilas(*t.Datos, 3, filas, QString());
    size_t k = 0;
    for (todas.First(); !todas.Eof(); todas.Next(), ++k) {
        try {
            r[k] = Valor(*todas.Fields(2));
        } catch (const Exception&) {
        }
    }
    return r;
}

TConsulta Consultar(const TTablaBloque& t, const std::vector<std::optional<bool>>& Valores, size_t k)
{
    TConsulta r;
    const std::vector<int>& filas = t.Filas[k];
    if (filas.size() > 1)
        return r;
    r.Decidido = true;
    if (filas.empty())
        return r;
    const std::optional<bool>& v = Valores[size_t(filas.front())];
    r.Decidido = v.has_value();
    r.Valor = v.value_or(false);
    return r;
}

// Whether two detail rows come in an order the statement's ORDER BY (its first four columns) fixes.
bool Distinguibles(const TConsultaDocumento& d, int a, int b)
{
    for (int c = 0; c < 4; ++c)
        if (Normal(d.ValorGuardado(a, c).ToString()) != Normal(d.ValorGuardado(b, c).ToString()))
            return true;
    return false;
}

bool OrdenFijo(const TConsultaDocumento& d, const std::vector<int>& filas)
{
    for (size_t i = 1; i < filas.size(); ++i)
        if (!Distinguibles(d, filas[i - 1], filas[i]))
            return false;
    return true;
}

void LeerGrupo(TdmDTEclConsultas& Bloque, TGrupo& g)
{
    // Every block statement of the group first: one that fails leaves every document unread. The header's date
    // format is set on its own, so that the header's statement is one that its connection can keep prepared.
    if (Bloque.Conexion())
        Bloque.Conexion()->Execute(TdmDTEclConsultas::SQLAntesDelBloque());
    const TTablaBloque cabecera =
        g.Leer(QStringLiteral("ADOQCabeceraFacturas"), Bloque.SQLCabeceraFacturaBloque(), nullptr, "T_Comp", "N_Comp");
    const TTablaBloque sinDetalle = g.Leer(
        QStringLiteral("adoConsulta"), TdmDTEclConsultas::SQLSinDetalleArticulosBloque(), nullptr, "t_comp", "n_comp");
    const TTablaBloque descripcion = g.Leer(
        QStringLiteral("adoConsulta"), TdmDTEclConsultas::SQLDescripcionFacturaBloque(), nullptr, "t_comp", "n_comp");
    // Only the article lines are read in a block; the grouped forms number their lines per document.
    std::vector<bool> articulos(g.Count());
    QStringList numerosArticulos;
    const std::vector<std::optional<bool>> sinDetalleValores =
        Valores(sinDetalle, [](const TField& f) { return f.AsBoolean(); });
    const std::vector<std::optional<bool>> descripcionValores =
        Valores(descripcion, [](const TField& f) { return !Trim(f.AsString()).isEmpty(); });
    for (size_t k = 0; k < g.Count(); ++k) {
        if (g.Ambiguo(k))
            continue;
        const TConsulta s = Consultar(sinDetalle, sinDetalleValores, k);
        const TConsulta d = s.Decidido && !s.Valor ? Consultar(descripcion, descripcionValores, k) : TConsulta{};
        articulos[k] = s.Decidido && !s.Valor && d.Decidido && !d.Valor;
        if (articulos[k] && !numerosArticulos.contains(g.Doc(k).NComp))
            numerosArticulos << g.Doc(k).NComp;
    }
    const TTablaBloque detalle = g.Leer(QStringLiteral("ADOQDetalle"), Bloque.SQLDetalleArticulosBloque(),
                                        &numerosArticulos, "T_COMP", "N_COMP");
    const TTablaBloque pagos =
        g.Leer(QStringLiteral("ADOQPagos"), TdmDTEclConsultas::SQLPagosBloque(), nullptr, "T_COMP", "N_COMP");
    const TTablaBloque impuestos =
        g.Leer(QStringLiteral("ADOQImpuestos"), TdmDTEclConsultas::SQLImpuestosBloque(), nullptr, "T_COMP", "N_COMP");
    const TTablaBloque relacionados =
        g.Leer(QStringLiteral("ADOQCompRelacionados"), Bloque.SQLComprobantesRelacionadosFacturaBloque());
    const TTablaBloque referencias =
        g.Leer(QStringLiteral("ADOQReferenciasBoleta"), TdmDTEclConsultas::SQLReferenciasBoletaBloque());

    // The documents' own statements, for the text each dataset shows and for the tables read alone.
    const TdmDTEclConsultas::TConClaves sqlCabecera(Bloque.SQLCabeceraFactura());
    const TdmDTEclConsultas::TConClaves sqlDetalle(Bloque.SQLDetalleArticulos());
    const TdmDTEclConsultas::TConClaves sqlRelacionados(Bloque.SQLComprobantesRelacionadosFactura());
    const TdmDTEclConsultas::TConClaves sqlPagos(TdmDTEclConsultas::SQLPagos());
    const TdmDTEclConsultas::TConClaves sqlImpuestos(TdmDTEclConsultas::SQLImpuestos());
    const TdmDTEclConsultas::TConClaves sqlReferencias(TdmDTEclConsultas::SQLReferenciasBoleta());
    const int camposRelacionados = relacionados.Datos->FieldDefs().Count() - 2;
    const int camposReferencias = referencias.Datos->FieldDefs().Count() - 2;
    for (size_t k = 0; k < g.Count(); ++k) {
        TDocumentoEnBloque& doc = g.Doc(k);
        if (g.Ambiguo(k))
            continue;
        TdmDTEclConsultas& q = *doc.Consultas;
        const QString& t = doc.TComp;
        const QString& n = doc.NComp;
        QString error;
        try {
            if (cabecera.Filas[k].size() > 1)
                q.abrirCabeceraFactura(t, n, error);
            else
                q.ADOQCabeceraFacturas.AbrirConFilas(*cabecera.Datos, cabecera.Datos->FieldDefs().Count(),
                                                     cabecera.Filas[k], sqlCabecera(t, n));
            if (articulos[k] && OrdenFijo(*detalle.Datos, detalle.Filas[k]))
                q.ADOQDetalle.AbrirConFilas(*detalle.Datos, detalle.Datos->FieldDefs().Count(), detalle.Filas[k],
                                            sqlDetalle(t, n));
            else
                q.abrirDetalleFactura(t, n, error);
            q.ADOQPagos.AbrirConFilas(*pagos.Datos, pagos.Datos->FieldDefs().Count(), pagos.Filas[k], sqlPagos(t, n));
            q.ADOQImpuestos.AbrirConFilas(*impuestos.Datos, impuestos.Datos->FieldDefs().Count(), impuestos.Filas[k],
                                          sqlImpuestos(t, n));
            // The statement orders a document's references totally, so the block gives them in its own order.
            q.ADOQCompRelacionados.AbrirConFilas(*relacionados.Datos, camposRelacionados, relacionados.Filas[k],
                                                 sqlRelacionados(t, n));
            q.ADOQReferenciasBoleta.AbrirConFilas(*referencias.Datos, camposReferencias, referencias.Filas[k],
                                                  sqlReferencias(t, n));
            doc.Leido = true;
        } catch (const Exception&) {
            // Its own statement failed: the caller reads it alone and reports that failure as the document's.
            doc.Leido = false;
        }
    }
}

}  // namespace

void LeerVentasEnBloque(TdmDTEclConsultas& Bloque, std::vector<TDocumentoEnBloque>& Docs)
{
    // One group per T_COMP; a T_COMP written in two ways is left to each document's own statements.
    std::map<QString, std::vector<TDocumentoEnBloque*>> grupos;
    std::map<QString, QString> escrito;  // normal form -> as first written
    std::vector<QString> ambiguos;
    for (TDocumentoEnBloque& d : Docs) {
        d.Leido = false;
        const auto [e, nuevo] = escrito.emplace(Normal(d.TComp), d.TComp);
        if (!nuevo && e->second != d.TComp)
            ambiguos.push_back(e->first);
        grupos[d.TComp].push_back(&d);
    }
    for (auto& [tipo, docs] : grupos) {
        if (std::find(ambiguos.begin(), ambiguos.end(), Normal(tipo)) != ambiguos.end())
            continue;
        TGrupo g(Bloque, docs);
        LeerGrupo(Bloque, g);
    }
}
