/*
 * Opens the delivery-note query in the main window and gives test cases the means to work it and
 * to look at the result. Searches and presets go through the real widgets and then settle, so
 * their reads have ended when the helper returns. Results can be taken from the window's table,
 * from the request journal or from the server's database, which lets a case compare what is shown
 * with what was asked and stored. openQuery() comes first, as the other window helpers need the
 * pointer it returns.
 */
#pragma once

#include "core/frames/ListPager.h"
#include "core/session/AccountSettings.h"
#include "documents/BillQueryWindow.h"
#include "platform/json/JsonReader.h"
#include "server/sql/ServerClock.h"
#include "tests/documents/SaleEditorFixture.h"
#include "tests/support/FailedRecordsReader.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>

// The delivery-note query opened from the ribbon on the demo notes of August 2023, the
// server's clock on a day of that month.
class SaleQueryFixture : public SaleEditorFixture
{
protected:
    void SetUp() override
    {
        SaleEditorFixture::SetUp();
        // With the clock on 12 August 2023, a preset such as 本月 finds the demo notes whatever the
        // real date is.
        ServerClock::setFixed(QDateTime(QDate(2023, 8, 12), QTime(15, 0)));
    }
    void TearDown() override
    {
        // Work still under way ends before the base takes its objects down. The clock is released
        // last, and must be, since it is static and would stay fixed for later suites in the same
        // process.
        settle();
        SaleEditorFixture::TearDown();
        ServerClock::reset();
    }

    // May return null: EXPECT is used because ASSERT cannot leave a function that returns a value,
    // so callers assert on the pointer. The journal is cleared after the main window has opened,
    // so it starts with the query's own requests.
    BillQueryWindow *openQuery()
    {
        openMain();
        server.journal().clear();
        EXPECT_TRUE(main->runMainCommand(QStringLiteral("B_S_BillCx")));
        settle();
        QWidget *tab = main->findChildWindow(QStringLiteral("送货查询"));
        auto *w = qobject_cast<BillQueryWindow *>(tab);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // The bodies of an endpoint's requests, oldest first.
    QList<JsonValue> sent(const char *endpoint)
    {
        QList<JsonValue> out;
        // A body that does not parse is left out, so the list can be shorter than the number of
        // requests.
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QLatin1String(endpoint)))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                out.append(*v);
        return out;
    }
    static QString member(const JsonValue &v, const char *key)
    {
        const JsonValue *m = v.find(QLatin1String(key));
        // The marker keeps an absent member apart from one that is present but empty.
        return m ? m->text() : QStringLiteral("<missing>");
    }
    // The reads of one table or view.
    QList<JsonValue> reads(const QString &table)
    {
        QList<JsonValue> out;
        for (const JsonValue &v : sent("AA_GetPackData"))
            if (member(v, "tablename") == table)
                out.append(v);
        return out;
    }

    static QString cell(const BillQueryWindow *w, int row, const char *field)
    {
        const int c = w->FDM_Master1.fieldIndex(QLatin1String(field));
        // A misspelt field shows up as this text in a failed comparison instead of passing for an
        // empty cell; through toInt() it would still read as 0.
        return c < 0 ? QStringLiteral("<no field>") : w->FDM_Master1.value(row, c).toString();
    }
    static QStringList column(const MemTable &t, const char *field)
    {
        QStringList out;
        const int c = t.fieldIndex(QLatin1String(field));
        // An unknown field gives an empty list, as a table without rows does.
        for (int r = 0; c >= 0 && r < t.rowCount(); ++r)
            out << t.value(r, c).toString();
        return out;
    }
    // One digit per button in the order of the loop: "00110" means only next and last can be
    // pressed.
    static QString buttons(const ListPager *p)
    {
        QString s;
        for (QToolButton *b : {p->SpBtFirst, p->SpBtPrior, p->SpBtNext, p->SpBtLast, p->SpBtAll})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }
    static QString status(const ListPager *p)
    {
        return p->StatusPanel(0)->text() + u' ' + p->StatusPanel(1)->text() + u' ' +
               p->StatusPanel(2)->text();
    }

    // A search as the operator makes it: the item, the text, Enter.
    void search(BillQueryWindow *w, int item, const QString &text)
    {
        w->ComboBox1->setCurrentIndex(item);
        w->Edit1->setText(text);
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        settle();
    }
    void clickPreset(BillQueryWindow *w, const QString &caption)
    {
        const QList<QTreeWidgetItem *> found =
            w->TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        // The tree is searched at all levels, and the caption must be there exactly once, or the
        // click could hit the wrong entry.
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        // Making the item current first lets the view scroll to it, so the rectangle taken next
        // lies in the visible part.
        w->TreeView1->setCurrentItem(found.first());
        const QRect r = w->TreeView1->visualItemRect(found.first());
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, r.center());
        settle();
    }
    // Sets the check marks directly in the grid, without mouse events and without settling.
    static void tick(BillQueryWindow *w, std::initializer_list<int> rows)
    {
        for (int r : rows)
            w->cxGDBTV_M->setRowChecked(r, true);
    }
    // The first column of a query on the server's database, as numbers.
    QList<double> sqlNumbers(const QString &sql) const
    {
        // A failed query gives an empty list, just like one without rows.
        QList<double> out;
        QSqlQuery q(db->database());
        if (q.exec(sql))
            while (q.next())
                out << q.value(0).toDouble();
        return out;
    }
    // Compares amounts by value, so "12.50" equals "12.5"; text that is no number becomes 0.
    static QList<double> numbers(const QStringList &texts)
    {
        QList<double> out;
        for (const QString &t : texts)
            out << t.toDouble();
        return out;
    }
    // Read from the database, so a stale row on screen cannot pass for the stored state.
    int noteState(qint64 id) const
    {
        return scalar(QStringLiteral("select billstate from ss_sale where saleid = %1").arg(id)).toInt();
    }

    // The sample note template as the local style 送货单样式一, previewed before printing;
    // its entry in the query's print menu.
    QAction *sampleNoteStyleItem(BillQueryWindow *w)
    {
        QDir().mkpath(appDir.path() + QStringLiteral("/Print"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak/Sample_Sale.fr3"),
                                PrintCfgTable::templatePath(QStringLiteral("ss_sale1.fr3"))));
        PrintStyle style;
        style.stylename = QStringLiteral("送货单样式一");
        style.DefaultName = PrintCfgTable::kindName(0);
        style.MydefineName = QStringLiteral("送货单");
        style.PrintFile = QStringLiteral("ss_sale1.fr3");
        style.curno = 1;
        style.qty = 2; // the note and its lines, as an installation's restored styles read them
        const int styleId = PrintCfgTable().append(style);
        // Set here, with the window already open, because loading the session reads these settings
        // and would replace earlier values.
        accountSettings().printfixed = false;
        accountSettings().printpreview = true;
        // The style has to be stored before this click, as its entry is looked up in the menu the
        // click pops up. The result is null if there is no such entry; the caller checks it and
        // triggers it.
        QTest::mouseClick(w->SpeedButton19, Qt::LeftButton);
        auto *item = w->PM_Print->findChild<QAction *>(QStringLiteral("DefaultName_%1").arg(styleId));
        w->PM_Print->hide();
        return item;
    }
};
