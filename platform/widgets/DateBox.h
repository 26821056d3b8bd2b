#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

// A date box that may hold no date: a text box for "yyyy-MM-dd" (or "yyyy-MM-dd hh:mm:ss"
// in the date-and-time kind) with a drop-down calendar that has a button for today (now)
// and one that clears the box. "/" and "." also separate a typed date, months and days may
// have one digit and a time may leave out its seconds; text that holds no date is put
// back to the last date (or emptiness) when the box is left. Down opens the calendar.
class DateBox : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        Date,
        DateTime,
    };

    explicit DateBox(Kind kind = Kind::Date, QWidget *parent = nullptr);
    ~DateBox() override;

    Kind kind() const { return m_kind; }
    bool isEmpty() const;
    QDate date() const;         // invalid when empty
    QDateTime dateTime() const; // invalid when empty; a plain date at midnight
    // The date as the box writes it ("yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss"); "" when empty.
    QString text() const;
    void setDate(const QDate &date);
    void setDateTime(const QDateTime &dateTime);
    // Reads a text as typed; false (and nothing changes) when it holds no date.
    bool setText(const QString &text);
    void clear();

    // The source of "today" and "now" for the calendar's button; by default the system
    // clock. The program hands its own clock in.
    void setNowSource(std::function<QDateTime()> now);
    QDateTime now() const;

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *dropButton() const { return m_button; }
    QCalendarWidget *calendar() const { return m_calendar; }
    bool isPopupOpen() const;

    // The parse of a typed text; invalid when it holds no date.
    static QDateTime parse(const QString &text);

public Q_SLOTS:
    void showPopup();
    void closePopup();

Q_SIGNALS:
    void dateChanged();
    void editingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString format() const;
    void commitTyped();
    void setValue(const QDateTime &value);

    Kind m_kind;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    QCalendarWidget *m_calendar;
    QToolButton *m_nowButton;
    QToolButton *m_clearButton;
    QDateTime m_value; // invalid: empty
    std::function<QDateTime()> m_now;
};
