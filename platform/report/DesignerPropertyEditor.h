#pragma once

#include <QHash>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>

class ReportElement;

// Every property of one element, one row each, straight from its property list: a line
// edit for texts and numbers, a check box for yes/no, a list for choices, a colour button.
// An edit is handed out as propertyEdited; the designer applies and records it.
class DesignerPropertyEditor : public QTableWidget
{
    Q_OBJECT
public:
    explicit DesignerPropertyEditor(QWidget *parent = nullptr);

    void setElement(ReportElement *element); // rebuilds the rows
    ReportElement *element() const { return m_element; }
    void refresh(); // values from the element, rows kept
    // Hands out what was typed but not yet confirmed (a toolbar button takes no focus).
    void commitPending();
    // Offered in a list for a text property (the dataset names of a band).
    void setTextChoices(const QString &name, const QStringList &choices) { m_choices.insert(name, choices); }
    QWidget *editor(const QString &name) const; // object name "property_" + name
    static QString caption(const QString &name);

signals:
    void propertyEdited(const QString &name, const QVariant &value);

private:
    QWidget *makeEditor(int row, const QString &name);
    void setEditorValue(QWidget *editor, const QVariant &value);

    ReportElement *m_element = nullptr;
    QHash<QString, QStringList> m_choices;
    QHash<QString, QWidget *> m_editors;
};
