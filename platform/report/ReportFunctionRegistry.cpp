/*
 * Keeps functions in a list that preserves the order of adding, with a hash from lower-case name
 * to list position for lookup. Both must change together, or a name would lead to the wrong
 * function.
 */
#include "platform/report/ReportFunctionRegistry.h"

// A name already present, in whatever case, is replaced in place and keeps its position.
void ReportFunctionRegistry::add(const QString &name, Function function, const QString &declaration,
                                 const QString &category, const QString &description)
{
    const QString key = name.toLower();
    Entry e{{name, declaration, category, description}, std::move(function)};
    if (const auto it = m_index.constFind(key); it != m_index.cend()) {
        m_entries[*it] = std::move(e);
        return;
    }
    m_index.insert(key, int(m_entries.size()));
    m_entries.push_back(std::move(e));
}

void ReportFunctionRegistry::remove(const QString &name)
{
    const auto it = m_index.constFind(name.toLower());
    if (it == m_index.cend())
        return;
    m_entries.removeAt(*it);
    // Removal shifts the later entries, so the positions are rebuilt: without b, c moves from 2 to
    // 1.
    m_index.clear();
    for (int i = 0; i < m_entries.size(); ++i)
        m_index.insert(m_entries[i].info.name.toLower(), i);
}

bool ReportFunctionRegistry::contains(const QString &name) const
{
    return m_index.contains(name.toLower());
}

bool ReportFunctionRegistry::call(const QString &name, const QVariantList &args, QVariant *result) const
{
    const auto it = m_index.constFind(name.toLower());
    // An entry with an empty callable also reports false, although contains finds it.
    if (it == m_index.cend() || !m_entries[*it].function)
        return false;
    const QVariant v = m_entries[*it].function(args);
    if (result)
        *result = v;
    return true;
}

QVector<ReportFunctionRegistry::Info> ReportFunctionRegistry::functions() const
{
    QVector<Info> out;
    for (const Entry &e : m_entries)
        out << e.info;
    return out;
}
