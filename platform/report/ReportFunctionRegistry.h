#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>

// The functions a caller offers to templates (AmtToCN and its companions live in the
// client core, which this layer does not know): name → callable, matched without regard
// to case, with the declaration, category and description that the designer lists.
class ReportFunctionRegistry
{
public:
    using Function = std::function<QVariant(const QVariantList &args)>;
    struct Info
    {
        QString name;
        QString declaration;
        QString category;
        QString description;
    };

    void add(const QString &name, Function function, const QString &declaration = {},
             const QString &category = {}, const QString &description = {});
    void remove(const QString &name);
    bool contains(const QString &name) const;
    // false when no function has that name; *result is then untouched.
    bool call(const QString &name, const QVariantList &args, QVariant *result) const;
    QVector<Info> functions() const; // in the order they were added

private:
    struct Entry
    {
        Info info;
        Function function;
    };
    QVector<Entry> m_entries;
    QHash<QString, int> m_index; // lower-case name → entry
};
