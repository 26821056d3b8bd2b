/*
 * Edits a date cell in a date box with a calendar: the editor is filled from the raw table value,
 * not from the shown text, and the chosen day goes back through the model.
 */
#include "platform/grid/DateColumnDelegate.h"

#include "platform/grid/GridModel.h"
#include "platform/widgets/CalendarLocale.h"

#include <QDateEdit>

QWidget *DateColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    auto *edit = new QDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    CalendarLocale::apply(edit->calendarWidget());
    edit->setFrame(false);
    return edit;
}

void DateColumnDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(GridModel::RawValueRole);
    QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    // A value that gives no date directly gets a second try on its first ten characters, so text
    // such as "2024-03-05 14:30" still opens on 2024-03-05. An empty or unreadable value opens on
    // today.
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    static_cast<QDateEdit *>(editor)->setDate(d.isValid() ? d : QDate::currentDate());
}

void DateColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    const QDate d = static_cast<QDateEdit *>(editor)->date();
    const QVariant old = index.data(GridModel::RawValueRole);
    // A date-and-time field keeps its time of day.
    if (old.typeId() == QMetaType::QDateTime)
        model->setData(index, QDateTime(d, old.toDateTime().time()), Qt::EditRole);
    else
        model->setData(index, d, Qt::EditRole);
}
