#pragma once

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>

// The limits one request runs under on a worker's connection: a time budget that
// SQLite's progress handler holds every statement to (a statement past it is
// interrupted), and caps on the rows and bytes of the tables a reply carries. One per
// worker thread; the dataset writer finds the current request's limits through
// current(), so every endpoint gets them without being handed them.
class RequestLimits
{
public:
    enum class Breach
    {
        None,
        Time,
        Rows,
        Bytes,
        Value,
    };

    RequestLimits(int budgetMs, qint64 maxRows, qint64 maxBytes);
    ~RequestLimits();
    RequestLimits(const RequestLimits &) = delete;
    RequestLimits &operator=(const RequestLimits &) = delete;

    // Puts the progress handler on the connection and makes these the thread's limits.
    bool install(const QSqlDatabase &db, QString *error);

    // The budget runs from begin() to end(), counted from `since` when it has been started
    // (the request's arrival); outside a request nothing is limited.
    void begin(const QElapsedTimer &since = {});
    void end();
    Breach breach() const { return m_breach; }
    // The words the operator is given for the breach; empty when there is none.
    QString refusal() const;

    // A table of a reply grows by one row, `bytes` long so far: false once a cap is
    // passed (the table must stop there and the request fails).
    bool addRow(qint64 bytes);
    // A table of a reply met a stored number it cannot carry, in `column`: the request
    // fails, asking for the row to be corrected.
    void refuseValue(const QString &column);
    // A read about to give `rows` rows: false, the breach kept, when they pass the row cap;
    // refused so before a row is read or sorted.
    bool admitsRows(qint64 rows);
    qint64 maxRows() const { return m_active ? m_maxRows : 0; }
    qint64 maxBytes() const { return m_maxBytes; }
    int budgetMs() const { return m_budgetMs; }

    // The limits of the request this thread is answering; null outside a worker.
    static RequestLimits *current();

private:
    static int onProgress(void *self);

    int m_budgetMs;
    qint64 m_maxRows;
    qint64 m_maxBytes;
    void *m_handle = nullptr;
    QElapsedTimer m_timer;
    bool m_active = false;
    qint64 m_rows = 0;
    Breach m_breach = Breach::None;
    QString m_column;
};
