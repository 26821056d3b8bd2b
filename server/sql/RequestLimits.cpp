/*
 * Holds a request to its limits in two ways: SQLite calls onProgress() while a statement runs, and
 * code that builds tables asks addRow() or admitsRows(). Both leave their breach in m_breach,
 * which refusal() turns into words. install() comes first, then begin() and end() around each
 * request; the breach outlasts end() and is cleared by the next begin().
 */
#include "server/sql/RequestLimits.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

namespace {
thread_local RequestLimits *t_requestLimits = nullptr;
// Virtual-machine steps between two looks at the clock: a few microseconds of work.
constexpr int kRequestLimitsSteps = 1000;
} // namespace

RequestLimits::RequestLimits(int budgetMs, qint64 maxRows, qint64 maxBytes)
    : m_budgetMs(budgetMs), m_maxRows(maxRows), m_maxBytes(maxBytes)
{
}

RequestLimits::~RequestLimits()
{
    // SQLite keeps a raw pointer to this object, so the handler is taken off before the object
    // goes; the connection must still be open here.
    if (m_handle)
        sqlite3_progress_handler(static_cast<sqlite3 *>(m_handle), 0, nullptr, nullptr);
    if (t_requestLimits == this)
        t_requestLimits = nullptr;
}

bool RequestLimits::install(const QSqlDatabase &db, QString *error)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0) {
        if (error)
            *error = QStringLiteral("The database connection is not an open SQLite connection");
        return false;
    }
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3_progress_handler(h, kRequestLimitsSteps, &RequestLimits::onProgress, this);
    m_handle = h;
    t_requestLimits = this;
    return true;
}

void RequestLimits::begin(const QElapsedTimer &since)
{
    if (since.isValid())
        m_timer = since;
    else
        m_timer.start();
    m_rows = 0;
    m_breach = Breach::None;
    m_active = true;
}

void RequestLimits::end()
{
    m_active = false;
}

int RequestLimits::onProgress(void *self)
{
    auto *limits = static_cast<RequestLimits *>(self);
    if (!limits->m_active || limits->m_budgetMs <= 0)
        return 0;
    // The time breach sticks until begin(), so later statements of the same request are
    // interrupted too. A nonzero return makes SQLite stop the statement.
    if (limits->m_breach == Breach::Time || limits->m_timer.elapsed() > limits->m_budgetMs) {
        limits->m_breach = Breach::Time;
        return 1;
    }
    return 0;
}

bool RequestLimits::addRow(qint64 bytes)
{
    if (!m_active)
        return true;
    // Counts the rows of all tables since begin(), whereas `bytes` is whatever size the caller
    // passes. With a cap of 100 rows the 101st call is refused.
    ++m_rows;
    if (m_maxRows > 0 && m_rows > m_maxRows) {
        m_breach = Breach::Rows;
        return false;
    }
    if (m_maxBytes > 0 && bytes > m_maxBytes) {
        m_breach = Breach::Bytes;
        return false;
    }
    return true;
}

void RequestLimits::refuseValue(const QString &column)
{
    // An earlier breach is kept, so a bad value never replaces the reason already recorded.
    if (!m_active || m_breach != Breach::None)
        return;
    m_breach = Breach::Value;
    m_column = column;
}

bool RequestLimits::admitsRows(qint64 rows)
{
    // Weighs this read alone, without the rows counted so far; exactly the cap still passes.
    if (!m_active || m_maxRows <= 0 || rows <= m_maxRows)
        return true;
    m_breach = Breach::Rows;
    return false;
}

QString RequestLimits::refusal() const
{
    switch (m_breach) {
    case Breach::None:
        return {};
    case Breach::Time:
        // Rounds up to whole seconds: a budget of 1500 ms reads as 2.
        return QStringLiteral("操作超过了%1秒的时间限制，已被终止，请缩小查询范围后重试！")
            .arg(QString::number((m_budgetMs + 999) / 1000));
    case Breach::Rows:
        return QStringLiteral("查询结果超过了%1行，请缩小查询范围后重试！").arg(QString::number(m_maxRows));
    case Breach::Bytes:
        return QStringLiteral("返回的数据太多，请缩小查询范围后重试！");
    case Breach::Value:
        return QStringLiteral("数据中“%1”的数值无效，无法读取，请由管理员修正！").arg(m_column);
    }
    return {};
}

RequestLimits *RequestLimits::current()
{
    return t_requestLimits;
}
