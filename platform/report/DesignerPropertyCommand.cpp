/*
 * Undoes and redoes property edits by restoring each element's snapshot from before or after the
 * change, then calls m_changed once.
 */
#include "platform/report/DesignerPropertyCommand.h"

#include "platform/report/DesignerSnapshot.h"

DesignerPropertyCommand::DesignerPropertyCommand(QVector<Change> changes, std::function<void()> changed,
                                                 const QString &text, int mergeId)
    : QUndoCommand(text), m_changes(std::move(changes)), m_changed(std::move(changed)), m_mergeId(mergeId)
{
}

void DesignerPropertyCommand::redo()
{
    for (const Change &c : m_changes)
        DesignerSnapshot::restore(*c.element, c.after);
    if (m_changed)
        m_changed();
}

void DesignerPropertyCommand::undo()
{
    // Reversed so that an element listed twice ends at its earliest state.
    for (auto it = m_changes.crbegin(); it != m_changes.crend(); ++it)
        DesignerSnapshot::restore(*it->element, it->before);
    if (m_changed)
        m_changed();
}

bool DesignerPropertyCommand::mergeWith(const QUndoCommand *other)
{
    // QUndoStack merges only commands whose id() values match, which the cast relies on.
    const auto *o = static_cast<const DesignerPropertyCommand *>(other);
    if (o->m_changes.size() != m_changes.size())
        return false;
    for (qsizetype i = 0; i < m_changes.size(); ++i)
        if (o->m_changes[i].element != m_changes[i].element)
            return false;
    // Keeping the first before and taking the last after joins 10 to 11 and 11 to 12 into one step
    // from 10 to 12.
    for (qsizetype i = 0; i < m_changes.size(); ++i)
        m_changes[i].after = o->m_changes[i].after;
    return true;
}
