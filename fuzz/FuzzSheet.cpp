// libFuzzer harness over the spreadsheet reader, the way the viewer and the import use it:
// the bytes as a file, opened, every sheet read. Whatever the bytes, the reader ends
// within its limits, a refusal carries a message, and every cell text it gives is clean
// Unicode (no NUL, no half of a surrogate pair).
#include "fuzz/FuzzText.h"
#include "platform/sheet/SpreadsheetReader.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
QString fuzzSheetPath()
{
    static const QString path =
        QStringLiteral("%1/fuzz-sheet-%2")
            .arg(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
            .arg(getpid());
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(fuzzSheetPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Smaller limits than a real reader's, so that the fuzzer meets them often.
    SheetLimits limits;
    limits.maxCells = 1 << 16;
    limits.maxTextBytes = 8 << 20;
    limits.maxSheetXmlBytes = limits.maxStringsXmlBytes = limits.maxOtherXmlBytes = 8 << 20;
    SpreadsheetReader reader(limits);
    if (!reader.open(fuzzSheetPath())) {
        if (reader.error().isEmpty())
            std::abort();
        return 0;
    }
    const QStringList names = reader.sheetNames();
    for (int i = 0; i < names.size(); ++i) {
        const std::optional<SheetRows> rows = reader.readSheet(i);
        if (!rows) {
            if (reader.error().isEmpty())
                std::abort();
            continue;
        }
        if (qint64(rows->rowCount()) * rows->columnCount > limits.maxCells)
            std::abort();
        for (const QStringList &row : rows->rows)
            for (const QString &cell : row)
                if (!fuzzTextIsClean(cell))
                    std::abort();
    }
    return 0;
}
