#include "platform/xml/EsquemaCompilado.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlregexp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace xml {

namespace {

constexpr std::string_view kXsd = "http://www.w3.org/2001/XMLSchema";
constexpr int kSinLimite = -1;
// At most this many digits in a number the check confirms (more are left to the full validator).
constexpr size_t kMaximoDigitos = 18;
// At most this many children of one element (more are left to the full validator).
constexpr size_t kMaximoHijos = 256;

// The built-in types the check knows, by what a value of each must look like.
enum class Base : std::uint8_t {
    Cadena,           // string
    CualquierSimple,  // anySimpleType (an attribute without a type)
    Decimal,
    Entero,         // integer
    NoNegativo,     // nonNegativeInteger
    Positivo,       // positiveInteger
    Largo,          // long
    LargoSinSigno,  // unsignedLong
    Fecha,          // date
    FechaHora,      // dateTime
    Base64,         // base64Binary
    Uri,            // anyURI
    Id,             // ID
};

std::optional<Base> BaseDe(std::string_view nombre)
{
    static const std::map<std::string_view, Base> bases = {
        {"string", Base::Cadena},
        {"anySimpleType", Base::CualquierSimple},
        {"decimal", Base::Decimal},
        {"integer", Base::Entero},
        {"nonNegativeInteger", Base::NoNegativo},
        {"positiveInteger", Base::Positivo},
        {"long", Base::Largo},
        {"unsignedLong", Base::LargoSinSigno},
        {"date", Base::Fecha},
        {"dateTime", Base::FechaHora},
        {"base64Binary", Base::Base64},
        {"anyURI", Base::Uri},
        {"ID", Base::Id},
    };
    const auto b = bases.find(nombre);
    if (b == bases.end())
        return std::nullopt;
    return b->second;
}

bool EsNumerica(Base b)
{
    return b == Base::Decimal || b == Base::Entero || b == Base::NoNegativo || b == Base::Positivo ||
           b == Base::Largo || b == Base::LargoSinSigno;
}

bool EsDigito(char c) { return c >= '0' && c <= '9'; }

bool EsBlanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A number in its plain form: no leading zeros in the integer part ("" for zero), no trailing zeros in the
// fraction.
struct Numero {
    bool Negativo = false;
    std::string Entero;
    std::string Fraccion;
};

// -1, 0 or 1 as a is below, equal to or above b.
int Comparar(const Numero& a, const Numero& b)
{
    const bool ceroA = a.Entero.empty() && a.Fraccion.empty();
    const bool ceroB = b.Entero.empty() && b.Fraccion.empty();
    const bool negA = a.Negativo && !ceroA;
    const bool negB = b.Negativo && !ceroB;
    if (negA != negB)
        return negA ? -1 : 1;
    int r = 0;
    if (a.Entero.size() != b.Entero.size())
        r = a.Entero.size() < b.Entero.size() ? -1 : 1;
    else if (const int c = a.Entero.compare(b.Entero); c != 0)
        r = c < 0 ? -1 : 1;
    else if (const int f = a.Fraccion.compare(b.Fraccion); f != 0)
        r = f < 0 ? -1 : 1;
    return negA ? -r : r;
}

// A literal of the schema (a facet's value) read as a number, in any of its lexical forms.
std::optional<Numero> NumeroDeLiteral(std::string_view s)
{
    while (!s.empty() && EsBlanco(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && EsBlanco(s.back()))
        s.remove_suffix(1);
    Numero n;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        n.Negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    const size_t punto = s.find('.');
    std::string_view entero = s.substr(0, punto);
    std::string_view fraccion = punto == std::string_view::npos ? std::string_view() : s.substr(punto + 1);
    if (entero.empty() && fraccion.empty())
        return std::nullopt;
    for (const char c : entero)
        if (!EsDigito(c))
            return std::nullopt;
    for (const char c : fraccion)
        if (!EsDigito(c))
            return std::nullopt;
    while (!entero.empty() && entero.front() == '0')
        entero.remove_prefix(1);
    while (!fraccion.empty() && fraccion.back() == '0')
        fraccion.remove_suffix(1);
    n.Entero = std::string(entero);
    n.Fraccion = std::string(fraccion);
    return n;
}

std::string TextoDeNumero(const Numero& n)
{
    std::string t;
    if (n.Negativo && !(n.Entero.empty() && n.Fraccion.empty()))
        t += '-';
    t += n.Entero.empty() ? std::string("0") : n.Entero;
    if (!n.Fraccion.empty())
        t += '.' + n.Fraccion;
    return t;
}

// A number written in its plain form and of the base's range, with at most kMaximoDigitos digits: "0", "-12",
// "3.25" (never "+1", "007", "1.50", "-0", ".5" or " 1").
std::optional<Numero> NumeroLlano(Base b, std::string_view s)
{
    Numero n;
    if (!s.empty() && s.front() == '-') {
        if (b != Base::Decimal && b != Base::Entero && b != Base::Largo)
            return std::nullopt;
        n.Negativo = true;
        s.remove_prefix(1);
    }
    const size_t punto = s.find('.');
    const std::string_view entero = s.substr(0, punto);
    if (entero.empty() || (entero.size() > 1 && entero.front() == '0'))
        return std::nullopt;
    for (const char c : entero)
        if (!EsDigito(c))
            return std::nullopt;
    std::string_view fraccion;
    if (punto != std::string_view::npos) {
        if (b != Base::Decimal)
            return std::nullopt;
        fraccion = s.substr(punto + 1);
        if (fraccion.empty() || fraccion.back() == '0')
            return std::nullopt;
        for (const char c : fraccion)
            if (!EsDigito(c))
                return std::nullopt;
    }
    if (entero.size() + fraccion.size() > kMaximoDigitos)
        return std::nullopt;
    const bool cero = entero == "0" && fraccion.empty();
    if (cero && n.Negativo)
        return std::nullopt;
    if (b == Base::Positivo && cero)
        return std::nullopt;
    n.Entero = entero == "0" ? std::string() : std::string(entero);
    n.Fraccion = std::string(fraccion);
    return n;
}

int DiasDelMes(int anio, int mes)
{
    static constexpr std::array<int, 12> dias = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mes == 2 && ((anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0))
        return 29;
    return dias[size_t(mes - 1)];
}

int Cifras(std::string_view s, size_t desde, size_t n)
{
    int v = 0;
    for (size_t i = desde; i < desde + n; ++i) {
        if (!EsDigito(s[i]))
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD" with a year from 1000 on, a real day, and no time zone.
bool FechaLlana(std::string_view s)
{
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return false;
    const int anio = Cifras(s, 0, 4);
    const int mes = Cifras(s, 5, 2);
    const int dia = Cifras(s, 8, 2);
    return anio >= 1000 && mes >= 1 && mes <= 12 && dia >= 1 && dia <= DiasDelMes(anio, mes);
}

// "YYYY-MM-DDThh:mm:ss", without fractions of a second nor a time zone.
bool FechaHoraLlana(std::string_view s)
{
    if (s.size() != 19 || s[10] != 'T' || s[13] != ':' || s[16] != ':' || !FechaLlana(s.substr(0, 10)))
        return false;
    const int h = Cifras(s, 11, 2);
    const int m = Cifras(s, 14, 2);
    const int seg = Cifras(s, 17, 2);
    return h >= 0 && h <= 23 && m >= 0 && m <= 59 && seg >= 0 && seg <= 59;
}

// What each byte is in base 64: its value (0-63), a blank (-2), '=' (-3) or none of them (-1).
constexpr std::array<std::int8_t, 256> TablaBase64()
{
    std::array<std::int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = -1;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = std::int8_t(c - 'A');
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = std::int8_t(c - 'a' + 26);
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = std::int8_t(c - '0' + 52);
    t['+'] = 62;
    t['/'] = 63;
    t[' '] = t['\t'] = t['\n'] = t['\r'] = -2;
    t['='] = -3;
    return t;
}

// Base 64 in groups of four, with blanks anywhere between the characters and at most two '=' at the end, the
// bits they leave over being zero.
bool Base64Llano(std::string_view s)
{
    static constexpr std::array<std::int8_t, 256> tabla = TablaBase64();
    size_t cuenta = 0;
    int relleno = 0;
    int ultimo = 0;
    for (const char c : s) {
        const int v = tabla[static_cast<unsigned char>(c)];
        if (v >= 0) {
            if (relleno > 0)
                return false;
            ultimo = v;
            ++cuenta;
        } else if (v == -3) {
            ++relleno;
            ++cuenta;
        } else if (v == -1) {
            return false;
        }
    }
    if (cuenta % 4 != 0 || relleno > 2)
        return false;
    if (relleno == 1 && (ultimo & 0x03) != 0)
        return false;
    if (relleno == 2 && (ultimo & 0x0F) != 0)
        return false;
    return true;
}

// An address of the usual characters only (no blanks, no escapes), at most one '#', and a ':' before any '/' or '#'
// only after a scheme (a letter, then letters, digits, '.' or '-').
bool UriLlana(std::string_view s)
{
    if (s.empty())
        return false;
    bool enRuta = false;  // past the scheme's place: a '/' or '#' was seen
    bool fragmento = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letra || EsDigito(c) || c == '.' || c == '_' || c == '-')
            continue;
        if (c == ':') {
            if (enRuta)
                continue;
            if (i == 0 || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')))
                return false;
            for (size_t j = 1; j < i; ++j)
                if (s[j] == '_')
                    return false;
            enRuta = true;
        } else if (c == '/') {
            enRuta = true;
        } else if (c == '#') {
            if (fragmento)
                return false;
            fragmento = enRuta = true;
        } else {
            return false;
        }
    }
    return true;
}

// An NCName of ASCII letters, digits, '.', '-' and '_', not starting with a digit, '.' or '-'.
bool IdLlano(std::string_view s)
{
    if (s.empty())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letra && (i == 0 || !(EsDigito(c) || c == '.' || c == '-')))
            return false;
    }
    return true;
}

// Characters (code points) of a UTF-8 text.
size_t Caracteres(std::string_view s)
{
    size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

enum class Cota : std::uint8_t { MinIncl, MaxIncl, MinExcl, MaxExcl };

struct TipoSimple {
    Base B = Base::Cadena;
    bool Conocido = true;
    size_t LargoMin = 0;
    size_t LargoMax = SIZE_MAX;
    size_t DigitosMax = SIZE_MAX;
    size_t FraccionMax = SIZE_MAX;
    // Every step of the derivation that lists values: the value is one of each list (numbers in their plain form).
    std::vector<std::vector<std::string>> Enumeraciones;
    // Every step that has patterns: the value matches one of each step's.
    std::vector<std::vector<xmlRegexpPtr>> Patrones;
    std::vector<std::pair<Cota, Numero>> CotasNumero;
    std::vector<std::pair<Cota, std::string>> CotasTexto;  // dates, compared as text (same plain form)
};

bool CumpleCota(Cota c, int comparacion)
{
    switch (c) {
    case Cota::MinIncl:
        return comparacion >= 0;
    case Cota::MaxIncl:
        return comparacion <= 0;
    case Cota::MinExcl:
        return comparacion > 0;
    case Cota::MaxExcl:
        return comparacion < 0;
    }
    return false;
}

// Whether `v` is surely a valid value of `t`.
bool ValorSeguro(const TipoSimple& t, std::string_view v)
{
    if (!t.Conocido)
        return false;
    std::optional<Numero> numero;
    switch (t.B) {
    case Base::Cadena:
    case Base::CualquierSimple:
        break;
    case Base::Fecha:
        if (!FechaLlana(v))
            return false;
        break;
    case Base::FechaHora:
        if (!FechaHoraLlana(v))
            return false;
        break;
    case Base::Base64:
        if (!Base64Llano(v))
            return false;
        break;
    case Base::Uri:
        if (!UriLlana(v))
            return false;
        break;
    case Base::Id:
        if (!IdLlano(v))
            return false;
        break;
    default:
        numero = NumeroLlano(t.B, v);
        if (!numero)
            return false;
        break;
    }
    if (t.LargoMin > 0 || t.LargoMax != SIZE_MAX) {
        const size_t n = Caracteres(v);
        if (n < t.LargoMin || n > t.LargoMax)
            return false;
    }
    if (numero) {
        // Every digit counts, a leading "0." too: a count that can only be higher than the value's own.
        const size_t fraccion = numero->Fraccion.size();
        const size_t digitos = (numero->Entero.empty() ? 1 : numero->Entero.size()) + fraccion;
        if (digitos > t.DigitosMax || fraccion > t.FraccionMax)
            return false;
        for (const auto& [cota, valor] : t.CotasNumero)
            if (!CumpleCota(cota, Comparar(*numero, valor)))
                return false;
    }
    for (const auto& [cota, valor] : t.CotasTexto) {
        const int c = v.compare(valor);
        if (!CumpleCota(cota, c < 0 ? -1 : (c > 0 ? 1 : 0)))
            return false;
    }
    for (const auto& lista : t.Enumeraciones) {
        bool esta = false;
        for (const std::string& e : lista)
            esta = esta || v == e;
        if (!esta)
            return false;
    }
    if (!t.Patrones.empty()) {
        // A pattern is matched against the value as its type leaves it: text as it stands, any other value without
        // blanks (they are taken out or changed first).
        if (t.B != Base::Cadena && t.B != Base::CualquierSimple)
            for (const char c : v)
                if (EsBlanco(c))
                    return false;
        const std::string z(v);
        for (const auto& grupo : t.Patrones) {
            bool alguno = false;
            for (xmlRegexpPtr p : grupo)
                alguno = alguno || xmlRegexpExec(p, reinterpret_cast<const xmlChar*>(z.c_str())) == 1;
            if (!alguno)
                return false;
        }
    }
    return true;
}

// Whether `v` is surely a valid value of `t` (of the schema numbered `Serie`). The long values a thread confirmed
// last (a certificate, a key, a signature's value come again in every document) are confirmed again by comparing
// them.
bool ValorConfirmado(std::uint64_t Serie, const TipoSimple& t, std::string_view v)
{
    constexpr size_t kLargo = 64;
    struct Confirmado {
        std::uint64_t Serie = 0;
        const TipoSimple* Tipo = nullptr;
        std::string Valor;
    };
    thread_local std::array<Confirmado, 8> confirmados;
    thread_local size_t siguiente = 0;
    if (v.size() < kLargo)
        return ValorSeguro(t, v);
    for (const Confirmado& c : confirmados)
        if (c.Tipo == &t && c.Serie == Serie && c.Valor == v)
            return true;
    if (!ValorSeguro(t, v))
        return false;
    Confirmado& c = confirmados[siguiente];
    siguiente = (siguiente + 1) % confirmados.size();
    c.Serie = Serie;
    c.Tipo = &t;
    c.Valor.assign(v);
    return true;
}

struct Elemento;

struct Particula {
    enum class Clase : std::uint8_t { Elemento, Secuencia, Eleccion } C = Clase::Secuencia;
    int Min = 1;
    int Max = 1;    // kSinLimite: unbounded
    int Hijo = -1;  // Elemento: the child's number in its type
    std::vector<Particula> Partes;
};

struct AtributoDeclarado {
    std::string Nombre;
    const TipoSimple* Tipo = nullptr;
    bool Requerido = false;
    std::optional<std::string> Fijo;
};

struct TipoComplejo {
    bool Conocido = true;
    const TipoSimple* ContenidoSimple = nullptr;
    std::optional<Particula> Modelo;  // none: empty content (or simple content)
    std::vector<AtributoDeclarado> Atributos;
    // The elements its model names, by number, in the model's order; and the numbers by local name.
    std::vector<const Elemento*> Hijos;
    std::unordered_map<std::string, int> PorNombre;
    // A model that is one sequence of distinct elements, each with its occurrences: its children are matched one
    // element after the other (no other way of matching them exists).
    bool Plano = false;
};

struct Elemento {
    std::string Espacio;
    std::string Nombre;
    const TipoSimple* Simple = nullptr;
    const TipoComplejo* Complejo = nullptr;  // neither: a declaration the check does not know
    std::optional<std::string> Fijo;
};

// Sets of positions 0..n in a children's list of n elements, in N words of bits (one word for most lists).
template <size_t N> using Posiciones = std::array<std::uint64_t, N>;

template <size_t N> bool Vacio(const Posiciones<N>& p)
{
    std::uint64_t o = 0;
    for (const std::uint64_t w : p)
        o |= w;
    return o == 0;
}

template <size_t N> bool Contenido(const Posiciones<N>& a, const Posiciones<N>& b)
{
    std::uint64_t fuera = 0;
    for (size_t i = 0; i < N; ++i)
        fuera |= a[i] & ~b[i];
    return fuera == 0;
}

template <size_t N> void Unir(Posiciones<N>& a, const Posiciones<N>& b)
{
    for (size_t i = 0; i < N; ++i)
        a[i] |= b[i];
}

template <size_t N>
Posiciones<N> Avanzar(const Particula& p, const Posiciones<N>& desde, const std::vector<int>& hijos);

// Where one occurrence of `p` can end, starting from any position of `desde`.
template <size_t N> Posiciones<N> UnaVez(const Particula& p, const Posiciones<N>& desde, const std::vector<int>& hijos)
{
    Posiciones<N> r{};
    switch (p.C) {
    case Particula::Clase::Elemento:
        for (size_t w = 0; w < N; ++w)
            for (std::uint64_t bits = desde[w]; bits; bits &= bits - 1) {
                const size_t i = w * 64 + size_t(__builtin_ctzll(bits));
                if (i < hijos.size() && hijos[i] == p.Hijo)
                    r[(i + 1) / 64] |= std::uint64_t(1) << ((i + 1) % 64);
            }
        break;
    case Particula::Clase::Secuencia:
        r = desde;
        for (const Particula& parte : p.Partes) {
            r = Avanzar<N>(parte, r, hijos);
            if (Vacio(r))
                break;
        }
        break;
    case Particula::Clase::Eleccion:
        for (const Particula& parte : p.Partes)
            Unir(r, Avanzar<N>(parte, desde, hijos));
        break;
    }
    return r;
}

// Where `p` with its occurrences can end, starting from any position of `desde`.
template <size_t N> Posiciones<N> Avanzar(const Particula& p, const Posiciones<N>& desde, const std::vector<int>& hijos)
{
    if (p.Min == 1 && p.Max == 1)
        return UnaVez<N>(p, desde, hijos);
    Posiciones<N> r{};
    if (p.Min == 0)
        r = desde;
    Posiciones<N> actual = desde;
    for (int k = 1; p.Max == kSinLimite || k <= p.Max; ++k) {
        actual = UnaVez<N>(p, actual, hijos);
        if (Vacio(actual))
            break;
        if (k >= p.Min) {
            // Once a round reaches no position that earlier rounds did not, no later round will.
            if (Contenido(actual, r))
                break;
            Unir(r, actual);
        }
    }
    return r;
}

template <size_t N> bool CoincideEn(const Particula& modelo, const std::vector<int>& hijos)
{
    Posiciones<N> inicio{};
    inicio[0] = 1;
    const Posiciones<N> fin = Avanzar<N>(modelo, inicio, hijos);
    const size_t n = hijos.size();
    return (fin[n / 64] >> (n % 64)) & 1;
}

// A sequence of distinct elements, matched one element after the other.
bool CoincidePlano(const Particula& modelo, const std::vector<int>& hijos)
{
    size_t i = 0;
    for (const Particula& parte : modelo.Partes) {
        int veces = 0;
        while (i < hijos.size() && hijos[i] == parte.Hijo && (parte.Max == kSinLimite || veces < parte.Max)) {
            ++i;
            ++veces;
        }
        if (veces < parte.Min)
            return false;
    }
    return i == hijos.size();
}

// Whether the children's list (their numbers in the type) is one the model allows.
bool Coincide(const Particula& modelo, const std::vector<int>& hijos)
{
    if (hijos.size() < 64)
        return CoincideEn<1>(modelo, hijos);
    if (hijos.size() < kMaximoHijos)
        return CoincideEn<kMaximoHijos / 64>(modelo, hijos);
    return false;
}

std::string Texto(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

std::optional<std::string> Propiedad(xmlNodePtr n, const char* nombre)
{
    xmlChar* v = xmlGetNoNsProp(n, reinterpret_cast<const xmlChar*>(nombre));
    if (!v)
        return std::nullopt;
    std::string r = Texto(v);
    xmlFree(v);
    return r;
}

bool EsXsd(xmlNodePtr n, std::string_view nombre = {})
{
    return n && n->type == XML_ELEMENT_NODE && n->ns && Texto(n->ns->href) == kXsd &&
           (nombre.empty() || Texto(n->name) == nombre);
}

std::string Local(xmlNodePtr n) { return Texto(n->name); }

// The schema's elements in order, annotations left out.
std::vector<xmlNodePtr> Hijos(xmlNodePtr n)
{
    std::vector<xmlNodePtr> r;
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && !EsXsd(c, "annotation"))
            r.push_back(c);
    return r;
}

// A qualified name of the schema (a type, an element referred to): its namespace and local name.
struct Nombre {
    std::string Espacio;
    std::string Local;
    bool operator<(const Nombre& o) const { return std::tie(Espacio, Local) < std::tie(o.Espacio, o.Local); }
};

std::optional<Nombre> Resolver(xmlNodePtr n, const std::string& qname)
{
    const size_t dos = qname.find(':');
    const std::string prefijo = dos == std::string::npos ? std::string() : qname.substr(0, dos);
    const std::string local = dos == std::string::npos ? qname : qname.substr(dos + 1);
    xmlNsPtr ns = xmlSearchNs(n->doc, n, prefijo.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefijo.c_str()));
    if (!ns && !prefijo.empty())
        return std::nullopt;
    return Nombre{ns ? Texto(ns->href) : std::string(), local};
}

std::optional<int> Ocurrencias(xmlNodePtr n, const char* nombre)
{
    const std::optional<std::string> v = Propiedad(n, nombre);
    if (!v)
        return 1;
    if (*v == "unbounded")
        return kSinLimite;
    if (v->empty() || v->size() > 6)
        return std::nullopt;
    for (const char c : *v)
        if (!EsDigito(c))
            return std::nullopt;
    return std::stoi(*v);
}

// The compiled schema's tables.
struct Tablas {
    // Told apart from every other schema compiled in the process (the values confirmed are kept by it).
    std::uint64_t Serie = 0;
    std::deque<TipoSimple> Simples;
    std::deque<TipoComplejo> Complejos;
    std::deque<Elemento> Elementos;
    std::map<Nombre, const Elemento*> Globales;
    std::vector<xmlRegexpPtr> Expresiones;
    Tablas() = default;
    Tablas(const Tablas&) = delete;
    Tablas& operator=(const Tablas&) = delete;
    ~Tablas()
    {
        for (xmlRegexpPtr r : Expresiones)
            xmlRegFreeRegexp(r);
    }
};

// Reads the schema documents and makes the tables; what it does not know is marked as such.
class Compilador {
public:
    explicit Compilador(Tablas& d) : D(d) {}
    ~Compilador()
    {
        for (xmlDocPtr doc : Leidos)
            xmlFreeDoc(doc);
    }

    bool Cargar(xmlDocPtr doc)
    {
        xmlNodePtr raiz = xmlDocGetRootElement(doc);
        if (!EsXsd(raiz, "schema"))
            return false;
        const std::string espacio = Propiedad(raiz, "targetNamespace").value_or(std::string());
        return CargarEsquema(raiz, espacio);
    }

    void Compilar()
    {
        for (const auto& [nombre, nodo] : ElementosGlobales)
            D.Globales[nombre] = ElementoGlobal(nombre);
    }

private:
    struct Documento {
        std::string Espacio;
        bool Calificados = false;  // elementFormDefault="qualified"
    };

    Tablas& D;
    std::vector<xmlDocPtr> Leidos;
    std::set<std::string> Cargados;
    std::map<xmlNodePtr, Documento> DeDocumento;  // each schema root's settings
    std::map<Nombre, xmlNodePtr> ElementosGlobales;
    std::map<Nombre, xmlNodePtr> TiposGlobales;
    std::map<xmlNodePtr, const Elemento*> ElementosHechos;
    std::map<xmlNodePtr, const TipoComplejo*> ComplejosHechos;
    std::map<xmlNodePtr, const TipoSimple*> SimplesHechos;
    std::map<Base, const TipoSimple*> Bases;
    std::set<xmlNodePtr> EnCurso;
    const TipoSimple* Desconocido = nullptr;

    bool CargarEsquema(xmlNodePtr raiz, const std::string& espacio)
    {
        const std::string url = raiz->doc->URL ? Texto(raiz->doc->URL) : std::string();
        if (!url.empty() && !Cargados.insert(url).second)
            return true;
        Documento info;
        info.Espacio = espacio;
        info.Calificados = Propiedad(raiz, "elementFormDefault").value_or("unqualified") == "qualified";
        DeDocumento[raiz] = info;
        for (xmlNodePtr c : Hijos(raiz)) {
            if (!EsXsd(c))
                continue;
            const std::string que = Local(c);
            if (que == "include" || que == "import") {
                const std::optional<std::string> donde = Propiedad(c, "schemaLocation");
                if (!donde)
                    return false;
                xmlChar* ruta = xmlBuildURI(reinterpret_cast<const xmlChar*>(donde->c_str()), raiz->doc->URL);
                if (!ruta)
                    return false;
                const std::string archivo = Texto(ruta);
                xmlFree(ruta);
                if (Cargados.count(archivo))
                    continue;
                xmlDocPtr otro =
                    xmlReadFile(archivo.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS);
                if (!otro)
                    return false;
                Leidos.push_back(otro);
                xmlNodePtr suRaiz = xmlDocGetRootElement(otro);
                if (!EsXsd(suRaiz, "schema"))
                    return false;
                const std::string suyo = Propiedad(suRaiz, "targetNamespace").value_or(std::string());
                // An included schema shares the namespace (one without any would take it: not done here).
                if (que == "include" && suyo != espacio)
                    return false;
                if (!CargarEsquema(suRaiz, suyo))
                    return false;
            } else if (que == "element") {
                if (const auto n = Propiedad(c, "name"))
                    ElementosGlobales[{espacio, *n}] = c;
            } else if (que == "complexType" || que == "simpleType") {
                if (const auto n = Propiedad(c, "name"))
                    TiposGlobales[{espacio, *n}] = c;
            }
            // Anything else (attributes, groups, notations) is looked for only where it is referred to, and then
            // not known.
        }
        return true;
    }

    const Documento& DocumentoDe(xmlNodePtr n)
    {
        while (n->parent && n->parent->type == XML_ELEMENT_NODE)
            n = n->parent;
        return DeDocumento[n];
    }

    const TipoSimple* SimpleDesconocido()
    {
        if (!Desconocido) {
            D.Simples.emplace_back();
            D.Simples.back().Conocido = false;
            Desconocido = &D.Simples.back();
        }
        return Desconocido;
    }

    const TipoSimple* DeBase(Base b)
    {
        const TipoSimple*& t = Bases[b];
        if (!t) {
            D.Simples.emplace_back();
            D.Simples.back().B = b;
            t = &D.Simples.back();
        }
        return t;
    }

    // A type named in the schema: a simple one, or a complex one (the other null); both null when unknown.
    std::pair<const TipoSimple*, const TipoComplejo*> TipoNombrado(const Nombre& n)
    {
        if (n.Espacio == kXsd) {
            if (const std::optional<Base> b = BaseDe(n.Local))
                return {DeBase(*b), nullptr};
            return {nullptr, nullptr};
        }
        const auto t = TiposGlobales.find(n);
        if (t == TiposGlobales.end())
            return {nullptr, nullptr};
        if (EsXsd(t->second, "simpleType"))
            return {Simple(t->second), nullptr};
        return {nullptr, Complejo(t->second)};
    }

    const TipoSimple* SimpleNombrado(xmlNodePtr n, const std::string& qname)
    {
        const std::optional<Nombre> nombre = Resolver(n, qname);
        if (!nombre)
            return SimpleDesconocido();
        const auto [simple, complejo] = TipoNombrado(*nombre);
        return simple ? simple : SimpleDesconocido();
    }

    const TipoSimple* Simple(xmlNodePtr n)
    {
        if (const auto h = SimplesHechos.find(n); h != SimplesHechos.end())
            return h->second;
        if (!EsCurso(n))
            return SimpleDesconocido();
        const TipoSimple* r = HacerSimple(n);
        EnCurso.erase(n);
        SimplesHechos[n] = r;
        return r;
    }

    bool EsCurso(xmlNodePtr n) { return EnCurso.insert(n).second; }

    const TipoSimple* HacerSimple(xmlNodePtr n)
    {
        const std::vector<xmlNodePtr> hijos = Hijos(n);
        if (hijos.size() != 1 || !EsXsd(hijos[0], "restriction"))
            return SimpleDesconocido();
        xmlNodePtr restriccion = hijos[0];
        std::vector<xmlNodePtr> facetas = Hijos(restriccion);
        const TipoSimple* base = nullptr;
        if (const auto b = Propiedad(restriccion, "base")) {
            base = SimpleNombrado(restriccion, *b);
        } else if (!facetas.empty() && EsXsd(facetas.front(), "simpleType")) {
            base = Simple(facetas.front());
            facetas.erase(facetas.begin());
        }
        if (!base || !base->Conocido)
            return SimpleDesconocido();
        TipoSimple t = *base;
        std::vector<std::string> enumeracion;
        std::vector<xmlRegexpPtr> patrones;
        for (xmlNodePtr f : facetas) {
            if (!EsXsd(f))
                return SimpleDesconocido();
            const std::string que = Local(f);
            const std::optional<std::string> valor = Propiedad(f, "value");
            if (!valor)
                return SimpleDesconocido();
            if (que == "enumeration") {
                if (EsNumerica(t.B)) {
                    const std::optional<Numero> n = NumeroDeLiteral(*valor);
                    if (!n)
                        return SimpleDesconocido();
                    enumeracion.push_back(TextoDeNumero(*n));
                } else {
                    enumeracion.push_back(*valor);
                }
            } else if (que == "pattern") {
                xmlRegexpPtr re = xmlRegexpCompile(reinterpret_cast<const xmlChar*>(valor->c_str()));
                if (!re)
                    return SimpleDesconocido();
                D.Expresiones.push_back(re);
                patrones.push_back(re);
            } else if (que == "length" || que == "minLength" || que == "maxLength") {
                // Lengths are counted in characters for text only (octets or items for the other types).
                if (t.B != Base::Cadena && t.B != Base::CualquierSimple)
                    return SimpleDesconocido();
                const std::optional<Numero> n = NumeroDeLiteral(*valor);
                if (!n || n->Negativo || !n->Fraccion.empty() || n->Entero.size() > 9)
                    return SimpleDesconocido();
                const size_t v = n->Entero.empty() ? 0 : size_t(std::stoul(n->Entero));
                if (que != "maxLength")
                    t.LargoMin = std::max(t.LargoMin, v);
                if (que != "minLength")
                    t.LargoMax = std::min(t.LargoMax, v);
            } else if (que == "totalDigits" || que == "fractionDigits") {
                if (!EsNumerica(t.B))
                    return SimpleDesconocido();
                const std::optional<Numero> n = NumeroDeLiteral(*valor);
                if (!n || n->Negativo || !n->Fraccion.empty() || n->Entero.size() > 9)
                    return SimpleDesconocido();
                const size_t v = n->Entero.empty() ? 0 : size_t(std::stoul(n->Entero));
                size_t& limite = que == "totalDigits" ? t.DigitosMax : t.FraccionMax;
                limite = std::min(limite, v);
            } else if (que == "minInclusive" || que == "maxInclusive" || que == "minExclusive" ||
                       que == "maxExclusive") {
                const Cota cota = que == "minInclusive"   ? Cota::MinIncl
                                  : que == "maxInclusive" ? Cota::MaxIncl
                                  : que == "minExclusive" ? Cota::MinExcl
                                                          : Cota::MaxExcl;
                if (EsNumerica(t.B)) {
                    const std::optional<Numero> n = NumeroDeLiteral(*valor);
                    if (!n)
                        return SimpleDesconocido();
                    t.CotasNumero.emplace_back(cota, *n);
                } else if ((t.B == Base::Fecha && FechaLlana(*valor)) ||
                           (t.B == Base::FechaHora && FechaHoraLlana(*valor))) {
                    t.CotasTexto.emplace_back(cota, *valor);
                } else {
                    return SimpleDesconocido();
                }
            } else if (que == "whiteSpace") {
                // Text keeps its blanks; the other types already take them away (and their values have none here).
                if (t.B == Base::Cadena && *valor != "preserve")
                    return SimpleDesconocido();
            } else {
                return SimpleDesconocido();
            }
        }
        if (!enumeracion.empty())
            t.Enumeraciones.push_back(std::move(enumeracion));
        if (!patrones.empty())
            t.Patrones.push_back(std::move(patrones));
        D.Simples.push_back(std::move(t));
        return &D.Simples.back();
    }

    const TipoComplejo* ComplejoDesconocido()
    {
        D.Complejos.emplace_back();
        D.Complejos.back().Conocido = false;
        return &D.Complejos.back();
    }

    const TipoComplejo* Complejo(xmlNodePtr n)
    {
        if (const auto h = ComplejosHechos.find(n); h != ComplejosHechos.end())
            return h->second;
        if (!EsCurso(n))
            return ComplejoDesconocido();
        // Made before its children's declarations, which may refer back to it.
        D.Complejos.emplace_back();
        TipoComplejo* t = &D.Complejos.back();
        ComplejosHechos[n] = t;
        t->Conocido = HacerComplejo(n, *t);
        EnCurso.erase(n);
        return t;
    }

    bool HacerComplejo(xmlNodePtr n, TipoComplejo& t)
    {
        if (Propiedad(n, "mixed").value_or("false") != "false" || Propiedad(n, "abstract").value_or("false") != "false")
            return false;
        for (xmlNodePtr c : Hijos(n)) {
            if (!EsXsd(c))
                return false;
            const std::string que = Local(c);
            if (que == "sequence" || que == "choice") {
                if (t.Modelo || t.ContenidoSimple)
                    return false;
                std::optional<Particula> p = HacerParticula(c, t);
                if (!p)
                    return false;
                t.Modelo = std::move(*p);
                t.Plano = EsPlano(*t.Modelo);
            } else if (que == "attribute") {
                if (!HacerAtributo(c, t))
                    return false;
            } else if (que == "simpleContent") {
                const std::vector<xmlNodePtr> partes = Hijos(c);
                if (t.Modelo || partes.size() != 1 || !EsXsd(partes[0], "extension"))
                    return false;
                const std::optional<std::string> base = Propiedad(partes[0], "base");
                if (!base)
                    return false;
                t.ContenidoSimple = SimpleNombrado(partes[0], *base);
                if (!t.ContenidoSimple->Conocido)
                    return false;
                for (xmlNodePtr a : Hijos(partes[0]))
                    if (!EsXsd(a, "attribute") || !HacerAtributo(a, t))
                        return false;
            } else {
                return false;
            }
        }
        return true;
    }

    static bool EsPlano(const Particula& p)
    {
        if (p.C != Particula::Clase::Secuencia || p.Min != 1 || p.Max != 1)
            return false;
        std::set<int> nombres;
        for (const Particula& parte : p.Partes)
            if (parte.C != Particula::Clase::Elemento || !nombres.insert(parte.Hijo).second)
                return false;
        return true;
    }

    bool HacerAtributo(xmlNodePtr n, TipoComplejo& t)
    {
        AtributoDeclarado a;
        const std::optional<std::string> nombre = Propiedad(n, "name");
        const std::string uso = Propiedad(n, "use").value_or("optional");
        if (!nombre || Propiedad(n, "ref") || Propiedad(n, "form") || (uso != "optional" && uso != "required"))
            return false;
        a.Nombre = *nombre;
        a.Requerido = uso == "required";
        a.Fijo = Propiedad(n, "fixed");
        if (const auto tipo = Propiedad(n, "type")) {
            a.Tipo = SimpleNombrado(n, *tipo);
        } else {
            const std::vector<xmlNodePtr> hijos = Hijos(n);
            if (hijos.size() > 1 || (hijos.size() == 1 && !EsXsd(hijos[0], "simpleType")))
                return false;
            a.Tipo = hijos.empty() ? DeBase(Base::CualquierSimple) : Simple(hijos[0]);
        }
        for (const AtributoDeclarado& otro : t.Atributos)
            if (otro.Nombre == a.Nombre)
                return false;
        t.Atributos.push_back(std::move(a));
        return true;
    }

    std::optional<Particula> HacerParticula(xmlNodePtr n, TipoComplejo& t)
    {
        Particula p;
        const std::optional<int> min = Ocurrencias(n, "minOccurs");
        const std::optional<int> max = Ocurrencias(n, "maxOccurs");
        if (!min || !max || *min == kSinLimite || (*max != kSinLimite && *max < *min))
            return std::nullopt;
        p.Min = *min;
        p.Max = *max;
        const std::string que = Local(n);
        if (que == "element") {
            p.C = Particula::Clase::Elemento;
            const Elemento* e = ElementoLocal(n);
            if (!e)
                return std::nullopt;
            const auto [lugar, nuevo] = t.PorNombre.emplace(e->Nombre, int(t.Hijos.size()));
            if (nuevo) {
                t.Hijos.push_back(e);
            } else {
                // Two declarations of one name in a model must be the same one for the check.
                const Elemento* antes = t.Hijos[size_t(lugar->second)];
                if (antes != e && (antes->Espacio != e->Espacio || antes->Simple != e->Simple ||
                                   antes->Complejo != e->Complejo || antes->Fijo != e->Fijo))
                    return std::nullopt;
            }
            p.Hijo = lugar->second;
            return p;
        }
        if (que != "sequence" && que != "choice")
            return std::nullopt;
        p.C = que == "sequence" ? Particula::Clase::Secuencia : Particula::Clase::Eleccion;
        for (xmlNodePtr c : Hijos(n)) {
            if (!EsXsd(c))
                return std::nullopt;
            std::optional<Particula> parte = HacerParticula(c, t);
            if (!parte)
                return std::nullopt;
            p.Partes.push_back(std::move(*parte));
        }
        return p;
    }

    const Elemento* ElementoGlobal(const Nombre& nombre)
    {
        const auto g = ElementosGlobales.find(nombre);
        if (g == ElementosGlobales.end())
            return nullptr;
        return Declaracion(g->second, nombre.Espacio);
    }

    // An element of a content model: a reference to a global one, or a local declaration.
    const Elemento* ElementoLocal(xmlNodePtr n)
    {
        if (const auto ref = Propiedad(n, "ref")) {
            const std::optional<Nombre> nombre = Resolver(n, *ref);
            return nombre ? ElementoGlobal(*nombre) : nullptr;
        }
        const Documento& doc = DocumentoDe(n);
        const std::string forma = Propiedad(n, "form").value_or(doc.Calificados ? "qualified" : "unqualified");
        return Declaracion(n, forma == "qualified" ? doc.Espacio : std::string());
    }

    const Elemento* Declaracion(xmlNodePtr n, const std::string& espacio)
    {
        if (const auto h = ElementosHechos.find(n); h != ElementosHechos.end())
            return h->second;
        const std::optional<std::string> nombre = Propiedad(n, "name");
        if (!nombre)
            return nullptr;
        D.Elementos.emplace_back();
        Elemento* e = &D.Elementos.back();
        ElementosHechos[n] = e;
        e->Espacio = espacio;
        e->Nombre = *nombre;
        e->Fijo = Propiedad(n, "fixed");
        // Substitutes, abstract declarations and default values are left to the full validator.
        if (Propiedad(n, "substitutionGroup") || Propiedad(n, "abstract").value_or("false") != "false" ||
            Propiedad(n, "default"))
            return e;
        const std::vector<xmlNodePtr> hijos = Hijos(n);
        if (const auto tipo = Propiedad(n, "type")) {
            if (!hijos.empty())
                return e;
            if (const std::optional<Nombre> q = Resolver(n, *tipo)) {
                const auto [simple, complejo] = TipoNombrado(*q);
                e->Simple = simple;
                e->Complejo = complejo;
            }
        } else if (hijos.size() == 1 && EsXsd(hijos[0], "complexType")) {
            e->Complejo = Complejo(hijos[0]);
        } else if (hijos.size() == 1 && EsXsd(hijos[0], "simpleType")) {
            e->Simple = Simple(hijos[0]);
        }
        if (e->Simple && !e->Simple->Conocido)
            e->Simple = nullptr;
        return e;
    }
};

}  // namespace

struct EsquemaCompilado::Datos : Tablas {};

EsquemaCompilado::EsquemaCompilado() : d(std::make_unique<Datos>()) {}

EsquemaCompilado::~EsquemaCompilado() = default;

std::shared_ptr<const EsquemaCompilado> EsquemaCompilado::Compilar(_xmlDoc* Documento)
{
    if (!Documento)
        return nullptr;
    static std::atomic<std::uint64_t> series{0};
    std::shared_ptr<EsquemaCompilado> r(new EsquemaCompilado);
    r->d->Serie = ++series;
    Compilador c(*r->d);
    if (!c.Cargar(Documento))
        return nullptr;
    c.Compilar();
    return r;
}

struct EsquemaCompilado::Verificacion::Estado {
    const Datos& D;
    struct Marco {
        const Elemento* E = nullptr;
        std::vector<int> Hijos;
        std::string Texto;
    };
    std::vector<Marco> Pila;  // kept between elements: their buffers are reused
    size_t Profundidad = 0;
    bool Ok = true;
    bool Terminado = false;
    std::vector<std::string> Ids;
    explicit Estado(const Datos& d) : D(d) {}

    void Fallar() { Ok = false; }

    const TipoSimple* TipoDelValor(const Elemento& e) const
    {
        if (e.Simple)
            return e.Simple;
        return e.Complejo ? e.Complejo->ContenidoSimple : nullptr;
    }
};

namespace {

// The open elements' buffers a thread's last check left, for its next one: a document's check allocates nothing
// once the thread has checked one like it.
template <typename Marco> std::vector<Marco>& PilaDelHilo()
{
    thread_local std::vector<Marco> pila;
    return pila;
}

}  // namespace

EsquemaCompilado::Verificacion::Verificacion(const EsquemaCompilado& Esquema) : e(std::make_unique<Estado>(*Esquema.d))
{
    e->Pila.swap(PilaDelHilo<Estado::Marco>());
    if (e->Pila.size() < 16)
        e->Pila.resize(16);
}

EsquemaCompilado::Verificacion::~Verificacion()
{
    std::vector<Estado::Marco>& guardada = PilaDelHilo<Estado::Marco>();
    if (guardada.size() < e->Pila.size())
        guardada.swap(e->Pila);
}

void EsquemaCompilado::Verificacion::Inicio(std::string_view Nombre, std::string_view Espacio, int n,
                                            const Atributo* Atributos)
{
    Estado& s = *e;
    if (!s.Ok)
        return;
    const Elemento* el = nullptr;
    if (s.Profundidad == 0) {
        if (s.Terminado)
            return s.Fallar();
        const auto g = s.D.Globales.find({std::string(Espacio), std::string(Nombre)});
        if (g == s.D.Globales.end())
            return s.Fallar();
        el = g->second;
    } else {
        Estado::Marco& padre = s.Pila[s.Profundidad - 1];
        const TipoComplejo* t = padre.E->Complejo;
        if (!t || !t->Modelo)
            return s.Fallar();
        // The model's elements are looked at from the last one matched on: children mostly come in its order.
        const size_t cuantos = t->Hijos.size();
        size_t k = padre.Hijos.empty() ? 0 : size_t(padre.Hijos.back());
        size_t vistos = 0;
        while (vistos < cuantos && t->Hijos[k]->Nombre != Nombre) {
            k = k + 1 == cuantos ? 0 : k + 1;
            ++vistos;
        }
        if (vistos == cuantos)
            return s.Fallar();
        el = t->Hijos[k];
        if (el->Espacio != Espacio || padre.Hijos.size() >= kMaximoHijos)
            return s.Fallar();
        padre.Hijos.push_back(int(k));
    }
    if (!el || (!el->Simple && !(el->Complejo && el->Complejo->Conocido)))
        return s.Fallar();
    // Attributes.
    const std::vector<AtributoDeclarado>* declarados = el->Complejo ? &el->Complejo->Atributos : nullptr;
    std::uint64_t vistos = 0;
    if (n > 0) {
        if (!declarados || declarados->size() > 64)
            return s.Fallar();
        for (int i = 0; i < n; ++i) {
            const Atributo& a = Atributos[i];
            if (!a.Espacio.empty())
                return s.Fallar();
            const std::string_view nombre = a.Nombre;
            const std::string_view valor = a.Valor;
            size_t k = 0;
            while (k < declarados->size() && (*declarados)[k].Nombre != nombre)
                ++k;
            if (k == declarados->size() || (vistos >> k) & 1)
                return s.Fallar();
            vistos |= std::uint64_t(1) << k;
            const AtributoDeclarado& d = (*declarados)[k];
            if (d.Fijo) {
                if (valor != *d.Fijo)
                    return s.Fallar();
                continue;
            }
            if (!d.Tipo || !ValorConfirmado(s.D.Serie, *d.Tipo, valor))
                return s.Fallar();
            if (d.Tipo->B == Base::Id) {
                for (const std::string& id : s.Ids)
                    if (id == valor)
                        return s.Fallar();
                s.Ids.emplace_back(valor);
            }
        }
    }
    if (declarados)
        for (size_t k = 0; k < declarados->size(); ++k)
            if ((*declarados)[k].Requerido && !((vistos >> k) & 1))
                return s.Fallar();
    if (s.Profundidad == s.Pila.size())
        s.Pila.emplace_back();
    Estado::Marco& m = s.Pila[s.Profundidad++];
    m.E = el;
    m.Hijos.clear();
    m.Texto.clear();
}

void EsquemaCompilado::Verificacion::Texto(const char* Texto, int Largo)
{
    Estado& s = *e;
    if (!s.Ok || Largo <= 0)
        return;
    if (s.Profundidad == 0)
        return s.Fallar();
    Estado::Marco& m = s.Pila[s.Profundidad - 1];
    if (s.TipoDelValor(*m.E)) {
        m.Texto.append(Texto, size_t(Largo));
        return;
    }
    // Empty content: nothing at all. Element content: blanks only.
    if (!m.E->Complejo->Modelo)
        return s.Fallar();
    for (int i = 0; i < Largo; ++i)
        if (!EsBlanco(Texto[i]))
            return s.Fallar();
}

void EsquemaCompilado::Verificacion::Fin()
{
    Estado& s = *e;
    if (!s.Ok)
        return;
    if (s.Profundidad == 0)
        return s.Fallar();
    Estado::Marco& m = s.Pila[--s.Profundidad];
    if (s.Profundidad == 0)
        s.Terminado = true;
    const Elemento& el = *m.E;
    if (const TipoSimple* t = s.TipoDelValor(el)) {
        if (!m.Hijos.empty())
            return s.Fallar();
        if (el.Fijo ? m.Texto != *el.Fijo : !ValorConfirmado(s.D.Serie, *t, m.Texto))
            return s.Fallar();
        if (t->B == Base::Id) {
            for (const std::string& id : s.Ids)
                if (id == m.Texto)
                    return s.Fallar();
            s.Ids.push_back(m.Texto);
        }
        return;
    }
    if (el.Fijo)
        return s.Fallar();
    const TipoComplejo& t = *el.Complejo;
    if (!t.Modelo ? !m.Hijos.empty() : !(t.Plano ? CoincidePlano(*t.Modelo, m.Hijos) : Coincide(*t.Modelo, m.Hijos)))
        return s.Fallar();
}

bool EsquemaCompilado::Verificacion::Valido() const { return e->Ok && e->Terminado && e->Profundidad == 0; }

}  // namespace xml
