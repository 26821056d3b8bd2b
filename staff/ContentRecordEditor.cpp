/*
 * Holds the title and content boxes of a record form and turns what the user typed into pieces of
 * an SQL-like SET list. showTitleAndContent fills the boxes from the record that the base class
 * has read, and the item methods later compare the boxes with that same record, so only changed
 * fields are sent. The base class uses the title as the record's unique value.
 */
#include "staff/ContentRecordEditor.h"

#include "core/session/Session.h"
#include "core/session/SharedUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

ContentRecordEditor::ContentRecordEditor(const Setup &setup, QWidget *owner) : FixedRecordEditor(setup, owner)
{
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LB_CharCnt = new QLabel(QStringLiteral("字符数：0"), this);
    LB_CharCnt->setObjectName(QStringLiteral("LB_CharCnt"));
    LB_UpdateLog = new QLabel(this);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Connected last, when LB_CharCnt, which the slot writes to, exists.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &ContentRecordEditor::Memo1PropertiesChange);
}

// The returned layout has no parent yet; the caller has to put it into its own layout.
QLayout *ContentRecordEditor::makeFootRow()
{
    auto *foot = new QHBoxLayout;
    foot->addWidget(LB_CharCnt);
    foot->addStretch(1);
    foot->addWidget(LB_UpdateLog);
    return foot;
}

// Counts UTF-16 units, as QString does: a line break counts as one, a character outside the basic
// plane as two.
void ContentRecordEditor::Memo1PropertiesChange()
{
    LB_CharCnt->setText(QStringLiteral("字符数：") + QString::number(Memo1->toPlainText().size()));
}

void ContentRecordEditor::showTitleAndContent(bool edit)
{
    if (!edit) {
        Edit1->clear();
        Memo1->clear();
        LB_UpdateLog->hide();
        return;
    }
    Edit1->setText(recordText("title"));
    // Setting the text fires textChanged, which also brings the character count up to date.
    Memo1->setPlainText(recordText("content"));
    LB_UpdateLog->setText(recordText("by_updateop") + QStringLiteral("最后更新于") +
                          recordText("updatetime"));
    LB_UpdateLog->show();
}

// Returns an empty string for an unchanged title. Otherwise the item ends in a comma, as the
// content's does, and stampItems starts without one, so the three can be joined in the order
// title, content, stamp.
QString ContentRecordEditor::titleItem() const
{
    return Edit1->text() != recordText("title") ? QStringLiteral("title=") + QuotedText(Edit1->text()) + u','
                                                : QString();
}

QString ContentRecordEditor::contentItem() const
{
    // The box writes line breaks as LF; a text stored with CR LF is the same text.
    const QString stored = recordText("content").replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The normalised copy serves the comparison only; a text that did change is sent with the
    // box's LF breaks.
    return Memo1->toPlainText() != stored
               ? QStringLiteral("content=") + QuotedText(Memo1->toPlainText()) + u','
               : QString();
}

QString ContentRecordEditor::stampItems()
{
    return QStringLiteral("updatetime=") + QuotedText(nowText()) + QStringLiteral(",updateopid=") +
           QString::number(session().OpID);
}

QString ContentRecordEditor::uniqueText() const
{
    return Edit1->text();
}

bool ContentRecordEditor::uniqueChanged() const
{
    return Edit1->text() != recordText("title");
}
