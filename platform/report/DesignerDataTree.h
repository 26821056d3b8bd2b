#pragma once

#include <QTreeWidget>

class ReportEngine;

// What a memo may show: the fields of the engine's five print datasets, the report
// functions by category, and the system variables; double-click (or the designer's
// insert command) hands out the expression to insert.
class DesignerDataTree : public QTreeWidget
{
    Q_OBJECT
public:
    enum Role
    {
        InsertionRole = Qt::UserRole + 1
    };

    explicit DesignerDataTree(QWidget *parent = nullptr);

    void fill(ReportEngine &engine);
    static QStringList linkNames(); // "frxDBDataset1" .. "frxDBDataset5"
    static QString fieldExpression(const QString &dataset, const QString &field);
    QString currentInsertion() const; // empty when no leaf is current
    QTreeWidgetItem *findLeaf(const QString &insertion) const;

signals:
    void insertRequested(const QString &text);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};
