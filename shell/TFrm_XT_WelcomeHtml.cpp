/*
 * Turns the template carried in the program's resources into the finished navigation page and puts
 * it on disk. The text goes from pageTemplate through fill, which swaps the placeholders for
 * notices and figures, to writePage; installFiles copies the files the page refers to into the
 * same folder, so both must have run before the page can show complete. The functions share no
 * state but the resource root. Failures come back as an empty text or false, and the caller
 * decides whether to go on.
 */
#include "shell/TFrm_XT_WelcomeHtml.h"

#include "core/numbers/NumberFormats.h"
#include "platform/data/MemTable.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>

namespace NavigatorHtml {

namespace {
const QString kResourceRoot = QStringLiteral(":/navigator");

// A missing column reads as empty text, so a notice still gets its line when a field is absent.
QString fieldText(const MemTable &t, int row, const char *name)
{
    const int c = t.fieldIndex(QLatin1String(name));
    return c < 0 ? QString() : t.value(row, c).toString();
}

QString dateText(const MemTable &t, int row)
{
    const int c = t.fieldIndex(QStringLiteral("opdate"));
    if (c < 0)
        return QString();
    const QVariant v = t.value(row, c);
    // The value may be a real date or a text: the variant's own conversion is tried first, then
    // ISO text, and anything unreadable is shown as it came rather than dropped.
    QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        dt = QDateTime::fromString(v.toString(), Qt::ISODate);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : v.toString();
}
} // namespace

QString pageTemplate()
{
    // A resource that cannot be opened gives an empty text, which is all the caller has to tell a
    // failure by.
    QFile f(kResourceRoot + QStringLiteral("/template.html"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QString escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source, so the ampersand that starts a reference is not escaped again. A
    // single quote passes unchanged: the result fits in text and in double-quoted attributes only.
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'$':
            out += QLatin1String("&#36;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString noticeItems(const MemTable &notices)
{
    if (!notices.isActive() || notices.isEmpty())
        return QStringLiteral(
            "<li><a href=\"ShowForm_NBGG0\" title=\"暂无内部公告\">暂无内部公告！</a></li>");
    QString items;
    int n = 1;
    const int idColumn = notices.fieldIndex(QStringLiteral("callboardid"));
    // The numbering follows the items, not the rows: with the current row at 2 of 5, rows 2, 3 and
    // 4 are shown as 1, 2 and 3. A negative current row starts at row 0.
    for (int row = std::max(notices.currentRow(), 0); row < notices.rowCount(); ++row, ++n) {
        // Without the id column the id is 0, which gives the same link code as the no-notice item
        // above.
        const qint64 id = idColumn < 0 ? 0 : notices.value(row, idColumn).toLongLong();
        items += QStringLiteral("<li><a href=\"ShowForm_NBGG") + QString::number(id) +
                 QStringLiteral("\" title=\"点击查看详细内容\">") + QString::number(n) +
                 QStringLiteral("、") + escape(fieldText(notices, row, "title")) + u'(' +
                 escape(fieldText(notices, row, "by_op")) + QStringLiteral(" 发布于 ") +
                 escape(dateText(notices, row)) + QStringLiteral(")</a></li>");
    }
    return items;
}

bool fill(QString &page, const MemTable &notices, const MemTable &warn, int outdatedStyles)
{
    // An inactive table counts as having no row. The check stands before the first replace, so the
    // page is never left half filled.
    const int row = warn.isActive() ? warn.currentRow() : -1;
    if (row < 0)
        return false;
    // A column the table lacks counts as 0, here and in count, so its placeholder still disappears
    // from the page.
    auto amount = [&](const char *name) {
        const int c = warn.fieldIndex(QLatin1String(name));
        return c < 0 ? 0.0 : warn.value(row, c).toDouble();
    };
    auto count = [&](const char *name) {
        const int c = warn.fieldIndex(QLatin1String(name));
        return c < 0 ? qint64(0) : warn.value(row, c).toLongLong();
    };
    // An amount goes in as two pieces under separate placeholders; the spaces sit on the outer
    // sides, so none comes between the whole part and the fraction.
    auto whole = [](double v) { return u' ' + FormatNumberPart(NumberPart::Integer, NumberAmount, v); };
    auto fraction = [](double v) { return FormatNumberPart(NumberPart::Fraction, NumberAmount, v) + u' '; };
    auto spaced = [](qint64 v) { return u' ' + QString::number(v) + u' '; };

    // Notices can go in first only because escape has turned each typed dollar sign into a
    // reference; otherwise a title holding "$xt_warn3$" would be filled by the replaces below. The
    // closing dollar sign also keeps "$xt_warn2$" from matching inside "$xt_warn2_01$".
    page.replace(QStringLiteral("$nbgg$"), noticeItems(notices));
    page.replace(QStringLiteral("$xt_warn1$"), spaced(outdatedStyles));
    page.replace(QStringLiteral("$xt_warn2$"), whole(amount("sh_todayamt")));
    page.replace(QStringLiteral("$xt_warn2_01$"), fraction(amount("sh_todayamt")));
    page.replace(QStringLiteral("$xt_warn3$"), spaced(count("sh_billcnt")));
    page.replace(QStringLiteral("$xt_warn4$"), whole(amount("sk_todayamt")));
    page.replace(QStringLiteral("$xt_warn4_01$"), fraction(amount("sk_todayamt")));
    page.replace(QStringLiteral("$xt_warn5$"), spaced(count("sk_billcnt")));
    page.replace(QStringLiteral("$xt_warn6$"), whole(amount("kh_rveamt")));
    page.replace(QStringLiteral("$xt_warn6_01$"), fraction(amount("kh_rveamt")));
    return true;
}

QString folder(const QString &appDir)
{
    return appDir + QStringLiteral("/Navigator");
}

QString pagePath(const QString &appDir)
{
    return folder(appDir) + QStringLiteral("/index.html");
}

bool installFiles(const QString &appDir, QString *error)
{
    const QString target = folder(appDir);
    QDirIterator it(kResourceRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The extra 1 drops the slash after the root: ":/navigator/css/a.css" gives "css/a.css",
        // so subfolders are kept in the target.
        const QString relative = source.mid(kResourceRoot.size() + 1);
        if (relative == QLatin1String("template.html"))
            continue; // the client keeps the template; only the finished page goes there
        const QString path = target + u'/' + relative;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            if (error)
                *error = QStringLiteral("无法创建文件夹：") + QFileInfo(path).absolutePath();
            return false;
        }
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("无法写入文件：") + path;
            return false;
        }
        const QByteArray bytes = in.readAll();
        // A file already as it should be stays: every start would otherwise write and sync
        // them all again.
        QFile present(path);
        // A missing file has size 0 and then fails to open, so even an empty resource gets
        // written. Comparing sizes first spares reading a copy that differs anyway.
        if (present.size() == bytes.size() && present.open(QIODevice::ReadOnly) && present.readAll() == bytes)
            continue;
        // QSaveFile replaces the target only on commit, so a failure here leaves the older copy
        // whole. Files handled before it stay as they are.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) < 0 || !out.commit()) {
            if (error)
                *error = QStringLiteral("无法写入文件：") + path;
            return false;
        }
    }
    return true;
}

bool writePage(const QString &appDir, const QString &page, QString *error)
{
    const QString path = pagePath(appDir);
    // The result is not checked: without the folder the open below fails and supplies the reason.
    QDir().mkpath(folder(appDir));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0 || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace NavigatorHtml
