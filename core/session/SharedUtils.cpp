/*
 * Text, date and folder helpers shared across the client. SQL quoting rests on one escape step and
 * the service address on the version text, while both date functions return text only after QDate
 * has confirmed that the day exists. The Tmp cleanup takes the program folder from the session,
 * lets the recursive delete empty it and then removes it.
 */
#include "core/session/SharedUtils.h"

#include "core/runtime/Clock.h"
#include "core/session/Session.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

QString EscapeQuotes(const QString &text)
{
    QString out = text;
    // O'Neil becomes O''Neil.
    return out.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString QuotedText(const QString &text)
{
    return QLatin1Char('\'') + EscapeQuotes(text) + QLatin1Char('\'');
}

QString FormatVersion(double version)
{
    // Rounds to one decimal and keeps a zero: 9.16 gives "9.2" and 10 gives "10.0".
    return QString::number(version, 'f', 1);
}

QString ComposeSrvBaseUrl(const QString &host, const QString &port, double clientVersion)
{
    return QStringLiteral("http://") + host + QLatin1Char(':') + port + QStringLiteral("/ZQVSrv/") +
           FormatVersion(clientVersion) + QStringLiteral("/TServerMethods1/");
}

QString UrlPathEncode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString BirthdayFromIdCard(const QString &cardNumber)
{
    QString year, month, day;
    // The 15-character form has a two-digit year, always read as 19xx: "800215" from index 6 gives
    // 1980-02-15. The 18-character form has "19800215" there.
    if (cardNumber.size() == 15) {
        year = QStringLiteral("19") + cardNumber.mid(6, 2);
        month = cardNumber.mid(8, 2);
        day = cardNumber.mid(10, 2);
    } else if (cardNumber.size() == 18) {
        year = cardNumber.mid(6, 4);
        month = cardNumber.mid(10, 2);
        day = cardNumber.mid(12, 2);
    } else {
        return QString();
    }
    const QString joined = year + QLatin1Char('-') + month + QLatin1Char('-') + day;
    // Stops letters and signs before the date is parsed. The rest of the card number is not
    // checked.
    static const QRegularExpression digits(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!digits.match(joined).hasMatch())
        return QString();
    // 1980-02-30 passes the pattern but is no valid date, so it gives the empty text.
    const QDate date = QDate::fromString(joined, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

namespace {
std::optional<QDateTime> parseDateText(const QString &text)
{
    // The \2 repeats the first separator, so 2024-1/5 is refused. The hour may have one digit;
    // minutes and seconds need two.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0, 0);
    // Without a time the value is midnight, and missing seconds count as 0: "2024/3/5 8:05" gives
    // 08:05:00. An impossible time such as 25:00 rejects the whole text, so mode 2 then gives
    // today and not the written date.
    if (m.hasCaptured(5)) {
        time =
            QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.hasCaptured(7) ? m.captured(7).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}
} // namespace

QString NormalizeDateText(int mode, const QString &text)
{
    const bool dateOnly = mode == 0 || mode == 2 || mode == 3;
    const std::optional<QDateTime> value = parseDateText(text);
    if (!value)
        return mode == 2 ? Clock::today().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    return value->toString(dateOnly ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool UploadSizeOk(qint64 sizeKb)
{
    return sizeKb < 51201;
}

QString CopyText(const QString &text)
{
    return text;
}

void DeleteFolderContents(const QString &folder)
{
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    if (!dir.exists())
        return;
    // Hidden and system entries are listed too, since one left behind would keep the folder from
    // being removed. Without NoDotAndDotDot the recursion would climb into the parent folder.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // isDir follows links, so a link to a folder needs the second test to land in the remove
        // branch.
        if (entry.isDir() && !entry.isSymLink()) {
            DeleteFolderContents(path);
            // rmdir takes only an empty folder, so it must come after the recursion.
            dir.rmdir(entry.fileName());
        } else {
            QFile::remove(path);
        }
    }
}

void ClearTmpFolder()
{
    // An empty program folder would turn the path into "/Tmp" at the root.
    if (session().AppDir.isEmpty())
        return;
    const QString tmp = session().AppDir + QStringLiteral("/Tmp");
    const QFileInfo info(tmp);
    // Must come before the isDir test, which would accept a link to a folder and have the contents
    // of its target deleted.
    if (info.isSymLink()) {
        QFile::remove(tmp); // the link goes, never what it points at
        return;
    }
    if (!info.isDir())
        return;
    DeleteFolderContents(tmp);
    QDir().rmdir(tmp);
}
