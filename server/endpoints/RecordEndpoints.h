#pragma once

#include "server/rules/EndpointOutcome.h"

#include <optional>

class EndpointContext;

// The record saves of the shared request helpers: insert one record with its duplicate
// test (AA_Insert1/), update records with theirs (AA_Update1/), delete records
// (AA_Delete1/), and a record with its detail rows (AA_EditMulit/: goods with their
// customer prices, staff with their rights). Records saved without a code get one by
// the numbering rules. Every fragment goes through the translator.
class RecordEndpoints
{
public:
    explicit RecordEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome insert1(const JsonValue &request);
    EndpointOutcome update1(const JsonValue &request);
    EndpointOutcome delete1(const JsonValue &request);
    EndpointOutcome editMulit(const JsonValue &request);

    // "编号已存在，请重新输入！" and the like: the caption of a duplicate refusal.
    static QString duplicateMessage(const QString &caption);
    // The caption of the field a duplicate test names ("tablecode='A1'" → "编号").
    static QString captionOf(const QString &condition);

private:
    struct Insert
    {
        QString table;
        QString columns;
        QString values;
        QString condition; // the duplicate test
        QString repeat;    // its caption
        bool numbered = false;
        qint64 kind = 0; // the numbering kind when numbered
    };
    std::optional<qint64> insertRecord(const Insert &insert, qint64 opId, QString *why) const;
    // Updates the rows of condition after the duplicate test, only the row whose `key`
    // is `id` when a key is given; false with *why when refused. Refuses when no row was
    // found.
    bool updateRecord(const QString &table, const QString &set, const QString &checkId,
                      const QString &checkField, const QString &condition, const QString &repeat,
                      QString *why, const QString &key = {}, qint64 id = 0) const;

    const EndpointContext &m_context;
};
