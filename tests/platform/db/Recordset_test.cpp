// A disconnected recordset: position, local edits and filters.

#include "platform/db/Recordset.h"

#include "platform/db/ProviderErrors.h"

#include <gtest/gtest.h>

using namespace db;

namespace {

std::unique_ptr<Recordset> Codes(std::initializer_list<const char*> codes)
{
    auto rs = std::make_unique<Recordset>();
    rs->AppendField({QStringLiteral("COD"), DataType::VarChar, 10, FieldAttr::Updatable, 0, 0, {}, {}});
    rs->AppendField({QStringLiteral("N"), DataType::Integer, 4, FieldAttr::Updatable, 10, 0, {}, {}});
    rs->Open();
    int n = 0;
    for (const char* c : codes) {
        rs->AddNew();
        rs->Fields(0).SetValue(QString::fromLatin1(c));
        rs->Fields(1).SetValue(++n);
    }
    rs->UpdateBatch();
    return rs;
}

quint32 ErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EOleException& e) {
        return quint32(e.ErrorCode());
    }
    return 0;
}

}  // namespace

TEST(Recordset, PositionAtTheEdges)
{
    auto empty = Codes({});
    EXPECT_TRUE(empty->Bof());
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(ErrorCode([&] { empty->MoveNext(); }), 0x800A0BCDu);
    EXPECT_EQ(ErrorCode([&] { empty->Fields(0).Value(); }), 0x800A0BCDu);

    auto rs = Codes({"A", "B", "C"});
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    rs->MoveLast();
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->AbsolutePosition(), -3);
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(ErrorCode([&] { rs->MovePrevious(); }), 0x800A0BCDu);
    rs->Move(2);
    EXPECT_EQ(rs->Fields(0).Value().ToString(), u"B");
    rs->Move(10);
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(ErrorCode([&] { rs->SetBookmark(QByteArray("no")); }), 0x800A0BB9u);
    EXPECT_EQ(ErrorCode([&] {
                  rs->AppendField({QStringLiteral("X"), DataType::Integer, 4, 0, 0, 0, {}, {}});
              }),
              0x800A0E79u);

    Recordset closed;
    EXPECT_EQ(ErrorCode([&] { closed.Eof(); }), 0x800A0E78u);
}

TEST(Recordset, LocalEditsKeepOriginalsAndStates)
{
    auto rs = Codes({"A", "B"});
    rs->Fields(0).SetValue(QStringLiteral("A2"));
    rs->CancelUpdate();
    EXPECT_EQ(rs->Fields(0).Value().ToString(), u"A");
    EXPECT_EQ(rs->Status(), RecordStatus::Unmodified);
    rs->Fields(0).SetValue(QStringLiteral("A2"));
    rs->MoveNext();  // moving ends the edit
    rs->MoveFirst();
    EXPECT_EQ(rs->Status(), RecordStatus::Modified);
    EXPECT_EQ(rs->Fields(0).OriginalValue().ToString(), u"A");
    rs->AddNew();
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveLast();
    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->FilterPendingRecords();
    EXPECT_EQ(rs->RecordCount(), 2);  // the modified and the deleted row
    rs->CancelBatch();
    EXPECT_EQ(rs->RecordCount(), 0);  // nothing pending any more
    rs->ClearFilter();
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields(0).Value().ToString(), u"A");
}

TEST(Recordset, FiltersOnOneField)
{
    auto rs = Codes({"A", "b", "B", "O'X"});
    rs->SetFilter(QStringLiteral("COD = 'B'"));
    EXPECT_EQ(rs->RecordCount(), 2);  // text compares ignoring case
    rs->SetFilter(QStringLiteral("N = 3"));
    EXPECT_EQ(rs->RecordCount(), 1);
    rs->SetFilter(QStringLiteral("cod = 'O''X'"));
    EXPECT_EQ(rs->Fields(1).Value().ToInt(), 4);
    EXPECT_EQ(ErrorCode([&] { rs->SetFilter(QStringLiteral("COD > 'A'")); }), 0x800A0BB9u);
    EXPECT_EQ(ErrorCode([&] { rs->SetFilter(QStringLiteral("NADA = 1")); }), 0x800A0BB9u);
    rs->SetFilter(QString());
    EXPECT_EQ(rs->RecordCount(), 4);
}
