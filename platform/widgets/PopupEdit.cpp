/*
 * Joins a line edit and a drop button into one box and drops down a panel that belongs to the host
 * and may serve several boxes. The box that opened the panel last is written on the panel as a
 * property, and the check against it keeps boxes from acting on each other's drop-down. showPopup
 * lets the host prepare the panel, claims it, places it and moves the focus in. However the panel
 * is then hidden, its Hide event ends the round in eventFilter, which returns the focus and emits
 * popupClosed.
 */
#include "platform/widgets/PopupEdit.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

namespace {
// The box whose drop-down the shared panel is.
const char *const kOwner = "popupEditOwner";
} // namespace

PopupEdit::PopupEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_edit->setObjectName(QStringLiteral("PopupEditText"));
    m_button->setObjectName(QStringLiteral("PopupEditButton"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    m_edit->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (isPopupOpen())
            closePopup();
        else
            showPopup();
    });
    connect(m_edit, &QLineEdit::textChanged, this, &PopupEdit::textChanged);
    connect(m_edit, &QLineEdit::editingFinished, this, &PopupEdit::editingFinished);
}

PopupEdit::~PopupEdit()
{
    // Hidden while the filter is still installed, so popupClosed goes out even when the box is
    // destroyed with its drop-down open.
    if (isPopupOpen())
        m_panel->hide();
    if (m_panel)
        m_panel->removeEventFilter(this);
}

QString PopupEdit::text() const
{
    return m_edit->text();
}

void PopupEdit::setText(const QString &text)
{
    m_edit->setText(text);
    m_edit->setModified(false);
}

void PopupEdit::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Either flag alone blocks typing, so lifting one must keep the other: setReadOnly(false) on a
    // pick-only box enables the button but leaves the text locked.
    m_edit->setReadOnly(readOnly || m_textReadOnly);
    m_button->setEnabled(!readOnly);
}

bool PopupEdit::isReadOnly() const
{
    return m_readOnly;
}

void PopupEdit::setTextReadOnly(bool readOnly)
{
    m_textReadOnly = readOnly;
    m_edit->setReadOnly(readOnly || m_readOnly);
}

bool PopupEdit::isTextReadOnly() const
{
    return m_textReadOnly;
}

void PopupEdit::setPlaceholderText(const QString &text)
{
    m_edit->setPlaceholderText(text);
}

void PopupEdit::moveCaretToEnd()
{
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

bool PopupEdit::isModified() const
{
    return m_edit->isModified();
}

bool PopupEdit::isPopupOpen() const
{
    // A panel still embedded in its host can be visible without being a drop-down, and a shared
    // one may be open for another box.
    return m_panel && m_panel->isVisible() && m_panel->isWindow() &&
           m_panel->property(kOwner).value<QObject *>() == this;
}

void PopupEdit::showPopup()
{
    if (!m_panel || isReadOnly())
        return;
    Q_EMIT initPopup();
    // A handler of initPopup may have deleted the panel or set another one.
    if (!m_panel)
        return;
    // The panel stays a child of its host and drops down as a popup window of its own.
    if (QObject *owner = m_panel->property(kOwner).value<QObject *>(); owner && owner != this)
        m_panel->removeEventFilter(owner);
    m_panel->setProperty(kOwner, QVariant::fromValue<QObject *>(this));
    m_panel->installEventFilter(this);
    if (!m_panel->isWindow() || !(m_panel->windowFlags() & Qt::Popup)) {
        // Changing the window flags through setParent hides the widget, and the size set up in
        // initPopup has to survive the change.
        const QSize size = m_panel->size();
        m_panel->setParent(m_panel->parentWidget(), Qt::Popup);
        m_panel->resize(size);
    }
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        // Drops up when there is no room below: with the bottom edge at 1079, a box at y 1000 that
        // is 24 high and a panel 200 high, 1224 is too far, so the panel goes to 800. The left
        // edge is applied last and wins for a panel wider than the screen.
        const QRect room = screen->availableGeometry();
        if (at.y() + m_panel->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_panel->height());
        at.setX(std::max(room.left(), std::min(at.x(), room.right() - m_panel->width())));
    }
    m_panel->move(at);
    m_panel->show();
    m_panel->raise();
    focusPanel();
}

void PopupEdit::focusPanel()
{
    // The focus chain is a ring that can lead through widgets outside the panel, hence the
    // ancestor test and the stop on coming back to the panel. With no candidate the focus stays
    // where it is.
    QWidget *target = m_panel->focusProxy() ? m_panel.data() : nullptr;
    for (QWidget *w = m_panel->nextInFocusChain(); !target && w && w != m_panel; w = w->nextInFocusChain())
        if (m_panel->isAncestorOf(w) && w->isVisibleTo(m_panel) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            target = w;
    if (target)
        target->setFocus(Qt::PopupFocusReason);
}

void PopupEdit::closePopup()
{
    if (!isPopupOpen())
        return;
    m_panel->hide();
}

bool PopupEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            showPopup();
            return true;
        }
        // A pick-only box takes what is typed as the start of a search: the drop-down opens
        // and the key goes on to the picker's search box, over whatever it held.
        const bool printable =
            !key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (printable && m_textReadOnly && !m_readOnly && m_panel) {
            showPopup();
            // showPopup has already moved the focus, so the focused widget is the search box if
            // the picker has one first in its tab order; otherwise the key is dropped.
            auto *search = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (isPopupOpen() && search && m_panel->isAncestorOf(search) && !search->isReadOnly()) {
                search->selectAll();
                QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(search, &typed);
            }
            return true;
        }
    }
    if (watched == m_panel && m_panel->property(kOwner).value<QObject *>() == this) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            closePopup();
            return true;
        }
        // Also reached when the popup closes by itself on a click outside it. The event is passed
        // on, not consumed.
        if (event->type() == QEvent::Hide) {
            m_edit->setFocus(Qt::PopupFocusReason);
            Q_EMIT popupClosed();
        }
    }
    return QWidget::eventFilter(watched, event);
}
