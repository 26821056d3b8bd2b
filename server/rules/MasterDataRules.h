#pragma once

#include <QList>
#include <QString>

#include <optional>

class RuleContext;

// What the master data keeps whole whatever a client's fragment says: a category keeps its
// sub-categories until they are deleted first, a customer whom a bill names stays, and a
// goods record has at most one price of its own per customer. The checks count, inside the
// request's transaction, what a write must not leave behind; the caller rolls back on a
// refusal.
class MasterDataRules
{
public:
    // Taken before a delete on `table`: the counts the delete must not raise.
    static MasterDataRules beforeDelete(const RuleContext &context, const QString &table);
    // After the delete: the refusal when it left children without their category or bills
    // without their customer; nothing when all is whole (or the table has no rule).
    std::optional<QString> afterDelete(QString *why) const;

    // After a goods record's customer prices were saved: the refusal when one customer
    // has two prices of this goods.
    static std::optional<QString> goodsPriceRefusal(const RuleContext &context, qint64 goodsId, QString *why);

private:
    struct Rule
    {
        QString countSql; // rows left dangling
        QString refusal;
        qint64 before = 0;
    };
    explicit MasterDataRules(const RuleContext &context) : m_context(&context) {}

    const RuleContext *m_context;
    QList<Rule> m_rules;
    bool m_failed = false;
};
