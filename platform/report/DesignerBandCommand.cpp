/*
 * Inserts, removes and moves report bands as one undoable step. The add methods only record
 * entries, which must be complete before the command is pushed, since QUndoStack runs redo() at
 * once. redo() applies them in order and undo() reverses them from the last, so each index meets
 * the list it was recorded for. Ownership passes between the page and m_held; entries hold plain
 * pointers.
 */
#include "platform/report/DesignerBandCommand.h"

#include "platform/report/ReportPage.h"

DesignerBandCommand::DesignerBandCommand(const QString &text, std::function<void()> changed)
    : QUndoCommand(text), m_changed(std::move(changed))
{
}

DesignerBandCommand::~DesignerBandCommand() = default;

void DesignerBandCommand::addInsert(std::unique_ptr<ReportBand> band, ReportPage *page, int index)
{
    m_entries << Entry{band.get(), page, index, true, -1};
    m_held.push_back(std::move(band));
}

void DesignerBandCommand::addRemove(ReportBand *band, ReportPage *page)
{
    m_entries << Entry{band, page, -1, false, -1};
}

void DesignerBandCommand::addMove(ReportBand *band, ReportPage *page, int toIndex)
{
    m_entries << Entry{band, page, -1, false, toIndex};
}

void DesignerBandCommand::takeOut(Entry &e)
{
    auto &bands = e.page->bands;
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].get() == e.band) {
            m_held.push_back(std::move(bands[i]));
            bands.erase(bands.begin() + qsizetype(i));
            // Remembered so that putIn() can restore the band to this place.
            e.index = int(i);
            return;
        }
    }
}

void DesignerBandCommand::putIn(const Entry &e)
{
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (it->get() == e.band) {
            auto &bands = e.page->bands;
            // An index of -1 or past the end appends the band.
            const int at = e.index < 0 || e.index > int(bands.size()) ? int(bands.size()) : e.index;
            bands.insert(bands.begin() + at, std::move(*it));
            m_held.erase(it);
            return;
        }
    }
}

void DesignerBandCommand::redo()
{
    for (Entry &e : m_entries) {
        if (e.moveTo >= 0) {
            takeOut(e);
            // The target counts places after the removal: moving A to 2 in A, B, C gives B, C, A.
            putIn(Entry{e.band, e.page, e.moveTo, false, -1});
        } else if (e.insert)
            putIn(e);
        else
            takeOut(e);
    }
    if (m_changed)
        m_changed();
}

void DesignerBandCommand::undo()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->moveTo >= 0) {
            // A temporary entry receives the current place, so the original index in *it survives
            // for putIn().
            Entry moved{it->band, it->page, -1, false, -1};
            takeOut(moved);
            putIn(*it);
        } else if (it->insert)
            takeOut(*it);
        else
            putIn(*it);
    }
    if (m_changed)
        m_changed();
}
