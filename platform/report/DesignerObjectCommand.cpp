/*
 * Moves ownership of report objects between bands and the command itself, one Entry per object.
 * The add functions only record entries, so they must be called before the command is pushed,
 * which runs redo(). Both redo() and undo() pass each object through take() and put(), where a
 * null band stands for m_held, and then call m_changed once.
 */
#include "platform/report/DesignerObjectCommand.h"

#include "platform/report/ReportBand.h"

DesignerObjectCommand::DesignerObjectCommand(const QString &text, std::function<void()> changed)
    : QUndoCommand(text), m_changed(std::move(changed))
{
}

// Defined here because destroying m_held needs the complete ReportObject type, which the header
// only declares.
DesignerObjectCommand::~DesignerObjectCommand() = default;

void DesignerObjectCommand::addInsert(std::unique_ptr<ReportObject> object, ReportBand *band, int index)
{
    Entry e;
    e.object = object.get();
    e.to = band;
    e.toIndex = index;
    m_held.push_back(std::move(object));
    m_entries << e;
}

void DesignerObjectCommand::addRemove(ReportObject *object, ReportBand *band)
{
    Entry e;
    e.object = object;
    e.from = band;
    m_entries << e;
}

void DesignerObjectCommand::addMove(ReportObject *object, ReportBand *from, ReportBand *to)
{
    Entry e;
    e.object = object;
    e.from = from;
    e.to = to;
    m_entries << e;
}

std::unique_ptr<ReportObject> DesignerObjectCommand::take(ReportObject *object, ReportBand *band, int *index)
{
    if (band) {
        for (size_t i = 0; i < band->objects.size(); ++i) {
            if (band->objects[i].get() == object) {
                std::unique_ptr<ReportObject> out = std::move(band->objects[i]);
                band->objects.erase(band->objects.begin() + qsizetype(i));
                if (index)
                    *index = int(i);
                return out;
            }
        }
        return nullptr;
    }
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (it->get() == object) {
            std::unique_ptr<ReportObject> out = std::move(*it);
            m_held.erase(it);
            return out;
        }
    }
    return nullptr;
}

void DesignerObjectCommand::put(std::unique_ptr<ReportObject> object, ReportBand *band, int index)
{
    if (!object)
        return;
    if (!band) {
        m_held.push_back(std::move(object));
        return;
    }
    // -1 or an index past the end appends, so begin() + index stays within the vector.
    if (index < 0 || index > int(band->objects.size()))
        band->objects.push_back(std::move(object));
    else
        band->objects.insert(band->objects.begin() + index, std::move(object));
}

void DesignerObjectCommand::redo()
{
    for (Entry &e : m_entries) {
        std::unique_ptr<ReportObject> o = take(e.object, e.from, &e.fromIndex);
        put(std::move(o), e.to, e.toIndex);
    }
    if (m_changed)
        m_changed();
}

void DesignerObjectCommand::undo()
{
    // Reverse order makes the recorded indexes fit again. Removing A and B from [A, B, C] records
    // 0 for both; putting back B, then A, restores [A, B, C], while forward order would give [B,
    // A, C].
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        std::unique_ptr<ReportObject> o = take(it->object, it->to, nullptr);
        put(std::move(o), it->from, it->fromIndex);
    }
    if (m_changed)
        m_changed();
}
