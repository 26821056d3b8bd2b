#pragma once

#include <QUndoCommand>
#include <QVector>

#include <functional>
#include <memory>

class ReportBand;
class ReportObject;

// Puts objects into bands, takes them out, or moves them from one band to another. An
// object taken out lives in the command, so that every other step of the undo history
// may keep pointing at it.
class DesignerObjectCommand : public QUndoCommand
{
public:
    struct Entry
    {
        ReportObject *object = nullptr;
        ReportBand *from = nullptr; // null: a new object
        ReportBand *to = nullptr;   // null: removed
        int fromIndex = -1;
        int toIndex = -1; // -1: at the end (the top of the band's drawing order)
    };

    DesignerObjectCommand(const QString &text, std::function<void()> changed);
    ~DesignerObjectCommand() override;

    // A new object, owned by the command until redo puts it into the band.
    void addInsert(std::unique_ptr<ReportObject> object, ReportBand *band, int index = -1);
    void addRemove(ReportObject *object, ReportBand *band);
    void addMove(ReportObject *object, ReportBand *from, ReportBand *to);
    bool isEmpty() const { return m_entries.isEmpty(); }

    void redo() override;
    void undo() override;

private:
    std::unique_ptr<ReportObject> take(ReportObject *object, ReportBand *band, int *index);
    void put(std::unique_ptr<ReportObject> object, ReportBand *band, int index);

    QVector<Entry> m_entries;
    std::vector<std::unique_ptr<ReportObject>> m_held;
    std::function<void()> m_changed;
};
