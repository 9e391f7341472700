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

// A key as written without its trailing blanks and control characters (what TrimRight leaves).
QStringView SinFinal(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= 0x20)
        --n;
    return QStringView(s).left(n);
}

char16_t MayusculaAscii(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c; }

// The hash of a key's normal form. From the normal form itself (Normal), or from the key as written (SinFinal) when
// it is ASCII, where its normal form is its letters in capitals: both give the same hash. False for a written key
// with another character (its normal form is made then).
bool HashClave(QStringView s, bool Escrita, size_t& Hash)
{
    quint64 h = 1469598103934665603ull;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (Escrita && u >= 0x80)
            return false;
        h = (h ^ quint64(MayusculaAscii(u))) * 1099511628211ull;
    }
    Hash = size_t(h ^ (h >> 29));
    return true;
}

// Whether an ASCII key as written (SinFinal) has the normal form n.
bool MismaClaveAscii(QStringView s, const QString& n)
{
    if (s.size() != n.size())
        return false;
    const QChar* a = s.data();
    const QChar* b = n.constData();
    for (qsizetype i = 0; i < s.size(); ++i)
        if (MayusculaAscii(a[i].unicode()) != b[i].unicode())
            return false;
    return true;
}

bool EsAscii(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Whether a cell's text, as the server compares it, is the normal form n.
bool EsClave(const QString& Celda, const QString& n)
{
    const QStringView s = SinFinal(Celda);
    return EsAscii(s) ? MismaClaveAscii(s, n) : Normal(Celda) == n;
}

// Whether two texts are the same as the server compares them.
bool MismaNormal(const QString& a, const QString& b)
{
    const QStringView x = SinFinal(a);
    const QStringView y = SinFinal(b);
    if (!EsAscii(x) || !EsAscii(y))
        return Normal(a) == Normal(b);
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (MayusculaAscii(x[i].unicode()) != MayusculaAscii(y[i].unicode()))
            return false;
    return true;
}

// The rows of one block statement, each document's in statement order; kept from one block to the next with its
// dataset, and with its statement as split for the block's keys.
struct TTablaBloque {
    TConsultaDocumento Datos;
    std::vector<std::vector<int>> Filas;  // per document of the group
    QString Fuente;                       // the block statement Marcado was made from
    std::unique_ptr<TdmDTEclConsultas::TConMarcadoresBloque> Marcado;
    QString TipoMarcado;  // the T_COMP of Texto, Marcado's text for it
    QString Texto;

    TTablaBloque() { Datos.SetConservarCampos(true); }
};

}  // namespace

struct TLecturaBloqueVentas::TDatos {
    TTablaBloque Cabecera, SinDetalle, Descripcion, Detalle, Pagos, Impuestos, Relacionados, Referencias;
    // The first columns of every row of a one-value lookup's block statement (Valores).
    TConsultaDocumento TodasSinDetalle, TodasDescripcion;
    std::vector<int> FilasTodas;
    // The documents' own statements, each split once for the keys of document after document.
    std::vector<std::pair<QString, std::unique_ptr<TdmDTEclConsultas::TConClaves>>> Propias;

    TDatos()
    {
        TodasSinDetalle.SetConservarCampos(true);
        TodasDescripcion.SetConservarCampos(true);
    }

    const TdmDTEclConsultas::TConClaves& Propia(const QString& Sql)
    {
        for (const auto& [fuente, partida] : Propias)
            if (fuente == Sql)
                return *partida;
        Propias.emplace_back(Sql, std::make_unique<TdmDTEclConsultas::TConClaves>(Sql));
        return *Propias.back().second;
    }

    void Cerrar()
    {
        for (TConsultaDocumento* d :
             {&Cabecera.Datos, &SinDetalle.Datos, &Descripcion.Datos, &Detalle.Datos, &Pagos.Datos, &Impuestos.Datos,
              &Relacionados.Datos, &Referencias.Datos, &TodasSinDetalle, &TodasDescripcion})
            d->Close();
    }
};

TLecturaBloqueVentas::TLecturaBloqueVentas() : FDatos(std::make_unique<TDatos>()) {}

TLecturaBloqueVentas::~TLecturaBloqueVentas() = default;

void TLecturaBloqueVentas::Cerrar() { FDatos->Cerrar(); }

namespace {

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
        // The numbers by the hash of their normal form, for the rows' keys.
        size_t n = 16;
        while (n < 2 * FPorNumero.size())
            n *= 2;
        FTabla.assign(n, TLugar{});
        for (auto& e : FPorNumero) {
            size_t h = 0;
            HashClave(e.first, false, h);
            size_t k = h & (n - 1);
            while (FTabla[k].Entrada)
                k = (k + 1) & (n - 1);
            FTabla[k] = {h, &e};
        }
        FTipo = Normal(FDocs.front()->TComp);
    }

    size_t Count() const { return FDocs.size(); }
    TDocumentoEnBloque& Doc(size_t k) const { return *FDocs[k]; }
    bool Ambiguo(size_t k) const { return FPorNumero.find(Normal(FDocs[k]->NComp)) == FPorNumero.end(); }

    // Runs one block statement for the documents (all, or those of Numeros) into the table's dataset and splits its
    // rows by the key columns (the named ones, else the last two).
    TTablaBloque& Leer(TTablaBloque& t, const QString& Nombre, const QString& Sql, const QStringList* Numeros = nullptr,
                       const char* ColumnaT = nullptr, const char* ColumnaN = nullptr) const
    {
        t.Filas.resize(FDocs.size());
        for (std::vector<int>& f : t.Filas)
            f.clear();
        TConsultaDocumento& d = t.Datos;
        d.Close();
        const QStringList& numeros = Numeros ? *Numeros : FNumeros;
        if (numeros.isEmpty()) {
            // Not opened, as a new one.
            d.FieldDefs().Clear();
            return t;
        }
        d.SetName(Nombre);
        d.SetEnableBCD(false);
        d.SetCursorType(ctStatic);
        d.SetConnection(FBloque.Conexion());
        // The N_COMPs go as values of a text that is the same for every block of the T_COMP: each reader's
        // connection keeps it prepared, and neither the server nor the reader reads, plans or describes it again for
        // each block. Elsewhere, or for a longer list, in the text.
        const bool preparada = FBloque.Conexion() && FBloque.Conexion()->GetBackend() == db::Backend::PostgreSQL &&
                               numeros.size() <= TdmDTEclConsultas::ClavesPorBloque;
        if (preparada && (!t.Marcado || t.Fuente != Sql)) {
            t.Marcado =
                std::make_unique<TdmDTEclConsultas::TConMarcadoresBloque>(Sql, TdmDTEclConsultas::ClavesPorBloque);
            t.Fuente = Sql;
            t.TipoMarcado.clear();
            t.Texto.clear();
        }
        if (preparada && t.Marcado->Partida()) {
            const QString& tipo = FDocs.front()->TComp;
            if (t.Texto.isEmpty() || t.TipoMarcado != tipo) {
                t.Texto = t.Marcado->Sql(tipo);
                t.TipoMarcado = tipo;
            }
            d.SetCommandText(t.Texto);
            d.MarkerValues() = t.Marcado->Valores(numeros);
            d.SetKeepPrepared(true);
        } else {
            d.SetCommandText(TdmDTEclConsultas::ConClavesBloque(Sql, FDocs.front()->TComp, numeros));
            d.MarkerValues().clear();
            d.SetKeepPrepared(false);
        }
        d.Open();
        const int campos = d.FieldDefs().Count();
        const int ct = ColumnaT ? d.FieldDefs().IndexOf(QString::fromLatin1(ColumnaT)) : campos - 2;
        const int cn = ColumnaN ? d.FieldDefs().IndexOf(QString::fromLatin1(ColumnaN)) : campos - 1;
        if (ct < 0 || cn < 0)
            throw Exception(QStringLiteral("La lectura en bloque de %1 no trae la clave del documento.").arg(Nombre));
        for (int fila = 0; fila < d.Filas(); ++fila) {
            if (!EsClave(d.ValorGuardado(fila, ct).ToString(), FTipo))
                continue;
            const std::vector<size_t>* docs = Buscar(d.ValorGuardado(fila, cn).ToString());
            if (!docs)
                continue;
            for (const size_t k : *docs)
                t.Filas[k].push_back(fila);
        }
        return t;
    }

private:
    using TEntrada = std::pair<const QString, std::vector<size_t>>;

    // The documents of a key as a cell writes it (the same normal form); nullptr for none.
    const std::vector<size_t>* Buscar(const QString& Celda) const
    {
        const QStringView s = SinFinal(Celda);
        size_t h = 0;
        const bool ascii = HashClave(s, true, h);
        QString normal;
        if (!ascii) {
            normal = Normal(Celda);
            HashClave(normal, false, h);
        }
        const size_t mascara = FTabla.size() - 1;
        for (size_t k = h & mascara; FTabla[k].Entrada; k = (k + 1) & mascara) {
            const TLugar& l = FTabla[k];
            if (l.Hash == h && (ascii ? MismaClaveAscii(s, l.Entrada->first) : l.Entrada->first == normal))
                return &l.Entrada->second;
        }
        return nullptr;
    }

    TdmDTEclConsultas& FBloque;
    std::vector<TDocumentoEnBloque*> FDocs;
    std::map<QString, std::vector<size_t>> FPorNumero;
    std::vector<QString> FAmbiguos;
    QStringList FNumeros;
    QString FTipo;
    // FPorNumero's entries by the hash of their number (open addressing).
    struct TLugar {
        size_t Hash = 0;
        const TEntrada* Entrada = nullptr;
    };
    std::vector<TLugar> FTabla;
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
std::vector<std::optional<bool>> Valores(const TTablaBloque& t, TConsultaDocumento& todas, std::vector<int>& filas,
                                         const std::function<bool(const TField&)>& Valor)
{
    filas.resize(size_t(t.Datos.Filas()));
    for (size_t k = 0; k < filas.size(); ++k)
        filas[k] = int(k);
    std::vector<std::optional<bool>> r(filas.size());
    if (filas.empty())
        return r;
    todas.SetEnableBCD(false);
    todas.AbrirConFilas(t.Datos, 3, filas, QString());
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
        if (!MismaNormal(d.ValorGuardado(a, c).ToString(), d.ValorGuardado(b, c).ToString()))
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
    TLecturaBloqueVentas::TDatos& datos = Bloque.LecturaBloque().Datos();
    // The block's rows go once its documents hold theirs (or a statement failed); the datasets stay for the next.
    struct TCerrar {
        TLecturaBloqueVentas::TDatos& Datos;
        ~TCerrar() { Datos.Cerrar(); }
    } cerrar{datos};
    // Every block statement of the group first: one that fails leaves every document unread. The header's date
    // format is set on its own, so that the header's statement is one that its connection can keep prepared.
    if (Bloque.Conexion())
        Bloque.Conexion()->Execute(TdmDTEclConsultas::SQLAntesDelBloque());
    const TTablaBloque& cabecera = g.Leer(datos.Cabecera, QStringLiteral("ADOQCabeceraFacturas"),
                                          Bloque.SQLCabeceraFacturaBloque(), nullptr, "T_Comp", "N_Comp");
    const TTablaBloque& sinDetalle =
        g.Leer(datos.SinDetalle, QStringLiteral("adoConsulta"), TdmDTEclConsultas::SQLSinDetalleArticulosBloque(),
               nullptr, "t_comp", "n_comp");
    const TTablaBloque& descripcion =
        g.Leer(datos.Descripcion, QStringLiteral("adoConsulta"), TdmDTEclConsultas::SQLDescripcionFacturaBloque(),
               nullptr, "t_comp", "n_comp");
    // Only the article lines are read in a block; the grouped forms number their lines per document.
    std::vector<bool> articulos(g.Count());
    QStringList numerosArticulos;
    const std::vector<std::optional<bool>> sinDetalleValores =
        Valores(sinDetalle, datos.TodasSinDetalle, datos.FilasTodas, [](const TField& f) { return f.AsBoolean(); });
    const std::vector<std::optional<bool>> descripcionValores =
        Valores(descripcion, datos.TodasDescripcion, datos.FilasTodas,
                [](const TField& f) { return !Trim(f.AsString()).isEmpty(); });
    for (size_t k = 0; k < g.Count(); ++k) {
        if (g.Ambiguo(k))
            continue;
        const TConsulta s = Consultar(sinDetalle, sinDetalleValores, k);
        const TConsulta d = s.Decidido && !s.Valor ? Consultar(descripcion, descripcionValores, k) : TConsulta{};
        articulos[k] = s.Decidido && !s.Valor && d.Decidido && !d.Valor;
        if (articulos[k] && !numerosArticulos.contains(g.Doc(k).NComp))
            numerosArticulos << g.Doc(k).NComp;
    }
    const TTablaBloque& detalle = g.Leer(datos.Detalle, QStringLiteral("ADOQDetalle"),
                                         Bloque.SQLDetalleArticulosBloque(), &numerosArticulos, "T_COMP", "N_COMP");
    const TTablaBloque& pagos = g.Leer(datos.Pagos, QStringLiteral("ADOQPagos"), TdmDTEclConsultas::SQLPagosBloque(),
                                       nullptr, "T_COMP", "N_COMP");
    const TTablaBloque& impuestos = g.Leer(datos.Impuestos, QStringLiteral("ADOQImpuestos"),
                                           TdmDTEclConsultas::SQLImpuestosBloque(), nullptr, "T_COMP", "N_COMP");
    const TTablaBloque& relacionados = g.Leer(datos.Relacionados, QStringLiteral("ADOQCompRelacionados"),
                                              Bloque.SQLComprobantesRelacionadosFacturaBloque());
    const TTablaBloque& referencias = g.Leer(datos.Referencias, QStringLiteral("ADOQReferenciasBoleta"),
                                             TdmDTEclConsultas::SQLReferenciasBoletaBloque());

    // The documents' own statements, for the text each dataset shows and for the tables read alone.
    const TdmDTEclConsultas::TConClaves& sqlCabecera = datos.Propia(Bloque.SQLCabeceraFactura());
    const TdmDTEclConsultas::TConClaves& sqlDetalle = datos.Propia(Bloque.SQLDetalleArticulos());
    const TdmDTEclConsultas::TConClaves& sqlRelacionados = datos.Propia(Bloque.SQLComprobantesRelacionadosFactura());
    const TdmDTEclConsultas::TConClaves& sqlPagos = datos.Propia(TdmDTEclConsultas::SQLPagos());
    const TdmDTEclConsultas::TConClaves& sqlImpuestos = datos.Propia(TdmDTEclConsultas::SQLImpuestos());
    const TdmDTEclConsultas::TConClaves& sqlReferencias = datos.Propia(TdmDTEclConsultas::SQLReferenciasBoleta());
    const int camposRelacionados = relacionados.Datos.FieldDefs().Count() - 2;
    const int camposReferencias = referencias.Datos.FieldDefs().Count() - 2;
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
                q.ADOQCabeceraFacturas.AbrirConFilas(cabecera.Datos, cabecera.Datos.FieldDefs().Count(),
                                                     cabecera.Filas[k], sqlCabecera(t, n));
            if (articulos[k] && OrdenFijo(detalle.Datos, detalle.Filas[k]))
                q.ADOQDetalle.AbrirConFilas(detalle.Datos, detalle.Datos.FieldDefs().Count(), detalle.Filas[k],
                                            sqlDetalle(t, n));
            else
                q.abrirDetalleFactura(t, n, error);
            q.ADOQPagos.AbrirConFilas(pagos.Datos, pagos.Datos.FieldDefs().Count(), pagos.Filas[k], sqlPagos(t, n));
            q.ADOQImpuestos.AbrirConFilas(impuestos.Datos, impuestos.Datos.FieldDefs().Count(), impuestos.Filas[k],
                                          sqlImpuestos(t, n));
            // The statement orders a document's references totally, so the block gives them in its own order.
            q.ADOQCompRelacionados.AbrirConFilas(relacionados.Datos, camposRelacionados, relacionados.Filas[k],
                                                 sqlRelacionados(t, n));
            q.ADOQReferenciasBoleta.AbrirConFilas(referencias.Datos, camposReferencias, referencias.Filas[k],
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
