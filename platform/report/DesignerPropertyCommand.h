#pragma once

#include <QUndoCommand>
#include <QVariant>
#include <QVector>

#include <functional>

class ReportElement;

// A change of the properties of some elements (geometry included): the states before and
// after, as snapshots. The caller makes the change first and records it; redo then only
// confirms it. Successive nudges of the same elements merge into one step.
class DesignerPropertyCommand : public QUndoCommand
{
public:
    struct Change
    {
        ReportElement *element = nullptr;
        QVector<QVariant> before;
        QVector<QVariant> after;
    };
    static constexpr int kNudgeId = 1;

    DesignerPropertyCommand(QVector<Change> changes, std::function<void()> changed, const QString &text,
                            int mergeId = -1);

    void redo() override;
    void undo() override;
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    QVector<Change> m_changes;
    std::function<void()> m_changed;
    int m_mergeId;
};
