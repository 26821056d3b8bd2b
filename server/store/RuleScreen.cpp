#include "server/store/RuleScreen.h"

#include "server/sql/ValueCheck.h"

#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Parts = QList<QList<ColumnRules::Column>>;

void dropParts(void *parts)
{
    delete static_cast<Parts *>(parts);
}

void screen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *parts = static_cast<const Parts *>(sqlite3_user_data(ctx));
    const int part = sqlite3_value_int(argv[0]);
    if (part < 0 || part >= parts->size() || argc - 1 > parts->at(part).size()) {
        sqlite3_result_error(ctx, "upgrade_screen: no such part", -1);
        return;
    }
    const QList<ColumnRules::Column> &columns = parts->at(part);
    for (int i = 1; i < argc; ++i)
        if (RuleScreen::mayBreak(columns[i - 1], argv[i])) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    sqlite3_result_int(ctx, 0);
}

} // namespace

RuleScreen::RuleScreen(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && std::strcmp(handle.typeName(), "sqlite3*") == 0)
        m_db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_db)
        return;
    // The connection owns the parts, and frees them when the function goes (or on failure):
    // a statement still running when this object goes keeps the function until the close.
    auto *parts = new Parts;
    m_installed = sqlite3_create_function_v2(m_db, "upgrade_screen", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                             parts, &screen, nullptr, nullptr, &dropParts) == SQLITE_OK;
    m_parts = m_installed ? parts : nullptr;
}

RuleScreen::~RuleScreen()
{
    if (m_installed)
        sqlite3_create_function_v2(m_db, "upgrade_screen", -1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
}

int RuleScreen::valuesPerCall() const
{
    // As many as the library lets a function take, but for the part's number.
    return m_db ? std::max(1, sqlite3_limit(m_db, SQLITE_LIMIT_FUNCTION_ARG, -1) - 1) : 1;
}

QString RuleScreen::condition(const QList<ColumnRules::Column> &columns)
{
    if (!m_parts)
        return QStringLiteral("1");
    const int perCall = valuesPerCall();
    QStringList calls;
    for (qsizetype from = 0; from < columns.size(); from += perCall) {
        const QList<ColumnRules::Column> part = columns.mid(from, perCall);
        QString call = QStringLiteral("upgrade_screen(") + QString::number(m_parts->size());
        for (const ColumnRules::Column &c : part)
            call += QStringLiteral(", \"") + c.name + u'"';
        calls.append(call + u')');
        m_parts->append(part);
    }
    return calls.isEmpty() ? QStringLiteral("0") : calls.join(QStringLiteral(" or "));
}

bool RuleScreen::mayBreak(const ColumnRules::Column &column, sqlite3_value *value)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL)
        return column.kind != ColumnRules::Kind::Text && column.notNull;
    if (column.kind == ColumnRules::Kind::Text) {
        if (type != SQLITE_TEXT)
            return true;
        // A text's length in characters is at most its length in bytes, and a control
        // character (NUL too) is a byte of UTF-8 that no other character's bytes contain.
        const unsigned char *text = sqlite3_value_text(value);
        const int bytes = sqlite3_value_bytes(value);
        if (!text || (column.length >= 0 && bytes > column.length))
            return true;
        return std::any_of(text, text + bytes,
                           [](unsigned char c) { return ValueCheck::isControlCharacter(char16_t(c)); });
    }
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 x = sqlite3_value_int64(value);
        // The smallest integer has no opposite: beyond every bound but a real column's.
        if (x == std::numeric_limits<sqlite3_int64>::min())
            return column.kind != ColumnRules::Kind::Number;
        const sqlite3_int64 size = x < 0 ? -x : x;
        if (column.kind == ColumnRules::Kind::Whole)
            return size > std::numeric_limits<qint32>::max();
        return column.kind == ColumnRules::Kind::Amount && double(size) >= ValueCheck::amountBound();
    }
    if (type != SQLITE_FLOAT)
        return true;
    // SQLite stores no NaN; the comparisons below are false for one all the same.
    const double size = std::fabs(sqlite3_value_double(value));
    if (column.kind == ColumnRules::Kind::Whole)
        return !(size <= double(std::numeric_limits<qint32>::max()));
    if (column.kind == ColumnRules::Kind::Amount)
        return !(size < ValueCheck::amountBound());
    return !std::isfinite(size);
}
