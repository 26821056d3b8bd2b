#pragma once

#include <QTabWidget>

class SheetTabBar;

// The tabs of a workbook's sheets, one page each. Between beginChange() and endChange()
// any number of pages are added or taken away at the cost of one layout: the tabs are out
// of sight, and each is measured once (SheetTabBar).
class SheetTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit SheetTabWidget(QWidget *parent = nullptr);

    void beginChange();
    void endChange();

private:
    SheetTabBar *m_bar;
    bool m_wasHidden = false;
};
