#include "dte/model/uMetaInfoXML.h"

#include "platform/xml/Dom.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <vector>

TEST(MetaInfoXML, LookupAnswersTheTablesSpellingLengthKindAndLevel)
{
    TMetaInfoXML tabla;
    QString tag = QStringLiteral("rutemisor");
    quint8 nivel = 99;
    qint32 longitud = -1;
    enumTipoCampo tipo = _Fecha;
    ASSERT_TRUE(tabla.obtenerDatosTag(esCabecera, 33, tag, nivel, longitud, tipo));
    EXPECT_EQ(tag, "RUTEmisor");
    EXPECT_EQ(longitud, 10);
    EXPECT_EQ(tipo, _Alfa);
    EXPECT_EQ(nivel, 1);

    // Purchase invoices (46) hold a level in the rule, but the lookup does not map the type.
    const TElementMetaInfo* rut = tabla.Seccion(esCabecera).buscarElementoporTag("RUTEmisor");
    ASSERT_NE(rut, nullptr);
    EXPECT_NE(rut->Factura_Comprea, 0);
    ASSERT_TRUE(tabla.obtenerDatosTag(esCabecera, 46, tag, nivel, longitud, tipo));
    EXPECT_EQ(nivel, 0);

    struct Caso {
        enumSeccion seccion;
        int tipo;
        const char* pedido;
        const char* tag;  // nullptr: not found
        int longitud;
        enumTipoCampo kind;
        int nivel;
    };
    const Caso casos[] = {
        {esComisionCargos, 33, "RazonRef", "RazonRef", 90, _Alfa, 3},  // commissions use the reference rules
        {esInformacionReferencia, 61, "codref", "CodRef", 1, _Num, 1},
        {esItem, 39, "montoItem", "MontoItem", 18, _Num, 1},
        {esItem, 33, "fechElabor", nullptr, 0, _Alfa, 0},  // no row: never written
        {esCabecera, 61, "indNoRebaja", nullptr, 0, _Alfa, 0},
        {esCabecera, 33, "tasaIva", "TasaIVA", 5, _Num, 2},
        {esCabecera, 52, "FchEmis", "FchEmis", 10, _Fecha, 1},
        {esCabecera, 33, "TpoMoneda", "TpoMoneda", 15, _Alfa, 0},  // the first row, level 0, wins
        {esCabecera, 52, "TpoMoneda", "TpoMoneda", 15, _Alfa, 0},
        {esCabecera, 999, "Folio", "Folio", 10, _Num, 0},
        // The model's spellings find the rule and come back in the schema's spelling.
        {esItem, 39, "TpoTiket", "TpoTicket", 10, _Alfa, 1},
        {esCabecera, 33, "tipoCtaPago", "TpoCtaPago", 2, _Alfa, 3},
        {esCabecera, 61, "ivaNoRetOtrMnd", "IVANoRetOtrMnda", 18, _Num, 3},
        {esSubTotales, 34, "valsubtotsti", "ValSubtotSTI", 18, _Num, 3},
        {esDescuentoRecargo, 41, "IndExeDr", "IndExeDR", 1, _Num, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido);
        QString t = QString::fromLatin1(c.pedido);
        quint8 n = 77;
        qint32 l = -5;
        enumTipoCampo k = _Fecha;
        const bool encontrado = tabla.obtenerDatosTag(c.seccion, c.tipo, t, n, l, k);
        if (!c.tag) {
            EXPECT_FALSE(encontrado);
            EXPECT_EQ(t, QString::fromLatin1(c.pedido));  // untouched
            EXPECT_EQ(n, 77);
            EXPECT_EQ(l, -5);
            EXPECT_EQ(k, _Fecha);
            continue;
        }
        ASSERT_TRUE(encontrado);
        EXPECT_EQ(t, QString::fromLatin1(c.tag));
        EXPECT_EQ(l, c.longitud);
        EXPECT_EQ(k, c.kind);
        EXPECT_EQ(n, c.nivel);
    }
}

TEST(MetaInfoXML, SectionsLoadOnceWithTheirRulesInOrder)
{
    TMetaInfoXML tabla;
    EXPECT_EQ(tabla.SeccionesCargadas(), 0);
    QString tag = "Folio";
    quint8 n = 0;
    qint32 l = 0;
    enumTipoCampo k = _Alfa;
    tabla.obtenerDatosTag(esCabecera, 33, tag, n, l, k);
    tag = "TipoDTE";
    tabla.obtenerDatosTag(esCabecera, 33, tag, n, l, k);
    EXPECT_EQ(tabla.SeccionesCargadas(), 1);
    const TSeccionMetaInfo& cabecera = tabla.Seccion(esCabecera);
    EXPECT_EQ(&tabla.Seccion(esCabecera), &cabecera);
    EXPECT_EQ(tabla.SeccionesCargadas(), 1);

    EXPECT_EQ(cabecera.Elementos().size(), 146u);
    EXPECT_EQ(tabla.Seccion(esItem).Elementos().size(), 49u);
    EXPECT_EQ(tabla.Seccion(esSubTotales).Elementos().size(), 9u);
    EXPECT_EQ(tabla.Seccion(esDescuentoRecargo).Elementos().size(), 7u);
    EXPECT_EQ(&tabla.Seccion(esComisionCargos), &tabla.Seccion(esInformacionReferencia));
    EXPECT_EQ(tabla.Seccion(esInformacionReferencia).Elementos().size(), 11u);
    EXPECT_EQ(tabla.SeccionesCargadas(), 5);

    // First match wins: the repeated Acteco resolves to its first row (36th), TpoMoneda to the 107th.
    EXPECT_EQ(cabecera.buscarElementoporTag("acteco"), cabecera.Elementos()[35].get());
    EXPECT_EQ(cabecera.Elementos()[36]->Tag, "Acteco");
    EXPECT_EQ(cabecera.buscarElementoporTag("TPOMONEDA"), cabecera.Elementos()[106].get());
    for (int tipo : {33, 34, 39, 41, 52, 56, 61})
        EXPECT_EQ(cabecera.Elementos()[106]->NivelPara(tipo), 0) << tipo;
}

// --- Consistency with the authority's schemas --------------------------------------------------------------------

namespace {

const QString XS = QStringLiteral("http://www.w3.org/2001/XMLSchema");

bool EsXs(const xml::Element& e, const char* nombre)
{
    return e.NamespaceUri() == XS && e.Name() == QLatin1String(nombre);
}

QString SinPrefijo(const QString& nombre) { return nombre.mid(nombre.indexOf(u':') + 1); }

class Esquemas {
public:
    bool Cargar(const QString& carpeta)
    {
        for (const char* archivo : {"SiiTypes_v10.xsd", "DTE_v10.xsd", "EnvioBOLETA_v11.xsd"}) {
            QFile f(QDir(carpeta).filePath(QString::fromLatin1(archivo)));
            if (!f.open(QIODevice::ReadOnly))
                return false;
            FDocs.push_back(xml::Document::Parse(f.readAll()));
        }
        for (const xml::Document& d : FDocs) {
            for (const xml::Element& t : d.Root().Children()) {
                if (EsXs(t, "simpleType"))
                    FTipos.insert(t.Attribute("name"), t);
            }
        }
        return true;
    }

    // Widest text each declaration of an element name admits below the named containers: INT_MAX when unbounded
    // or a container (no text of its own).
    QHash<QString, QList<int>> Declaraciones(const QStringList& contenedores) const
    {
        QHash<QString, QList<int>> r;
        for (std::size_t i = 1; i < FDocs.size(); ++i)  // DTE_v10 and EnvioBOLETA_v11
            Recorrer(FDocs[i].Root(), contenedores, false, r);
        return r;
    }

private:
    void Recorrer(const xml::Element& e, const QStringList& contenedores, bool dentro,
                  QHash<QString, QList<int>>& r) const
    {
        for (const xml::Element& h : e.Children()) {
            bool d = dentro;
            if (EsXs(h, "element") && h.HasAttribute("name")) {
                if (dentro)
                    r[h.Attribute("name")].append(AnchoElemento(h));
                if (contenedores.contains(h.Attribute("name")))
                    d = true;
            }
            Recorrer(h, contenedores, d, r);
        }
    }

    int AnchoElemento(const xml::Element& e) const
    {
        if (e.HasAttribute("type"))
            return AnchoTipo(SinPrefijo(e.Attribute("type")));
        if (const xml::Element st = e.FirstChild("simpleType"))
            return AnchoSimple(st);
        return INT_MAX;  // complex content
    }

    int AnchoTipo(const QString& nombre) const
    {
        if (FTipos.contains(nombre))
            return AnchoSimple(FTipos.value(nombre));
        if (nombre == u"date")
            return 10;
        if (nombre == u"dateTime")
            return 19;
        return INT_MAX;
    }

    int AnchoSimple(const xml::Element& st) const
    {
        const xml::Element r = st.FirstChild("restriction");
        if (!r)
            return INT_MAX;
        int enumerado = -1;
        int digitos = -1;
        bool decimales = false;
        for (const xml::Element& f : r.Children()) {
            const QString v = f.Attribute("value");
            if (EsXs(f, "maxLength") || EsXs(f, "length"))
                return v.toInt();
            if (EsXs(f, "enumeration"))
                enumerado = qMax(enumerado, int(v.size()));
            if (EsXs(f, "totalDigits"))
                digitos = v.toInt();
            if (EsXs(f, "fractionDigits"))
                decimales = v.toInt() > 0;
        }
        if (enumerado >= 0)
            return enumerado;
        if (digitos >= 0)
            return digitos + (decimales ? 1 : 0);
        return AnchoTipo(SinPrefijo(r.Attribute("base")));
    }

    std::vector<xml::Document> FDocs;
    QHash<QString, xml::Element> FTipos;
};

}  // namespace

TEST(MetaInfoXML, EveryRuleNamesASchemaElementWithALengthTheSchemaAllows)
{
    Esquemas esquemas;
    if (!esquemas.Cargar(QStringLiteral(OVLN_SCHEMAS_DIR)))
        GTEST_SKIP() << "no están los esquemas en " OVLN_SCHEMAS_DIR;

    struct Seccion {
        enumSeccion seccion;
        const char* nombre;
        QStringList contenedores;
    };
    const Seccion secciones[] = {
        {esCabecera, "Encabezado", {"Encabezado"}},
        {esItem, "Detalle", {"Detalle"}},
        {esSubTotales, "SubTotInfo", {"SubTotInfo"}},
        {esDescuentoRecargo, "DscRcgGlobal", {"DscRcgGlobal"}},
        {esInformacionReferencia, "Referencia", {"Referencia"}},
    };

    // Deliberate differences, each explained where the table is defined; anything else is a fault.
    const QSet<QString> conocidas = {
        "Encabezado/IndNoRebajaba: no está en el esquema",
        "Encabezado/RUTRecep: 20 > 10",
        "Detalle/CodImpAdic: 6 > 3",
    };

    TMetaInfoXML tabla;
    QSet<QString> diferencias;
    int reglas = 0;
    for (const Seccion& s : secciones) {
        const QHash<QString, QList<int>> declaraciones = esquemas.Declaraciones(s.contenedores);
        ASSERT_FALSE(declaraciones.isEmpty()) << s.nombre;
        for (const auto& regla : tabla.Seccion(s.seccion).Elementos()) {
            ++reglas;
            const QString clave = QString::fromLatin1(s.nombre) + u'/' + regla->Tag + QStringLiteral(": ");
            if (!declaraciones.contains(regla->Tag)) {
                diferencias.insert(clave + QStringLiteral("no está en el esquema"));
                continue;
            }
            const QList<int> anchos = declaraciones.value(regla->Tag);
            const int maximo = *std::max_element(anchos.begin(), anchos.end());
            if (regla->Longitud > maximo)
                diferencias.insert(clave + QStringLiteral("%1 > %2").arg(regla->Longitud).arg(maximo));
        }
    }
    EXPECT_EQ(reglas, 146 + 49 + 9 + 7 + 11);
    for (const QString& d : diferencias)
        EXPECT_TRUE(conocidas.contains(d)) << d.toStdString();
    for (const QString& c : conocidas)
        EXPECT_TRUE(diferencias.contains(c)) << "ya no aparece: " << c.toStdString();
}
