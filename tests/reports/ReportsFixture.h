/*
 * Opens one report window at a time over the demo server and lets a test read what the window
 * asked for and what its grid shows. SetUp rebuilds the default column settings, fixes the clock
 * and registers the windows, which is what lets open create one by class name. A press through
 * click also waits for the background workers, so results can be read straight afterwards. Request
 * helpers read the server's journal, while the grid helpers read the window that open stored, so
 * open has to come first.
 */
#pragma once

#include "core/runtime/Clock.h"
#include "core/grid/GridCfgSeed.h"
#include "core/runtime/PrintBillRoute.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "printing/PrintEngine.h"
#include "reports/ReportWindow.h"
#include "reports/ReportsWindowFactories.h"
#include "tests/printing/PrintingFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include "tests/support/QStringPrinter.h"
#include <ostream>

// The printing fixture (server with demo data, program folder with cltprintcfg.mdb and the
// samples, the data module) with the default column settings, the four report windows
// registered, statements printed through PrintBill, and the clock at the end of the demo
// month.
class ReportsFixture : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        Session &s = session();
        s.RightName = QStringLiteral("管理员权限");
        s.RightDetail.clear();
        s.MainClientWidth = 1200;
        s.MainClientHeight = 800;
        const QString file = LocalDatabase::fileOf(s.ConDefGridCfg);
        ASSERT_FALSE(file.isEmpty());
        // The connection is dropped before the seed rebuilds the database file behind it; the path
        // was looked up while the connection was still there.
        LocalDatabase::disconnect(s.ConDefGridCfg);
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(file, GridCfgSeed::builtIn(), &error)) << error.toStdString();
        // Ten o'clock on 31 August 2023 puts "now" in the demo month, and time-stamped names
        // become predictable, such as 20230831100000.
        Clock::setFixed(QDateTime(QDate(2023, 8, 31), QTime(10, 0)));
        RegisterReportsWindows(WindowFactoryRegistry::instance());
        SetPrintBillRoutine(&PrintBill);
        // Requests made during set-up are dropped, so a test's journal starts with its own.
        server.journal().clear();
    }
    void TearDown() override
    {
        // Workers finish before the window they may report to is destroyed. The base fixture is
        // torn down last because the steps before it still use its session.
        settle();
        window.reset();
        SetPrintBillRoutine({});
        Clock::clearFixed();
        session().RightName.clear();
        session().RightDetail.clear();
        PrintingFixture::TearDown();
    }

    // Waits up to 30 seconds. A timeout records a fatal failure but returns only from this
    // function, so the calling test runs on.
    static void settle() { ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000)); }

    ReportWindow &open(const char *className)
    {
        // The new window exists before reset deletes the previous one. A reference returned by an
        // earlier open must not be used after this.
        window.reset(qobject_cast<ReportWindow *>(
            WindowFactoryRegistry::instance().createChild(QLatin1String(className), nullptr)));
        EXPECT_NE(window, nullptr) << className;
        window->resize(1200, 800);
        window->show();
        settle();
        return *window;
    }
    void click(QAbstractButton *b)
    {
        b->click();
        settle();
    }

    QByteArray lastBody(const QString &endpoint)
    {
        const QList<RequestJournal::Entry> entries = server.journal().forEndpoint(endpoint);
        return entries.isEmpty() ? QByteArray() : entries.last().body;
    }
    QByteArray lastReport() { return lastBody(QStringLiteral("RE_Report")); }
    static QString member(const QByteArray &body, const QString &key)
    {
        const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
        const JsonValue *m = v ? v->find(key) : nullptr;
        // The marker tells an absent key or an unparsable body apart from a key whose text is
        // empty.
        return m ? m->text() : QStringLiteral("<missing>");
    }
    static QStringList keysOf(const QByteArray &body)
    {
        const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
        QStringList out;
        if (v && v->isObject())
            for (const auto &m : v->members())
                out.append(m.key);
        return out;
    }

    void execSql(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db->database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
    }

    GridModel &model() { return *window->cxGDBTV_M->gridModel(); }
    int gridColumn(const QString &field) { return window->cxGDBTV_M->columnIndex(field); }
    // The sum a footer item shows for a field, as a number.
    double footerSum(const QString &field)
    {
        const QVector<GridSummaryItem> &items = model().footerSummaries();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].fieldName == field && items[i].kind == SummaryKind::Sum)
                return model().footerValue(i).toDouble();
        // No sum item for the field gives -1, which a test has to tell from a real total.
        return -1;
    }
    // The texts the group footers show in a column, in display order.
    QStringList groupFooterTexts(const QString &field)
    {
        QStringList out;
        const int c = gridColumn(field);
        for (int r = 0; r < model().rowCount(); ++r)
            if (model().rowType(r) == GridModel::RowType::GroupFooter)
                out.append(model().groupFooterText(r, c));
        return out;
    }

    std::unique_ptr<ReportWindow> window;
};
