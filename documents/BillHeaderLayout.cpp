/*
 * Lays out a bill header as a grid and makes the named widgets in it. The add methods combine a
 * maker such as line or box with label and place, which turns a row and pair number into grid
 * columns. The panel owns what is made, and callers keep the pointers they get back or find
 * widgets by object name. The shared Enter filter goes on whichever widget receives the keys: the
 * field itself, or the inner text field of a box.
 */
#include "documents/BillHeaderLayout.h"

#include "core/session/Session.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/CalendarLocale.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// Every field of a header is at least this high, so a row keeps its height in any font.
constexpr int kBillHeaderFieldHeight = 26;

} // namespace

// Creating the grid layout with the panel as parent installs it there, so the panel must not have
// a layout yet. A null enterFilter is allowed; the makers then install no filter.
BillHeaderLayout::BillHeaderLayout(QWidget *panel, QObject *enterFilter, int topMargin)
    : m_panel(panel), m_enterFilter(enterFilter), m_grid(new QGridLayout(panel))
{
    m_grid->setContentsMargins(0, topMargin, 0, 0);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(2);
    // The stretch factors add up to 4 * (7 + 18) + 4 = 104, so a label column gets 7/104, about
    // 6.7 %, and a field column 18/104, about 17.3 %.
    for (int pair = 0; pair < 4; ++pair) {
        m_grid->setColumnStretch(pair * 2, 7);
        m_grid->setColumnStretch(pair * 2 + 1, 17);
    }
    m_grid->setColumnStretch(8, 4);
}

// The font is taken by value, so making it bold and underlined leaves the caller's font alone.
QLabel *BillHeaderLayout::addTitle(const QString &text, QFont font) const
{
    auto *title = new QLabel(text, m_panel);
    title->setObjectName(QStringLiteral("LB_BillTitle"));
    font.setBold(true);
    font.setUnderline(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumHeight(50);
    // Nine columns are the four pairs, 4 * 2, plus the narrow last one.
    m_grid->addWidget(title, 0, 0, 1, 9);
    return title;
}

void BillHeaderLayout::addIndicators(ActivityIndicator *&labels, ActivityIndicator *&common) const
{
    auto *strip = new QWidget(m_panel);
    auto *l = new QHBoxLayout(strip);
    l->setContentsMargins(0, 0, 0, 0);
    labels = new ActivityIndicator(strip);
    labels->setObjectName(QStringLiteral("AID_Label"));
    common = new ActivityIndicator(strip);
    common->setObjectName(QStringLiteral("AID_Cmmon"));
    // Hidden widgets take no room in a box layout, so an indicator shown alone stands at the left
    // edge. The stretch after them keeps them from spreading over the strip.
    for (ActivityIndicator *a : {labels, common}) {
        a->setFixedSize(22, 22);
        a->hide();
        l->addWidget(a);
    }
    l->addStretch(1);
    // The strip fills columns 0 and 1, which is pair 0 of row 1; addDateRow therefore starts at
    // pair 1.
    m_grid->addWidget(strip, 1, 0, 1, 2);
}

void BillHeaderLayout::addDateRow(const char16_t *dateCaption, const char16_t *codeCaption,
                                  QLabel *&dateLabel, QDateEdit *&datePicker, QLabel *&codeLabel,
                                  QLineEdit *&code, QLineEdit *&op) const
{
    dateLabel = label("LB_Date", dateCaption);
    datePicker = date("DateTimePicker1");
    place(1, 1, dateLabel, datePicker);
    codeLabel = label("LB_Code", codeCaption);
    code = line("Edit1", 50);
    place(1, 2, codeLabel, code);
    op = addLine(1, 3, "EditOP", 50, "LB_OP", u"开单人：");
    op->setReadOnly(true);
}

void BillHeaderLayout::addCustomerRow(const char *labelName, QLabel *&customerLabel, PopupEdit *&customer,
                                      QLineEdit *&contact, QLineEdit *&phone, QLineEdit *&address) const
{
    customerLabel = label(labelName, u"客户名称：");
    // QLabel draws its text in the WindowText colour. A later setGrey on this label would replace
    // the red, even when called with false.
    setColour(customerLabel, QPalette::WindowText, Qt::red);
    customer = box("Box_Company");
    place(2, 0, customerLabel, customer);
    contact = addLine(2, 1, "Edit5", 50, "LB_Linkman", u"联系人：");
    phone = addLine(2, 2, "Edit3", 100, "LB_Phone", u"联系电话：");
    address = addLine(2, 3, "Edit4", 100, "LB_Adr", u"地址：");
}

QLabel *BillHeaderLayout::label(const char *name, const char16_t *text) const
{
    auto *l = new QLabel(QString::fromUtf16(text), m_panel);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit *BillHeaderLayout::line(const char *name, int maxLength) const
{
    auto *e = new QLineEdit(m_panel);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    e->setMinimumHeight(kBillHeaderFieldHeight);
    if (m_enterFilter)
        e->installEventFilter(m_enterFilter);
    return e;
}

PopupEdit *BillHeaderLayout::box(const char *name) const
{
    auto *b = new PopupEdit(m_panel);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(kBillHeaderFieldHeight);
    // The inner text field has the focus and receives the keys, so the filter sits there.
    // BillEnterField climbs from it back to the box.
    if (m_enterFilter)
        b->lineEdit()->installEventFilter(m_enterFilter);
    return b;
}

CurrencyEdit *BillHeaderLayout::amount(const char *name) const
{
    auto *e = new CurrencyEdit(m_panel);
    e->setObjectName(QLatin1String(name));
    e->setMinimumHeight(kBillHeaderFieldHeight);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (m_enterFilter)
        e->installEventFilter(m_enterFilter);
    return e;
}

QDateEdit *BillHeaderLayout::date(const char *name) const
{
    auto *d = new QDateEdit(m_panel);
    d->setObjectName(QLatin1String(name));
    // The calendar popup must be switched on first: calendarWidget() returns null without it, and
    // the next line uses the result.
    d->setCalendarPopup(true);
    CalendarLocale::apply(d->calendarWidget());
    d->setDisplayFormat(session().ShortDateFormat);
    d->setMinimumHeight(kBillHeaderFieldHeight);
    if (m_enterFilter)
        d->installEventFilter(m_enterFilter);
    return d;
}

QComboBox *BillHeaderLayout::remark(const char *name) const
{
    auto *c = new QComboBox(m_panel);
    c->setObjectName(QLatin1String(name));
    // The combo box has a line edit only once it is editable, so this comes before the lineEdit()
    // calls below.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(255);
    c->setMinimumHeight(kBillHeaderFieldHeight);
    if (m_enterFilter)
        c->lineEdit()->installEventFilter(m_enterFilter);
    return c;
}

// Pair n uses columns 2n and 2n + 1: pair 2 puts the label in column 4 and the field in column 5.
// The span counts grid columns, not pairs, so a field in pair 2 with span 3 covers columns 5 to 7.
void BillHeaderLayout::place(int row, int pair, QWidget *label, QWidget *field, int span) const
{
    m_grid->addWidget(label, row, pair * 2);
    m_grid->addWidget(field, row, pair * 2 + 1, 1, span);
}

void BillHeaderLayout::setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = w->palette();
    // Setting a role without naming a colour group changes it for the active, inactive and
    // disabled states alike.
    p.setColor(role, colour);
    w->setPalette(p);
}

void BillHeaderLayout::setGrey(QWidget *w, bool grey)
{
    QPalette p = w->palette();
    // The normal colours come from the parent because the widget's own palette may already be grey
    // from an earlier call. A widget without a parent falls back to the default palette.
    const QPalette base = w->parentWidget() ? w->parentWidget()->palette() : QPalette();
    // Both roles are set so that one method serves labels, which draw with WindowText, and text
    // fields, which draw with Text.
    p.setColor(QPalette::WindowText, grey ? QColor(Qt::gray) : base.color(QPalette::WindowText));
    p.setColor(QPalette::Text, grey ? QColor(Qt::gray) : base.color(QPalette::Text));
    w->setPalette(p);
}

QLineEdit *BillHeaderLayout::addLine(int row, int pair, const char *name, int maxLength,
                                     const char *labelName, const char16_t *caption) const
{
    QLineEdit *e = line(name, maxLength);
    place(row, pair, label(labelName, caption), e);
    return e;
}

PopupEdit *BillHeaderLayout::addBox(int row, int pair, const char *name, const char *labelName,
                                    const char16_t *caption) const
{
    PopupEdit *b = box(name);
    place(row, pair, label(labelName, caption), b);
    return b;
}

CurrencyEdit *BillHeaderLayout::addAmount(int row, int pair, const char *name, const char *labelName,
                                          const char16_t *caption) const
{
    CurrencyEdit *e = amount(name);
    place(row, pair, label(labelName, caption), e);
    return e;
}

// The object names are fixed, so a second remark list on the same panel could not be told apart by
// name.
QComboBox *BillHeaderLayout::addRemark(int row, int pair, int span) const
{
    QComboBox *c = remark("Edit2");
    place(row, pair, label("LB_Remark", u"备注："), c, span);
    return c;
}
