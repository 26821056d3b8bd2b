/*
 * Brings the local print styles and their template files up to the server's list. SyncPrintStyles
 * walks the list row by row, finds the local style by its PrintFile, and appends it, updates it or
 * leaves it alone. The file is downloaded before the row is written, so a row never claims a
 * template that did not arrive. A file that fails is collected and the walk goes on, while a table
 * error ends it at once; rows finished before then stay as they are. The result is an empty string
 * on success, otherwise the message to show.
 */
#include "printing/PrintStyleSync.h"

#include "core/protocol/BillRequests.h"
#include "platform/data/MemTable.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"
#include "printing/PrintUseGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

const QString SyncFailedText = QStringLiteral("同步失败！详细信息：");

namespace {

// Looks each column up once for the whole list. A column the server did not send has index -1,
// which cell turns into an empty value.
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

// RecID stays 0, because the row's id belongs to the local table and append hands out a new one.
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
    // Any non-zero number is a yes, so -1 and 1 both mark a default style.
    s.defaultstyle = cell(t, row, c.defaultstyle).toInt() != 0;
    s.remark = cell(t, row, c.remark).toString();
    s.postop = cell(t, row, c.postop).toString();
    s.postaccountid = cell(t, row, c.postaccountid).toInt();
    s.postdatetime = PrintCfgTable::parseDateTime(cell(t, row, c.postdatetime));
    return s;
}

// The template as it stands before the server's replaces it; nothing when there is none.
std::optional<QByteArray> readTemplate(const QString &printFile)
{
    QFile f(PrintCfgTable::templatePath(printFile));
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// Keeps the bytes as PrintFile + ".bak", the one backup of a template: the backup before it
// goes, and so do the numbered ones (".bak2", ...) that earlier versions piled up.
void keepBackup(const QString &printFile, const QByteArray &bytes)
{
    const QString path = PrintCfgTable::templatePath(printFile);
    const QString name = QFileInfo(path).fileName() + QStringLiteral(".bak");
    QDir folder = QFileInfo(path).dir();
    // The wildcard below also finds names that merely begin alike, so this pattern decides. For
    // ss_sale1.fr3 it removes ss_sale1.fr3.bak and ss_sale1.fr3.bak2 but leaves
    // ss_sale1.fr3.bak_old. The name is escaped because its dots would match any character.
    const QRegularExpression numbered(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(name) + QStringLiteral("[0-9]*")));
    for (const QString &old : folder.entryList({name + QLatin1Char('*')}, QDir::Files))
        if (numbered.match(old).hasMatch())
            folder.remove(old);
    QFile backup(path + QStringLiteral(".bak"));
    if (backup.open(QIODevice::WriteOnly))
        backup.write(bytes);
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
        // With the table emptied, the rows below find no local style and are downloaded and
        // appended anew.
        if (clearAll != 0 && !table.clearAll())
            return SyncFailedText + table.lastError();

        const ServerColumns columns(serverList);
        // Without PrintFile no row could be matched or downloaded. An empty list passes and simply
        // has nothing to do.
        if (serverList.rowCount() > 0 && columns.PrintFile < 0)
            return SyncFailedText + QStringLiteral("服务器的打印样式列表缺少PrintFile列！");

        QStringList failed;
        for (int r = 0; r < serverList.rowCount(); ++r) {
            const PrintStyle server = serverStyle(serverList, columns, r);
            // The name becomes part of a local path, so one that is not a plain file name is
            // reported as failed and never used.
            if (!IsPlainFileName(server.PrintFile)) {
                failed << server.PrintFile;
                continue;
            }
            // An empty result means either no such row or a failed query; only lastError tells
            // them apart, and taking an error for a missing row would append a duplicate. If the
            // list names a file twice, the second row finds the style the first one added.
            std::optional<PrintStyle> local = table.styleByFile(server.PrintFile);
            if (!table.lastError().isEmpty())
                return SyncFailedText + table.lastError();

            if (!local) {
                // On failure no row is added, so the next sync finds the style missing and tries
                // again.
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
            const std::optional<QByteArray> own =
                local->postdatetime.isValid() ? std::nullopt : readTemplate(server.PrintFile);
            // The operator's template was read above because this call replaces the file. Its
            // backup is written only after the download succeeds, so a failed one leaves the older
            // backup in place.
            if (!SrvGetFile(client, server.PrintFile)) {
                failed << server.PrintFile;
                continue;
            }
            if (own)
                keepBackup(server.PrintFile, *own);
            // Only these columns follow the server; RecID, DefaultName, curno, flag1, flag2, qty
            // and postaccountid keep their local values.
            local->stylename = server.stylename;
            local->MydefineName = server.MydefineName;
            local->defaultstyle = server.defaultstyle;
            local->remark = server.remark;
            // Taking over the server's time ends the difference: a local 10:00 against 12:00 is
            // outdated, and after the update both are 12:00, so the next sync skips the row.
            local->postdatetime = server.postdatetime;
            local->postop = server.postop;
            if (!table.update(*local))
                return SyncFailedText + table.lastError();
        }
        // The styles that did arrive are already stored; the message names just the files to try
        // again.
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
