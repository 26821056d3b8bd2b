/*
 * Takes a scrolling list over from a web page and scrolls it as a widget. The script stops the
 * page's marquee and describes it; takeOver() turns the description into items, look and geometry,
 * and layoutItems() wraps the items into lines. Painting and hit testing both read those lines,
 * shifted by the shared m_offset, which a timer moves. Only updateScrolling() starts that timer,
 * after weighing the step amount, the mouse and onScreen(); window events, shows, paints and the
 * mouse leaving call it again, so a stopped marquee resumes.
 */
#include "shell/NoticeMarquee.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QToolTip>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cmath>

// One item laid out in the widget's width: its lines, top and height within the items.
struct NoticeMarquee::Laid
{
    // Its lines are placed relative to the item's top but already include the left margin, so
    // drawing and hit testing add only a vertical shift.
    QTextLayout layout;
    int top = 0;
    int height = 0;
};

namespace {

// The shortest step a marquee without "truespeed" takes, as browsers keep it.
constexpr int kMinimumStepMs = 60;

// A CSS colour as getComputedStyle gives it: "rgb(r, g, b)" or "rgba(r, g, b, a)".
QColor cssColor(const QString &text, const QColor &fallback)
{
    static const QRegularExpression rgb(
        QStringLiteral(R"(^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([\d.]+)\s*)?\)$)"));
    const QRegularExpressionMatch m = rgb.match(text.trimmed());
    if (!m.hasMatch())
        return fallback;
    QColor c(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (m.lastCapturedIndex() >= 4 && !m.captured(4).isEmpty())
        c.setAlphaF(m.captured(4).toDouble());
    return c;
}

// A CSS font-family list as Qt's family list, quotes taken off.
QStringList cssFamilies(const QString &text)
{
    QStringList families;
    for (QString f : text.split(u',', Qt::SkipEmptyParts)) {
        f = f.trimmed();
        // Only a matching pair comes off: '"My Font", serif' gives My Font and serif. The size
        // check keeps a lone quote from counting as its own pair.
        if (f.size() >= 2 && (f.front() == u'"' || f.front() == u'\'') && f.back() == f.front())
            f = f.mid(1, f.size() - 2);
        if (!f.isEmpty())
            families.append(f);
    }
    return families;
}

// A number from the script, rounded to a whole one: 14.5 gives 15. The fallback covers a missing
// key, which would otherwise read as 0, and the -1 the script sends for values such as "normal".
int pixels(const QVariantMap &m, const char *key, int fallback)
{
    const double v = m.value(QLatin1String(key)).toDouble();
    return v >= 0 && std::isfinite(v) && m.contains(QLatin1String(key)) ? int(std::lround(v)) : fallback;
}

} // namespace

NoticeMarquee::NoticeMarquee(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticeMarquee"));
    // Every pixel is drawn here: nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    hide();
}

// Defined here because Laid is complete only in this file, and the unique_ptr in m_laid needs that
// to delete it.
NoticeMarquee::~NoticeMarquee() = default;

// The checks come before m.stop(), so a marquee that does not fit keeps running in the page. The
// background comes from the marquee or its nearest ancestor that has one, since the widget has to
// cover the page with it. A row without a link gets an empty code and title.
QString NoticeMarquee::takeOverScript()
{
    return QStringLiteral(R"JS((function () {
  var m = document.querySelector("marquee");
  var named = function (name, fallback) { return (m.getAttribute(name) || fallback).toLowerCase(); };
  if (!m || named("direction", "left") !== "up" || named("behavior", "scroll") !== "scroll" || m.loop !== -1)
    return null;
  var list = m.querySelector("ul");
  if (!list)
    return null;
  m.stop();
  var px = function (v) { var n = parseFloat(v); return isNaN(n) ? -1 : n; };
  var back = "";
  for (var e = m; e && !back; e = e.parentElement) {
    var c = getComputedStyle(e).backgroundColor;
    if (c && c !== "transparent" && c !== "rgba(0, 0, 0, 0)")
      back = c;
  }
  if (!back)
    back = getComputedStyle(document.documentElement).backgroundColor;
  var rows = list.querySelectorAll("li"), items = [];
  for (var i = 0; i < rows.length; ++i) {
    var a = rows[i].querySelector("a");
    items.push({code: a ? a.getAttribute("href") || "" : "", title: a ? a.getAttribute("title") || "" : "",
                text: rows[i].textContent.replace(/\s+/g, " ").trim()});
  }
  var text = getComputedStyle(list.querySelector("a") || list.querySelector("li") || list);
  var row = getComputedStyle(list.querySelector("li") || list), box = getComputedStyle(list);
  var r = m.getBoundingClientRect();
  return {x: r.left, y: r.top, width: r.width, height: r.height,
          amount: m.scrollAmount, delay: m.scrollDelay, trueSpeed: m.trueSpeed, items: items,
          fontFamily: text.fontFamily, fontSize: px(text.fontSize), fontWeight: px(text.fontWeight),
          color: text.color, background: back, lineHeight: px(row.lineHeight),
          marginTop: px(box.marginTop), marginLeft: px(box.marginLeft),
          marginRight: px(box.marginRight), marginBottom: px(box.marginBottom)};
})())JS");
}

bool NoticeMarquee::takeOver(const QVariant &marquee)
{
    const QVariantMap m = marquee.toMap();
    // The script's null arrives as an empty map. m_items and m_offset are kept, so a later
    // takeover of the same list goes on from where it stood.
    if (m.isEmpty()) {
        m_timer.stop();
        hide();
        return false;
    }
    QList<Item> items;
    for (const QVariant &v : m.value(QStringLiteral("items")).toList()) {
        const QVariantMap i = v.toMap();
        items.append({i.value(QStringLiteral("code")).toString(), i.value(QStringLiteral("title")).toString(),
                      i.value(QStringLiteral("text")).toString()});
    }
    // Compared before m_items is replaced. Code, title and text must match in the same order; only
    // then is the offset kept, so a repeated takeover does not send the notices back to the bottom
    // edge.
    const bool sameItems =
        items.size() == m_items.size() &&
        std::equal(items.begin(), items.end(), m_items.begin(), [](const Item &a, const Item &b) {
            return a.code == b.code && a.title == b.title && a.text == b.text;
        });
    m_items = items;

    QFont font = this->font();
    const QStringList families = cssFamilies(m.value(QStringLiteral("fontFamily")).toString());
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(std::max(1, pixels(m, "fontSize", 12)));
    font.setWeight(QFont::Weight(std::clamp(pixels(m, "fontWeight", 400), 100, 900)));
    m_font = font;
    m_color = cssColor(m.value(QStringLiteral("color")).toString(), palette().color(QPalette::WindowText));
    m_background = cssColor(m.value(QStringLiteral("background")).toString(), Qt::white);
    // The widget promises opaque painting; a translucent fill would let earlier steps show
    // through.
    if (m_background.alpha() < 255)
        m_background = Qt::white;
    m_lineHeight = pixels(m, "lineHeight", 0);
    m_marginTop = pixels(m, "marginTop", 0);
    m_marginLeft = pixels(m, "marginLeft", 0);
    m_marginRight = pixels(m, "marginRight", 0);
    m_marginBottom = pixels(m, "marginBottom", 0);
    m_amount = std::max(0, pixels(m, "amount", 6));
    // A delay of 20 becomes 60 below, or stays 20 with trueSpeed; a delay of 0 with trueSpeed
    // becomes 1.
    m_stepMs = std::max(1, pixels(m, "delay", 85));
    if (m_stepMs < kMinimumStepMs && !m.value(QStringLiteral("trueSpeed")).toBool())
        m_stepMs = kMinimumStepMs;

    const QRect place(pixels(m, "x", 0), pixels(m, "y", 0), pixels(m, "width", 0), pixels(m, "height", 0));
    setGeometry(place);
    // Needed although a resize lays out too: an unchanged size brings no resize event, yet the
    // items or the font may differ.
    layoutItems();
    if (!sameItems)
        m_offset = height();
    // The old index may now mean another item, or lie past the end.
    setHovered(-1);
    show();
    raise();
    m_timer.stop(); // a changed delay takes effect at once
    updateScrolling();
    update();
    return true;
}

// Stacks the items, each in its own wrapped layout. With a line height of 20 and a top margin of
// 5, a first item of two lines gets top 5 and height 40, and the next starts at 45. The tops leave
// m_offset out, so a step needs no new layout.
void NoticeMarquee::layoutItems()
{
    m_laid.clear();
    const QFontMetrics fm(m_font);
    const int line = m_lineHeight > 0 ? m_lineHeight : fm.height();
    const int width = std::max(1, this->width() - m_marginLeft - m_marginRight);
    int top = m_marginTop;
    for (const Item &item : std::as_const(m_items)) {
        auto laid = std::make_unique<Laid>();
        laid->layout.setText(item.text);
        laid->layout.setFont(m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        laid->layout.setTextOption(option);
        laid->layout.beginLayout();
        int y = 0;
        for (QTextLine l = laid->layout.createLine(); l.isValid(); l = laid->layout.createLine()) {
            l.setLineWidth(width);
            // The text in the middle of its line box, as CSS places it.
            l.setPosition(QPointF(m_marginLeft, y + (line - l.height()) / 2));
            y += line;
        }
        laid->layout.endLayout();
        laid->top = top;
        laid->height = y;
        top += y;
        m_laid.push_back(std::move(laid));
    }
    m_contentHeight = top + m_marginBottom;
}

// Hits only the text itself: naturalTextRect() is as wide as the words, so the blank rest of a
// line gives -1. The vertical shift must stay the same as in paintEvent().
int NoticeMarquee::itemAt(const QPoint &point) const
{
    for (size_t i = 0; i < m_laid.size(); ++i) {
        const Laid &laid = *m_laid[i];
        for (int l = 0; l < laid.layout.lineCount(); ++l) {
            const QTextLine line = laid.layout.lineAt(l);
            const QRectF box = line.naturalTextRect().translated(0, m_offset + laid.top);
            if (box.contains(point))
                return int(i);
        }
    }
    return -1;
}

void NoticeMarquee::setHovered(int item)
{
    if (item == m_hovered)
        return;
    m_hovered = item;
    setCursor(item >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

bool NoticeMarquee::onScreen() const
{
    if (!isVisible() || m_items.isEmpty() || width() <= 0 || height() <= 0)
        return false;
    QWidget *top = window();
    if (top->isMinimized())
        return false;
    if (const QWindow *handle = top->windowHandle(); !handle || !handle->isExposed())
        return false;
    // Covered by a window in front inside the main window (another tab's, a dialog's)?
    const QRect r = rect().adjusted(0, 0, -1, -1);
    // The centre and the corners are sampled; childAt() gives the topmost child at each, and one
    // point that reaches this widget or a child of it is enough.
    for (const QPoint &p : {r.center(), r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const QWidget *at = top->childAt(mapTo(top, p));
        if (at == this || isAncestorOf(at))
            return true;
    }
    return false;
}

void NoticeMarquee::updateScrolling()
{
    // A running timer is left alone, since starting it again would begin its interval anew. A new
    // m_stepMs therefore takes effect only once the timer was stopped, as takeOver() does.
    const bool run = m_amount > 0 && !m_mouseIn && onScreen();
    if (run && !m_timer.isActive())
        m_timer.start(m_stepMs, this);
    else if (!run)
        m_timer.stop();
}

// Moves the event filter to the present window and its native handle, either of which can be
// replaced during the widget's life. The QPointers turn null when a watched object is deleted, so
// no filter is removed from a dead one. Does nothing when neither changed.
void NoticeMarquee::watchWindow()
{
    QWidget *top = window();
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    QWindow *handle = top->windowHandle();
    if (handle != m_watchedHandle) {
        if (m_watchedHandle)
            m_watchedHandle->removeEventFilter(this);
        m_watchedHandle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
}

bool NoticeMarquee::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int i = itemAt(help->pos());
        if (i >= 0 && !m_items[i].title.isEmpty())
            QToolTip::showText(help->globalPos(), m_items[i].title, this);
        else
            QToolTip::hideText();
        // Handled in both cases; otherwise the event would go on to the parent, which might show a
        // tip of its own.
        return true;
    }
    if (event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

bool NoticeMarquee::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Expose:
        if (watched == m_watchedWindow || watched == m_watchedHandle)
            updateScrolling();
        break;
    case QEvent::PlatformSurface:
        // The window's handle is made or gone: watch the new one.
        if (watched == m_watchedWindow)
            watchWindow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void NoticeMarquee::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    p.setPen(m_color);
    for (size_t i = 0; i < m_laid.size(); ++i) {
        const Laid &laid = *m_laid[i];
        const int top = m_offset + laid.top;
        if (top + laid.height <= 0 || top >= height())
            continue;
        QList<QTextLayout::FormatRange> formats;
        if (int(i) == m_hovered) {
            QTextCharFormat underline;
            underline.setFontUnderline(true);
            // The range spans the whole text, so a wrapped item is underlined on all its lines.
            // Passed in at draw time, it needs no new layout.
            formats.append({0, int(laid.layout.text().size()), underline});
        }
        laid.layout.draw(&p, QPointF(0, top), formats);
    }
    // Shown again after it was covered, minimised or hidden: the steps go on.
    if (!m_timer.isActive())
        updateScrolling();
}

void NoticeMarquee::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutItems();
}

void NoticeMarquee::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return QWidget::timerEvent(event);
    // Another child widget coming in front sends this one no event, so each step looks again. The
    // paint that follows uncovering restarts the timer.
    if (!onScreen()) {
        m_timer.stop();
        return;
    }
    // With a height of 100, a content height of 60 and an amount of 6, the 27th step from 100
    // reaches -62, which is past -60, and the offset returns to 100.
    m_offset -= m_amount;
    // Past the top edge: in again from below.
    if (m_offset + m_contentHeight <= 0)
        m_offset = height();
    update();
}

void NoticeMarquee::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
    updateScrolling();
}

void NoticeMarquee::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void NoticeMarquee::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Set before updateScrolling(), which reads it. With the steps stopped, the item found here
    // stays under a resting mouse.
    m_mouseIn = true;
    setHovered(itemAt(event->position().toPoint()));
    updateScrolling();
}

void NoticeMarquee::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_mouseIn = false;
    setHovered(-1);
    updateScrolling();
}

void NoticeMarquee::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(itemAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void NoticeMarquee::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int i = itemAt(event->position().toPoint());
        // An item without a link has an empty code and emits nothing.
        if (i >= 0 && !m_items[i].code.isEmpty())
            emit linkActivated(m_items[i].code);
    }
    QWidget::mouseReleaseEvent(event);
}
