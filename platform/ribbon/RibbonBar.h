#pragma once

#include <QList>
#include <QWidget>

class QMenu;
class QTabWidget;
class QToolButton;
class RibbonPage;

// The menu of a main window: an application button with its drop-down menu, then tabs of
// grouped large tool buttons. The buttons show actions that the owner keeps; disabling an
// action disables its button.
class RibbonBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonBar(QWidget *parent = nullptr);

    QToolButton *applicationButton() const { return m_appButton; }
    QMenu *applicationMenu() const { return m_appMenu; }
    void setApplicationButtonText(const QString &text);

    RibbonPage *addPage(const QString &caption);
    int pageCount() const { return int(m_pages.size()); }
    RibbonPage *page(int index) const { return m_pages.value(index); }
    const QList<RibbonPage *> &pages() const { return m_pages; }
    int currentPage() const;
    void setCurrentPage(int index);
    QTabWidget *tabs() const { return m_tabs; }

private:
    QToolButton *m_appButton;
    QMenu *m_appMenu;
    QTabWidget *m_tabs;
    QList<RibbonPage *> m_pages;
};
