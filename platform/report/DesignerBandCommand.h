#pragma once

#include <QUndoCommand>
#include <QVector>

#include <functional>
#include <memory>

class ReportBand;
class ReportPage;

// Puts a band into a page or takes bands out; a band taken out, with its objects, lives in
// the command meanwhile.
class DesignerBandCommand : public QUndoCommand
{
public:
    DesignerBandCommand(const QString &text, std::function<void()> changed);
    ~DesignerBandCommand() override;

    void addInsert(std::unique_ptr<ReportBand> band, ReportPage *page, int index);
    void addRemove(ReportBand *band, ReportPage *page);
    void addMove(ReportBand *band, ReportPage *page, int toIndex); // to another place in the page's order
    bool isEmpty() const { return m_entries.isEmpty(); }

    void redo() override;
    void undo() override;

private:
    struct Entry
    {
        ReportBand *band = nullptr;
        ReportPage *page = nullptr;
        int index = -1;
        bool insert = false;
        int moveTo = -1; // not -1: a move within the page
    };
    void takeOut(Entry &e);
    void putIn(const Entry &e);

    QVector<Entry> m_entries;
    std::vector<std::unique_ptr<ReportBand>> m_held;
    std::function<void()> m_changed;
};
