/*
 * Pins down how MemTable loads, edits, filters and hands over rows, and how MemTableModel shows
 * them. Rows loaded before open count as unchanged; later ones go through edit, append or insert,
 * then setFieldValue, then post or cancel, and stay pending until commitChanges. Three ways of
 * counting meet here: recNo starts at 1, with 0 for an empty table, value and setValue take a
 * shown row from 0, and storedValue and originalValue take the storage row that a pending change
 * names.
 */
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QDateTime>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Row i gets i + 1 as goodsid, a name ending in that number and 1.5 times it as price: row 1 holds
// 2, 货2 and 3.0. The billdate is never set, which the tests use as a NULL.
MemTable makeTable(int rows)
{
    MemTable t;
    t.setColumns({MemColumn::make(QStringLiteral("goodsid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("Name"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("price"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("billdate"), FieldDataType::DateTime)});
    for (int i = 0; i < rows; ++i) {
        // The setLoaded calls name a column but no row: they fill the row added last, so this has
        // to come first.
        t.addLoadedRow();
        t.setLoadedInt(0, i + 1);
        t.setLoadedText(1, QStringLiteral("货%1").arg(i + 1));
        t.setLoadedFloat(2, 1.5 * (i + 1));
    }
    t.open();
    return t;
}

TEST(MemTable, CursorWalksRowsAndReportsEof)
{
    MemTable t = makeTable(3);
    QList<int> ids;
    // The upper-case field name also shows that lookup ignores case. After the loop the cursor is
    // past the end, yet recNo still gives the last row, 3.
    for (t.first(); !t.eof(); t.next())
        ids << t.fieldValue(QStringLiteral("GOODSID")).toInt();
    EXPECT_EQ(ids, (QList<int>{1, 2, 3}));
    EXPECT_EQ(t.recNo(), 3);

    MemTable empty = makeTable(0);
    empty.first();
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.recNo(), 0);
    EXPECT_FALSE(empty.edit());
}

TEST(MemTable, FreshlyLoadedTableHasNoPendingChanges)
{
    MemTable t = makeTable(5);
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_TRUE(t.isNull(0, 3));
    EXPECT_EQ(t.value(1, 1).toString(), QStringLiteral("货2"));
    EXPECT_DOUBLE_EQ(t.value(1, 2).toDouble(), 3.0);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("name")), 1);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("nope")), -1);
}

TEST(MemTable, EditKeepsOriginalValuesAndCancelDropsTheBuffer)
{
    MemTable t = makeTable(2);
    // recNo 2 is the row that value and setValue call 1.
    t.setRecNo(2);
    ASSERT_TRUE(t.edit());
    t.setFieldValue(QStringLiteral("name"), QStringLiteral("改"));
    // While the edit is open, fieldValue reads the buffer, so the new text shows before it is
    // posted; cancel then uncovers the stored one.
    EXPECT_EQ(t.fieldValue(QStringLiteral("name")).toString(), QStringLiteral("改"));
    t.cancel();
    EXPECT_EQ(t.value(1, 1).toString(), QStringLiteral("货2"));
    EXPECT_EQ(t.changeCount(), 0);

    // No new setRecNo is needed, as cancelling leaves the cursor on the same row.
    ASSERT_TRUE(t.edit());
    t.setFieldValue(QStringLiteral("name"), QStringLiteral("改"));
    t.post();
    ASSERT_EQ(t.changeCount(), 1);
    const auto changes = t.pendingChanges();
    EXPECT_EQ(changes[0].state, MemTable::RowState::Modified);
    EXPECT_EQ(t.storedValue(changes[0].storageRow, 1).toString(), QStringLiteral("改"));
    EXPECT_EQ(t.originalValue(changes[0].storageRow, 1).toString(), QStringLiteral("货2"));

    // A second edit keeps the values of before the first one as original.
    t.setValue(1, 1, QStringLiteral("再改"));
    // The storage row taken from the earlier list of changes still names this row after another
    // edit.
    EXPECT_EQ(t.originalValue(changes[0].storageRow, 1).toString(), QStringLiteral("货2"));
    // An edit that changes nothing is no change.
    t.setValue(0, 1, QStringLiteral("货1"));
    EXPECT_EQ(t.changeCount(), 1);
}

TEST(MemTable, InsertedRowsStayInsertsAndVanishWhenDeleted)
{
    MemTable t = makeTable(2);
    t.append();
    EXPECT_EQ(t.state(), MemTable::EditState::Insert);
    t.setFieldValue(0, 10);
    t.post();
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.recNo(), 3);
    // Editing a row that is itself new leaves it one pending insert; it does not become a
    // modification or a second change.
    t.setValue(2, 1, QStringLiteral("新"));
    auto changes = t.pendingChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].state, MemTable::RowState::Inserted);

    // The cursor stands on the inserted row, the third. Insert and delete cancel out, so nothing
    // is left pending, unlike the deletion of a loaded row.
    ASSERT_TRUE(t.deleteRow());
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(t.rowCount(), 2);

    t.append();
    t.deleteRow(); // an unposted insert is only dropped
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.changeCount(), 0);
}

TEST(MemTable, AnInsertedRowStandsBeforeTheCurrentOne)
{
    MemTable t = makeTable(3);
    t.setRecNo(2);
    // With the cursor on the second row, the new one takes its place: 1, 2, 3 becomes 1, 10, 2, 3,
    // and recNo 2 now means the new row.
    t.insert();
    t.setFieldValue(0, 10);
    t.post();
    ASSERT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.recNo(), 2);
    QList<int> ids;
    for (int r = 0; r < t.rowCount(); ++r)
        ids << t.value(r, 0).toInt();
    EXPECT_EQ(ids, (QList<int>{1, 10, 2, 3}));
    EXPECT_EQ(t.rowState(1), MemTable::RowState::Inserted);
    EXPECT_EQ(t.changeCount(), 1);
    // Cancelled, nothing is left of it; in an empty table it is the first row; append still
    // goes to the end.
    t.insert();
    t.cancel();
    EXPECT_EQ(t.rowCount(), 4);
    t.append();
    t.setFieldValue(0, 11);
    t.post();
    // Index 4 is the fifth row: the cancelled insert left four, and append went behind them
    // although the cursor stood on the second.
    EXPECT_EQ(t.value(4, 0).toInt(), 11);
    MemTable empty = makeTable(0);
    empty.insert();
    empty.setFieldValue(0, 7);
    empty.post();
    ASSERT_EQ(empty.rowCount(), 1);
    EXPECT_EQ(empty.recNo(), 1);
}

TEST(MemTable, DeletedRowsLeaveTheViewButStayPending)
{
    MemTable t = makeTable(3);
    t.setRecNo(2);
    ASSERT_TRUE(t.deleteRow());
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.fieldValue(0).toInt(), 3); // the cursor stands on the next row
    const auto changes = t.pendingChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].state, MemTable::RowState::Deleted);
    // The deleted row has no place in the view any more, but its values can still be read by
    // storage row, here goodsid 2.
    EXPECT_EQ(t.originalValue(changes[0].storageRow, 0).toInt(), 2);

    t.last();
    t.deleteRow();
    // Rows 1 and 3 were left and 3 was deleted while last. With no row behind it, the cursor falls
    // back to the one before.
    EXPECT_EQ(t.fieldValue(0).toInt(), 1);
    t.commitChanges();
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.value(0, 0).toInt(), 1);
}

TEST(MemTable, DateTimesKeepTheirWallClockValue)
{
    MemTable t = makeTable(1);
    // Carries milliseconds, so a store that rounds to seconds would fail. Date and time are
    // compared one by one, which leaves the time zone out of the comparison.
    const QDateTime dt(QDate(2023, 8, 7), QTime(9, 30, 0, 250));
    t.setValue(0, 3, dt);
    const QDateTime back = t.value(0, 3).toDateTime();
    EXPECT_EQ(back.date(), dt.date());
    EXPECT_EQ(back.time(), dt.time());
    // An invalid QVariant is how a caller writes NULL.
    t.setValue(0, 3, QVariant());
    EXPECT_TRUE(t.isNull(0, 3));
}

TEST(MemTable, AppendRowFromMatchesColumnsByName)
{
    MemTable src;
    src.setColumns({MemColumn::make(QStringLiteral("NAME"), FieldDataType::WideString, 20),
                    MemColumn::make(QStringLiteral("other"), FieldDataType::Int32)});
    src.addLoadedRow();
    src.setLoadedText(0, QStringLiteral("读回"));
    src.open();
    MemTable t = makeTable(1);
    // "NAME" finds "Name" in spite of its case, "other" has no counterpart and is dropped, and
    // goodsid, which the source lacks, becomes NULL. The new row counts as loaded, not as an
    // insert.
    t.appendRowFrom(src, 0);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.value(1, 1).toString(), QStringLiteral("读回"));
    EXPECT_TRUE(t.isNull(1, 0));
    EXPECT_EQ(t.changeCount(), 0);
}

TEST(MemTable, RowHandlersSeeTheRowBeforeAndAfterItIsStored)
{
    MemTable t = makeTable(2);
    QStringList calls;
    t.setBeforePost([&calls](MemTable &table) {
        // The row is still being edited: the handler writes a derived value into it.
        calls << QStringLiteral("before");
        table.setFieldValue(QStringLiteral("price"),
                            table.fieldValue(QStringLiteral("goodsid")).toInt() * 10.0);
        table.post(); // a post of its own stores nothing twice and runs no handler again
    });
    t.setAfterPost([&calls](MemTable &table) {
        calls << QStringLiteral("after:%1").arg(table.fieldValue(QStringLiteral("price")).toDouble());
    });
    t.setAfterDelete(
        [&calls](MemTable &table) { calls << QStringLiteral("deleted:%1").arg(table.rowCount()); });
    // setValue on a shown row goes through the same post as an edit, so the handlers run: goodsid
    // 7 makes the price 70 before the row is stored.
    EXPECT_TRUE(t.setValue(1, 0, 7));
    EXPECT_DOUBLE_EQ(t.value(1, 2).toDouble(), 70.0);
    t.append();
    t.setFieldValue(QStringLiteral("goodsid"), 3);
    t.post();
    EXPECT_DOUBLE_EQ(t.value(2, 2).toDouble(), 30.0);
    t.first();
    t.deleteRow();
    // Each post gives one pair in this order. The append made three rows, so the delete handler,
    // which runs after the row has left, counts 2.
    EXPECT_EQ(calls, (QStringList{"before", "after:70", "before", "after:30", "deleted:2"}));

    // Handlers stay with the table across commits and takeovers.
    t.commitChanges();
    MemTable loaded = makeTable(1);
    // The rows come from the other table while the handlers of this one stay. The source is left
    // inactive.
    t.takeRows(std::move(loaded));
    EXPECT_FALSE(loaded.isActive());
    calls.clear();
    t.setValue(0, 0, 4);
    EXPECT_DOUBLE_EQ(t.value(0, 2).toDouble(), 40.0);
    EXPECT_EQ(calls, (QStringList{"before", "after:40"}));
}

TEST(MemTable, TakingRowsOverMovesTheStorageGenerationOn)
{
    MemTable shown = makeTable(3);
    const quint64 before = shown.storageGeneration();
    MemTable fresh = makeTable(2);
    fresh.setRecNo(2);
    shown.takeRows(std::move(fresh));
    // A holder that remembered the number can tell from its growth that the rows beneath it were
    // replaced.
    EXPECT_GT(shown.storageGeneration(), before);
    EXPECT_EQ(shown.rowCount(), 2);
    // The cursor comes over with the rows: it was set to 2 in the new table and stood on 1 in the
    // old.
    EXPECT_EQ(shown.recNo(), 2);
    EXPECT_TRUE(shown.isActive());
    EXPECT_EQ(shown.changeCount(), 0);
}

TEST(MemTableModel, FrozenModelReadsNothingUntilThawed)
{
    MemTable t = makeTable(2);
    MemTableModel model(&t);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("货1"));
    model.freeze();
    // Assigning into the same object keeps the model's pointer valid. Until it is thawed, the
    // model reports the two rows it knew and gives no data, although the table already has five.
    t = makeTable(5);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    model.thaw();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

} // namespace

namespace {

TEST(MemTable, AFilterHidesRowsUntilSwitchedOffAndKeepsTheCursorsRow)
{
    MemTable t = makeTable(6);
    const int id = t.fieldIndex(QStringLiteral("goodsid"));
    // The predicate is given a storage row, so it reads with storedValue, not value. Setting a
    // filter alone hides nothing; setFiltered switches it on.
    t.setFilter(QStringLiteral("goodsid even"),
                [id](const MemTable &table, int row) { return table.storedValue(row, id).toInt() % 2 == 0; });
    EXPECT_FALSE(t.filtered());
    EXPECT_EQ(t.rowCount(), 6);
    t.setRecNo(4); // goodsid 4
    t.setFiltered(true);
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.fieldValue(id).toInt(), 4);
    // The cursor keeps its row, not its number: goodsid 4 is fourth of six rows but second among
    // 2, 4 and 6. Switching the filter off maps it back the same way.
    EXPECT_EQ(t.recNo(), 2);
    QList<int> ids;
    for (t.first(); !t.eof(); t.next())
        ids << t.fieldValue(id).toInt();
    EXPECT_EQ(ids, (QList<int>{2, 4, 6}));
    t.last(); // goodsid 6
    t.setFiltered(false);
    EXPECT_EQ(t.rowCount(), 6);
    EXPECT_EQ(t.fieldValue(id).toInt(), 6);
    EXPECT_EQ(t.recNo(), 6);
    EXPECT_EQ(t.filterText(), QStringLiteral("goodsid even"));

    // A hidden row is kept by a commit, and deleted rows stay out when switched on again.
    t.setRecNo(1);
    t.deleteRow(); // goodsid 1
    t.setFiltered(true);
    t.commitChanges();
    t.setFiltered(false);
    // Six rows less the deleted goodsid 1. Rows 3 and 5 were hidden during the commit and must not
    // be dropped with the deleted one.
    EXPECT_EQ(t.rowCount(), 5);
    t.setFiltered(true);
    // With the filter on, the first shown row is goodsid 2. Its deletion is not committed, and the
    // row still must not come back when the filter goes off.
    t.setRecNo(1);
    t.deleteRow(); // goodsid 2
    t.setFiltered(false);
    ids.clear();
    for (t.first(); !t.eof(); t.next())
        ids << t.fieldValue(id).toInt();
    EXPECT_EQ(ids, (QList<int>{3, 4, 5, 6}));
}

} // namespace

namespace {

// Large enough that the stores come from a block of their own; the values must survive the
// stores growing past it, a copy outliving the table, a commit and a take-over.
TEST(MemTable, ALargeTableKeepsItsValuesThroughGrowthCopiesAndCommits)
{
    constexpr int kRows = 150000;
    MemTable t;
    t.setColumns({MemColumn::make(QStringLiteral("goodsid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("Name"), FieldDataType::WideString, 50),
                  MemColumn::make(QStringLiteral("price"), FieldDataType::Currency),
                  MemColumn::make(QStringLiteral("photo"), FieldDataType::Blob)});
    // Room for exactly the loaded rows, so the row appended after open no longer fits and the
    // stores have to grow.
    t.reserveRows(kRows);
    for (int i = 0; i < kRows; ++i) {
        t.addLoadedRow();
        t.setLoadedInt(0, i);
        // Every seventh name stays NULL and only every thousandth row has a photo, which leaves
        // gaps to check among the values.
        if (i % 7)
            t.setLoadedText(1, QString::number(i));
        t.setLoadedFloat(2, i * 0.5);
        if (i % 1000 == 0)
            t.setLoadedBytes(3, QByteArray(3, char(i / 1000)));
    }
    t.open();
    t.last();
    t.append();
    t.setFieldValue(0, kRows);
    t.setFieldValue(1, QStringLiteral("新"));
    t.post();
    ASSERT_EQ(t.rowCount(), kRows + 1);

    const auto expectRows = [&](const MemTable &m, const char *where) {
        // Chosen to meet the mixtures: 7 and 77777 are multiples of seven and have no name, 1000
        // has both a name and a photo, 0 has a photo but no name, and the last loaded row has a
        // name but no photo.
        for (int i : {0, 1, 7, 1000, 77777, kRows - 1}) {
            EXPECT_EQ(m.value(i, 0).toInt(), i) << where << i;
            EXPECT_EQ(m.isNull(i, 1), i % 7 == 0) << where << i;
            if (i % 7) {
                EXPECT_EQ(m.value(i, 1).toString(), QString::number(i)) << where << i;
            }
            EXPECT_EQ(m.value(i, 2).toDouble(), i * 0.5) << where << i;
            EXPECT_EQ(m.isNull(i, 3), i % 1000 != 0) << where << i;
            if (i % 1000 == 0) {
                EXPECT_EQ(m.value(i, 3).toByteArray(), QByteArray(3, char(i / 1000))) << where << i;
            }
        }
        EXPECT_EQ(m.value(kRows, 0).toInt(), kRows) << where;
        EXPECT_EQ(m.value(kRows, 1).toString(), QStringLiteral("新")) << where;
        EXPECT_TRUE(m.isNull(kRows, 2)) << where;
    };
    expectRows(t, "grown");

    // The optional lets the copy be destroyed at a chosen moment below, while the table that took
    // its rows lives on.
    std::optional<MemTable> copy(t);
    // Closing the first table before reading the copy shows that the copy does not depend on it.
    t.close();
    expectRows(*copy, "copy");

    copy->setRecNo(2);
    ASSERT_TRUE(copy->edit());
    copy->setFieldValue(1, QStringLiteral("改"));
    copy->post();
    copy->commitChanges();
    EXPECT_EQ(copy->changeCount(), 0);
    EXPECT_EQ(copy->value(1, 1).toString(), QStringLiteral("改"));

    MemTable taken;
    taken.takeRows(std::move(*copy));
    // Ends the source before the reads, so that values still pointing into it would show.
    copy.reset();
    EXPECT_EQ(taken.value(1, 1).toString(), QStringLiteral("改"));
    EXPECT_EQ(taken.value(kRows - 1, 1).toString(), QString::number(kRows - 1));
    EXPECT_EQ(taken.value(kRows, 1).toString(), QStringLiteral("新"));
}

} // namespace
