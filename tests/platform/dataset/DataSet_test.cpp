/*
 * Exercises the dataset layer through in-memory tables: editing and posting, cursor and bookmarks,
 * master/detail, calculated and lookup fields, control notifications and the record store. Most
 * tests start from the three documents of ThreeDocs, act through the public interface, then check
 * field values, state and event counts. Helpers derived from the tested classes stand in for the
 * outer parts: a table whose writes fail on demand, a link that counts its notices, and a dataset
 * that stores rows as a reader would. Within a test the steps build on each other, so counts and
 * cursor positions carry over from one block to the next.
 */
#include "platform/dataset/DataSet.h"

#include "DataSetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

const QString kTComp = QStringLiteral("T_Comp");
const QString kNComp = QStringLiteral("N_Comp");
const QString kCli = QStringLiteral("Cod_Client");
const QString kImporte = QStringLiteral("Importe");

// The rows are A1/C1/10, A2/C2/20 and A3/C1/30, in that order. Expected values below rest on it:
// C1 matches two records, so a search shows which one it takes first.
std::unique_ptr<TMemData> ThreeDocs()
{
    return MakeDocs({{"FAC", "A1", "C1", 10, false}, {"FAC", "A2", "C2", 20, false}, {"NCR", "A3", "C1", 30, true}});
}

// Counts the events of a dataset by name.
struct EventLog {
    // Reading a name that was never counted yields 0, so a test can expect 0 for an event that did
    // not fire.
    std::map<std::string, int> n;
    // The handlers hold a pointer to this log, so it must not be copied or moved once hooked. Hook
    // after filling the table, or the setup's own posts and scrolls are counted too.
    void Hook(TDataSet& ds)
    {
        ds.AfterPost = [this](TDataSet*) { ++n["AfterPost"]; };
        ds.AfterCancel = [this](TDataSet*) { ++n["AfterCancel"]; };
        ds.AfterScroll = [this](TDataSet*) { ++n["AfterScroll"]; };
        ds.BeforeScroll = [this](TDataSet*) { ++n["BeforeScroll"]; };
        ds.AfterDelete = [this](TDataSet*) { ++n["AfterDelete"]; };
    }
};

// A memory table whose writes can be made to fail, as a server write would.
class FailingTable : public TMemData {
public:
    // Both flags start off, so a test can store records normally and then switch on the failure it
    // needs.
    bool FailPost = false;
    bool FailDelete = false;

protected:
    // With the flag off this returns without doing anything, and the record is still stored by
    // Post. The throw stands for a write refused by the server.
    void InternalPost() override
    {
        if (FailPost)
            throw EDatabaseError(QStringLiteral("Los datos fueron modificados por otro usuario."));
    }
    void InternalDelete() override
    {
        if (FailDelete)
            throw EDatabaseError(QStringLiteral("Los datos fueron modificados por otro usuario."));
    }
};

}  // namespace

// --- The browse-mode check ------------------------------------------------------------------------------------

TEST(DataSetBrowseMode, ScrollingPostsAModifiedEditAndCancelsAnUnmodifiedOne)
{
    auto ds = ThreeDocs();
    EventLog log;
    log.Hook(*ds);

    ds->Edit();
    ds->FieldByName(kCli)->SetAsString(QStringLiteral("C9"));
    ds->Next();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Column(*ds, kCli), (QStringList{"C9", "C2", "C1"}));
    EXPECT_EQ(log.n["AfterPost"], 1);

    // The first Next left the cursor on A2. Nothing is changed in this edit, so the second Next
    // cancels it and lands on A3, with AfterPost still at 1.
    ds->Edit();
    ds->Next();
    EXPECT_EQ(log.n["AfterPost"], 1);
    EXPECT_EQ(log.n["AfterCancel"], 1);
    EXPECT_EQ(ds->FieldByName(kNComp)->AsString(), QStringLiteral("A3"));
}

TEST(DataSetBrowseMode, AnUnmodifiedInsertIsDiscardedEvenWithNewRecordDefaults)
{
    auto ds = ThreeDocs();
    // A value set inside OnNewRecord is a default, not a user change: the field holds False
    // afterwards, but Modified stays false and scrolling away drops the record.
    ds->OnNewRecord = [](TDataSet* d) { d->FieldByName(QStringLiteral("Vencido"))->SetAsBoolean(false); };
    EventLog log;
    log.Hook(*ds);

    ds->Insert();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("Vencido"))->AsVariant(), Variant(false));
    EXPECT_FALSE(ds->Modified());
    ds->First();
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(log.n["AfterPost"], 0);

    // The next insert discards an empty one too; a modified one is posted by scrolling.
    ds->Insert();
    // Append first drops the untouched insert, so only the record that gets A4 is posted: 3 + 1 =
    // 4 records, and a single AfterPost.
    ds->Append();
    ds->FieldByName(kNComp)->SetAsString(QStringLiteral("A4"));
    ds->Prior();
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(Column(*ds, kNComp), (QStringList{"A1", "A2", "A3", "A4"}));
    EXPECT_EQ(log.n["AfterPost"], 1);
}

// --- Writes that fail leave nothing half-done ----------------------------------------------------------------

TEST(DataSetEditing, AFailedPostKeepsTheEditAndTheStoredRecord)
{
    FailingTable t;
    t.AddField<TStringField>(kNComp, 14);
    t.AddField<TStringField>(kCli, 6);
    t.Open();
    t.Append();
    t.FieldByName(kNComp)->SetAsString(QStringLiteral("A1"));
    t.FieldByName(kCli)->SetAsString(QStringLiteral("C1"));
    t.Post();

    // The failure is switched on only now, so that a stored record with C1 exists to compare the
    // failed edit against.
    t.FailPost = true;
    t.Edit();
    t.FieldByName(kCli)->SetAsString(QStringLiteral("C2"));
    EXPECT_THROW(t.Post(), EDatabaseError);
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t.FieldByName(kCli)->AsString(), QStringLiteral("C2"));
    // The edit buffer holds C2 while the stored record still has C1; had the failed post written
    // anything, OldValue would show it.
    EXPECT_EQ(t.FieldByName(kCli)->OldValue(), Variant(QStringLiteral("C1")));
    // Scrolling tries to post again and fails the same way; the cursor does not move.
    EXPECT_THROW(t.Next(), EDatabaseError);
    // Cancel must still work after two failed posts, and bring back the stored C1.
    t.Cancel();
    EXPECT_EQ(t.FieldByName(kCli)->AsString(), QStringLiteral("C1"));

    t.FailPost = false;
    t.FailDelete = true;
    EXPECT_THROW(t.Delete(), EDatabaseError);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.State(), dsBrowse);

    t.FailPost = true;
    t.Append();
    t.FieldByName(kNComp)->SetAsString(QStringLiteral("A2"));
    EXPECT_THROW(t.Post(), EDatabaseError);
    // The appended record was never stored, so cancelling removes it and the count stays at 1.
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);
}

TEST(DataSetEditing, StateAndFieldErrors)
{
    auto ds = ThreeDocs();
    TField* cli = ds->FieldByName(kCli);
    // The message is compared as well as the type, which is why this is a try block and not
    // EXPECT_THROW. ADD_FAILURE is reached only if nothing was thrown.
    try {
        cli->SetAsString(QStringLiteral("X"));
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Dataset not in edit or insert mode"));
    }

    // Closing keeps the fields made with AddField, so the cli pointer taken earlier still refers
    // to the same field and its properties can be changed before reopening.
    ds->Close();
    cli->SetRequired(true);
    ds->FieldByName(kImporte)->SetReadOnly(true);
    ds->FieldByName(kImporte)->SetDisplayLabel(QStringLiteral("Importe total"));
    ds->Open();
    ds->Append();
    try {
        // The error names the field by its display label, "Importe total". Cod_Client has no label
        // set, so the message further down uses its field name.
        ds->FieldByName(kImporte)->SetAsFloat(1);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'Importe total' cannot be modified"));
    }
    ds->FieldByName(kNComp)->SetAsString(QStringLiteral("A9"));
    try {
        // N_Comp has a value but the required Cod_Client is still Null, so Post refuses and the
        // dataset stays in dsInsert with the record pending.
        ds->Post();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'Cod_Client' must have a value"));
    }
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_THROW(ds->FieldByName(QStringLiteral("NoExiste")), EDatabaseError);
    EXPECT_THROW(ds->AddField<TStringField>(QStringLiteral("Otro")), EDatabaseError);
}

TEST(DataSetEditing, OldValueIsTheStoredRecord)
{
    auto ds = ThreeDocs();
    TField* imp = ds->FieldByName(kImporte);
    // Outside an edit, OldValue equals the current stored value. During the edit it keeps 10 while
    // the field reads 99, and after Post it moves on to 99.
    EXPECT_EQ(imp->OldValue(), Variant(10.0));
    ds->Edit();
    imp->SetAsFloat(99);
    EXPECT_EQ(imp->AsFloat(), 99.0);
    EXPECT_EQ(imp->OldValue(), Variant(10.0));
    ds->Post();
    EXPECT_EQ(imp->OldValue(), Variant(99.0));
    ds->Insert();
    // A record being inserted has no stored version, so there is no old value to give.
    EXPECT_TRUE(imp->OldValue().IsNull());
}

TEST(DataSetEditing, ValidateSeesTheNewValueAndCanRefuseIt)
{
    auto ds = ThreeDocs();
    // The validator reads the candidate through the field itself, so AsFloat gives -1 here. When
    // it throws, the assignment is undone: the field reads 10 again and the edit does not count as
    // modified.
    ds->FieldByName(kImporte)->OnValidate = [](TField* f) {
        if (f->AsFloat() < 0)
            throw EDatabaseError(QStringLiteral("El importe no puede ser negativo."));
    };
    ds->Edit();
    EXPECT_THROW(ds->FieldByName(kImporte)->SetAsFloat(-1), EDatabaseError);
    EXPECT_EQ(ds->FieldByName(kImporte)->AsFloat(), 10.0);
    EXPECT_FALSE(ds->Modified());
}

// --- Cursor and bookmarks -------------------------------------------------------------------------------------

TEST(DataSetCursor, EdgesRecordNumbersAndScrollEvents)
{
    auto ds = ThreeDocs();
    EventLog log;
    log.Hook(*ds);
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 1);
    ds->Prior();
    EXPECT_EQ(log.n["AfterScroll"], 0);
    // From record 1 of 3 only two steps are possible, so MoveBy(5) returns the 2 it made, not the
    // 5 asked for. Running past the end is what sets Eof.
    EXPECT_EQ(ds->MoveBy(5), 2);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 3);
    ds->Next();  // at the end: only the before-scroll event
    // Prior at the first record, MoveBy and Next at the end each announce a scroll, 1 + 1 + 1 = 3.
    // Only MoveBy changed the record, so AfterScroll is 1.
    EXPECT_EQ(log.n["BeforeScroll"], 3);
    EXPECT_EQ(log.n["AfterScroll"], 1);

    // Deleting the last record leaves the cursor on the new last one; deleting all gives BOF and EOF.
    ds->Delete();
    EXPECT_EQ(ds->FieldByName(kNComp)->AsString(), QStringLiteral("A2"));
    ds->Delete();
    ds->Delete();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Bof() && ds->Eof());
    // With no records, RecNo is -1 rather than 0, and a further Delete throws instead of being
    // ignored.
    EXPECT_EQ(ds->RecNo(), -1);
    EXPECT_THROW(ds->Delete(), EDatabaseError);
    // Editing an empty table inserts.
    ds->Edit();
    EXPECT_EQ(ds->State(), dsInsert);
}

TEST(DataSetCursor, BookmarksFollowTheirRecord)
{
    auto ds = ThreeDocs();
    ds->Next();
    // The bookmark is taken on A2, the second record.
    const TBookmark b = ds->GetBookmark();
    ds->First();
    // Insert puts the new record before the current one, A1, so A2 moves from position 2 to 3. A
    // bookmark that held a position would now lead to A1.
    ds->Insert();
    ds->FieldByName(kNComp)->SetAsString(QStringLiteral("A0"));
    ds->Post();
    EXPECT_EQ(Column(*ds, kNComp), (QStringList{"A0", "A1", "A2", "A3"}));
    ASSERT_TRUE(ds->BookmarkValid(b));
    ds->GotoBookmark(b);
    EXPECT_EQ(ds->FieldByName(kNComp)->AsString(), QStringLiteral("A2"));
    ds->Delete();
    // Deleting the record ends its bookmark; going there raises an error and does not pick a
    // neighbour.
    EXPECT_FALSE(ds->BookmarkValid(b));
    try {
        ds->GotoBookmark(b);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Record not found"));
    }
}

TEST(DataSetCursor, LocateAndLookup)
{
    auto ds = ThreeDocs();
    struct Case {
        QString fields;
        Variant values;
        TLocateOptions options;
        QString expected;  // N_Comp found, "" when not found
    };
    // Text matches by exact case and whole value unless an option relaxes it: "c2" and "A" find
    // nothing until loCaseInsensitive or loPartialKey is given. Several key fields are joined with
    // ';' and take a list of values in the same order. Values are converted to the column's type,
    // so the integer 20 and the text "30" both find a float, while Null finds no row here.
    const Case cases[] = {
        {kCli, QStringLiteral("C2"), {}, QStringLiteral("A2")},
        {kCli, QStringLiteral("c2"), {}, QString()},
        {kCli, QStringLiteral("c2"), loCaseInsensitive, QStringLiteral("A2")},
        {kNComp, QStringLiteral("A"), {}, QString()},
        {kNComp, QStringLiteral("A"), loPartialKey, QStringLiteral("A1")},
        {QStringLiteral("T_Comp;Cod_Client"),
         Variant(QList<Variant>{QStringLiteral("NCR"), QStringLiteral("C1")}),
         {},
         QStringLiteral("A3")},
        {kImporte, Variant(20), {}, QStringLiteral("A2")},
        {kImporte, QStringLiteral("30"), {}, QStringLiteral("A3")},
        {kImporte, Variant::Null(), {}, QString()},
    };
    for (const Case& c : cases) {
        // Starting on A3 shows two things: a failed Locate leaves the cursor there, and a search
        // for "A" as a partial key still finds A1, so it begins at the first record and not at the
        // cursor.
        ds->Last();
        const bool found = ds->Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, !c.expected.isEmpty()) << c.fields.toStdString() << " " << c.values.DebugText().toStdString();
        EXPECT_EQ(ds->FieldByName(kNComp)->AsString(), found ? c.expected : QStringLiteral("A3"));
    }

    ds->First();
    // Two result fields give a list of two values. C1 matches A1 and A3, and the first one is
    // returned.
    EXPECT_EQ(ds->Lookup(kCli, QStringLiteral("C1"), QStringLiteral("N_Comp;Importe")),
              Variant(QList<Variant>{QStringLiteral("A1"), 10.0}));
    EXPECT_TRUE(ds->Lookup(kCli, QStringLiteral("ZZ"), kNComp).IsNull());
    ds->Next();
    EXPECT_EQ(ds->Lookup(kNComp, QStringLiteral("A3"), kTComp), Variant(QStringLiteral("NCR")));
    // Lookup read A3, the third record, yet the cursor is still on the second; that is its
    // difference from Locate.
    EXPECT_EQ(ds->RecNo(), 2);
}

// --- Master/detail --------------------------------------------------------------------------------------------

TEST(DataSetMasterDetail, DetailFollowsTheMasterKey)
{
    auto master = ThreeDocs();
    TDataSource src(master.get());
    TMemData lines;
    lines.AddField<TStringField>(QStringLiteral("TCOMP"), 3);
    lines.AddField<TStringField>(QStringLiteral("NCOMP"), 14);
    lines.AddField<TIntegerField>(QStringLiteral("Renglon"));
    lines.Open();
    auto add = [&](const char* t, const char* n, int r) {
        lines.Append();
        lines.FieldByName(QStringLiteral("TCOMP"))->SetAsString(QString::fromUtf8(t));
        lines.FieldByName(QStringLiteral("NCOMP"))->SetAsString(QString::fromUtf8(n));
        lines.FieldByName(QStringLiteral("Renglon"))->SetAsInteger(r);
        lines.Post();
    };
    // The two lines of A1 are kept apart by the one of A2, so the detail has to filter by key and
    // cannot rely on neighbouring rows.
    add("FAC", "A1", 1);
    add("FAC", "A2", 1);
    add("FAC", "A1", 2);
    add("NCR", "A3", 1);

    // The two lists pair up by position: T_Comp with TCOMP and N_Comp with NCOMP. The names may
    // differ, the order may not.
    lines.SetMasterFields(QStringLiteral("T_Comp;N_Comp"));
    lines.SetDetailFields(QStringLiteral("TCOMP;NCOMP"));
    lines.SetMasterSource(&src);
    EXPECT_EQ(Column(lines, QStringLiteral("Renglon")), (QStringList{"1", "2"}));
    EXPECT_EQ(master->GetDetailDataSets(), std::vector<TDataSet*>{&lines});

    // On A2 the detail shows one line, and its RecordCount counts the filtered lines, not the four
    // stored.
    master->Next();
    EXPECT_EQ(lines.RecordCount(), 1);
    // A new detail record takes the master's key.
    lines.Append();
    EXPECT_EQ(lines.FieldByName(QStringLiteral("NCOMP"))->AsString(), QStringLiteral("A2"));
    lines.FieldByName(QStringLiteral("Renglon"))->SetAsInteger(2);
    lines.Post();
    EXPECT_EQ(lines.RecordCount(), 2);

    // Editing and posting the master leaves the detail where it stands.
    EXPECT_EQ(lines.RecNo(), 2);
    master->Edit();
    master->FieldByName(kImporte)->SetAsFloat(21);
    master->Post();
    EXPECT_EQ(lines.RecNo(), 2);

    // Moving the master posts the detail's pending edit first.
    lines.Edit();
    lines.FieldByName(QStringLiteral("Renglon"))->SetAsInteger(7);
    master->Next();
    EXPECT_EQ(lines.State(), dsBrowse);
    EXPECT_EQ(Column(lines, QStringLiteral("Renglon")), (QStringList{"1"}));
    // Coming back to A2 shows 1 and 7, so the pending change was stored under the old key before
    // the detail moved on to A3.
    master->Prior();
    EXPECT_EQ(Column(lines, QStringLiteral("Renglon")), (QStringList{"1", "7"}));

    // A closed master gives no key, so the detail shows nothing, but its records are kept. Without
    // a master source all of them appear: the 4 added first plus the one appended under A2, 5 in
    // total.
    master->Close();
    EXPECT_TRUE(lines.IsEmpty());
    lines.SetMasterSource(nullptr);
    EXPECT_EQ(lines.RecordCount(), 5);
}

// --- Calculated and lookup fields, reading without moving --------------------------------------------------------

TEST(DataSetFields, CalculatedAndLookupFieldsAndRandomReads)
{
    TMemData clients;
    clients.AddField<TStringField>(kCli, 6);
    clients.AddField<TStringField>(QStringLiteral("Razon_Soci"), 30);
    clients.Open();
    for (auto [c, r] : {std::pair{"C1", "Compañía Uno"}, std::pair{"C2", "Dos Ltda."}}) {
        clients.Append();
        clients.FieldByName(kCli)->SetAsString(QString::fromUtf8(c));
        clients.FieldByName(QStringLiteral("Razon_Soci"))->SetAsString(QString::fromUtf8(r));
        clients.Post();
    }

    TMemData docs;
    docs.AddField<TStringField>(kNComp, 14);
    docs.AddField<TStringField>(kCli, 6);
    docs.AddField<TFloatField>(kImporte);
    auto* iva = docs.AddField<TFloatField>(QStringLiteral("Iva"), 0, fkCalculated);
    auto* razon = docs.AddField<TStringField>(QStringLiteral("Razon"), 30, fkLookup);
    // The lookup takes Cod_Client of the current document, finds the client with the same code in
    // the other table and shows its Razon_Soci. That table must be open with its rows loaded by
    // the time values are read.
    razon->SetKeyFields(kCli);
    razon->SetLookupDataSet(&clients);
    razon->SetLookupKeyFields(kCli);
    razon->SetLookupResultField(QStringLiteral("Razon_Soci"));
    // The handler works on the record being calculated, which need not be the one at the cursor:
    // the reads by index further down depend on it.
    docs.OnCalcFields = [](TDataSet* d) {
        d->FieldByName(QStringLiteral("Iva"))->SetAsFloat(d->FieldByName(QStringLiteral("Importe"))->AsFloat() * 0.19);
    };
    docs.Open();
    // No client has the code C9, so the lookup of A3 must come out Null.
    for (auto [n, c, i] :
         {std::tuple{"A1", "C1", 100.0}, std::tuple{"A2", "C2", 200.0}, std::tuple{"A3", "C9", 300.0}}) {
        docs.Append();
        docs.FieldByName(kNComp)->SetAsString(QString::fromUtf8(n));
        docs.FieldByName(kCli)->SetAsString(QString::fromUtf8(c));
        docs.FieldByName(kImporte)->SetAsFloat(i);
        docs.Post();
    }
    docs.First();
    EXPECT_DOUBLE_EQ(iva->AsFloat(), 19.0);
    EXPECT_EQ(razon->AsString(), QStringLiteral("Compañía Uno"));

    // While editing the calculated field follows the change at once.
    docs.Edit();
    docs.FieldByName(kImporte)->SetAsFloat(1000);
    // No Post is needed: 1000 * 0.19 = 190 is read while the record is still in edit. Cancel then
    // returns Importe to 100.
    EXPECT_DOUBLE_EQ(iva->AsFloat(), 190.0);
    docs.Cancel();

    int scrolls = 0;
    docs.AfterScroll = [&](TDataSet*) { ++scrolls; };
    // View indexes start at 0, so 1 is the second record, A2, and 2 is A3 with 300 * 0.19 = 57.
    // The cursor stays on A1 through these reads.
    EXPECT_EQ(docs.DisplayTextAt(1, razon), QStringLiteral("Dos Ltda."));
    EXPECT_TRUE(docs.ValueAt(2, razon).IsNull());
    EXPECT_DOUBLE_EQ(docs.ValueAt(2, iva).ToDouble(), 57.0);
    // Index 1 and the second record must give the same bookmark. The Next inside the lambda is the
    // only move since the counter was set, so one scroll proves that the reads by index fired
    // none.
    EXPECT_EQ(docs.BookmarkAt(1), [&] {
        docs.Next();
        return docs.GetBookmark();
    }());
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(docs.RecNo(), 2);
    // Three records have indexes 0 to 2; reading past them gives Null and does not throw.
    EXPECT_TRUE(docs.ValueAt(3, iva).IsNull());
}

TEST(DataSetFields, ConversionsAndTexts)
{
    TMemData t;
    auto* i = t.AddField<TIntegerField>(QStringLiteral("Cantidad"));
    auto* f = t.AddField<TFloatField>(kImporte);
    auto* b = t.AddField<TBooleanField>(QStringLiteral("Activo"));
    auto* d = t.AddField<TDateField>(QStringLiteral("Fecha"));
    auto* s = t.AddField<TStringField>(QStringLiteral("Codigo"), 4);
    auto* c = t.AddField<TBCDField>(QStringLiteral("Monto"));
    i->SetDisplayFormat(QStringLiteral("#,##0"));
    f->SetDisplayFormat(QStringLiteral("#,##0.00"));
    b->SetDisplayValues(QStringLiteral("Sí;No"));
    d->SetDisplayFormat(QStringLiteral("dd-mm-yyyy"));
    t.Open();
    t.Append();

    // Null reads.
    EXPECT_EQ(i->AsInteger(), 0);
    // A Null field reads as 0, an empty text or False depending on the type asked for, so IsNull
    // is what tells it from a real 0.
    EXPECT_EQ(s->AsString(), QString());
    EXPECT_EQ(f->DisplayText(), QString());
    EXPECT_FALSE(b->AsBoolean());

    i->SetAsString(QStringLiteral("1234567"));
    f->SetAsFloat(1234.5);
    // With the display values "Sí;No", the single letter "s" in lower case is taken as True.
    b->SetAsString(QStringLiteral("s"));
    // The field keeps the date only: 15:30 is dropped, and AsDateTime below equals plain 9 March
    // 2024.
    d->SetAsDateTime(EncodeDateTime(2024, 3, 9, 15, 30, 0, 0));
    // Text longer than the field's size of 4 is cut to ABCD without an error.
    s->SetAsString(QStringLiteral("ABCDEF"));
    c->SetAsString(QStringLiteral("12.3456"));
    EXPECT_EQ(i->DisplayText(), QStringLiteral("1,234,567"));
    EXPECT_EQ(i->Text(), QStringLiteral("1,234,567"));
    // Until now Text followed the display format. With an edit format of its own it gives 1234.5,
    // while DisplayText still gives 1,234.50.
    f->SetEditFormat(QStringLiteral("0.0"));
    EXPECT_EQ(f->DisplayText(), QStringLiteral("1,234.50"));
    EXPECT_EQ(f->Text(), QStringLiteral("1234.5"));
    EXPECT_TRUE(b->AsBoolean());
    EXPECT_EQ(b->DisplayText(), QStringLiteral("Sí"));
    EXPECT_EQ(d->DisplayText(), QStringLiteral("09-03-2024"));
    // The date's edit text does not follow its display format: slashes here, dashes above.
    EXPECT_EQ(d->Text(), QStringLiteral("09/03/2024"));
    EXPECT_EQ(d->AsDateTime(), EncodeDate(2024, 3, 9));
    EXPECT_EQ(s->AsString(), QStringLiteral("ABCD"));
    // Currency holds four decimals as a scaled integer, so 12.3456 is the raw value 123456, with
    // nothing lost.
    EXPECT_EQ(c->AsCurrency(), Currency::FromRaw(123456));
    f->SetAsFloat(2.5);
    // 2.5 reads as the integer 2; it is not rounded up to 3.
    EXPECT_EQ(f->AsInteger(), 2);

    struct Bad {
        TField* field;
        const char* text;
        const char* message;
    };
    // "1,5" is refused because the comma is not taken as a decimal separator. The messages name
    // the field, and differ for integer, floating point and boolean.
    const Bad bad[] = {
        {i, "12a", "'12a' is not a valid integer value for field 'Cantidad'"},
        {f, "1,5", "'1,5' is not a valid floating point value for field 'Importe'"},
        {b, "Quizás", "'Quizás' is not a valid boolean value for field 'Activo'"},
        {c, "doce", "'doce' is not a valid floating point value for field 'Monto'"},
    };
    for (const Bad& x : bad) {
        try {
            x.field->SetAsString(QString::fromUtf8(x.text));
            ADD_FAILURE() << x.text;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(x.message));
        }
    }
    // The refused "12a" left the earlier value untouched.
    EXPECT_EQ(i->AsInteger(), 1234567);
    // Empty text is no conversion error on a number: it clears the field to Null.
    i->SetAsString(QString());
    EXPECT_TRUE(i->IsNull());
}

// --- Controls -------------------------------------------------------------------------------------------------

namespace {
struct CountingLink : TDataLink {
    // The changed counter adds up two notices, general changes and scrolls, so a test need not
    // know which one a move sends.
    int changed = 0, records = 0, active = 0, editing = 0, updates = 0;
    TField* lastField = nullptr;

protected:
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled(int) override { ++changed; }
    void RecordChanged(TField* f) override
    {
        ++records;
        lastField = f;
    }
    void ActiveChanged() override { ++active; }
    void EditingChanged() override { ++editing; }
    void UpdateData() override { ++updates; }
};
}  // namespace

TEST(DataSetControls, LinksAreToldAndDisableControlsHoldsThemBack)
{
    auto ds = ThreeDocs();
    TDataSource src(ds.get());
    CountingLink link;
    link.SetDataSource(&src);
    EXPECT_TRUE(link.Active());

    // Attaching the link raised the active count to 1 but sent no change, so this move is the
    // first one counted.
    ds->Next();
    EXPECT_EQ(link.changed, 1);
    ds->Edit();
    EXPECT_EQ(link.editing, 1);
    ds->FieldByName(kCli)->SetAsString(QStringLiteral("X"));
    EXPECT_EQ(link.lastField, ds->FieldByName(kCli));
    ds->Post();
    // Post asks the link once for pending data, which is how a control hands over what was typed
    // before the record is written. The editing count is 2 because entering and leaving edit both
    // tell it.
    EXPECT_EQ(link.updates, 1);
    EXPECT_EQ(link.editing, 2);

    const int before = link.changed;
    // Three moves go unannounced, and EnableControls sends a single notice for them all. The two
    // calls must be paired for the link to hear of later changes.
    ds->DisableControls();
    ds->First();
    ds->Last();
    ds->Prior();
    EXPECT_EQ(link.changed, before);
    ds->EnableControls();
    EXPECT_EQ(link.changed, before + 1);

    ds->Close();
    // One notice came when the link was attached to the open dataset and one comes from closing
    // it.
    EXPECT_EQ(link.active, 2);
    EXPECT_FALSE(link.Active());
}

// --- The record store ----------------------------------------------------------------------------------------

namespace {

// A dataset whose columns and rows are given before each opening, stored as a reader stores what it fetched (some
// values left Null).
class Filas : public TDataSet {
public:
    // These are read only while opening or refreshing, so changing them has no effect until then.
    QStringList Columnas;
    std::vector<std::vector<Variant>> Datos;

protected:
    void InternalInitFieldDefs() override
    {
        FieldDefs().Clear();
        for (const QString& c : Columnas)
            FieldDefs().Add(c, ftString, 20);
    }
    void InternalOpen() override { Cargar(); }
    void InternalRefresh() override
    {
        // Without this the rows would be added after those already stored.
        ClearStoredRecords();
        Cargar();
    }

private:
    void Cargar()
    {
        for (const std::vector<Variant>& fila : Datos) {
            TRecordData& r = AddStoredRecord();
            // A Null is skipped, not stored, so its cell shows whatever the new record starts
            // with. This is how the test below would catch a value left over from an earlier
            // record. A row must not have more values than there are columns.
            for (size_t c = 0; c < fila.size(); ++c)
                if (!fila[c].IsNull())
                    SetStoredValue(r, Fields(int(c)), Variant(fila[c]));
        }
    }
};

// Every value of every record in view order, Null written as "<null>".
QStringList Volcado(TDataSet& ds)
{
    QStringList out;
    for (int i = 0; i < ds.ViewRecordCount(); ++i) {
        QStringList fila;
        for (int c = 0; c < ds.FieldCount(); ++c) {
            const Variant v = ds.ValueAt(i, ds.Fields(c));
            fila << (v.IsNull() ? QStringLiteral("<null>") : v.ToString());
        }
        out << fila.join(u'|');
    }
    return out;
}

}  // namespace

TEST(DataSetStore, AFilledAgainDatasetHoldsOnlyItsNewRecordsWithNewBookmarks)
{
    // Filled again after closing or refreshing, with fewer or more columns and rows, values left Null where the
    // reader stores none: nothing of the earlier records shows, and no bookmark of theirs is given again. A store
    // larger than the room kept for records is filled again as well.
    const Variant n = Variant::Null();
    const auto v = [](const char* s) { return Variant(QString::fromLatin1(s)); };
    std::vector<std::vector<Variant>> grande;
    for (int i = 0; i < 9000; ++i)
        grande.push_back({Variant(QString::number(i)), n});
    // One filling of the dataset. Refreshing steps keep the columns of the step before; an empty
    // esperado marks the large ones, which are checked by count and last row.
    struct Paso {
        QStringList columnas;
        std::vector<std::vector<Variant>> datos;
        bool refrescar;
        QStringList esperado;
    };
    // The order matters, as each step fills what the one before left behind. The second, for
    // example, has Null where the first had a1 and c1.
    const std::vector<Paso> pasos = {
        {{"A", "B", "C"},
         {{v("a1"), v("b1"), v("c1")}, {v("a2"), v("b2"), v("c2")}, {v("a3"), n, v("c3")}},
         false,
         {"a1|b1|c1", "a2|b2|c2", "a3|<null>|c3"}},
        {{"A", "B", "C"}, {{n, v("x"), n}}, false, {"<null>|x|<null>"}},
        {{"A", "B", "C", "D"},
         {{v("1"), n, n, v("4")}, {n, n, n, n}},
         false,
         {"1|<null>|<null>|4", "<null>|<null>|<null>|<null>"}},
        {{"A", "B", "C", "D"}, {{v("r"), n, n, n}}, true, {"r|<null>|<null>|<null>"}},
        {{"A"}, {{v("s")}, {n}}, false, {"s", "<null>"}},
        {{"A", "B"}, grande, false, {}},
        {{"A", "B"}, grande, true, {}},
        {{"A", "B"}, {{n, v("y")}}, false, {"<null>|y"}},
    };
    Filas ds;
    // Holds the bookmarks given in earlier steps, so that a repeated one is noticed even several
    // fillings later.
    std::vector<TBookmark> vistos;
    for (size_t p = 0; p < pasos.size(); ++p) {
        SCOPED_TRACE(p);
        const Paso& paso = pasos[p];
        ds.Columnas = paso.columnas;
        ds.Datos = paso.datos;
        if (paso.refrescar)
            ds.Refresh();
        else {
            ds.Close();
            ds.Open();
        }
        ASSERT_EQ(ds.FieldCount(), int(paso.columnas.size()));
        // A fatal check, because the reads by index below need the rows to be there.
        ASSERT_EQ(ds.RecordCount(), int(paso.datos.size()));
        if (!paso.esperado.isEmpty())
            EXPECT_EQ(Volcado(ds), paso.esperado);
        else
            EXPECT_EQ(ds.ValueAt(8999, ds.Fields(0)).ToString(), u"8999");
        for (int i = 0; i < ds.ViewRecordCount(); ++i) {
            const TBookmark b = ds.BookmarkAt(i);
            EXPECT_EQ(std::find(vistos.begin(), vistos.end(), b), vistos.end()) << i;
            // Only small steps are remembered. The large ones are still compared with the nine
            // bookmarks seen before them, which keeps this linear search short over 9000 rows.
            if (paso.datos.size() < 100)
                vistos.push_back(b);
        }
    }
}
