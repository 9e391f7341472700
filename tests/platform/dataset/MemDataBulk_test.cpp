// The bulk load of a memory table against the record-at-a-time way it stands in for: append, set every value
// through its field, post, then tick every record (edit, set, post).
#include "platform/dataset/MemData.h"
#include "platform/dataset/StringTimeField.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The rows a listing reads: texts longer than the table keeps, a number as text, nulls, a time kept as "hhmmss"
// (whose field reads it as a time of day), a column the table lacks.
std::unique_ptr<TMemData> Listado()
{
    auto t = std::make_unique<TMemData>();
    t->AddField<TStringField>(QStringLiteral("N_COMP"), 20);
    t->AddField<TStringField>(QStringLiteral("ESTADO_DE"), 5);
    t->AddField<TStringField>(QStringLiteral("TALONARIO"), 5);
    t->AddField<TFloatField>(QStringLiteral("IMPORTE"));
    t->AddField<TStringTimeField>(QStringLiteral("HORA_COMP"));
    t->AddField<TStringField>(QStringLiteral("SOLO_FUENTE"), 5);
    t->Open();
    const struct {
        const char* nComp;
        const char* estado;
        const char* talonario;
        double importe;
        const char* hora;
    } filas[] = {
        {"A0001000000000001", "P", "12", 1190, "103000"}, {"A02", "S", "", -50.5, ""}, {"A03", "", "7", 0, "235959"}};
    for (const auto& f : filas) {
        t->Append();
        t->FieldByName(QStringLiteral("N_COMP"))->SetAsString(QString::fromLatin1(f.nComp));
        if (*f.estado)
            t->FieldByName(QStringLiteral("ESTADO_DE"))->SetAsString(QString::fromLatin1(f.estado));
        if (*f.talonario)
            t->FieldByName(QStringLiteral("TALONARIO"))->SetAsString(QString::fromLatin1(f.talonario));
        t->FieldByName(QStringLiteral("IMPORTE"))->SetAsFloat(f.importe);
        if (*f.hora)
            t->FieldByName(QStringLiteral("HORA_COMP"))->SetAsString(QString::fromLatin1(f.hora));
        t->FieldByName(QStringLiteral("SOLO_FUENTE"))->SetAsString(QStringLiteral("x"));
        t->Post();
    }
    return t;
}

// A tab's memory table: shorter texts, the book as a number, the time as a date-time, a tick of its own, a
// column the listing lacks and a calculated state text.
std::unique_ptr<TMemData> Memoria()
{
    auto m = std::make_unique<TMemData>();
    m->AddField<TStringField>(QStringLiteral("Estado"), 12, fkCalculated);
    m->AddField<TStringField>(QStringLiteral("n_comp"), 14);
    m->AddField<TStringField>(QStringLiteral("ESTADO_DE"), 1);
    m->AddField<TIntegerField>(QStringLiteral("TALONARIO"));
    m->AddField<TFloatField>(QStringLiteral("IMPORTE"));
    m->AddField<TDateTimeField>(QStringLiteral("HORA_COMP"));
    m->AddField<TStringField>(QStringLiteral("SOLO_MEMORIA"), 5);
    m->AddField<TBooleanField>(QStringLiteral("SELECCIONADO"));
    m->OnCalcFields = [](TDataSet* d) {
        const QString e = d->FieldByName(QStringLiteral("ESTADO_DE"))->AsString();
        d->FieldByName(QStringLiteral("Estado"))
            ->SetAsString(e.isEmpty() ? QStringLiteral("(sin estado)") : QStringLiteral("Estado ") + e);
    };
    m->Open();
    return m;
}

// The pairs of the listing's fields and the table's data fields of the same name (RecId aside).
std::vector<TMemFieldCopy> Pares(const TDataSet& fuente, TMemData& m)
{
    std::vector<TMemFieldCopy> pares;
    for (int i = 0; i < m.FieldCount(); ++i) {
        TField* f = m.Fields(i);
        if (f->FieldKind() == fkData && f != m.RecIdField())
            if (const TField* s = fuente.FindField(f->FieldName()))
                pares.push_back({s, f});
    }
    return pares;
}

// The way the bulk load stands in for.
void UnoPorUno(TDataSet& fuente, TMemData& m, bool marca)
{
    for (fuente.First(); !fuente.Eof(); fuente.Next()) {
        m.Append();
        for (const TMemFieldCopy& p : Pares(fuente, m))
            m.FieldByName(p.Own->FieldName())->SetAsVariant(fuente.FieldByName(p.Source->FieldName())->AsVariant());
        m.Post();
    }
    for (m.First(); !m.Eof(); m.Next()) {
        m.Edit();
        m.FieldByName(QStringLiteral("SELECCIONADO"))->SetAsBoolean(marca);
    }
    m.First();
}

struct Contador : TDataLink {
    int cambios = 0;
    void DataSetChanged() override { ++cambios; }
};

}  // namespace

TEST(MemDataCargaEnBloque, GivesTheRecordsOfAppendingOneByOne)
{
    auto fuente = Listado();
    auto esperado = Memoria();
    UnoPorUno(*fuente, *esperado, true);
    auto m = Memoria();
    ASSERT_TRUE(m->CanAppendInBulk());
    TDataSource ds(m.get());
    Contador enlace;
    enlace.SetDataSource(&ds);
    fuente->Last();
    m->AppendRecordsFrom(*fuente, Pares(*fuente, *m), {{m->FieldByName(QStringLiteral("SELECCIONADO")), true}});

    EXPECT_EQ(enlace.cambios, 1);
    EXPECT_EQ(fuente->RecNo(), 3);  // the listing's cursor did not move
    EXPECT_EQ(m->RecNo(), 1);
    ASSERT_EQ(m->RecordCount(), esperado->RecordCount());
    ASSERT_EQ(m->FieldCount(), esperado->FieldCount());
    // Every field of every record, value and type, both ways.
    for (int r = 0; r < m->RecordCount(); ++r)
        for (int c = 0; c < m->FieldCount(); ++c) {
            const Variant a = m->ValueAt(r, m->Fields(c));
            const Variant b = esperado->ValueAt(r, esperado->Fields(c));
            EXPECT_EQ(a.Type(), b.Type()) << r << " " << m->Fields(c)->FieldName().toStdString();
            EXPECT_TRUE(a == b && b == a) << r << " " << m->Fields(c)->FieldName().toStdString() << " "
                                          << a.ToString().toStdString() << " / " << b.ToString().toStdString();
        }
    // What the table shows of the first record.
    EXPECT_EQ(m->FieldByName(QStringLiteral("n_comp"))->AsString(), QStringLiteral("A0001000000000"));
    EXPECT_EQ(m->FieldByName(QStringLiteral("TALONARIO"))->AsInteger(), 12);
    EXPECT_EQ(m->FieldByName(QStringLiteral("HORA_COMP"))->AsDateTime(), EncodeTime(10, 30, 0, 0));
    EXPECT_EQ(m->FieldByName(QStringLiteral("Estado"))->AsString(), QStringLiteral("Estado P"));
    EXPECT_TRUE(m->FieldByName(QStringLiteral("SOLO_MEMORIA"))->IsNull());
    EXPECT_EQ(m->FieldByName(QStringLiteral("RecId"))->AsInteger(), 1);
    EXPECT_EQ(m->ValueAt(2, m->FieldByName(QStringLiteral("Estado"))).ToString(), QStringLiteral("(sin estado)"));

    // A record appended afterwards numbers on.
    m->Append();
    m->FieldByName(QStringLiteral("n_comp"))->SetAsString(QStringLiteral("A04"));
    m->Post();
    EXPECT_EQ(m->FieldByName(QStringLiteral("RecId"))->AsInteger(), 4);
}

TEST(MemDataCargaEnBloque, AValueThatDoesNotConvertKeepsTheRecordsBeforeItAndNoneOfItsOwn)
{
    auto fuente = Listado();
    fuente->Last();
    fuente->Edit();
    fuente->FieldByName(QStringLiteral("TALONARIO"))->SetAsString(QStringLiteral("X7"));
    fuente->Post();
    auto m = Memoria();
    TDataSource ds(m.get());
    Contador enlace;
    enlace.SetDataSource(&ds);
    EXPECT_THROW(m->AppendRecordsFrom(*fuente, Pares(*fuente, *m)), EDatabaseError);
    EXPECT_EQ(m->RecordCount(), 2);
    EXPECT_EQ(enlace.cambios, 1);
    EXPECT_EQ(m->ValueAt(1, m->FieldByName(QStringLiteral("Estado"))).ToString(), QStringLiteral("Estado S"));
}

TEST(MemDataCargaEnBloque, OnlyWhereNothingRunsPerRecord)
{
    const std::pair<const char*, std::function<void(TMemData&)>> casos[] = {
        {"after post", [](TMemData& m) { m.AfterPost = [](TDataSet*) {}; }},
        {"before insert", [](TMemData& m) { m.BeforeInsert = [](TDataSet*) {}; }},
        {"new record", [](TMemData& m) { m.OnNewRecord = [](TDataSet*) {}; }},
        {"after scroll", [](TMemData& m) { m.AfterScroll = [](TDataSet*) {}; }},
        {"sorted", [](TMemData& m) { m.SetSortedField(QStringLiteral("IMPORTE")); }},
        {"filtered",
         [](TMemData& m) {
             m.SetFilter(QStringLiteral("IMPORTE > 0"));
             m.SetFiltered(true);
         }},
        {"editing", [](TMemData& m) { m.Append(); }},
        {"read-only field", [](TMemData& m) { m.FieldByName(QStringLiteral("IMPORTE"))->SetReadOnly(true); }},
        {"required field", [](TMemData& m) { m.FieldByName(QStringLiteral("IMPORTE"))->SetRequired(true); }},
        {"validated field", [](TMemData& m) { m.FieldByName(QStringLiteral("IMPORTE"))->OnValidate = [](TField*) {}; }},
        {"watched field", [](TMemData& m) { m.FieldByName(QStringLiteral("IMPORTE"))->OnChange = [](TField*) {}; }},
        {"closed", [](TMemData& m) { m.Close(); }},
    };
    auto fuente = Listado();
    for (const auto& [caso, preparar] : casos) {
        auto m = Memoria();
        preparar(*m);
        EXPECT_FALSE(m->CanAppendInBulk()) << caso;
        EXPECT_THROW(m->AppendRecordsFrom(*fuente, {}), EDatabaseError) << caso;
        if (m->Active() && !m->Filtered()) {
            EXPECT_EQ(m->ViewRecordCount(), 0) << caso;
        }
    }
    // A field class with its own conversion.
    TMemData m;
    m.AddField<TStringTimeField>(QStringLiteral("HORA_COMP"));
    m.Open();
    EXPECT_FALSE(m.CanAppendInBulk());
}
