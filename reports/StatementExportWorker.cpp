/*
 * Carries one statement export from the window's grid to a file in four steps handed to RunWorker.
 * busyOn copies the grid's columns, the report rows as text, the title, dates and config texts
 * into m_data; work has the window write that copy; busyOff ends the busy display; after shows
 * StatementMessage. Because of the copy, the slow writing needs neither grid nor rows and can
 * leave the UI thread.
 */
#include "reports/StatementExportWorker.h"

#include "core/grid/GridNumericCell.h"
#include "core/numbers/NumberText.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/Session.h"
#include "platform/grid/DataGrid.h"
#include "reports/ReportWindow.h"
#include "shell/ClientConfigIni.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QSettings>

#include <memory>

namespace {

// The issuer, account and contact texts of the statement: config.ini [Statement].
StatementWorkbook::Texts readStatementTexts()
{
    QSettings ini(ClientConfigIni::fileName(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Statement"));
    StatementWorkbook::Texts texts;
    texts.IssuerName = ini.value(QStringLiteral("IssuerName")).toString();
    for (int i = 1; i <= 3; ++i)
        texts.AccountLines.append(ini.value(QStringLiteral("AccountLine%1").arg(i)).toString());
    texts.ContactLine = ini.value(QStringLiteral("ContactLine")).toString();
    return texts;
}

// A report value as the statement writes it; "" for null.
QString imageItemText(const QVector<GridComboItem> &items, const QVariant &v)
{
    // A null and a code that matches no item both give an empty text, so an unknown state does not
    // print as a bare code.
    if (v.isNull())
        return {};
    for (const GridComboItem &item : items)
        if (item.value.toString() == NumericCellText(v))
            return item.description;
    return {};
}

QString statementValueText(const QVariant &v)
{
    if (v.isNull())
        return {};
    // QDateTime has its own case to keep the time of day; types not listed, such as integers, take
    // QVariant's own text.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText::general(v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return v.toString();
    }
}

} // namespace

void StatementExportWorker::start(ReportWindow &window, const QString &fileName)
{
    // The four lambdas share ownership, so the worker is freed with the last of them. It holds the
    // window by reference, so the window must outlive it.
    auto worker = std::make_shared<StatementExportWorker>(window, fileName);
    WorkerPlan plan;
    plan.busyOn = [worker] { worker->busyOn(); };
    plan.work = [worker] { worker->work(); };
    plan.busyOff = [worker] { worker->busyOff(); };
    plan.after = [worker] { worker->after(); };
    RunWorker(&window, std::move(plan));
}

StatementExportWorker::StatementExportWorker(ReportWindow &window, const QString &fileName)
    : m_window(window), m_fileName(fileName)
{
}

void StatementExportWorker::busyOn()
{
    ReportWindow &w = m_window;
    // Cleared first, since after() shows whatever is in it: a message left by an earlier export
    // would come up again.
    w.StatementMessage.clear();
    w.ShowReportBusy(true, QStringLiteral("正在导出数据，请稍候......"), 0);
    // What the statement shows, read here; the file is written on the worker.
    for (int i = 0; i < w.cxGDBTV_M->gridColumnCount(); ++i)
        m_data.columns.append({w.cxGDBTV_M->gridColumn(i).caption, w.cxGDBTV_M->gridColumn(i).width,
                               w.cxGDBTV_M->gridColumn(i).fieldName});
    // Field positions are looked up once, not per row. A grid column without a matching field
    // still gets an empty text below, which keeps each row aligned with m_data.columns.
    QVector<int> fields;
    for (int i = 0; i < w.cxGDBTV_M->gridColumnCount(); ++i)
        fields.append(w.FDM_Master1.fieldIndex(w.cxGDBTV_M->gridColumn(i).fieldName));
    for (int r = 0; r < w.FDM_Master1.rowCount(); ++r) {
        QStringList values;
        for (int i = 0; i < fields.size(); ++i) {
            const int f = fields[i];
            const QVector<GridComboItem> &items = w.cxGDBTV_M->gridColumn(i).imageItems;
            // A state column says what the grid says (已审核, 待打印), not its code.
            values.append(f < 0             ? QString()
                          : items.isEmpty() ? statementValueText(w.FDM_Master1.value(r, f))
                                            : imageItemText(items, w.FDM_Master1.value(r, f)));
        }
        m_data.rows.append(values);
    }
    // Without an Edit1 box the title stays empty.
    if (QLineEdit *remark = w.edit(QStringLiteral("Edit1")))
        m_data.title = remark->text();
    m_data.from = w.m_periodFrom;
    m_data.to = w.m_periodTo;
    m_data.today = Clock::today();
    m_data.opName = session().OpName;
    m_data.texts = readStatementTexts();
    m_data.kind = w.StatementKind;
}

void StatementExportWorker::work()
{
    m_window.ExportStatementWorkbook(m_data, m_fileName);
}

void StatementExportWorker::busyOff()
{
    m_window.ShowReportBusy(false, QString(), 0);
}

void StatementExportWorker::after()
{
    // This runs on the worker thread, so both reading the message and showing it go through
    // Synchronize.
    ReportWindow *w = &m_window;
    Synchronize([w] {
        if (!w->StatementMessage.isEmpty())
            w->ShowReportMessage(w->StatementMessage);
    });
}
