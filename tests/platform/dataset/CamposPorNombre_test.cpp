#include "platform/dataset/DataSet.h"
#include "platform/dataset/Fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A dataset whose columns are given (name, type, size) and which holds no rows.
class Columnas : public TDataSet {
public:
    struct Columna {
        QString Nombre;
        TFieldType Tipo;
        int Largo;
    };
    std::vector<Columna> Definidas;
    using TDataSet::SetKeepDefaultFields;

protected:
    void InternalInitFieldDefs() override
    {
        FieldDefs().Clear();
        for (const Columna& c : Definidas)
            FieldDefs().Add(c.Nombre, c.Tipo, c.Largo);
    }
};

// The field a name finds, looked for one by one as SameFieldName compares (the first of the list).
const TField* BuscadoUnoAUno(const TDataSet& ds, const QString& nombre)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (SameFieldName(ds.Fields(i)->FieldName(), nombre.trimmed()))
            return ds.Fields(i);
    return nullptr;
}

TEST(CamposPorNombre, AbiertoEncuentraElMismoCampoQueBuscandoUnoAUno)
{
    for (const bool conNoAscii : {false, true}) {
        Columnas ds;
        ds.Definidas = {{QStringLiteral("T_Comp"), ftString, 3}, {QStringLiteral("N_COMP"), ftString, 14},
                        {QStringLiteral("Importe"), ftFloat, 0}, {QStringLiteral("importe_1"), ftFloat, 0},
                        {QStringLiteral("X@"), ftInteger, 0},    {QStringLiteral("Cod_Client"), ftString, 6}};
        if (conNoAscii)
            ds.Definidas.push_back({QStringLiteral("Año"), ftInteger, 0});
        for (int i = 0; i < 40; ++i)
            ds.Definidas.push_back({QStringLiteral("C%1").arg(i), ftInteger, 0});
        ds.Open();
        ASSERT_EQ(ds.FieldCount(), int(ds.Definidas.size()));
        for (const QString& nombre :
             {QStringLiteral("T_Comp"), QStringLiteral("t_comp"), QStringLiteral("  N_comp "),
              QStringLiteral("IMPORTE"), QStringLiteral("Importe_1"), QStringLiteral("x@"), QStringLiteral("X`"),
              QStringLiteral("T_Com"), QStringLiteral("T_Compa"), QStringLiteral("AÑO"), QStringLiteral("año"),
              QStringLiteral("c39"), QStringLiteral("C40"), QString(), QStringLiteral("T_C0mp")}) {
            const TField* esperado = BuscadoUnoAUno(ds, nombre);
            EXPECT_EQ(ds.FindField(nombre), esperado) << nombre.toStdString() << (conNoAscii ? " (con Año)" : "");
        }
        EXPECT_EQ(ds.FindField(QStringLiteral("año")) != nullptr, conNoAscii);
        EXPECT_EQ(ds.FindField(QStringLiteral("cod_client"))->Index(), 5);
    }
}

TEST(CamposPorNombre, LosCamposConservadosVuelvenSoloConLasMismasColumnas)
{
    Columnas ds;
    ds.SetKeepDefaultFields(true);
    ds.Definidas = {{QStringLiteral("T_Comp"), ftString, 3}, {QStringLiteral("Importe"), ftFloat, 0}};
    ds.Open();
    TField* primero = ds.Fields(0);
    ds.Close();
    // Closed, it has no fields, as always.
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.FindField(QStringLiteral("T_Comp")), nullptr);

    ds.Open();
    EXPECT_EQ(ds.Fields(0), primero);
    EXPECT_EQ(ds.FindField(QStringLiteral("t_comp")), primero);
    EXPECT_EQ(ds.FindField(QStringLiteral("importe")), ds.Fields(1));
    ds.Close();

    // A text column of another size: the same field, with the new size.
    ds.Definidas = {{QStringLiteral("T_Comp"), ftString, 4}, {QStringLiteral("Importe"), ftFloat, 0}};
    ds.Open();
    EXPECT_EQ(ds.Fields(0), primero);
    EXPECT_EQ(ds.Fields(0)->Size(), 4);
    ds.Close();

    // Another type, another name or another order: new fields, found by their own names.
    const std::vector<std::vector<Columnas::Columna>> otras = {
        {{QStringLiteral("T_Comp"), ftString, 4}, {QStringLiteral("Importe"), ftInteger, 0}},
        {{QStringLiteral("T_Comp"), ftString, 4}, {QStringLiteral("Total"), ftFloat, 0}},
        {{QStringLiteral("Total"), ftFloat, 0}, {QStringLiteral("T_Comp"), ftString, 4}},
    };
    for (const auto& columnas : otras) {
        ds.Definidas = columnas;
        ds.Open();
        ASSERT_EQ(ds.FieldCount(), 2);
        EXPECT_EQ(ds.Fields(0)->FieldName(), columnas[0].Nombre);
        EXPECT_EQ(ds.Fields(0)->Size(), columnas[0].Largo);
        EXPECT_EQ(ds.FindField(columnas[1].Nombre), ds.Fields(1));
        EXPECT_EQ(ds.FindField(QStringLiteral("Importe")) != nullptr, columnas[1].Nombre == QStringLiteral("Importe"));
        ds.Close();
    }

    // A persistent field added while closed takes the place of the kept ones.
    ds.AddField<TIntegerField>(QStringLiteral("Propio"));
    ds.Open();
    ASSERT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(ds.FindField(QStringLiteral("propio")), ds.Fields(0));
    EXPECT_EQ(ds.FindField(QStringLiteral("T_Comp")), nullptr);
}

TEST(CamposPorNombre, UnNombrePedidoOtraVezDaLoQueDariaBuscarloDeNuevo)
{
    // The same text asked for again (the same literal, the same string, a copy of it) gives the field a new
    // search gives, also after the fields changed: renamed while closed, new ones, or none by that name.
    Columnas ds;
    ds.AddField<TStringField>(QStringLiteral("T_Comp"), 3);
    TField* importe = ds.AddField<TFloatField>(QStringLiteral("Importe"));
    const QString enMemoria = QStringLiteral("IMP") + QStringLiteral("orte");
    const auto buscar = [&](const QString& nombre) {
        const TField* f = ds.FindField(nombre);
        EXPECT_EQ(f, BuscadoUnoAUno(ds, nombre)) << nombre.toStdString();
        return f;
    };
    ds.Open();
    for (int vez = 0; vez < 3; ++vez) {
        EXPECT_EQ(buscar(QStringLiteral("Importe")), importe);
        EXPECT_EQ(buscar(enMemoria), importe);
        EXPECT_EQ(buscar(QString(enMemoria)), importe);
        EXPECT_EQ(buscar(QStringLiteral("Total")), nullptr);
    }
    ds.Close();
    importe->SetFieldName(QStringLiteral("Total"));
    ds.Open();
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_EQ(buscar(QStringLiteral("Importe")), nullptr);
        EXPECT_EQ(buscar(enMemoria), nullptr);
        EXPECT_EQ(buscar(QStringLiteral("Total")), importe);
    }
    ds.Close();
    ds.DestroyFields();
    ds.Definidas = {{QStringLiteral("importe"), ftInteger, 0}, {QStringLiteral("Total"), ftString, 5}};
    ds.Open();
    EXPECT_EQ(buscar(QStringLiteral("Importe")), ds.Fields(0));
    EXPECT_EQ(buscar(enMemoria), ds.Fields(0));
    EXPECT_EQ(buscar(QStringLiteral("Total")), ds.Fields(1));
    ds.Close();
    // Many names at once (more than are remembered): each still the one a search gives.
    ds.Definidas.clear();
    QStringList nombres;
    for (int i = 0; i < 300; ++i) {
        nombres << QStringLiteral("C%1").arg(i);
        ds.Definidas.push_back({nombres.back(), ftInteger, 0});
    }
    ds.Open();
    for (int vez = 0; vez < 2; ++vez)
        for (int i = 0; i < nombres.size(); ++i)
            EXPECT_EQ(buscar(nombres[i]), ds.Fields(i));
    // Asked for in turns (each name and another, the kept texts and copies of them): each the one a search gives.
    QStringList copias;
    for (const QString& nombre : nombres)
        copias << QString(nombre.constData(), nombre.size());
    for (int vez = 0; vez < 3; ++vez)
        for (int i = 0; i < nombres.size(); ++i) {
            const int j = (i * 7 + vez) % int(nombres.size());
            EXPECT_EQ(buscar(nombres[i]), ds.Fields(i));
            EXPECT_EQ(buscar(copias[j]), ds.Fields(j));
            EXPECT_EQ(buscar(nombres[j]), ds.Fields(j));
        }
}

}  // namespace
