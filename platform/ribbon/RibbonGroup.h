#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

// One group of a ribbon page: a row of large tool buttons over an optional caption. Each
// button shows an action and is named after it, so that tests and the owner find it.
class RibbonGroup : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonGroup(const QString &caption, QWidget *parent = nullptr);

    QString caption() const;
    // A large button for the action (icon above text).
    QToolButton *addButton(QAction *action);
    // A large button that opens the menu; the action gives its caption, name and enabled
    // state.
    QToolButton *addMenuButton(QAction *action, QMenu *menu);
    const QList<QToolButton *> &buttons() const { return m_buttons; }

private:
    QToolButton *makeButton(QAction *action);

    QHBoxLayout *m_row;
    QLabel *m_caption;
    QList<QToolButton *> m_buttons;
};
