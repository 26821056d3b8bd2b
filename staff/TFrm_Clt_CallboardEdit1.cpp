/*
 * Supplies the notice-specific parts of a content record editor: the table, view, columns and
 * rights it works with, the layout of its boxes, and the SQL text made from them. ShowRecord puts
 * a stored notice into the boxes and missingBox finds the first one left empty. insertValues then
 * gives the values of a new row, while setList gives only what differs from the record that was
 * read.
 */
#include "staff/TFrm_Clt_CallboardEdit1.h"

#include "core/runtime/Clock.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "platform/widgets/DateBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
FixedRecordEditor::Setup callboardEditSetup()
{
    FixedRecordEditor::Setup s;
    s.table = QStringLiteral("oa_callboard");
    s.view = QStringLiteral("v_oa_callboard");
    s.keyField = QStringLiteral("callboardid");
    // insertValues lists its values in exactly this order, so a column added, dropped or moved
    // here needs the same change there.
    s.fields = QStringLiteral("title,content,opdate,opid,startdate,enddate,updatetime,updateopid");
    s.uniqueField = QStringLiteral("title");
    s.repeat = QStringLiteral("标题");
    s.addRight = QStringLiteral("0102303");
    s.editRight = QStringLiteral("0102304");
    return s;
}

QLabel *callboardEditLabel(QWidget *parent, const char16_t *caption,
                           Qt::Alignment vertical = Qt::AlignVCenter)
{
    auto *l = new QLabel(QString::fromUtf16(caption), parent);
    l->setAlignment(Qt::AlignRight | vertical);
    return l;
}
} // namespace

TFrm_Clt_CallboardEdit1::TFrm_Clt_CallboardEdit1(QWidget *owner)
    : ContentRecordEditor(callboardEditSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_CallboardEdit1"));
    setWindowTitle(QStringLiteral("公告资料"));
    StartOrder = new DateBox(DateBox::Kind::DateTime, this);
    StartOrder->setObjectName(QStringLiteral("StartOrder"));
    EndOrder = new DateBox(DateBox::Kind::DateTime, this);
    EndOrder->setObjectName(QStringLiteral("EndOrder"));
    for (DateBox *d : {StartOrder, EndOrder})
        d->setNowSource([] { return Clock::now(); });

    auto *grid = new QGridLayout;
    grid->addWidget(callboardEditLabel(this, u"标题："), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(callboardEditLabel(this, u"起始时间："), 1, 0);
    grid->addWidget(StartOrder, 1, 1);
    grid->addWidget(callboardEditLabel(this, u"截止时间："), 1, 2);
    grid->addWidget(EndOrder, 1, 3);
    grid->addWidget(callboardEditLabel(this, u"内容：", Qt::AlignTop), 2, 0);
    grid->addWidget(Memo1, 2, 1, 1, 3);
    // Only the content row stretches, so extra window height goes to Memo1 and the two rows above
    // keep theirs.
    grid->setRowStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(makeFootRow());
    layout->addWidget(makeButtonRow());
    resize(640, 460);
}

QList<QWidget *> TFrm_Clt_CallboardEdit1::boxes() const
{
    return {Edit1, StartOrder, EndOrder, Memo1};
}

void TFrm_Clt_CallboardEdit1::ShowRecord(bool edit)
{
    // A new notice keeps the period in the boxes (the one just saved, after 保存新增).
    showTitleAndContent(edit);
    if (!edit)
        return;
    // An empty stored date leaves its box as it was instead of clearing it.
    if (!recordText("startdate").isEmpty())
        StartOrder->setText(recordText("startdate"));
    if (!recordText("enddate").isEmpty())
        EndOrder->setText(recordText("enddate"));
}

// Checks the boxes from top to bottom and stops at the first empty one, returning the message
// together with the box it concerns. A title or content made up only of blanks counts as empty. A
// default pair, with a null widget, means that nothing is missing.
QPair<QString, QWidget *> TFrm_Clt_CallboardEdit1::missingBox() const
{
    if (Edit1->text().trimmed().isEmpty())
        return {QStringLiteral("标题不能为空，请重新输入！"), Edit1};
    if (StartOrder->isEmpty())
        return {QStringLiteral("起始时间不能为空，请重新输入！"), StartOrder};
    if (EndOrder->isEmpty())
        return {QStringLiteral("截止时间不能为空，请重新输入！"), EndOrder};
    if (Memo1->toPlainText().trimmed().isEmpty())
        return {QStringLiteral("内容不能为空，请重新输入！"), Memo1};
    return {};
}

// The eight values follow the order of the setup's fields. The current operator fills both opid
// and updateopid, so a new notice starts with its publisher as its last updater.
QString TFrm_Clt_CallboardEdit1::insertValues() const
{
    const QString op = QString::number(session().OpID);
    return QuotedText(Edit1->text()) + u',' + QuotedText(Memo1->toPlainText()) + u',' +
           QuotedText(nowText()) + u',' + op + u',' + QuotedText(StartOrder->text()) + u',' +
           QuotedText(EndOrder->text()) + u',' + QuotedText(nowText()) + u',' + op;
}

// Each date item ends in a comma, so stampItems can be appended without a separator. Dates are
// compared as text: if only the end time differs, the dates add just one enddate item. When no
// item was added the result is empty, so the update stamps alone never make a change.
QString TFrm_Clt_CallboardEdit1::setList() const
{
    QString set = titleItem();
    if (StartOrder->text() != recordText("startdate"))
        set += QStringLiteral("startdate=") + QuotedText(StartOrder->text()) + u',';
    if (EndOrder->text() != recordText("enddate"))
        set += QStringLiteral("enddate=") + QuotedText(EndOrder->text()) + u',';
    set += contentItem();
    return set.isEmpty() ? QString() : set + stampItems();
}
