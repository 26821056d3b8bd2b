#pragma once

#include "server/rules/EndpointOutcome.h"

#include <optional>

class EndpointContext;

// The category trees' writes (AA_Tree1/) on aa_goodstype and aa_companytype: insert a
// category (treeflag "0"), change one (treeflag "1"), delete them all (treeflag "2").
// The server keeps levelcode: the parent's level code followed by three digits of the
// category's own place among its siblings, so that a subtree's codes share its prefix.
// A category saved without a code gets its level code as its code.
class TreeEndpoints
{
public:
    explicit TreeEndpoints(const EndpointContext &context) : m_context(context) {}
    void addTo(EndpointHandlers &handlers);

    EndpointOutcome tree1(const JsonValue &request);

    // The text of an SQL string literal ("'it''s'" → "it's"); nothing when the text is
    // no single literal.
    static std::optional<QString> literalText(const QString &sql);

private:
    EndpointOutcome insertNode(const JsonValue &request, const QString &table, const QString &key);
    EndpointOutcome updateNode(const JsonValue &request, const QString &table, const QString &key);
    EndpointOutcome deleteAll(const QString &table);
    // The level code of a new child of parent (-1: the top), or nothing with *why.
    std::optional<QString> childLevel(const QString &table, const QString &key, qint64 parent, qint64 except,
                                      QString *why) const;
    // Gives the category a code of its own when it has none.
    bool ensureCode(const QString &table, const QString &key, qint64 id, QString *why) const;

    const EndpointContext &m_context;
};
