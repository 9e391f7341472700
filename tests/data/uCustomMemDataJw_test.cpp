#include "data/uControlesKolvy.h"

#include <gtest/gtest.h>

namespace {

const QString kCodigo = QStringLiteral("Codigo");
const QString kNombre = QStringLiteral("Nombre");
const QString kSaldo = QStringLiteral("Saldo");

std::unique_ptr<TCustomMemDataJw> Clients(std::initializer_list<std::tuple<const char*, const char*, double>> rows)
{
    auto t = std::make_unique<TCustomMemDataJw>();
    t->AddField<TStringField>(kCodigo, 6);
    t->AddField<TStringField>(kNombre, 30);
    t->AddField<TFloatField>(kSaldo);
    t->Open();
    for (const auto& [c, n, s] : rows) {
        t->Append();
        t->FieldByName(kCodigo)->SetAsString(QString::fromUtf8(c));
        t->FieldByName(kNombre)->SetAsString(QString::fromUtf8(n));
        t->FieldByName(kSaldo)->SetAsFloat(s);
        t->Post();
    }
    t->First();
    return t;
}

QStringList Column(TDataSet& ds, const QString& field)
{
    QStringList out;
    for (int i = 0; i < ds.ViewRecordCount(); ++i)
        out << ds.ValueAt(i, ds.FieldByName(field)).ToString();
    return out;
}

}  // namespace

TEST(CustomMemDataJw, OldValueDuringEditAndOnAnEmptyTable)
{
    auto empty = Clients({});
    EXPECT_TRUE(empty->FieldByName(kSaldo)->OldValue().IsNull());

    auto t = Clients({{"C1", "Uno", 10}, {"C2", "Dos", 20}});
    t->Next();
    t->Edit();
    t->FieldByName(kSaldo)->SetAsFloat(25);
    EXPECT_EQ(t->FieldByName(kSaldo)->OldValue(), Variant(20.0));
    EXPECT_EQ(t->FieldByName(kSaldo)->AsFloat(), 25.0);
    t->Post();
    EXPECT_EQ(t->FieldByName(kSaldo)->OldValue(), Variant(25.0));

    // An empty memo counts as no value.
    TCustomMemDataJw m;
    auto* memo = m.AddField<TMemoField>(QStringLiteral("Glosa"));
    m.Open();
    m.Append();
    memo->SetAsString(QString());
    EXPECT_TRUE(memo->IsNull());
    memo->SetAsString(QStringLiteral("texto"));
    EXPECT_FALSE(memo->IsNull());
}

TEST(CustomMemDataJw, SortedTableSortsAgainAfterEachPostAndStaysOnThePostedRecord)
{
    auto t = Clients({{"C1", "Carla", 1}, {"C2", "Ana", 2}, {"C3", "Beto", 3}});
    t->SetSortedField(kNombre);
    EXPECT_EQ(Column(*t, kNombre), (QStringList{"Ana", "Beto", "Carla"}));

    t->Append();
    t->FieldByName(kCodigo)->SetAsString(QStringLiteral("C4"));
    t->FieldByName(kNombre)->SetAsString(QStringLiteral("Alba"));
    t->Post();
    EXPECT_EQ(Column(*t, kNombre), (QStringList{"Alba", "Ana", "Beto", "Carla"}));
    EXPECT_EQ(t->FieldByName(kCodigo)->AsString(), QStringLiteral("C4"));
    EXPECT_EQ(t->RecNo(), 1);

    t->Locate(kCodigo, QStringLiteral("C2"));
    t->Edit();
    t->FieldByName(kNombre)->SetAsString(QStringLiteral("Zoe"));
    t->Post();
    EXPECT_EQ(Column(*t, kNombre), (QStringList{"Alba", "Beto", "Carla", "Zoe"}));
    EXPECT_EQ(t->FieldByName(kCodigo)->AsString(), QStringLiteral("C2"));

    t->SetSortOptions(soDesc);
    EXPECT_EQ(Column(*t, kNombre), (QStringList{"Zoe", "Carla", "Beto", "Alba"}));
}

TEST(CustomMemDataJw, CloneKeepsFieldsRowsAndVisibilityButNotTheRecIdVisibility)
{
    auto t = Clients({{"C1", "Uno", 10}, {"C2", "Dos", 20}});
    t->FieldByName(kSaldo)->SetVisible(false);
    t->RecIdField()->SetVisible(true);
    t->FieldByName(kNombre)->SetDisplayLabel(QStringLiteral("Razón social"));

    TDataSet* clone = t->Clone();
    ASSERT_TRUE(clone->Active());
    EXPECT_EQ(Column(*clone, kCodigo), (QStringList{"C1", "C2"}));
    EXPECT_EQ(Column(*clone, kSaldo), (QStringList{"10", "20"}));
    EXPECT_EQ(Column(*clone, QStringLiteral("RecId")), (QStringList{"1", "2"}));
    EXPECT_FALSE(clone->FieldByName(kSaldo)->Visible());
    EXPECT_TRUE(clone->FieldByName(kCodigo)->Visible());
    EXPECT_FALSE(clone->FieldByName(QStringLiteral("RecId"))->Visible());
    EXPECT_EQ(clone->FieldByName(kNombre)->DisplayLabel(), QStringLiteral("Razón social"));

    // The clone is a copy: changing it leaves the source alone, and its new records continue its numbering.
    clone->Append();
    clone->FieldByName(kCodigo)->SetAsString(QStringLiteral("C3"));
    clone->Post();
    EXPECT_EQ(clone->FieldByName(QStringLiteral("RecId"))->AsInteger(), 3);
    EXPECT_EQ(t->RecordCount(), 2);
}

TEST(CustomMemDataJw, DeleteAllDeletesOnlyTheRecordsTheFilterShows)
{
    auto t = Clients({{"C1", "Uno", 10}, {"C2", "Dos", 0}, {"C3", "Tres", 30}, {"C4", "Cuatro", 0}});
    t->SetFilter(QStringLiteral("Saldo > 0"));
    t->SetFiltered(true);
    t->DeleteAll(true);
    EXPECT_TRUE(t->IsEmpty());
    t->SetFiltered(false);
    EXPECT_EQ(Column(*t, kCodigo), (QStringList{"C2", "C4"}));
    t->DeleteAll(false);
    EXPECT_TRUE(t->IsEmpty());
}

TEST(CustomMemDataJw, LookupCacheAnswersRepeatsAndNeverGoesStale)
{
    auto t = Clients({{"C1", "Uno", 10}, {"C2", "Dos", 20}});
    EXPECT_EQ(t->Lookup(kCodigo, QStringLiteral("C2"), kNombre), Variant(QStringLiteral("Dos")));
    EXPECT_EQ(t->LastLookUp().Result, Variant(QStringLiteral("Dos")));
    EXPECT_EQ(t->Lookup(kCodigo, QStringLiteral("C2"), kNombre), Variant(QStringLiteral("Dos")));
    EXPECT_EQ(t->RecNo(), 1);

    t->Locate(kCodigo, QStringLiteral("C2"));
    t->Edit();
    t->FieldByName(kNombre)->SetAsString(QStringLiteral("Dos bis"));
    t->Post();
    EXPECT_EQ(t->Lookup(kCodigo, QStringLiteral("C2"), kNombre), Variant(QStringLiteral("Dos bis")));
    t->Delete();
    EXPECT_TRUE(t->Lookup(kCodigo, QStringLiteral("C2"), kNombre).IsNull());

    // No null-key shortcut: a record whose key is null is found.
    t->Append();
    t->FieldByName(kNombre)->SetAsString(QStringLiteral("Sin código"));
    t->Post();
    EXPECT_EQ(t->Lookup(kCodigo, Variant::Null(), kNombre), Variant(QStringLiteral("Sin código")));
}
