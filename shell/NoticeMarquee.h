#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QTextLayout;
class QVariant;
class QWindow;

// The navigation page's scrolling notices, drawn by the window itself over the page's
// marquee, which it stops: a step of the web view would draw the whole view again, a step
// here only this widget's own rect. It scrolls as the marquee would (upwards, its scroll
// amount every scroll delay, a delay under 60 ms counting as 60 without "truespeed", the
// items starting below the bottom edge and starting again once past the top), stops while
// the mouse rests on it, and takes no steps while nothing of it can be seen: the window
// minimised, hidden or covered, or another tab in front. A click on an item runs its link.
class NoticeMarquee : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString code;  // the link's href, such as "ShowForm_NBGG7"
        QString title; // its tool tip
        QString text;
    };

    explicit NoticeMarquee(QWidget *parent = nullptr);
    ~NoticeMarquee() override;

    // The page script that hands its marquee over: stops it and returns its place in the
    // view, its steps, its items and their look; null when the page has no marquee this
    // widget can stand in for (one that scrolls upwards for ever, holding a list).
    static QString takeOverScript();
    // Stands in for the marquee the script described, keeping its position when the items
    // are the same; false, and hidden, for null.
    bool takeOver(const QVariant &marquee);

    QList<Item> items() const { return m_items; }
    int stepMs() const { return m_stepMs; }
    // Where the items' top stands, from the widget's top.
    int offset() const { return m_offset; }
    // Steps are being taken.
    bool isScrolling() const { return m_timer.isActive(); }

signals:
    void linkActivated(const QString &code);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Laid;
    void layoutItems();
    // The item under the point (widget coordinates), or -1.
    int itemAt(const QPoint &point) const;
    void setHovered(int item);
    // Something of it shows on a window that is on screen.
    bool onScreen() const;
    // Starts or stops the steps as the widget now stands.
    void updateScrolling();
    void watchWindow();

    QList<Item> m_items;
    std::vector<std::unique_ptr<Laid>> m_laid;
    QFont m_font;
    QColor m_color;
    QColor m_background;
    int m_lineHeight = 0;
    int m_marginTop = 0, m_marginLeft = 0, m_marginRight = 0, m_marginBottom = 0;
    int m_contentHeight = 0;
    int m_amount = 1;
    int m_stepMs = 60;
    int m_offset = 0;
    int m_hovered = -1;
    bool m_mouseIn = false;
    QBasicTimer m_timer;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWindow> m_watchedHandle;
};
