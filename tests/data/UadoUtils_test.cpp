/*
 * Checks the recordset helpers: tolerant field readers, structure and row copies, keyed edits,
 * change lists, logging, value comparison and connection strings. Most tests use recordsets built
 * in memory by Fixture or MasterWithLines, which accept their rows with UpdateBatch so that later
 * edits stand out as pending changes. Tests that read the process log first create a
 * LogToTemporaryFolder, which redirects the log until the test ends. One test uses rows queried
 * from a server instead, to cover column types and padding as they arrive from there.
 */
#include "data/UadoUtils.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/db/PgTestDatabase.h"
#include "platform/rtl/Codecs.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

using db::DataType;
using db::FieldAttr::IsNullable;
using db::FieldAttr::Updatable;

namespace {

// A disconnected recordset: ID (integer), NOMBRE (text), IMPORTE (decimal), with the given rows accepted.
std::unique_ptr<db::Recordset> Fixture(const QList<QList<Variant>>& rows)
{
    auto rs = std::make_unique<db::Recordset>();
    rs->AppendField({QStringLiteral("ID"), DataType::Integer, 4, Updatable, 10, 0, QStringLiteral("T"), {}});
    rs->AppendField(
        {QStringLiteral("NOMBRE"), DataType::VarWChar, 30, Updatable | IsNullable, 0, 0, QStringLiteral("T"), {}});
    rs->AppendField({QStringLiteral("IMPORTE"), DataType::Numeric, 19, Updatable | IsNullable, 15, 2, {}, {}});
    rs->Open();
    for (const QList<Variant>& r : rows) {
        rs->AddNew();
        // Values go in by position, so an inner list follows the field order ID, NOMBRE, IMPORTE.
        for (int i = 0; i < r.size(); ++i)
            rs->Fields(i).SetValue(r[i]);
        rs->Update();
    }
    // Accepts the rows as the unchanged baseline. Without it they would still count as new, and
    // the tests on pending states and changed fields would report every row.
    rs->UpdateBatch();
    rs->MoveFirst();
    return rs;
}

// The process log goes to a private folder for the length of a test.
class LogToTemporaryFolder {
public:
    LogToTemporaryFolder()
    {
        // The variable is set before the reset, so that a log started afterwards finds the
        // temporary folder.
        qputenv("OVLN_ROOT", FDir.path().toLocal8Bit());
        ResetManagedLog();
    }
    // The destructor body runs before the member FDir is destroyed, so the log is reset before its
    // folder is removed.
    ~LogToTemporaryFolder()
    {
        qunsetenv("OVLN_ROOT");
        ResetManagedLog();
    }
    // Joins the text of all .log files below the folder, at any depth, and passes over a file that
    // does not open. The order of the files is not fixed, so callers look for a fragment with
    // contains instead of comparing the whole text.
    QString Text() const
    {
        QString all;
        QDirIterator it(FDir.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += DecodeCp1252(f.readAll());
        }
        return all;
    }

private:
    QTemporaryDir FDir;
};

}  // namespace

TEST(TQxDB, ReadersGiveDefaultsAndLogTheirFailures)
{
    LogToTemporaryFolder log;
    auto rs = Fixture({{1, QStringLiteral("Uno"), Variant::FromDecimal(QStringLiteral("12.50"))},
                       {2, Variant::Null(), Variant::Null()}});
    EXPECT_EQ(TQxDB::FieldAsString(rs.get(), QStringLiteral("nombre")), u"Uno");
    // Raw counts ten-thousandths, so 12.50 becomes 125000.
    EXPECT_EQ(TQxDB::FieldAsCurrency(rs.get(), QStringLiteral("IMPORTE")).Raw(), 125000);
    EXPECT_TRUE(TQxDB::FieldExists(rs.get(), QStringLiteral("codigo")) == false);
    EXPECT_EQ(TQxDB::FieldsIndexOf(rs.get(), QStringLiteral("nombre")), 1);
    TQxDB::MoveNext(rs.get());
    // Row 2 holds nulls in both columns; the readers turn them into an empty string and 0.0, and
    // only IsNull tells a null from a real empty value.
    EXPECT_EQ(TQxDB::FieldAsString(rs.get(), QStringLiteral("NOMBRE")), u"");
    EXPECT_EQ(TQxDB::FieldAsFloat(rs.get(), QStringLiteral("IMPORTE")), 0.0);
    EXPECT_TRUE(TQxDB::IsNull(rs.get(), QStringLiteral("NOMBRE")));
    // A missing field is logged with its name and raised.
    EXPECT_THROW(TQxDB::FieldAsString(rs.get(), QStringLiteral("NO_EXISTE")), EOleException);
    // Only the fixed beginning of the entry is compared; the error text that follows it is left
    // open.
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Error en TQxDB.FieldAsString, FieldName: NO_EXISTE, error: ")))
        << log.Text().toStdString();
    // An empty or a missing recordset never raises: defaults, and navigation does nothing.
    auto empty = Fixture({});
    EXPECT_FALSE(TQxDB::IsValid(empty.get()));
    // The field does not exist either, yet the result is 0 and nothing is raised: with no rows the
    // default wins over the missing-field error seen above.
    EXPECT_EQ(TQxDB::FieldAsInteger(empty.get(), QStringLiteral("NO_EXISTE")), 0);
    EXPECT_EQ(TQxDB::FieldAsInteger(nullptr, QStringLiteral("ID")), 0);
    TQxDB::MoveNext(nullptr);
    // After the last row the recordset still counts as valid.
    TQxDB::MoveNext(rs.get());
    // The recordset has two rows and this was the second MoveNext, so the cursor is now past the
    // end. Since IsValid stays true there, a loop has to test Eof itself.
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(TQxDB::IsValid(rs.get()));
    EXPECT_THROW(TVandrelRecordset::Validate(empty.get()), Exception);
}

TEST(TQxDB, FieldNameListRefusesDuplicates)
{
    auto rs = Fixture({});
    // The list is built from the fields alone, so a recordset without rows is enough. Look-ups in
    // it ignore case and give the field's index, or -1 for an unknown name or a null list.
    auto list = TQxDB::GetFieldNameList(rs.get());
    EXPECT_EQ(TQxDB::FieldsIndexOf(QStringLiteral("importe"), list.get()), 2);
    EXPECT_EQ(TQxDB::FieldsIndexOf(QStringLiteral("x"), list.get()), -1);
    EXPECT_EQ(TQxDB::FieldsIndexOf(QStringLiteral("ID"), nullptr), -1);
    TFieldNameList l;
    l.Add(QStringLiteral("Cod"), 0);
    // Names that differ only in case count as duplicates; accepting both would leave a
    // case-insensitive look-up with two possible indexes.
    EXPECT_THROW(l.Add(QStringLiteral("COD"), 1), EListError);
}

TEST(TQxDB, CopyFieldsValueHonoursUpdatabilityAndACaseSensitiveSkipList)
{
    auto source = Fixture({{1, QStringLiteral("Uno"), Variant::FromDecimal(QStringLiteral("1.25"))}});
    // The target has other spellings and another field order than the source, so a correct copy
    // proves that fields are paired by name without regard to case, not by position.
    auto target = std::make_unique<db::Recordset>();
    target->AppendField({QStringLiteral("nombre"), DataType::VarWChar, 30, Updatable, 0, 0, {}, {}});
    target->AppendField({QStringLiteral("ID"), DataType::Integer, 4, 0, 0, 0, {}, {}});  // not updatable
    target->AppendField({QStringLiteral("importe"), DataType::Numeric, 19, Updatable, 15, 2, {}, {}});
    target->Open();
    target->AddNew();
    TQxDB::CopyFieldsValue(source.get(), target.get(), {QStringLiteral("importe")}, false);  // other case: copied
    EXPECT_EQ(target->Fields(0).Value().ToString(), u"Uno");
    // The field that is not updatable is passed over entirely: it stays unassigned, which is
    // different from being set to null.
    EXPECT_TRUE(target->Fields(1).Value().IsEmpty());
    EXPECT_EQ(target->Fields(2).Value().DecimalText(), u"1.25");
    target->AddNew();
    // The skip list is compared with the source's spelling: IMPORTE is left out here, while
    // importe, the target's own spelling, did not stop the copy above.
    TQxDB::CopyFieldsValue(source.get(), target.get(), {QStringLiteral("IMPORTE")}, false);
    EXPECT_TRUE(target->Fields(2).Value().IsEmpty());
}

// Leaves one row in each pending state beside an untouched one, then checks that a full copy keeps
// states and original values while a structure copy takes only the fields.
TEST(TQxDB, StructureCopiesAndRowsWithTheirPendingStates)
{
    auto rs = Fixture({{1, QStringLiteral("Uno"), 1}, {2, QStringLiteral("Dos"), 2}, {3, QStringLiteral("Tres"), 3}});
    // Row 2 modified, row 3 deleted, row 4 new.
    rs->MoveFirst();
    rs->MoveNext();
    rs->FieldByName(QStringLiteral("NOMBRE")).SetValue(QStringLiteral("Dos bis"));
    rs->Update();
    rs->MoveNext();
    rs->Delete();
    rs->AddNew();
    rs->FieldByName(QStringLiteral("ID")).SetValue(4);
    rs->Update();
    // The result joins the states found in all rows as flags, and the deleted row is still counted
    // although it can no longer be visited normally.
    EXPECT_EQ(TQxDB::getRecordsetStates(rs.get()), rsNew | rsModified | rsDeleted);

    auto copy = TQxDB::CopiarRecordSetSegunAtributos(rs.get(), db::FieldAttr::MayDefer);
    EXPECT_TRUE(copy->Fields(0).Attributes() & db::FieldAttr::MayDefer);
    EXPECT_EQ(TQxDB::getRecordsetStates(copy.get()), rsNew | rsModified | rsDeleted);
    // Narrows the view to rows with pending changes, deleted ones included, so the untouched row 1
    // drops out.
    copy->FilterPendingRecords();
    QStringList seen;
    for (copy->MoveFirst(); !copy->Eof(); copy->MoveNext())
        seen << QStringLiteral("%1:%2:%3>%4")
                    .arg(copy->Fields(0).Value().ToInt())
                    .arg(copy->Status())
                    .arg(copy->Fields(1).OriginalValue().ToString(), copy->Fields(1).Value().ToString());
    // Each entry reads ID:status:original>current, where status 4 is deleted, 2 modified and 1
    // new. The deleted row comes first. Row 4 was given only an ID, so both of its names are
    // empty.
    EXPECT_EQ(seen, QStringList(
                        {QStringLiteral("3:4:Tres>Tres"), QStringLiteral("2:2:Dos>Dos bis"), QStringLiteral("4:1:>")}));
    copy->ClearFilter();
    // With the filter gone the view holds rows 1, 2 and 4.
    EXPECT_EQ(copy->RecordCount(), 3);  // the deleted row is not in the view

    auto bare = TQxDB::CopyStructureWithoutShape(rs.get());
    EXPECT_TRUE(bare->IsOpen());
    EXPECT_EQ(bare->FieldCount(), 3);
    EXPECT_EQ(bare->RecordCount(), 0);
    EXPECT_EQ(bare->Fields(2).NumericScale(), 2);
}

TEST(TQxDB, KeyedModifyAndDeleteQuoteTextKeys)
{
    auto source = std::make_unique<db::Recordset>();
    source->AppendField({QStringLiteral("CODIGO"), DataType::VarWChar, 10, Updatable, 0, 0, {}, {}});
    source->AppendField({QStringLiteral("NOMBRE"), DataType::VarWChar, 30, Updatable, 0, 0, {}, {}});
    source->Open();
    source->AddNew();
    // The apostrophe is the point of this key: put between quotes as it stands, it would end the
    // text early, and the search for the matching row would fail.
    source->Fields(0).SetValue(QStringLiteral("O'B"));
    source->Fields(1).SetValue(QStringLiteral("nuevo"));
    source->Update();
    auto target = TQxDB::CopyStructureWithoutShape(source.get());
    for (const char* code : {"O'B", "X"}) {
        target->AddNew();
        target->Fields(0).SetValue(QString::fromLatin1(code));
        target->Fields(1).SetValue(QStringLiteral("viejo"));
        target->Update();
    }
    // Finds the target row with the source's CODIGO and gives it the source's values. Only O'B
    // matches, so its name becomes nuevo and X keeps viejo.
    TQxDB::ModifyRecordValueS(source.get(), target.get(), QStringLiteral("CODIGO"));
    QStringList names;
    TQxDB::FillList(target.get(), QStringLiteral("NOMBRE"), true, &names);
    EXPECT_EQ(names, QStringList({QStringLiteral("nuevo"), QStringLiteral("viejo")}));
    // Deletes by the same key match, leaving X as the one row and the one the next read finds.
    TQxDB::DeleteRecordS(source.get(), target.get(), QStringLiteral("CODIGO"));
    EXPECT_EQ(target->RecordCount(), 1);
    EXPECT_EQ(TQxDB::FieldAsString(target.get(), QStringLiteral("CODIGO")), u"X");
}

TEST(TQxDB, NullOrQuotedStrAndBookmarks)
{
    EXPECT_EQ(TQxDB::NullOrQuotedStr(QStringLiteral("O'Brien")), u"'O''Brien'");
    EXPECT_EQ(TQxDB::NullOrQuotedStr(QString()), u"NULL");
    // A zero date stands for no date and is written as NULL, like the null string above.
    EXPECT_EQ(TQxDB::NullOrQuotedStr(TDateTime(0)), u"NULL");
    EXPECT_EQ(TQxDB::NullOrQuotedStr(EncodeDateTime(2021, 3, 4, 5, 6, 7, 0)), u"'2021-03-04 05:06:07'");
    auto rs = Fixture({{1, QStringLiteral("a"), 1}, {2, QStringLiteral("b"), 2}});
    const QByteArray first = TQxDB::GetBookmark(rs.get());
    rs->MoveNext();
    EXPECT_FALSE(TQxDB::BookmarksMatch(first, TQxDB::GetBookmark(rs.get())));
    // An offset of 0 counted from a bookmark lands on the bookmarked row itself, here row 1 after
    // the cursor had moved to row 2.
    TVandrelRecordset::Move(rs.get(), 0, first);
    EXPECT_TRUE(TQxDB::BookmarksMatch(first, TQxDB::GetBookmark(rs.get())));
    EXPECT_TRUE(TQxDB::BookmarksMatch(QByteArray(), QByteArray()));
}

TEST(TQxDB, SameFieldValueAndDecimals)
{
    struct Case {
        Variant a;
        Variant b;
        bool same;
    };
    // Unassigned and null are different values, and null does not equal 0. Numbers compare by
    // value across types and scales: raw 15000 is 1.5, the same as decimal 1.50. Text equals a
    // number when it converts to it, so "5" matches 5, while "a" gives false without raising.
    // Arrays must agree in length and in their elements.
    const Case cases[] = {
        {Variant(), Variant(), true},
        {Variant(), Variant::Null(), false},
        {Variant::Null(), Variant::Null(), true},
        {Variant::Null(), Variant(0), false},
        {Variant::FromDecimal(QStringLiteral("1.50")), Variant(Currency::FromRaw(15000)), true},
        {Variant::FromDecimal(QStringLiteral("1.50")), Variant::FromDecimal(QStringLiteral("1.5")), true},
        {Variant(QStringLiteral("5")), Variant(5), true},
        {Variant(QStringLiteral("a")), Variant(5), false},
        {Variant(QList<Variant>{1, QStringLiteral("x")}), Variant(QList<Variant>{1, QStringLiteral("x")}), true},
        {Variant(QList<Variant>{1}), Variant(QList<Variant>{1, 2}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameFieldValue(c.a, c.b), c.same) << c.a.DebugText().toStdString();
    EXPECT_EQ(VariantDecimalToFMTBcd(Variant::FromDecimal(QStringLiteral("12.3"))).DecimalText(), u"12.3");
    EXPECT_TRUE(VariantDecimalToFMTBcd(Variant::Null()).IsNull());
    // A number of 65 nines has one digit more than the 64 an FMTBcd can hold, so the conversion
    // raises and does not cut it short.
    EXPECT_THROW(VariantDecimalToFMTBcd(Variant::FromDecimal(QString(65, u'9'))), EBcdOverflowException);
}

TEST(TQxConnectionString, BuildsTheProvidersStrings)
{
    struct Case {
        const char* server;
        const char* user;
        const char* password;
        const char* database;
        bool integrated;
        bool shape;
        const char* expected;
    };
    // The cases show which parts are left out. Integrated security replaces both user and password
    // even when they are given, and an empty server becomes (Local). In the third case the empty
    // user and database vanish, the password stays, and shape puts MSDataShape in front with
    // SQLOLEDB as its data provider. The blank after "Data Source=" belongs to the expected text.
    const Case cases[] = {
        {"SRV", "sa", "x", "EMP", false, false,
         "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=EMP;User ID=sa;Password=x;Data Source= SRV;"},
        {"", "sa", "x", "EMP", true, false,
         "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=EMP;Integrated Security=SSPI;Data Source= "
         "(Local);"},
        {"SRV\\I", "", "x", "", false, true,
         "Provider=MSDataShape.1;Data Provider=SQLOLEDB.1;Persist Security Info=True;Password=x;Data Source= SRV\\I;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TQxConnectionString::BuildConnectionString(QString::fromLatin1(c.server), QString::fromLatin1(c.user),
                                                             QString::fromLatin1(c.password),
                                                             QString::fromLatin1(c.database), c.integrated, c.shape),
                  QString::fromLatin1(c.expected));
    // Here the server string is wrapped in single quotes inside an outer string that names the
    // provider, so the inner part carries no Provider entry.
    EXPECT_EQ(TQxConnectionString::BuildConnectionStringAdoNet(QStringLiteral("SRV"), QStringLiteral("sa"),
                                                               QStringLiteral("x"), QStringLiteral("EMP"), false),
              u"metadata=res://*;provider=System.Data.SqlClient;provider connection string='Persist Security Info=True;"
              u"Initial Catalog=EMP;User ID=sa;Password=x;Data Source= SRV;'");
}

namespace {
class RecordsetHelpersOnTheServer : public pgtest::PgTest {};
}  // namespace

// The helpers over a recordset read from the server: structure copy and a copied row.
TEST_F(RecordsetHelpersOnTheServer, CopiesAQueriedRow)
{
    db::Connection& c = Connect();
    c.Execute(QStringLiteral("INSERT INTO GVA14 (ID_GVA14, COD_CLIENT, RAZON_SOCI) VALUES (1, 'C1', 'Pérez')"));
    std::shared_ptr<db::Recordset> rs =
        c.OpenRecordset(QStringLiteral("SELECT ID_GVA14, COD_CLIENT, RAZON_SOCI FROM GVA14"));
    // An instance built on the recordset offers the same readers without the recordset argument.
    TQxDB q(rs);
    EXPECT_EQ(q.FieldAsString(QStringLiteral("razon_soci")), u"Pérez");
    auto copy = TQxDB::CopyStructureWithoutShape(rs.get());
    EXPECT_EQ(copy->FieldByName(QStringLiteral("COD_CLIENT")).Type(), DataType::Char);
    copy->AddNew();
    TQxDB::CopyFieldsValue(rs.get(), copy.get(), {}, false);
    copy->Update();
    EXPECT_EQ(TQxDB::FieldAsInteger(copy.get(), QStringLiteral("ID_GVA14")), 1);
    // The recordset keeps the blanks of the CHAR(6) column, so C1 arrives with four of them.
    // TADODataSetJW, by contrast, returns the same kind of column without them.
    EXPECT_EQ(TQxDB::FieldAsString(copy.get(), QStringLiteral("COD_CLIENT")), u"C1    ");
}

namespace {

// A master recordset ID + LINEAS (a chapter of ITEM, CANT) with one row and two accepted detail rows.
std::unique_ptr<db::Recordset> MasterWithLines()
{
    auto rs = std::make_unique<db::Recordset>();
    rs->AppendField({QStringLiteral("ID"), DataType::Integer, 4, Updatable, 10, 0, QStringLiteral("DOC"), {}});
    rs->AppendChapter(QStringLiteral("LINEAS"),
                      {{QStringLiteral("ITEM"), DataType::VarWChar, 10, Updatable, 0, 0, QStringLiteral("LIN"), {}},
                       {QStringLiteral("CANT"), DataType::Integer, 4, Updatable, 10, 0, QStringLiteral("LIN"), {}}});
    rs->Open();
    rs->AddNew();
    rs->Fields(0).SetValue(7);
    // The chapter belongs to the current master row, so it is fetched only after AddNew has made
    // that row.
    db::Recordset* lines = rs->Fields(1).Chapter();
    for (const auto& [item, cant] : {std::pair{u"A1", 2}, std::pair{u"B2", 5}}) {
        lines->AddNew();
        lines->Fields(0).SetValue(QString::fromUtf16(item));
        lines->Fields(1).SetValue(cant);
        lines->Update();
    }
    // Details and master are accepted separately. If the detail rows stayed pending, a later list
    // of changes would name their fields too.
    lines->UpdateBatch();
    rs->Update();
    rs->UpdateBatch();
    rs->MoveFirst();
    return rs;
}

}  // namespace

TEST(TQxDB, ChapterColumnsGiveTheirRowsAndAreCopiedWhenAsked)
{
    // Must exist before the failing FieldAsDetail call, or its log entry would go to the usual
    // folder and not be found below.
    LogToTemporaryFolder log;
    auto rs = MasterWithLines();
    db::Recordset* lines = TQxDB::FieldAsDetail(rs.get(), QStringLiteral("lineas"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->RecordCount(), 2);
    EXPECT_TRUE(TVandrelRecordset::IsChapterField(rs.get(), QStringLiteral("LINEAS")));
    // A column that is not a chapter is a conversion failure, logged and raised.
    EXPECT_THROW(TQxDB::FieldAsDetail(rs.get(), QStringLiteral("ID")), Exception);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Error en TQxDB.FieldAsDetail, FieldName: ID")));

    // The changes of the detail rows count as the master row's, the child's row kept.
    lines->MoveLast();
    lines->Fields(1).SetValue(9);
    lines->Update();
    QStringList changed;
    TVandrelRecordset::GetChangedFieldsList(rs.get(), changed);
    // Only CANT of the second line changed, and it is named by its own base table, LIN, not by the
    // master's DOC.
    EXPECT_EQ(changed, QStringList{QStringLiteral("LIN.CANT")});
    // Collecting the changes has to look at all detail rows; the cursor is still on the second one
    // afterwards.
    EXPECT_EQ(lines->AbsolutePosition(), 2);

    // Copied with their details only when asked; the structure copy leaves the chapter out.
    auto target = MasterWithLines();
    // The new master row starts with an empty chapter, so the counts below show only what
    // CopyFieldsValue brings: none with the last argument false, two with true.
    target->AddNew();
    TQxDB::CopyFieldsValue(rs.get(), target.get(), {}, false);
    EXPECT_EQ(target->Fields(1).Chapter()->RecordCount(), 0);
    TQxDB::CopyFieldsValue(rs.get(), target.get(), {}, true);
    db::Recordset* copied = target->Fields(1).Chapter();
    ASSERT_EQ(copied->RecordCount(), 2);
    copied->MoveLast();
    // The copy takes the current quantity 9, not the 5 that was accepted at first.
    EXPECT_EQ(copied->Fields(1).Value().ToInt(), 9);
    auto flat = TQxDB::CopyStructureWithoutShape(rs.get());
    EXPECT_EQ(flat->FieldCount(), 1);
}

TEST(TVandrelRecordset, LogWritesEachRowWithItsChapterRowsIndentedAfterIt)
{
    QTemporaryDir dir;
    // Neither sub nor carpeta exists yet, so writing the log has to create both folders.
    const QString archivo = dir.filePath(QStringLiteral("sub/carpeta/registro.log"));
    auto rs = MasterWithLines();
    db::Recordset* lines = rs->Fields(1).Chapter();
    lines->MoveLast();
    // Gives the second line a pending null, which serves two checks: how a null is printed, and
    // what the changes-only log picks out.
    lines->Fields(1).SetValue(Variant::Null());
    lines->Update();
    lines->MoveFirst();

    // Both calls write to the same file and the second appends. The last argument chooses between
    // all fields and only the changed ones.
    TVandrelRecordset::LogRecordset(rs.get(), archivo, QStringLiteral("Todo"), false);
    TVandrelRecordset::LogRecordset(rs.get(), archivo, QStringLiteral("Cambios"), true);
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = DecodeCp1252(f.readAll());
    ASSERT_TRUE(texto.endsWith(QStringLiteral("\r\n")));
    QStringList filas = texto.split(QStringLiteral("\r\n"));
    // The text ends with a line break, so the split leaves an empty last element that is not a log
    // line.
    filas.removeLast();
    // The time stamp before each title is the clock's: only its shape is checked.
    for (int i : {0, 7}) {
        // The first log takes seven lines: title, master header, master values, and a header and a
        // value line for each of the two details. The second title is therefore at index 7.
        ASSERT_GT(filas.size(), i);
        EXPECT_TRUE(filas[i].contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} - "))))
            << filas[i].toStdString();
        // The stamp has 12 characters, as in 10:20:30.456, and " - " adds 3, so the title starts
        // at position 15.
        filas[i] = filas[i].mid(15);
    }
    const QString s = QStringLiteral("       ");
    // The detail header is repeated before each detail row. With changes only, a row without
    // changes still writes its two lines, blank for the master and just the indent for the first
    // detail, so both logs have the same number of lines.
    EXPECT_EQ(filas, QStringList({QStringLiteral("Todo"), QStringLiteral("DOC.ID"), QStringLiteral("7"),
                                  s + QStringLiteral("LIN.ITEM, LIN.CANT"), s + QStringLiteral("A1, 2"),
                                  s + QStringLiteral("LIN.ITEM, LIN.CANT"), s + QStringLiteral("B2, NULL"),
                                  // Only what changed: the master row has nothing, the second line its quantity.
                                  QStringLiteral("Cambios"), QString(), QString(), s, s, s + QStringLiteral("LIN.CANT"),
                                  s + QStringLiteral("NULL")}));
    // The child's row is where it was.
    EXPECT_EQ(lines->AbsolutePosition(), 1);
}

TEST(TVandrelRecordset, ChangeRecordsetListsTheChangedFieldsOfEveryRow)
{
    auto rs = Fixture({{1, QStringLiteral("Uno"), 1}, {2, QStringLiteral("Dos"), 2}, {3, QStringLiteral("Tres"), 3}});
    rs->MoveFirst();
    rs->FieldByName(QStringLiteral("IMPORTE")).SetValue(10);
    rs->Update();
    rs->MoveLast();
    rs->FieldByName(QStringLiteral("NOMBRE")).SetValue(QStringLiteral("Tres bis"));
    rs->Update();
    QStringList cambios;
    // The names come in row order: row 1 gives IMPORTE, which Fixture creates without a base
    // table, row 2 gives nothing, and row 3 gives NOMBRE with its table T.
    TVandrelRecordset::ChangeRecordset(rs.get(), cambios);
    // Qualified by the base table when the field has one.
    EXPECT_EQ(cambios, QStringList({QStringLiteral("IMPORTE"), QStringLiteral("T.NOMBRE")}));
    QStringList ninguno;
    TVandrelRecordset::ChangeRecordset(nullptr, ninguno);
    EXPECT_TRUE(ninguno.isEmpty());
}

TEST(TQxDB, StructureCopyThroughTheDefinitionCallbackNullsAndOptimizes)
{
    LogToTemporaryFolder log;
    auto rs = Fixture({{1, QStringLiteral("Uno"), 1}, {2, QStringLiteral("Dos"), 2}});

    // The callback sees each definition as read and may change it before the field is made.
    QStringList vistos;
    // The definition is passed by reference, so changing its name or size shapes the field that is
    // made from it. The name is noted before the change, which is why vistos still shows NOMBRE.
    auto copia = TQxDB::CopyStructureEx(rs.get(), [&](TADOFieldDefinition& d) {
        vistos << d.FieldName;
        if (d.FieldName == QStringLiteral("NOMBRE")) {
            d.FieldName = QStringLiteral("RAZON");
            d.DefinedSize = 60;
        }
    });
    EXPECT_EQ(vistos, QStringList({QStringLiteral("ID"), QStringLiteral("NOMBRE"), QStringLiteral("IMPORTE")}));
    ASSERT_EQ(copia->FieldCount(), 3);
    EXPECT_EQ(copia->Fields(1).Name(), QStringLiteral("RAZON"));
    EXPECT_EQ(copia->Fields(1).DefinedSize(), 60);
    EXPECT_EQ(copia->Fields(2).NumericScale(), 2);
    EXPECT_TRUE(copia->IsOpen());
    EXPECT_EQ(copia->RecordCount(), 0);

    // Every row's named fields become null; the others keep their values.
    TQxDB::AssignNullToFields(rs.get(), {QStringLiteral("NOMBRE"), QStringLiteral("IMPORTE")});
    // Goes back to the first row, so the check does not depend on where AssignNullToFields left
    // the cursor.
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        EXPECT_TRUE(rs->FieldByName(QStringLiteral("NOMBRE")).Value().IsNull());
        EXPECT_TRUE(rs->FieldByName(QStringLiteral("IMPORTE")).Value().IsNull());
        EXPECT_FALSE(rs->FieldByName(QStringLiteral("ID")).Value().IsNull());
    }
    TQxDB::AssignNullToFields(nullptr, {QStringLiteral("NOMBRE")});  // nothing to do, no failure

    // A field that exists is marked; one that does not is logged and the others still go through.
    TQxDB::Optimize(rs.get(), {QStringLiteral("NOEXISTE"), QStringLiteral("ID")});
    // NOEXISTE stands before ID in the list, so ID being marked proves that the loop went on after
    // the failure.
    EXPECT_TRUE(rs->FieldByName(QStringLiteral("ID")).Optimize());
    EXPECT_FALSE(rs->FieldByName(QStringLiteral("NOMBRE")).Optimize());
    EXPECT_TRUE(log.Text().contains(QStringLiteral("No se optimizó el campo: NOEXISTE")));
}
