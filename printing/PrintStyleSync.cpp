#include "printing/PrintStyleSync.h"

#include "core/BillRequests.h"
#include "platform/data/MemTable.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"
#include "printing/PrintUseGuard.h"

#include <QFile>
#include <QStringList>

const QString SyncFailedText = QStringLiteral("同步失败！详细信息：");

namespace {

struct ServerColumns
{
    explicit ServerColumns(const MemTable &t)
        : stylename(t.fieldIndex(QStringLiteral("stylename"))),
          DefaultName(t.fieldIndex(QStringLiteral("DefaultName"))),
          MydefineName(t.fieldIndex(QStringLiteral("MydefineName"))),
          PrintFile(t.fieldIndex(QStringLiteral("PrintFile"))), curno(t.fieldIndex(QStringLiteral("curno"))),
          flag1(t.fieldIndex(QStringLiteral("flag1"))), flag2(t.fieldIndex(QStringLiteral("flag2"))),
          qty(t.fieldIndex(QStringLiteral("qty"))),
          defaultstyle(t.fieldIndex(QStringLiteral("defaultstyle"))),
          remark(t.fieldIndex(QStringLiteral("remark"))), postop(t.fieldIndex(QStringLiteral("postop"))),
          postaccountid(t.fieldIndex(QStringLiteral("postaccountid"))),
          postdatetime(t.fieldIndex(QStringLiteral("postdatetime")))
    {
    }
    int stylename, DefaultName, MydefineName, PrintFile, curno, flag1, flag2, qty, defaultstyle, remark,
        postop, postaccountid, postdatetime;
};

QVariant cell(const MemTable &t, int row, int col)
{
    return col >= 0 ? t.value(row, col) : QVariant();
}

PrintStyle serverStyle(const MemTable &t, const ServerColumns &c, int row)
{
    PrintStyle s;
    s.stylename = cell(t, row, c.stylename).toString();
    s.DefaultName = cell(t, row, c.DefaultName).toString();
    s.MydefineName = cell(t, row, c.MydefineName).toString();
    s.PrintFile = cell(t, row, c.PrintFile).toString();
    s.curno = cell(t, row, c.curno).toInt();
    s.flag1 = cell(t, row, c.flag1).toInt();
    s.flag2 = cell(t, row, c.flag2).toInt();
    s.qty = cell(t, row, c.qty).toInt();
    s.defaultstyle = cell(t, row, c.defaultstyle).toInt() != 0;
    s.remark = cell(t, row, c.remark).toString();
    s.postop = cell(t, row, c.postop).toString();
    s.postaccountid = cell(t, row, c.postaccountid).toInt();
    s.postdatetime = PrintCfgTable::parseDateTime(cell(t, row, c.postdatetime));
    return s;
}

// A copy of the template beside it under a name no other file has; empty when there was
// nothing to keep or the copy failed.
QString keepBackup(const QString &printFile)
{
    const QString path = PrintCfgTable::templatePath(printFile);
    if (!QFile::exists(path))
        return {};
    QString backup = path + QStringLiteral(".bak");
    for (int n = 2; QFile::exists(backup); ++n)
        backup = path + QStringLiteral(".bak") + QString::number(n);
    return QFile::copy(path, backup) ? backup : QString();
}

} // namespace

QString SyncPrintStyles(int clearAll, const MemTable &serverList, HttpClient &client)
{
    PrintUseGuard use;
    if (!use.held())
        return SyncFailedText + PrintBusyText;
    try {
        PrintCfgTable table;
        if (!table.isOpen())
            return SyncFailedText + table.lastError();
        if (clearAll != 0 && !table.clearAll())
            return SyncFailedText + table.lastError();

        const ServerColumns columns(serverList);
        if (serverList.rowCount() > 0 && columns.PrintFile < 0)
            return SyncFailedText + QStringLiteral("服务器的打印样式列表缺少PrintFile列！");

        QStringList failed;
        for (int r = 0; r < serverList.rowCount(); ++r) {
            const PrintStyle server = serverStyle(serverList, columns, r);
            if (!IsPlainFileName(server.PrintFile)) {
                failed << server.PrintFile;
                continue;
            }
            std::optional<PrintStyle> local = table.styleByFile(server.PrintFile);
            if (!table.lastError().isEmpty())
                return SyncFailedText + table.lastError();

            if (!local) {
                if (!SrvGetFile(client, server.PrintFile)) {
                    failed << server.PrintFile;
                    continue;
                }
                if (table.append(server) == 0)
                    return SyncFailedText + table.lastError();
                continue;
            }
            if (!PrintCfgTable::isOutdated(local, server.postdatetime))
                continue;

            // A template made here and never uploaded is the operator's own work: kept.
            const QString backup = local->postdatetime.isValid() ? QString() : keepBackup(server.PrintFile);
            if (!SrvGetFile(client, server.PrintFile)) {
                if (!backup.isEmpty())
                    QFile::remove(backup);
                failed << server.PrintFile;
                continue;
            }
            local->stylename = server.stylename;
            local->MydefineName = server.MydefineName;
            local->defaultstyle = server.defaultstyle;
            local->remark = server.remark;
            local->postdatetime = server.postdatetime;
            local->postop = server.postop;
            if (!table.update(*local))
                return SyncFailedText + table.lastError();
        }
        if (!failed.isEmpty())
            return SyncFailedText + QStringLiteral("以下打印样式文件未能下载：") +
                   failed.join(QStringLiteral("、"));
        return {};
    } catch (const std::exception &e) {
        return SyncFailedText + QString::fromUtf8(e.what());
    } catch (...) {
        return SyncFailedText + QStringLiteral("未知错误");
    }
}
