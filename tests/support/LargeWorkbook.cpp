/*
 * Has a Python script write both workbooks into a temporary folder on the first request and builds
 * paths into that folder afterwards.
 */
#include "tests/support/LargeWorkbook.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {
// For i = 100 the row is G00100, 产品名称100, 3 (100 % 97), 25.0 and 备注文字700.
const char *const kLargeWorkbookScript = R"PY(
import sys, xlwt, openpyxl
folder = sys.argv[1]
header = ['产品编号', '产品名称', '数量', '单价', '备注']
rows = [['G%05d' % i, '产品名称%d' % i, i % 97, i * 0.25, '备注文字%d' % (i * 7)] for i in range(20000)]
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('大表')
for r, row in enumerate([header] + rows):
    for c, v in enumerate(row):
        ws.write(r, c, v)
wb.save(folder + '/large.xls')
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '大表'
ws.append(header)
for row in rows:
    ws.append(row)
wb.save(folder + '/large.xlsx')
)PY";

// Debian's interpreter, where python3-xlwt and python3-openpyxl are installed.
QString largeWorkbookFolder()
{
    // Being static, the folder lasts until the program ends and is then removed with its files.
    static std::unique_ptr<QTemporaryDir> dir;
    static bool made = false;
    // The folder is set even when the script fails, so a failure is not retried: later calls get
    // an empty path at once.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QFile script(dir->filePath(QStringLiteral("make.py")));
        if (dir->isValid() && script.open(QIODevice::WriteOnly)) {
            script.write(kLargeWorkbookScript);
            script.close();
            QProcess p;
            p.start(QStringLiteral("/usr/bin/python3"), {script.fileName(), dir->path()});
            made = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        }
    }
    return made ? dir->path() : QString();
}
} // namespace

QString LargeWorkbook::path(const QString &suffix)
{
    const QString folder = largeWorkbookFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/large") + suffix;
}

// The script counts data rows from 0, so r = 1 gives 产品名称0, the first row under the header.
QString LargeWorkbook::nameOfRow(int r)
{
    return QStringLiteral("产品名称%1").arg(r - 1);
}
