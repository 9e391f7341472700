#include "platform/xml/TextoSimple.h"

#include <libxml/tree.h>

#include <string>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace xml {

namespace {

constexpr qsizetype MaximoAtributos = 8;

bool EsBlanco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EsInicioNombre(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool EsDeNombre(char c) { return EsInicioNombre(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// One byte read as ISO-8859-1 that XML takes as text as it is: not a control character other than TAB, LF and CR
// (those are handled by the reader), and none of 0x80-0x9F (kept for the parser, which has its own view of them).
bool EsTextoLatin1(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c >= 0xA0; }

void AgregarUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool EsCaracterXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A namespace URI with a scheme and nothing Canonical XML would write otherwise or refuse (a relative one is left
// to the parser and its canonicaliser, which decide on it).
bool UriAbsolutaLlana(const std::string& uri)
{
    size_t i = 0;
    if (uri.empty() || !((uri[0] >= 'a' && uri[0] <= 'z') || (uri[0] >= 'A' && uri[0] <= 'Z')))
        return false;
    while (i < uri.size() && ((uri[i] >= 'a' && uri[i] <= 'z') || (uri[i] >= 'A' && uri[i] <= 'Z') ||
                              (uri[i] >= '0' && uri[i] <= '9') || uri[i] == '+' || uri[i] == '-' || uri[i] == '.'))
        ++i;
    if (i >= uri.size() || uri[i] != ':')
        return false;
    for (; i < uri.size(); ++i) {
        const char c = uri[i];
        const bool letraODigito = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letraODigito && !std::strchr("-._~:/?#@!$()*+,;=", c))
            return false;
    }
    return true;
}

// A container kept by each thread from one reading to the next, so that reading a document does not allocate its
// room again: it is taken (emptied, with the room it had) for as long as the Prestado lives, then given back. Calls
// that overlap on a thread take different ones. One that grew past a few megabytes (a very large text) is not kept.
// With Vaciar false it is taken as it was left (a vector of strings whose strings keep their room).
// Out of line, so that the readers' loops stay as small as they were.
template <class T, bool Vaciar = true> class Prestado {
public:
    [[gnu::noinline]] Prestado()
    {
        std::vector<T>& libres = Libres();
        if (!libres.empty()) {
            FValor = std::move(libres.back());
            libres.pop_back();
            if constexpr (Vaciar)
                FValor.clear();
        }
    }
    [[gnu::noinline]] ~Prestado()
    {
        std::vector<T>& libres = Libres();
        if (libres.size() < libres.capacity() && FValor.capacity() * sizeof(typename T::value_type) <= MaximoGuardado)
            libres.push_back(std::move(FValor));
    }
    Prestado(const Prestado&) = delete;
    Prestado& operator=(const Prestado&) = delete;

    T& operator*() { return FValor; }
    const T& operator*() const { return FValor; }
    T* operator->() { return &FValor; }
    const T* operator->() const { return &FValor; }

private:
    static constexpr size_t MaximoGuardado = size_t(4) << 20;
    static std::vector<T>& Libres()
    {
        thread_local std::vector<T> libres = [] {
            std::vector<T> v;
            v.reserve(8);
            return v;
        }();
        return libres;
    }
    T FValor;
};

struct Atributo {
    QByteArrayView Nombre;
    std::string Valor;  // UTF-8, references resolved
};

// Reads the simple form, telling `v` each start tag (name, attributes, whether it is empty), each run of text inside
// the root (UTF-8, line breaks as the parser leaves them) and each end tag. False when the text is not of the form or
// `v` gives up.
class Lector {
public:
    explicit Lector(QByteArrayView texto) : FBase(texto.data()), p(texto.data()), fin(texto.data() + texto.size()) {}

    // Goes on reading in `otro` from where it stands, when `otro` starts with every byte read so far (the names of
    // the open elements stay those read, which must outlive the reading).
    bool Continuar(QByteArrayView otro)
    {
        const qsizetype leido = p - FBase;
        if (otro.size() < leido || std::memcmp(otro.data(), FBase, size_t(leido)) != 0)
            return false;
        FBase = otro.data();
        p = FBase + leido;
        fin = FBase + otro.size();
        return true;
    }

    template <class Visitante> bool Leer(Visitante& v)
    {
        Prestado<std::vector<QByteArrayView>> prestadoAbiertos;
        std::vector<QByteArrayView>& abiertos = *prestadoAbiertos;
        abiertos.reserve(16);
        bool raizCerrada = false;
        Prestado<std::string> prestadoTexto;
        std::string& texto = *prestadoTexto;
        texto.reserve(256);
        while (p < fin) {
            if (*p != '<') {
                if (abiertos.empty()) {
                    // Outside the root only blanks.
                    if (!EsBlanco(*p))
                        return false;
                    ++p;
                    continue;
                }
                texto.clear();
                if (!LeerTexto(texto) || !v.Texto(texto))
                    return false;
                continue;
            }
            ++p;
            if (p < fin && *p == '/') {
                ++p;
                const QByteArrayView nombre = LeerNombre();
                if (nombre.isEmpty() || abiertos.empty() || abiertos.back() != nombre)
                    return false;
                SaltarBlancos();
                if (p >= fin || *p != '>')
                    return false;
                ++p;
                abiertos.pop_back();
                if (!v.Fin(nombre))
                    return false;
                if (abiertos.empty())
                    raizCerrada = true;
                continue;
            }
            if (raizCerrada)
                return false;
            const QByteArrayView nombre = LeerNombre();
            if (nombre.isEmpty())
                return false;
            qsizetype n = 0;
            bool vacio = false;
            for (;;) {
                const bool blanco = p < fin && EsBlanco(*p);
                SaltarBlancos();
                if (p >= fin)
                    return false;
                if (*p == '>') {
                    ++p;
                    break;
                }
                if (*p == '/') {
                    if (p + 1 >= fin || p[1] != '>')
                        return false;
                    p += 2;
                    vacio = true;
                    break;
                }
                if (!blanco || n >= MaximoAtributos)
                    return false;
                Atributo& a = FAtributos[size_t(n)];
                a.Nombre = LeerNombre();
                if (a.Nombre.isEmpty())
                    return false;
                for (qsizetype k = 0; k < n; ++k)
                    if (FAtributos[size_t(k)].Nombre == a.Nombre)
                        return false;
                SaltarBlancos();
                if (p >= fin || *p != '=')
                    return false;
                ++p;
                SaltarBlancos();
                a.Valor.clear();
                if (!LeerValor(a.Valor))
                    return false;
                if (a.Nombre == "xmlns" && !a.Valor.empty() && !UriAbsolutaLlana(a.Valor))
                    return false;
                ++n;
            }
            if (!v.Inicio(nombre, FAtributos.data(), n, vacio))
                return false;
            if (vacio) {
                if (!v.Fin(nombre))
                    return false;
                if (abiertos.empty())
                    raizCerrada = true;
            } else {
                abiertos.push_back(nombre);
            }
        }
        return raizCerrada && abiertos.empty();
    }

private:
    const char* FBase;  // the start of the text being read
    const char* p;
    const char* fin;
    std::array<Atributo, MaximoAtributos> FAtributos;

    void SaltarBlancos()
    {
        while (p < fin && EsBlanco(*p))
            ++p;
    }

    // A name without prefix; empty when there is none.
    [[gnu::always_inline]] QByteArrayView LeerNombre()
    {
        const char* inicio = p;
        if (p >= fin || !EsInicioNombre(*p))
            return {};
        ++p;
        while (p < fin && EsDeNombre(*p))
            ++p;
        // A prefix (or a character a name may hold that this form does not) is left to the parser.
        if (p < fin && !EsBlanco(*p) && *p != '>' && *p != '/' && *p != '=')
            return {};
        return QByteArrayView(inicio, p - inicio);
    }

    // A reference after '&', appended as UTF-8.
    bool LeerReferencia(std::string& out)
    {
        const char* inicio = p;
        while (p < fin && *p != ';' && p - inicio < 12)
            ++p;
        if (p >= fin || *p != ';')
            return false;
        const QByteArrayView r(inicio, p - inicio);
        ++p;
        if (r == "amp")
            out += '&';
        else if (r == "lt")
            out += '<';
        else if (r == "gt")
            out += '>';
        else if (r == "quot")
            out += '"';
        else if (r == "apos")
            out += '\'';
        else if (r.size() >= 2 && r[0] == '#') {
            char32_t c = 0;
            const bool hex = r[1] == 'x';
            const QByteArrayView digitos = r.sliced(hex ? 2 : 1);
            if (digitos.isEmpty() || digitos.size() > 8)
                return false;
            for (const char d : digitos) {
                int valor = -1;
                if (d >= '0' && d <= '9')
                    valor = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    valor = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    valor = d - 'A' + 10;
                if (valor < 0)
                    return false;
                c = c * (hex ? 16 : 10) + char32_t(valor);
            }
            if (!EsCaracterXml(c))
                return false;
            AgregarUtf8(out, c);
        } else {
            return false;
        }
        return true;
    }

    // Text up to the next '<' (or the end), line breaks as the parser leaves them (CR LF and CR alone become LF).
    bool LeerTexto(std::string& out)
    {
        // The bytes that stand for themselves in text: ASCII other than controls (TAB and LF aside), '&', '<', CR
        // and ']'.
        static constexpr std::array<bool, 256> llano = [] {
            std::array<bool, 256> t{};
            for (int c = 0x20; c < 0x7F; ++c)
                t[size_t(c)] = c != '&' && c != '<' && c != ']';
            t['\t'] = t['\n'] = true;
            return t;
        }();
        const char* tramo = p;
        while (p < fin && *p != '<') {
            while (p < fin && llano[static_cast<unsigned char>(*p)])
                ++p;
            if (p >= fin || *p == '<')
                break;
            const unsigned char c = static_cast<unsigned char>(*p);
            out.append(tramo, size_t(p - tramo));
            if (c == '&') {
                ++p;
                if (!LeerReferencia(out))
                    return false;
            } else if (c == '\r') {
                out += '\n';
                ++p;
                if (p < fin && *p == '\n')
                    ++p;
            } else if (c == ']') {
                // "]]>" may not stand in text.
                if (fin - p >= 3 && p[1] == ']' && p[2] == '>')
                    return false;
                out += ']';
                ++p;
            } else if (EsTextoLatin1(c)) {
                AgregarUtf8(out, c);
                ++p;
            } else {
                return false;
            }
            tramo = p;
        }
        out.append(tramo, p - tramo);
        return true;
    }

    // A quoted attribute value. Blanks other than the space, which the parser would turn into spaces, and '<' are
    // left to the parser.
    bool LeerValor(std::string& out)
    {
        if (p >= fin || (*p != '"' && *p != '\''))
            return false;
        const char comilla = *p++;
        while (p < fin && *p != comilla) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '&') {
                ++p;
                if (!LeerReferencia(out))
                    return false;
                continue;
            }
            if (c == '<' || !EsTextoLatin1(c))
                return false;
            AgregarUtf8(out, c);
            ++p;
        }
        if (p >= fin)
            return false;
        ++p;
        return true;
    }
};

// Canonical XML of elements read with Lector: attributes in order of their names after the namespace declaration,
// the default namespace written where it differs from the one the output parent has, empty elements with an end
// tag of their own.
class EscritorCanonico {
public:
    // `Heredado`: the default namespace the parent already has in the output ("" for an apex without namespaces).
    EscritorCanonico(std::string& out, QByteArrayView heredado) : FOut(out)
    {
        Declarar(heredado.data(), size_t(heredado.size()));
        FEspacios->push_back(0);
    }

    void Inicio(QByteArrayView nombre, const Atributo* atributos, qsizetype n)
    {
        const size_t padre = FEspacios->back();
        const Atributo* declaracion = nullptr;
        std::array<const Atributo*, MaximoAtributos> orden{};
        qsizetype m = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (atributos[i].Nombre == "xmlns")
                declaracion = &atributos[i];
            else
                orden[size_t(m++)] = &atributos[i];
        }
        // A few attributes at most: in place, by their names' bytes.
        for (qsizetype i = 1; i < m; ++i)
            for (qsizetype j = i; j > 0 && orden[size_t(j)]->Nombre < orden[size_t(j - 1)]->Nombre; --j)
                std::swap(orden[size_t(j)], orden[size_t(j - 1)]);
        FOut += '<';
        FOut.append(nombre.data(), size_t(nombre.size()));
        size_t propio = padre;
        if (declaracion && declaracion->Valor != (*FDeclarados)[padre]) {
            FOut += " xmlns=\"";
            Escapar(declaracion->Valor, true);
            FOut += '"';
            propio = FNumDeclarados;
            Declarar(declaracion->Valor.data(), declaracion->Valor.size());
        }
        for (qsizetype i = 0; i < m; ++i) {
            FOut += ' ';
            FOut.append(orden[size_t(i)]->Nombre.data(), size_t(orden[size_t(i)]->Nombre.size()));
            FOut += "=\"";
            Escapar(orden[size_t(i)]->Valor, true);
            FOut += '"';
        }
        FOut += '>';
        FEspacios->push_back(propio);
    }

    void Texto(const std::string& texto) { Escapar(texto, false); }

    void Fin(QByteArrayView nombre)
    {
        FOut += "</";
        FOut.append(nombre.data(), size_t(nombre.size()));
        FOut += '>';
        FEspacios->pop_back();
    }

private:
    std::string& FOut;
    // The default namespaces met, the inherited one first: the first FNumDeclarados of FDeclarados (the strings
    // after them are kept for their room).
    Prestado<std::vector<std::string>, false> FDeclarados;
    size_t FNumDeclarados = 0;
    Prestado<std::vector<size_t>> FEspacios;  // each open element's, in FDeclarados

    void Declarar(const char* valor, size_t n)
    {
        if (FNumDeclarados < FDeclarados->size())
            (*FDeclarados)[FNumDeclarados].assign(valor, n);
        else
            FDeclarados->emplace_back(valor, n);
        ++FNumDeclarados;
    }

    void Escapar(const std::string& s, bool atributo)
    {
        AgregarCanonico(FOut, s.data(), s.data() + s.size(), atributo);
    }
};

// A name as a C string, in a buffer of the caller's: null when it does not fit.
const xmlChar* NombreC(QByteArrayView nombre, std::array<char, 64>& buffer)
{
    if (size_t(nombre.size()) >= buffer.size())
        return nullptr;
    std::memcpy(buffer.data(), nombre.data(), size_t(nombre.size()));
    buffer[size_t(nombre.size())] = '\0';
    return reinterpret_cast<const xmlChar*>(buffer.data());
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Element names come from one dictionary per thread, kept from one document to the next: they are not copied for
// each node or each check, nor freed with them.
xmlDict* DiccionarioDelHilo()
{
    thread_local struct Diccionario {
        xmlDict* D = xmlDictCreate();
        ~Diccionario() { xmlDictFree(D); }
    } diccionario;
    return diccionario.D;
}

bool TodoBlancos(const std::string& s) { return std::all_of(s.cbegin(), s.cend(), EsBlanco); }

}  // namespace

std::optional<CanonicoHijoSimple> CanonicoDeHijoSimple(QByteArrayView Texto, QByteArrayView Hijo)
{
    struct Visitante {
        QByteArrayView Hijo;
        CanonicoHijoSimple R;
        Prestado<std::string> FCanonico;
        std::string& Canonico = *FCanonico;
        std::optional<EscritorCanonico> Escritor;
        int Nivel = 0;       // elements open
        bool Hecho = false;  // the child was written

        bool Inicio(QByteArrayView nombre, const Atributo* a, qsizetype n, bool)
        {
            ++Nivel;
            if (Nivel == 1) {
                R.Raiz = nombre.toByteArray();
                // Nothing of the root reaches its child in Canonical XML but namespaces and xml: attributes, which
                // this form has none of besides a default namespace.
                for (qsizetype i = 0; i < n; ++i)
                    if (a[i].Nombre == "xmlns")
                        return false;
            } else if (Nivel == 2 && !Hecho && !Escritor && nombre == Hijo) {
                Escritor.emplace(Canonico, QByteArrayView());
                for (qsizetype i = 0; i < n; ++i)
                    if (a[i].Nombre == "ID")
                        R.Id = QByteArray(a[i].Valor.data(), qsizetype(a[i].Valor.size()));
            }
            if (Escritor)
                Escritor->Inicio(nombre, a, n);
            return true;
        }
        bool Texto(const std::string& t)
        {
            if (Escritor)
                Escritor->Texto(t);
            return true;
        }
        bool Fin(QByteArrayView nombre)
        {
            if (Escritor) {
                Escritor->Fin(nombre);
                if (Nivel == 2) {
                    Escritor.reset();
                    Hecho = true;
                }
            }
            --Nivel;
            return true;
        }
    } v;
    v.Hijo = Hijo;
    v.Canonico.reserve(size_t(Texto.size() + Texto.size() / 8));
    Lector lector(Texto);
    if (!lector.Leer(v) || !v.Hecho)
        return std::nullopt;
    v.R.Canonico = QByteArray(v.Canonico.data(), qsizetype(v.Canonico.size()));
    return std::move(v.R);
}

namespace {

// What the two readers below share: the canonical bytes written as the text is read (the child named Hijo of the
// root, when its canonical bytes are given, put in whole instead of its own), and the text between two tags kept
// until the next tag says whether it stands beside an element.
struct CanonicoAlPaso {
    Prestado<std::string> FPendiente;
    std::string& Pendiente = *FPendiente;  // text not yet placed: it goes in unless it is blanks beside an element
    bool HayPendiente = false;
    Prestado<std::string> FCanonico;
    std::string& Canonico = *FCanonico;
    std::optional<EscritorCanonico> Escritor;
    QByteArrayView Hijo;
    const QByteArray* CanonicoHijo = nullptr;
    QByteArrayView HijoPropio;
    const QByteArray* CanonicoHijoPropio = nullptr;
    const QByteArray* Espacio = nullptr;  // the root's namespace
    int Nivel = 0;
    bool Sustituido = false;        // the child's canonical bytes were written for it
    bool SustituidoPropio = false;  // and those of the child with a namespace of its own
    bool EnSustituido = false;

    // Clears CanonicoEnContexto; the canonical bytes are written only when it is given.
    void Preparar(QByteArrayView Texto, const QByteArray& EspacioRaiz, QByteArray* CanonicoEnContexto,
                  QByteArrayView HijoDado, const QByteArray& CanonicoHijoDado, QByteArrayView HijoPropioDado = {},
                  const QByteArray* CanonicoHijoPropioDado = nullptr)
    {
        Hijo = HijoDado;
        CanonicoHijo = &CanonicoHijoDado;
        HijoPropio = HijoPropioDado;
        CanonicoHijoPropio = CanonicoHijoPropioDado;
        Espacio = &EspacioRaiz;
        Pendiente.reserve(256);
        if (CanonicoEnContexto) {
            CanonicoEnContexto->clear();
            Canonico.reserve(size_t(Texto.size() + Texto.size() / 8));
            Escritor.emplace(Canonico, EspacioRaiz);
        }
    }
    // Whether a child of the root that declares a namespace of its own starts as its canonical bytes taken alone
    // do: its only attribute is that declaration, written there as the writer would below the root.
    bool ComoSuCanonico(QByteArrayView nombre, const Atributo* a, qsizetype n, const QByteArray& canonico) const
    {
        if (n != 1 || a[0].Nombre != "xmlns" || a[0].Valor.empty() ||
            QByteArrayView(a[0].Valor.data(), qsizetype(a[0].Valor.size())) == *Espacio)
            return false;
        const QByteArrayView c(canonico);
        const qsizetype largo = 1 + nombre.size() + 8 + qsizetype(a[0].Valor.size()) + 2;
        return c.size() > largo && c[0] == '<' && c.sliced(1, nombre.size()) == nombre &&
               c.sliced(1 + nombre.size(), 8) == " xmlns=\"" &&
               c.sliced(1 + nombre.size() + 8, qsizetype(a[0].Valor.size())) ==
                   QByteArrayView(a[0].Valor.data(), qsizetype(a[0].Valor.size())) &&
               c.sliced(largo - 2, 2) == "\">";
    }
    // After an element's start: `enEspacioRaiz` says whether it is in the root's own namespace.
    void Entrar(QByteArrayView nombre, const Atributo* a, qsizetype n, bool enEspacioRaiz)
    {
        ++Nivel;
        if (Escritor && Nivel == 2 && !Sustituido && !CanonicoHijo->isEmpty() && nombre == Hijo && enEspacioRaiz) {
            Canonico.append(CanonicoHijo->constData(), size_t(CanonicoHijo->size()));
            Sustituido = EnSustituido = true;
        } else if (Escritor && Nivel == 2 && !SustituidoPropio && CanonicoHijoPropio &&
                   !CanonicoHijoPropio->isEmpty() && nombre == HijoPropio && !enEspacioRaiz &&
                   ComoSuCanonico(nombre, a, n, *CanonicoHijoPropio)) {
            Canonico.append(CanonicoHijoPropio->constData(), size_t(CanonicoHijoPropio->size()));
            SustituidoPropio = EnSustituido = true;
        } else if (Escritor && !EnSustituido) {
            Escritor->Inicio(nombre, a, n);
        }
    }
    bool Texto(const std::string& t)
    {
        if (Escritor && !EnSustituido)
            Escritor->Texto(t);
        if (HayPendiente) {
            Pendiente += t;
        } else {
            Pendiente.assign(t);
            HayPendiente = true;
        }
        return true;
    }
    // After an element's end.
    void Salir(QByteArrayView nombre)
    {
        if (Escritor && !EnSustituido)
            Escritor->Fin(nombre);
        if (Nivel == 2)
            EnSustituido = false;
        --Nivel;
    }
    // Whether junto (the text stands beside an element) and the text is all blanks: then it is left out.
    bool Tomar(bool junto)
    {
        if (!HayPendiente)
            return false;
        HayPendiente = false;
        return !(junto && TodoBlancos(Pendiente));
    }
    void Entregar(QByteArray* CanonicoEnContexto) const
    {
        if (CanonicoEnContexto)
            *CanonicoEnContexto = QByteArray(Canonico.data(), qsizetype(Canonico.size()));
    }
};

}  // namespace

Document ArbolSimple(QByteArrayView Texto, const QByteArray& EspacioRaiz, QByteArray* CanonicoEnContexto,
                     QByteArrayView Hijo, const QByteArray& CanonicoHijo)
{
    struct Visitante : CanonicoAlPaso {
        xmlDoc* Doc = nullptr;
        xmlNode* Actual = nullptr;
        xmlNs* EspacioRaiz = nullptr;
        const QByteArray* Raiz = nullptr;
        Prestado<std::vector<xmlNs*>> FEspacios;
        std::vector<xmlNs*>& Espacios = *FEspacios;  // the default namespace in scope at each open element
        Prestado<std::vector<char>> FConHijos;
        std::vector<char>& ConHijos = *FConHijos;  // whether each open element has child elements
        std::array<char, 64> Nombre{};

        void ColocarPendiente(bool junto)
        {
            if (Tomar(junto))
                xmlAddChild(Actual, xmlNewDocTextLen(Doc, X(Pendiente.c_str()), int(Pendiente.size())));
        }
        bool Inicio(QByteArrayView nombre, const Atributo* a, qsizetype n, bool)
        {
            if (Actual) {
                ColocarPendiente(true);
                ConHijos.back() = true;
            }
            const xmlChar* nombreC = NombreC(nombre, Nombre);
            xmlNode* e = nombreC ? xmlNewDocNode(Doc, nullptr, nombreC, nullptr) : nullptr;
            if (!e)
                return false;
            if (Actual) {
                xmlAddChild(Actual, e);
            } else {
                xmlDocSetRootElement(Doc, e);
                EspacioRaiz = xmlNewNs(e, X(Raiz->constData()), nullptr);
            }
            xmlNs* espacio = Actual ? Espacios.back() : EspacioRaiz;
            for (qsizetype i = 0; i < n; ++i) {
                if (a[i].Nombre == "xmlns") {
                    // The root takes the given namespace; one of its own is left to the parser.
                    if (!Actual || a[i].Valor.empty())
                        return false;
                    espacio = xmlNewNs(e, X(a[i].Valor.c_str()), nullptr);
                } else {
                    const xmlChar* nombreAtributo = NombreC(a[i].Nombre, Nombre);
                    if (!nombreAtributo)
                        return false;
                    xmlNewProp(e, nombreAtributo, X(a[i].Valor.c_str()));
                }
            }
            xmlSetNs(e, espacio);
            Actual = e;
            Espacios.push_back(espacio);
            ConHijos.push_back(false);
            Entrar(nombre, a, n, espacio == Espacios[0]);
            return true;
        }
        bool Fin(QByteArrayView nombre)
        {
            ColocarPendiente(ConHijos.back());
            Espacios.pop_back();
            ConHijos.pop_back();
            Actual = Actual->parent && Actual->parent->type == XML_ELEMENT_NODE ? Actual->parent : nullptr;
            Salir(nombre);
            return true;
        }
    } v;
    v.Doc = xmlNewDoc(X("1.0"));
    if (!v.Doc)
        return Document();
    Document doc = Document::Adopt(v.Doc);
    xmlDict* diccionario = DiccionarioDelHilo();
    if (diccionario && xmlDictReference(diccionario) == 0)
        v.Doc->dict = diccionario;
    v.Raiz = &EspacioRaiz;
    v.Espacios.reserve(16);
    v.ConHijos.reserve(16);
    v.Preparar(Texto, EspacioRaiz, CanonicoEnContexto, Hijo, CanonicoHijo);
    Lector lector(Texto);
    if (!lector.Leer(v))
        return Document();
    v.Entregar(CanonicoEnContexto);
    return doc;
}

namespace {

// The events ArbolSimple's tree would give the validator, in its order: a text goes in where the tree would hold
// it (blanks beside an element left out), as one run.
struct VisitanteEsquema : CanonicoAlPaso {
    Schema::Flujo* Flujo = nullptr;
    xmlDict* Diccionario = nullptr;
    QByteArrayView Raiz;
    const xmlChar* EspacioRaiz = nullptr;
    Prestado<std::vector<const xmlChar*>> FNombres;
    std::vector<const xmlChar*>& Nombres = *FNombres;  // each open element's name, interned
    Prestado<std::vector<const xmlChar*>> FEspacios;
    // The default namespace in scope at each open element, interned.
    std::vector<const xmlChar*>& Espacios = *FEspacios;
    Prestado<std::vector<char>> FPropios;
    std::vector<char>& Propios = *FPropios;  // whether it or an element above it below the root declares one
    Prestado<std::vector<char>> FConHijos;
    std::vector<char>& ConHijos = *FConHijos;  // whether each open element has child elements
    Prestado<std::vector<std::string>> FIds;
    std::vector<std::string>& Ids = *FIds;  // the values of attributes named ID or Id met
    std::array<const xmlChar*, 5 * MaximoAtributos> Atributos{};
    std::array<EsquemaCompilado::Verificacion::Atributo, MaximoAtributos> AtributosRapida{};
    std::array<const xmlChar*, 2> Declaracion{};
    // The quick check, when it takes the events: names go to it as they stand in the text (not interned).
    EsquemaCompilado::Verificacion* Rapida = nullptr;
    // Signing while the text is read (ValidarSimpleFirmando): the root's first child named HijoFirmado, once read, is
    // handed to Firmar with its canonical bytes, and the reading goes on in the signed text answered.
    const FirmaAlLeer* Firmar = nullptr;
    Lector* L = nullptr;
    QByteArrayView HijoFirmado;
    bool EnHijoFirmado = false;
    bool HijoFirmadoVisto = false;
    bool Firmado = false;
    QByteArrayView TextoFirmado;  // the signed text the reading went on in
    size_t InicioHijoFirmado = 0;
    CanonicoHijoSimple Leido;

    const xmlChar* Interno(const char* s, qsizetype n)
    {
        return xmlDictLookup(Diccionario, reinterpret_cast<const xmlChar*>(s), int(n));
    }
    void ColocarPendiente(bool junto)
    {
        if (Tomar(junto))
            Flujo->Texto(Pendiente.data(), int(Pendiente.size()));
    }
    bool Inicio(QByteArrayView nombre, const Atributo* a, qsizetype n, bool)
    {
        const bool raiz = Nombres.empty();
        if (raiz && nombre != Raiz)
            return false;
        if (!raiz) {
            ColocarPendiente(true);
            ConHijos.back() = 1;
        }
        const xmlChar* nombreI = Rapida ? nullptr : Interno(nombre.data(), nombre.size());
        if (!Rapida && !nombreI)
            return false;
        const xmlChar* espacio = raiz ? EspacioRaiz : Espacios.back();
        bool propio = !raiz && Propios.back();
        int declaraciones = 0;
        if (raiz) {
            Declaracion = {nullptr, EspacioRaiz};
            declaraciones = 1;
        }
        int m = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const std::string& valor = a[i].Valor;
            if (a[i].Nombre == "xmlns") {
                // The root takes the given namespace; one of its own is left to the parser.
                if (raiz || valor.empty())
                    return false;
                espacio = Interno(valor.data(), qsizetype(valor.size()));
                if (!espacio)
                    return false;
                propio = true;
                Declaracion = {nullptr, espacio};
                declaraciones = 1;
                continue;
            }
            // The validator's handler reads "&#38;" in a value as '&' (the parser's own way of passing one).
            if (valor.find("&#38;") != std::string::npos)
                return false;
            if (a[i].Nombre == "ID" || a[i].Nombre == "Id") {
                if (std::find(Ids.cbegin(), Ids.cend(), valor) != Ids.cend())
                    return false;
                Ids.push_back(valor);
            }
            if (Rapida) {
                AtributosRapida[size_t(m++)] = {std::string_view(a[i].Nombre.data(), size_t(a[i].Nombre.size())),
                                                std::string_view(), std::string_view(valor)};
                continue;
            }
            const xmlChar* nombreAtributo = Interno(a[i].Nombre.data(), a[i].Nombre.size());
            if (!nombreAtributo)
                return false;
            const xmlChar* v = reinterpret_cast<const xmlChar*>(valor.data());
            const size_t k = size_t(5 * m);
            Atributos[k] = nombreAtributo;
            Atributos[k + 1] = nullptr;
            Atributos[k + 2] = nullptr;
            Atributos[k + 3] = v;
            Atributos[k + 4] = v + valor.size();
            ++m;
        }
        if (Firmar && !raiz) {
            // The child's canonical bytes taken alone are those written for it here while nothing in it declares a
            // namespace.
            if (Nombres.size() == 1 && !HijoFirmadoVisto && nombre == HijoFirmado) {
                HijoFirmadoVisto = EnHijoFirmado = true;
                InicioHijoFirmado = Canonico.size();
                for (qsizetype i = 0; i < n; ++i)
                    if (a[i].Nombre == "ID")
                        Leido.Id = QByteArray(a[i].Valor.data(), qsizetype(a[i].Valor.size()));
            }
            if (EnHijoFirmado && declaraciones > 0)
                return false;
        }
        if (Rapida)
            Rapida->Inicio(std::string_view(nombre.data(), size_t(nombre.size())),
                           espacio ? std::string_view(reinterpret_cast<const char*>(espacio)) : std::string_view(), m,
                           AtributosRapida.data());
        else
            Flujo->Inicio(nombreI, espacio, declaraciones, Declaracion.data(), m, Atributos.data());
        Nombres.push_back(nombreI);
        Espacios.push_back(espacio);
        Propios.push_back(propio ? 1 : 0);
        ConHijos.push_back(0);
        Entrar(nombre, a, n, !propio);
        return true;
    }
    bool Fin(QByteArrayView nombre)
    {
        ColocarPendiente(ConHijos.back());
        Flujo->Fin(Nombres.back(), Espacios.back());
        Nombres.pop_back();
        Espacios.pop_back();
        Propios.pop_back();
        ConHijos.pop_back();
        Salir(nombre);
        if (EnHijoFirmado && Nombres.size() == 1) {
            EnHijoFirmado = false;
            Leido.Raiz = Raiz.toByteArray();
            Leido.Canonico =
                QByteArray(Canonico.data() + InicioHijoFirmado, qsizetype(Canonico.size() - InicioHijoFirmado));
            QByteArrayView firmado;
            const QByteArray* canonicoPropio = nullptr;
            if (!(*Firmar)(Leido, firmado, canonicoPropio) || !L->Continuar(firmado))
                return false;
            CanonicoHijoPropio = canonicoPropio;
            TextoFirmado = firmado;
            Firmado = true;
        }
        return true;
    }
};

// Reads `Texto` with `v` for the schema check: nothing when it is not of the simple form or `v` gives up. With
// `Rapido`, the quick check is made where the schema has one; `*SinConfirmar` then says whether it left the answer
// to the validator (the answer given is not the document's then).
std::optional<QString> LeerParaElEsquema(VisitanteEsquema& v, const Schema& Esquema, QByteArrayView Texto,
                                         QByteArrayView Raiz, const QByteArray& EspacioRaiz,
                                         QByteArray* CanonicoEnContexto, QByteArrayView Hijo,
                                         const QByteArray& CanonicoHijo, QByteArrayView HijoPropio,
                                         const QByteArray* CanonicoHijoPropio, bool Rapido = false,
                                         bool* SinConfirmar = nullptr)
{
    v.Diccionario = DiccionarioDelHilo();
    if (!v.Diccionario)
        return std::nullopt;
    v.EspacioRaiz = v.Interno(EspacioRaiz.constData(), EspacioRaiz.size());
    if (!v.EspacioRaiz)
        return std::nullopt;
    Schema::Flujo flujo(Esquema, Rapido);
    v.Flujo = &flujo;
    v.Rapida = flujo.Rapida();
    v.Raiz = Raiz;
    v.Nombres.reserve(16);
    v.Espacios.reserve(16);
    v.Propios.reserve(16);
    v.ConHijos.reserve(16);
    v.Preparar(Texto, EspacioRaiz, CanonicoEnContexto, Hijo, CanonicoHijo, HijoPropio, CanonicoHijoPropio);
    Lector lector(Texto);
    v.L = &lector;
    if (!lector.Leer(v))
        return std::nullopt;
    QString error = flujo.Resultado();
    if (SinConfirmar)
        *SinConfirmar = flujo.Rapido() && !error.isEmpty();
    v.Entregar(CanonicoEnContexto);
    return error;
}

// The validator's answer for `Texto`, read again without the quick check (its canonical bytes are not made again).
std::optional<QString> ValidarSinConfirmar(const Schema& Esquema, QByteArrayView Texto, QByteArrayView Raiz,
                                           const QByteArray& EspacioRaiz)
{
    VisitanteEsquema v;
    return LeerParaElEsquema(v, Esquema, Texto, Raiz, EspacioRaiz, nullptr, {}, QByteArray(), {}, nullptr);
}

}  // namespace

std::optional<QString> ValidarSimple(const Schema& Esquema, QByteArrayView Texto, QByteArrayView Raiz,
                                     const QByteArray& EspacioRaiz, QByteArray* CanonicoEnContexto, QByteArrayView Hijo,
                                     const QByteArray& CanonicoHijo, QByteArrayView HijoPropio,
                                     const QByteArray& CanonicoHijoPropio)
{
    VisitanteEsquema v;
    bool sinConfirmar = false;
    std::optional<QString> r = LeerParaElEsquema(v, Esquema, Texto, Raiz, EspacioRaiz, CanonicoEnContexto, Hijo,
                                                 CanonicoHijo, HijoPropio, &CanonicoHijoPropio, true, &sinConfirmar);
    if (r && sinConfirmar)
        return ValidarSinConfirmar(Esquema, Texto, Raiz, EspacioRaiz);
    return r;
}

std::optional<QString> ValidarSimpleFirmando(const Schema& Esquema, QByteArrayView Texto, QByteArrayView Raiz,
                                             const QByteArray& EspacioRaiz, QByteArray* CanonicoEnContexto,
                                             QByteArrayView Hijo, QByteArrayView HijoPropio, const FirmaAlLeer& Firmar)
{
    VisitanteEsquema v;
    v.Firmar = &Firmar;
    v.HijoFirmado = Hijo;
    // The child's canonical bytes come from those of the root, written whether they were asked for or not.
    QByteArray canonico;
    bool sinConfirmar = false;
    std::optional<QString> r = LeerParaElEsquema(v, Esquema, Texto, Raiz, EspacioRaiz, &canonico, {}, QByteArray(),
                                                 HijoPropio, nullptr, true, &sinConfirmar);
    if (!r || !v.Firmado)
        return std::nullopt;
    // The validator answers for the signed text the quick check did not confirm.
    if (sinConfirmar) {
        r = ValidarSinConfirmar(Esquema, v.TextoFirmado, Raiz, EspacioRaiz);
        if (!r)
            return std::nullopt;
    }
    if (CanonicoEnContexto)
        *CanonicoEnContexto = std::move(canonico);
    return r;
}

}  // namespace xml
