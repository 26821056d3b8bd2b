/*
 * Joins a text field and a popup calendar around one stored date-time, where an invalid value
 * means empty. Typed text, picked days, the popup's buttons and the public setters end in
 * setValue, which fits the value to the kind, rewrites the field and signals real changes. Typing
 * alone does not touch the stored value: it is read when editing finishes or the popup opens, so
 * until then the getters still give the earlier date.
 */
#include "platform/widgets/DateBox.h"

#include "platform/widgets/CalendarLocale.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

DateBox::DateBox(Kind kind, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_edit->setObjectName(QStringLiteral("DateBoxText"));
    m_button->setObjectName(QStringLiteral("DateBoxButton"));
    m_button->setArrowType(Qt::DownArrow);
    // Keeps the button out of the tab order, so the box is a single stop whose focus goes to the
    // text field through the proxy.
    m_button->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    m_edit->installEventFilter(this);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("DateBoxPopup"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(QStringLiteral("DateBoxCalendar"));
    m_calendar->setFirstDayOfWeek(Qt::Sunday);
    CalendarLocale::apply(m_calendar);
    m_nowButton = new QToolButton(m_popup);
    m_nowButton->setObjectName(QStringLiteral("DateBoxNow"));
    m_nowButton->setText(kind == Kind::Date ? QStringLiteral("今天") : QStringLiteral("现在"));
    m_clearButton = new QToolButton(m_popup);
    m_clearButton->setObjectName(QStringLiteral("DateBoxClear"));
    m_clearButton->setText(QStringLiteral("清除"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_nowButton);
    buttons->addWidget(m_clearButton);
    auto *popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(2, 2, 2, 2);
    popupLayout->addWidget(m_calendar);
    popupLayout->addLayout(buttons);

    connect(m_button, &QToolButton::clicked, this, [this] {
        if (isPopupOpen())
            closePopup();
        else
            showPopup();
    });
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        // Committing comes first, so that whoever listens to the box's own editingFinished already
        // reads the new value.
        commitTyped();
        Q_EMIT editingFinished();
    });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &picked) {
        // A picked day keeps the time the box held.
        const QTime time = m_kind == Kind::DateTime && m_value.isValid() ? m_value.time() : QTime(0, 0);
        setValue(QDateTime(picked, time));
        closePopup();
    });
    // Enter or a double click on a day is passed on as a click and runs the handler above. If a
    // double click sets the same day twice, the second call finds no change and dateChanged is not
    // repeated.
    connect(m_calendar, &QCalendarWidget::activated, m_calendar, &QCalendarWidget::clicked);
    connect(m_nowButton, &QToolButton::clicked, this, [this] {
        const QDateTime current = now();
        setValue(m_kind == Kind::Date ? QDateTime(current.date(), QTime(0, 0)) : current);
        closePopup();
    });
    connect(m_clearButton, &QToolButton::clicked, this, [this] {
        setValue(QDateTime());
        closePopup();
    });
}

DateBox::~DateBox() = default;

QString DateBox::format() const
{
    return m_kind == Kind::Date ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

bool DateBox::isEmpty() const
{
    return !m_value.isValid();
}

QDate DateBox::date() const
{
    return m_value.isValid() ? m_value.date() : QDate();
}

QDateTime DateBox::dateTime() const
{
    return m_value;
}

QString DateBox::text() const
{
    return m_value.isValid() ? m_value.toString(format()) : QString();
}

// Stores a value and brings the field in line with it; an invalid value empties the box.
void DateBox::setValue(const QDateTime &value)
{
    QDateTime v = value;
    if (v.isValid()) {
        // Cuts the value to what the text can show: 14:07:09.250 becomes 14:07:09, or midnight in
        // the date kind. Otherwise two values with the same text could count as a change.
        if (m_kind == Kind::Date)
            v = QDateTime(v.date(), QTime(0, 0));
        else
            v = QDateTime(v.date(), QTime(v.time().hour(), v.time().minute(), v.time().second()));
    }
    const bool changed = v != m_value;
    m_value = v;
    // Written even when the value is unchanged, so a typed "2024/3/5" turns into "2024-03-05".
    m_edit->setText(text());
    // The modified flag stands for typing by the user; commitTyped must not take a text written
    // here for typed input.
    m_edit->setModified(false);
    // Emitted last, when value and field already agree, so a handler may read either.
    if (changed)
        Q_EMIT dateChanged();
}

void DateBox::setDate(const QDate &date)
{
    setValue(date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime());
}

void DateBox::setDateTime(const QDateTime &dateTime)
{
    setValue(dateTime);
}

// Blank text is a valid entry that empties the box. On failure the field keeps the unreadable text
// as well, which commitTyped then puts right.
bool DateBox::setText(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        setValue(QDateTime());
        return true;
    }
    const QDateTime parsed = parse(text);
    if (!parsed.isValid())
        return false;
    setValue(parsed);
    return true;
}

void DateBox::clear()
{
    setValue(QDateTime());
}

// An empty function brings back the system clock.
void DateBox::setNowSource(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

QDateTime DateBox::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

// Accepts both shapes whatever the kind of the box; a time given to a date box is dropped later by
// setValue. "2024/3/5 7:30" gives 2024-03-05 07:30:00.
QDateTime DateBox::parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    // The pattern checks the shape alone: "2024-02-30" matches it and is turned down here, as an
    // hour of 25 is by QTime below.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return {};
    QTime t(0, 0);
    // Length 0 means the optional time was left out, and midnight stands.
    if (m.capturedLength(4) > 0) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                  m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t);
}

void DateBox::commitTyped()
{
    if (!m_edit->isModified())
        return;
    // Setting the held value again rewrites the field without emitting dateChanged.
    if (!setText(m_edit->text()))
        setValue(m_value); // not a date: what the box held before
}

bool DateBox::isPopupOpen() const
{
    return m_popup->isVisible();
}

void DateBox::showPopup()
{
    if (!isEnabled())
        return;
    // Has to come before the calendar's day is chosen, so that the popup opens on a date just
    // typed.
    commitTyped();
    m_calendar->setSelectedDate(m_value.isValid() ? m_value.date() : now().date());
    m_popup->adjustSize();
    // The popup is a window of its own and is placed in global coordinates, its top-left corner at
    // the box's lower left.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_calendar->setFocus();
}

void DateBox::closePopup()
{
    m_popup->hide();
    m_edit->setFocus();
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A bare Down is consumed and does not reach the text field; with Shift, Ctrl or Alt it
        // goes on as usual.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            showPopup();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
