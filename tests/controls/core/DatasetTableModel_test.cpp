// The table model over a memory table, checked by Qt's model tester while the table changes.

#include "controls/core/DatasetTableModel.h"
#include "platform/dataset/MemData.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

void App()
{
    static int argc = 1;
    static char nombre[] = "ovln_controls_core_tests";
    static char* argv[] = {nombre, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

void Fila(TMemData& t, const char* codigo, int cantidad)
{
    t.Append();
    t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QString::fromLatin1(codigo));
    t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsInteger(cantidad);
    t.Post();
}

}  // namespace

TEST(ControlesModelo, CambiosDeLaTabla)
{
    App();
    TMemData t;
    t.AddField<TStringField>(QStringLiteral("CODIGO"), 6)->SetDisplayLabel(QStringLiteral("Código"));
    t.AddField<TIntegerField>(QStringLiteral("CANTIDAD"));
    TDataSource ds(&t);
    DatasetTableModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetDataSource(&ds);
    EXPECT_EQ(m.rowCount(), 0);
    t.Open();
    EXPECT_EQ(m.columnCount(), 2);  // the hidden RecId is not a column
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    for (const auto& [c, n] : {std::pair{"EMP01", 3}, {"EMP02", 10}, {"EMP03", 7}})
        Fila(t, c, n);
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QStringLiteral("EMP02"));
    EXPECT_EQ(m.data(m.index(1, 1), Qt::EditRole).toLongLong(), 10);
    EXPECT_EQ(m.data(m.index(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));

    // An edit of the current record: its cells change, the rows stay.
    QSignalSpy cambios(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy reinicios(&m, &QAbstractItemModel::modelReset);
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("CANTIDAD"))->SetAsInteger(99);
    EXPECT_GE(cambios.count(), 1);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("99"));
    t.Post();
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("99"));

    // Deleting, filtering and sorting reset the rows.
    t.Last();
    t.Delete();
    EXPECT_EQ(m.rowCount(), 2);
    t.SetFilter(QStringLiteral("CANTIDAD > 50"));
    t.SetFiltered(true);
    EXPECT_EQ(m.rowCount(), 1);
    t.SetFiltered(false);
    t.SetSortedField(QStringLiteral("CANTIDAD"));
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("10"));
    EXPECT_GE(reinicios.count(), 3);

    // The current row follows the cursor, and moving it moves the cursor without a second notice.
    t.First();
    QSignalSpy fila(&m, &DatasetTableModel::CurrentRowChanged);
    t.Next();
    EXPECT_EQ(m.CurrentRow(), 1);
    EXPECT_EQ(fila.count(), 1);
    m.SetCurrentRow(0);
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(fila.count(), 1);

    // The record being inserted is a row of its own: where the insert was prepared, or after the last row; the
    // rows below move down; cancelling takes it away, posting keeps it.
    t.SetSortedField(QString());
    const auto codigos = [&] {
        QStringList r;
        for (int i = 0; i < m.rowCount(); ++i)
            r << m.data(m.index(i, 0)).toString();
        return r;
    };
    const QStringList antes = codigos();
    ASSERT_EQ(antes.size(), 2);
    m.PrepararInsercion(1);
    t.Insert();
    t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("NUEVO"));
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.FilaInsertada(), 1);
    EXPECT_EQ(m.CurrentRow(), 1);
    EXPECT_EQ(codigos(), (QStringList{antes[0], QStringLiteral("NUEVO"), antes[1]}));
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), QStringLiteral("*"));
    EXPECT_EQ(m.headerData(2, Qt::Vertical).toInt(), 3);
    t.Cancel();
    EXPECT_EQ(codigos(), antes);
    EXPECT_EQ(m.FilaInsertada(), -1);
    t.Append();
    EXPECT_EQ(m.FilaInsertada(), 2);
    t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("ULTIMO"));
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), QStringLiteral("ULTIMO"));
    t.Post();
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.FilaInsertada(), -1);
    EXPECT_EQ(codigos().last(), QStringLiteral("ULTIMO"));

    // Fields named: only those columns.
    m.SetFieldNames({QStringLiteral("CANTIDAD")});
    EXPECT_EQ(m.columnCount(), 1);
    t.Close();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
}

TEST(ControlesModelo, UnTextoLargoMuestraSuTextoEnUnaLinea)
{
    // A text column the server gives as a memo shows its text, its line breaks as blanks; an empty one nothing.
    App();
    TMemData t;
    t.AddField<TMemoField>(QStringLiteral("GLOSA"));
    t.Open();
    for (const char* glosa : {"Guía por traslado\r\ninterno", ""}) {
        t.Append();
        if (*glosa)
            t.FieldByName(QStringLiteral("GLOSA"))->SetAsString(QString::fromUtf8(glosa));
        t.Post();
    }
    TDataSource ds(&t);
    DatasetTableModel m;
    m.SetDataSource(&ds);
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("Guía por traslado interno"));
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QString());
    // While the record is edited, its pending text.
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("GLOSA"))->SetAsString(QStringLiteral("Por ventas"));
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QStringLiteral("Por ventas"));
    t.Cancel();
}
