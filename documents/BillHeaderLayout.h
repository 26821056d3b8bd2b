#pragma once

#include <QColor>
#include <QPalette>

class ActivityIndicator;
class CurrencyEdit;
class PopupEdit;
class QComboBox;
class QDateEdit;
class QFont;
class QGridLayout;
class QLabel;
class QLineEdit;
class QObject;
class QString;
class QWidget;

// The grid of a bill editor's header panel and the makers of what stands in it: four
// label and field pairs a row (labels at 7 %, fields at 17 % of the width, a narrow ninth
// column), the title across the top, the two activity indicators at the start of row 1.
// Every field it makes gets the editor's Enter filter (the object that walks the fields
// on Enter), so the editors install it in one place.
class BillHeaderLayout
{
public:
    BillHeaderLayout(QWidget *panel, QObject *enterFilter, int topMargin = 0);

    QGridLayout *grid() const { return m_grid; }

    // The bill's title across row 0, centred, at least 50 high, in the font given made bold
    // and underlined.
    QLabel *addTitle(const QString &text, QFont font) const;
    // The label and the common activity indicators, hidden, at the start of row 1.
    void addIndicators(ActivityIndicator *&labels, ActivityIndicator *&common) const;

    // Row 1 after the indicators: the date, the number (at most 50) and the operator
    // (read-only), under the captions given.
    void addDateRow(const char16_t *dateCaption, const char16_t *codeCaption, QLabel *&dateLabel,
                    QDateEdit *&datePicker, QLabel *&codeLabel, QLineEdit *&code, QLineEdit *&op) const;
    // Row 2: the customer, his label red, and his contact, phone and address.
    void addCustomerRow(const char *labelName, QLabel *&customerLabel, PopupEdit *&customer,
                        QLineEdit *&contact, QLineEdit *&phone, QLineEdit *&address) const;

    QLabel *label(const char *name, const char16_t *text) const;
    QLineEdit *line(const char *name, int maxLength) const;
    // A drop-down box; its text field takes the Enter filter.
    PopupEdit *box(const char *name) const;
    CurrencyEdit *amount(const char *name) const;
    QDateEdit *date(const char *name) const;
    // The editable remark list: typed text is never added to the list.
    QComboBox *remark(const char *name) const;
    // A label and its field in the pair of that row; the field may span more columns.
    void place(int row, int pair, QWidget *label, QWidget *field, int span = 1) const;
    // A field made, then its label, both placed in the pair of that row.
    QLineEdit *addLine(int row, int pair, const char *name, int maxLength, const char *labelName,
                       const char16_t *caption) const;
    PopupEdit *addBox(int row, int pair, const char *name, const char *labelName,
                      const char16_t *caption) const;
    CurrencyEdit *addAmount(int row, int pair, const char *name, const char *labelName,
                            const char16_t *caption) const;
    // The remark list (Edit2) under 备注：, span columns wide.
    QComboBox *addRemark(int row, int pair, int span) const;

    // One colour of the widget's palette, the rest as it is.
    static void setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour);
    // Grey for a field the settings do not let the operator change; otherwise the colours
    // of its parent.
    static void setGrey(QWidget *w, bool grey);

private:
    QWidget *m_panel;
    QObject *m_enterFilter;
    QGridLayout *m_grid;
};
