/*
 * Does in code what a window frame would do: moving the window, outlining it and shaping its
 * corners. Drags arrive by two routes, the dialog's own mouse events and an event filter on marked
 * child widgets, and both share m_dragging and m_dragOffset. The mask follows the size, while
 * centring happens at the first show. The footer signals lead to the notice and the site link,
 * each handed to a replaceable function shared by all dialogs, with a Qt default when none is set.
 */
#include "platform/widgets/FramelessDialog.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {
// Name of the dynamic property that addDragHandle sets and eventFilter reads back; the two must
// agree on it.
constexpr const char *kDragHandle = "framelessDragHandle";

FramelessDialog::UrlOpener &urlOpener()
{
    // Built on first use, so an opener can be set before any dialog exists.
    static FramelessDialog::UrlOpener opener;
    return opener;
}

FramelessDialog::NoticePresenter &noticePresenter()
{
    static FramelessDialog::NoticePresenter presenter;
    return presenter;
}

} // namespace

FramelessDialog::FramelessDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_footerLabel(new QLabel(this)),
      m_siteLabel(new QLabel(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_footerLabel->setObjectName(QStringLiteral("LB_Footer"));
    m_footerLabel->setCursor(Qt::PointingHandCursor);
    m_footerLabel->installEventFilter(this);
    m_footerLabel->hide();

    m_siteLabel->setObjectName(QStringLiteral("LB_Site"));
    m_siteLabel->setCursor(Qt::PointingHandCursor);
    m_siteLabel->setToolTip(QStringLiteral("点击打开官方网站"));
    m_siteLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_siteLabel->installEventFilter(this);
    m_siteLabel->hide();

    connect(this, &FramelessDialog::footerClicked, this, [this] {
        // Without a notice the signal still reaches other listeners, but nothing is shown here.
        if (m_notice.isEmpty())
            return;
        if (noticePresenter())
            noticePresenter()(this, m_notice);
        else
            QMessageBox::information(this, QStringLiteral("提示"), m_notice);
    });
    connect(this, &FramelessDialog::siteClicked, this, [this] { openSiteLink(m_siteUrl); });
}

// Both labels stay hidden until this call, so a dialog that never sets its texts has no footer.
void FramelessDialog::setFooterTexts(const QString &caption, const QString &notice, const QString &siteUrl)
{
    m_notice = notice;
    m_siteUrl = siteUrl;
    m_footerLabel->setText(caption);
    m_siteLabel->setText(siteUrl);
    m_footerLabel->show();
    m_siteLabel->show();
}

void FramelessDialog::addDragHandle(QWidget *widget)
{
    if (!widget)
        return;
    // Marked on the widget itself, so nothing here outlives it.
    widget->setProperty(kDragHandle, true);
    // Qt keeps a filter object once per watched object, so adding the same widget again does not
    // double its events.
    widget->installEventFilter(this);
}

bool FramelessDialog::isOpenableSiteLink(const QUrl &url)
{
    // The host is required as well as the scheme: "https:page" is a valid URL without a host and
    // is refused.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool FramelessDialog::openSiteLink(const QString &address)
{
    // An address typed without a scheme parses as a relative path with no host and is refused too.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!isOpenableSiteLink(url))
        return false;
    // The check above has already run, so a replaced opener receives nothing but http and https
    // URLs.
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

void FramelessDialog::setUrlOpener(UrlOpener opener)
{
    // An empty function restores the default, as openSiteLink tests for one before calling it.
    urlOpener() = std::move(opener);
}

void FramelessDialog::setNoticePresenter(NoticePresenter presenter)
{
    noticePresenter() = std::move(presenter);
}

bool FramelessDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const bool wasDrag = m_dragging;
        m_dragging = false;
        if (watched == m_footerLabel && !wasDrag) {
            emit footerClicked();
            return true;
        }
        if (watched == m_siteLabel && !wasDrag) {
            emit siteClicked();
            return true;
        }
        return false;
    }
    if (watched == m_footerLabel || watched == m_siteLabel || !watched->property(kDragHandle).toBool())
        return QDialog::eventFilter(watched, event);
    // A drag handle moves the window but keeps its own clicks; text boxes never drag.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            startDrag(mouse->globalPosition().toPoint());
    } else if (event->type() == QEvent::MouseMove && m_dragging) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release that went elsewhere leaves m_dragging set; a move without the left button ends
        // such a drag instead of pulling the window along.
        if (mouse->buttons() & Qt::LeftButton)
            dragTo(mouse->globalPosition().toPoint());
        else
            m_dragging = false;
    }
    // The press or move is passed on rather than consumed, so the handle still sees it.
    return QDialog::eventFilter(watched, event);
}

bool FramelessDialog::startDrag(const QPoint &globalPos)
{
    // Remembers where in the window it was gripped. Pressed at (500, 300) with the window at (420,
    // 260), the offset is (80, 40); a pointer at (510, 305) then moves the window to (430, 265).
    m_dragOffset = globalPos - frameGeometry().topLeft();
    m_dragging = true;
    return true;
}

void FramelessDialog::dragTo(const QPoint &globalPos)
{
    move(globalPos - m_dragOffset);
}

void FramelessDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        startDrag(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void FramelessDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        dragTo(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void FramelessDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler would reject the dialog on Esc; returning before the base call
    // prevents that.
    if (event->key() == Qt::Key_Escape && !m_escapeCloses) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FramelessDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // A thin edge in place of the frame, so the window stands out from what lies behind.
    // Painted only where the repaint reaches it: the sides as plain lines of whole pixels,
    // the rounded corners smoothed (a smoothed edge of the whole window is costly to draw).
    const QRect r = rect();
    const int d = m_radius;
    QRegion edgeZone = QRegion(r).subtracted(QRegion(r.adjusted(1, 1, -1, -1)));
    // With a radius of 8 each corner square is 9 pixels wide. QRect's right and bottom are the
    // last pixels inside, so at width 200 the right squares cover 191 to 199.
    for (const QPoint &corner : {r.topLeft(), r.topRight() - QPoint(d, 0), r.bottomLeft() - QPoint(0, d),
                                 r.bottomRight() - QPoint(d, d)})
        edgeZone += QRect(corner, QSize(d + 1, d + 1));
    if (!event->region().intersects(edgeZone))
        return;
    QPainter painter(this);
    // A pen of width 0 is cosmetic and draws one pixel under any scaling transform.
    painter.setPen(QPen(palette().color(QPalette::Mid), 0));
    painter.setBrush(Qt::NoBrush);
    // The straight sides stop a radius short of each end and leave the corners to the arcs.
    painter.drawLine(r.left() + d, r.top(), r.right() - d, r.top());
    painter.drawLine(r.left() + d, r.bottom(), r.right() - d, r.bottom());
    painter.drawLine(r.left(), r.top() + d, r.left(), r.bottom() - d);
    painter.drawLine(r.right(), r.top() + d, r.right(), r.bottom() - d);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the smoothed arcs on the pixels that the straight sides fill.
    const QRectF edge = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal w = 2.0 * d;
    // Angles count in sixteenths of a degree, anticlockwise from three o'clock: starting at 90 and
    // spanning 90 gives the top-left quarter. The box is 16 wide for a radius of 8.
    painter.drawArc(QRectF(edge.left(), edge.top(), w, w), 90 * 16, 90 * 16);
    painter.drawArc(QRectF(edge.right() - w, edge.top(), w, w), 0, 90 * 16);
    painter.drawArc(QRectF(edge.left(), edge.bottom() - w, w, w), 180 * 16, 90 * 16);
    painter.drawArc(QRectF(edge.right() - w, edge.bottom() - w, w, w), 270 * 16, 90 * 16);
}

void FramelessDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The mask is a fixed region; without a new one, an enlarged dialog would stay clipped to its
    // old outline.
    applyMask();
}

void FramelessDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred once, so hiding and showing the dialog again keeps the place it was dragged to. At
    // the first show the size is known, which it is not yet in the constructor.
    if (!m_centred) {
        m_centred = true;
        centreOnDesktop();
    }
}

void FramelessDialog::applyMask()
{
    if (m_radius <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void FramelessDialog::centreOnDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out taskbars and docks, so the centre is that of the usable
    // desktop.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
