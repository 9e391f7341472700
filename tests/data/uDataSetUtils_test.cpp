#include "data/uDataSetUtils.h"

#include "data/uControlesKolvy.h"

#include <gtest/gtest.h>

namespace {

// A source like a query's result: typed fields with display settings, one calculated field.
std::unique_ptr<TMemData> Source()
{
    auto s = std::make_unique<TMemData>();
    auto* t = s->AddField<TStringField>(QStringLiteral("T_COMP"), 3);
    t->SetEditMask(QStringLiteral(">LLL;0;_"));
    t->SetDisplayLabel(QStringLiteral("Tipo"));
    s->AddField<TStringField>(QStringLiteral("N_COMP"), 14)->SetDisplayWidth(16);
    auto* imp = s->AddField<TFloatField>(QStringLiteral("IMPORTE"));
    imp->SetDisplayFormat(QStringLiteral("#,##0.00"));
    auto* fecha = s->AddField<TDateTimeField>(QStringLiteral("FECHA"));
    fecha->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    fecha->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    s->AddField<TBooleanField>(QStringLiteral("ANULADO"))->SetVisible(false);
    s->AddField<TStringField>(QStringLiteral("ESTADO"), 20, fkCalculated);
    s->OnCalcFields = [](TDataSet* d) {
        d->FieldByName(QStringLiteral("ESTADO"))->SetAsString(QStringLiteral("calculado"));
    };
    s->Open();
    int n = 0;
    for (const char* t : {"FAC", "NCR", "FAC"}) {
        s->Append();
        s->FieldByName(QStringLiteral("T_COMP"))->SetAsString(QString::fromUtf8(t));
        s->FieldByName(QStringLiteral("N_COMP"))->SetAsString(QStringLiteral("A%1").arg(++n));
        s->FieldByName(QStringLiteral("IMPORTE"))->SetAsFloat(n * 100.5);
        s->FieldByName(QStringLiteral("FECHA"))->SetAsDateTime(EncodeDate(2024, 1, n));
        s->FieldByName(QStringLiteral("ANULADO"))->SetAsBoolean(n == 2);
        s->Post();
    }
    s->First();
    return s;
}

QStringList Names(const TDataSet& ds)
{
    QStringList out;
    for (int i = 0; i < ds.FieldCount(); ++i)
        out << ds.Fields(i)->FieldName();
    return out;
}

QStringList Column(TDataSet& ds, const QString& field)
{
    QStringList out;
    for (int i = 0; i < ds.ViewRecordCount(); ++i)
        out << ds.ValueAt(i, ds.FieldByName(field)).ToString();
    return out;
}

Variant List(std::initializer_list<const char*> names)
{
    QList<Variant> v;
    for (const char* n : names)
        v << Variant(QString::fromUtf8(n));
    return Variant(v);
}

}  // namespace

TEST(CopiarDataSetEnMemoria, CopiesStructureAndRowsInOrder)
{
    auto src = Source();
    src->Next();
    TCustomMemDataJw mem;
    CopiarDataSetEnMemoria(src.get(), &mem);

    ASSERT_TRUE(mem.Active());
    EXPECT_EQ(Names(mem), (QStringList{"T_COMP", "N_COMP", "IMPORTE", "FECHA", "ANULADO", "RecId"}));
    EXPECT_EQ(Column(mem, QStringLiteral("N_COMP")), (QStringList{"A1", "A2", "A3"}));
    EXPECT_EQ(Column(mem, QStringLiteral("RecId")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(mem.RecNo(), 1);

    const TField* t = mem.FieldByName(QStringLiteral("T_COMP"));
    EXPECT_EQ(t->DataType(), ftString);
    EXPECT_EQ(t->Size(), 3);
    EXPECT_EQ(t->EditMask(), QStringLiteral(">LLL;0;_"));
    EXPECT_EQ(t->DisplayLabel(), QStringLiteral("Tipo"));
    EXPECT_EQ(mem.FieldByName(QStringLiteral("N_COMP"))->DisplayWidth(), 16);
    EXPECT_EQ(static_cast<TNumericField*>(mem.FieldByName(QStringLiteral("IMPORTE")))->DisplayFormat(),
              QStringLiteral("#,##0.00"));
    EXPECT_EQ(mem.FieldByName(QStringLiteral("IMPORTE"))->DisplayText(), QStringLiteral("100.50"));
    auto* fecha = static_cast<TDateTimeField*>(mem.FieldByName(QStringLiteral("FECHA")));
    EXPECT_EQ(fecha->DisplayFormat(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(fecha->EditMask(), QStringLiteral("!99/99/9999;1;_"));
    EXPECT_FALSE(mem.FieldByName(QStringLiteral("ANULADO"))->Visible());
    EXPECT_EQ(src->RecNo(), 4 - 1);  // the source was walked to its end
}

TEST(CopiarDataSetEnMemoria, FieldListsMissingNamesAndNoMatch)
{
    auto src = Source();
    {
        TCustomMemDataJw mem;
        CopiarDataSetEnMemoria(src.get(), &mem, List({"importe", "NO_EXISTE", "t_comp", "ESTADO"}));
        EXPECT_EQ(Names(mem), (QStringList{"T_COMP", "IMPORTE", "RecId"}));  // source order, data fields only
        EXPECT_EQ(Column(mem, QStringLiteral("T_COMP")), (QStringList{"FAC", "NCR", "FAC"}));
    }
    {
        TCustomMemDataJw mem;
        CopiarDataSetEnMemoria(src.get(), &mem, List({"importe", "NO_EXISTE", "t_comp"}), {}, true);
        EXPECT_EQ(Names(mem), (QStringList{"IMPORTE", "T_COMP", "RecId"}));  // array order
    }
    {
        TCustomMemDataJw mem;
        CopiarDataSetEnMemoria(src.get(), &mem, List({"NO_EXISTE", "ESTADO"}));
        EXPECT_FALSE(mem.Active());
        EXPECT_EQ(mem.FieldCount(), 0);
    }
}

TEST(CopiarRegistros, SkipsRecIdAndDiscardsRowsWhoseConditionFails)
{
    // The source is itself a memory table with its own record numbers.
    TCustomMemDataJw src;
    src.AddField<TStringField>(QStringLiteral("Codigo"), 6);
    src.Open();
    for (const char* c : {"C1", "C2", "C3", "C4"}) {
        src.Append();
        src.FieldByName(QStringLiteral("Codigo"))->SetAsString(QString::fromUtf8(c));
        src.Post();
    }
    src.First();
    src.Delete();  // RecIds left: 2, 3, 4

    TCustomMemDataJw dst;
    dst.AddField<TStringField>(QStringLiteral("codigo"), 6);
    dst.AddField<TBooleanField>(QStringLiteral("SELECCIONADO"));
    dst.Open();
    CopiarRegistros(&src, &dst, [&] { return src.FieldByName(QStringLiteral("Codigo"))->AsString() != u"C3"; });
    dst.First();
    EXPECT_EQ(Column(dst, QStringLiteral("codigo")), (QStringList{"C2", "C4"}));
    // The destination numbers its own records (the source's were 2 and 4).
    EXPECT_EQ(Column(dst, QStringLiteral("RecId")).value(0), QStringLiteral("1"));
    EXPECT_NE(Column(dst, QStringLiteral("RecId")), (QStringList{"2", "4"}));

    // When the last row's condition fails, its empty new record waits for the next move and is then dropped.
    CopiarRegistros(&src, &dst, [&] { return src.FieldByName(QStringLiteral("Codigo"))->AsString() != u"C4"; });
    EXPECT_EQ(dst.State(), dsInsert);
    dst.First();
    EXPECT_EQ(Column(dst, QStringLiteral("codigo")), (QStringList{"C2", "C4", "C2", "C3"}));
    dst.Close();
    dst.Open();

    // Reopened (emptied), the table takes the rows again with the same structure.
    CopiarRegistros(&src, &dst);
    dst.First();
    EXPECT_EQ(Column(dst, QStringLiteral("codigo")), (QStringList{"C2", "C3", "C4"}));
}

TEST(CopiarRegistro, AFailedCopyCancelsTheDestinationRecord)
{
    auto src = Source();
    TCustomMemDataJw dst;
    dst.AddField<TStringField>(QStringLiteral("N_COMP"), 14);
    dst.AddField<TStringField>(QStringLiteral("GLOSA"), 10)->SetRequired(true);
    dst.Open();
    dst.Append();
    try {
        CopiarRegistro(src.get(), &dst);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'GLOSA' must have a value"));
    }
    EXPECT_EQ(dst.State(), dsBrowse);
    EXPECT_TRUE(dst.IsEmpty());
}

TEST(MarcarTodos, MarksEveryRowAndReturnsToTheRecord)
{
    auto src = Source();
    TDataSource ds(src.get());
    int changes = 0;
    ds.OnDataChange = [&](TDataSource*, TField*) { ++changes; };
    src->Next();
    MarcarTodos(QStringLiteral("ANULADO"), src.get(), true);
    EXPECT_EQ(Column(*src, QStringLiteral("ANULADO")), (QStringList{"True", "True", "True"}));
    EXPECT_EQ(src->FieldByName(QStringLiteral("N_COMP"))->AsString(), QStringLiteral("A2"));
    EXPECT_EQ(src->State(), dsBrowse);
    EXPECT_FALSE(src->ControlsDisabled());
    EXPECT_LE(changes, 2);  // one for the return to the record, one when controls come back

    src->Close();
    MarcarTodos(QStringLiteral("ANULADO"), src.get(), false);  // closed: nothing
    EXPECT_FALSE(src->Active());
}

namespace {
// A view that filters on T_COMP = 'FAC' and shows its rows in reverse order.
class FakeView : public IGridView {
public:
    explicit FakeView(TDataSet* ds) : FDs(ds) {}
    TDataSet* DataSet() const override { return FDs; }
    bool FilterActive() const override { return Filtering; }
    int FilteredRecordCount() const override { return int(Rows().size()); }
    void FocusFilteredRecord(int index) override { FDs->GotoBookmark(Rows().at(size_t(index))); }
    bool Filtering = true;

private:
    std::vector<TBookmark> Rows() const
    {
        std::vector<TBookmark> out;
        const TField* t = FDs->FieldByName(QStringLiteral("T_COMP"));
        for (int i = FDs->ViewRecordCount() - 1; i >= 0; --i)
            if (FDs->ValueAt(i, t).ToString() == u"FAC")
                out.push_back(FDs->BookmarkAt(i));
        return out;
    }
    TDataSet* FDs;
};
}  // namespace

TEST(MarcarTodosEnVista, MarksTheFocusedRowAndTheRowsTheViewShows)
{
    auto src = Source();
    src->Last();  // A3, a FAC row
    FakeView view(src.get());
    MarcarTodosEnVista(QStringLiteral("ANULADO"), view, true);
    EXPECT_EQ(Column(*src, QStringLiteral("ANULADO")), (QStringList{"True", "True", "True"}));  // A2 was already set
    MarcarTodosEnVista(QStringLiteral("ANULADO"), view, false);
    EXPECT_EQ(Column(*src, QStringLiteral("ANULADO")), (QStringList{"False", "True", "False"}));
    EXPECT_EQ(src->FieldByName(QStringLiteral("N_COMP"))->AsString(), QStringLiteral("A3"));

    view.Filtering = false;
    MarcarTodosEnVista(QStringLiteral("ANULADO"), view, false);
    EXPECT_EQ(Column(*src, QStringLiteral("ANULADO")), (QStringList{"False", "False", "False"}));
}

TEST(ExisteEnArray, TextIgnoringCase)
{
    struct Case {
        Variant values;
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {List({"T_COMP", "N_COMP"}), "n_comp", true},
        {List({"T_COMP"}), "N_COMP", false},
        {Variant(QList<Variant>{}), "", false},
        {Variant(), "", false},
        {Variant::Null(), "", false},
        {Variant(QList<Variant>{Variant(12), Variant::Null()}), "12", true},
        {Variant(QStringLiteral("Razón")), "RAZÓN", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExisteEnArray(c.values, QString::fromUtf8(c.text)), c.expected) << c.values.DebugText().toStdString();
}
