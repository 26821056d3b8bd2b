#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class PopupEdit;

// The editor of popup columns: a popup edit whose drop-down is the window's picker panel.
// Before every opening the init handler runs with the cell, so the window can set the
// picker up for it (the picker then writes the pick into the grid's table itself). The
// editor writes its text back only when the operator typed into it, so that closing the
// editor never undoes what the picker wrote.
class PopupColumnDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using InitHandler = std::function<void(const QModelIndex &index, PopupEdit *editor)>;
    // Gets the text typed into the cell in place of the model; the window resolves it.
    using TypedHandler = std::function<void(const QModelIndex &index, const QString &text)>;

    explicit PopupColumnDelegate(QObject *parent = nullptr);

    void setPopupControl(QWidget *panel) { m_panel = panel; }
    QWidget *popupControl() const { return m_panel; }
    void setInitHandler(InitHandler handler) { m_init = std::move(handler); }
    void setTypedHandler(TypedHandler handler) { m_typed = std::move(handler); }
    // Open the drop-down as soon as the editor opens (as a click on the cell's button).
    void setDropDownOnOpen(bool on) { m_dropDownOnOpen = on; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

Q_SIGNALS:
    void initPopup(const QModelIndex &index, PopupEdit *editor);

private:
    QPointer<QWidget> m_panel;
    InitHandler m_init;
    TypedHandler m_typed;
    bool m_dropDownOnOpen = false;
};
