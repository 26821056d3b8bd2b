#include "staff/TFrm_Clt_CallboardEdit1.h"

#include "core/Clock.h"
#include "core/Session.h"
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
    s.fields = QStringLiteral("title,content,opdate,opid,startdate,enddate,updatetime,updateopid");
    s.uniqueField = QStringLiteral("title");
    s.repeat = QStringLiteral("标题");
    s.addRight = QStringLiteral("0102303");
    s.editRight = QStringLiteral("0102304");
    return s;
}

QString callboardNowText()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
} // namespace

TFrm_Clt_CallboardEdit1::TFrm_Clt_CallboardEdit1(QWidget *owner)
    : FixedRecordEditor(callboardEditSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_CallboardEdit1"));
    setWindowTitle(QStringLiteral("公告资料"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    StartOrder = new DateBox(DateBox::Kind::DateTime, this);
    StartOrder->setObjectName(QStringLiteral("StartOrder"));
    EndOrder = new DateBox(DateBox::Kind::DateTime, this);
    EndOrder->setObjectName(QStringLiteral("EndOrder"));
    for (DateBox *d : {StartOrder, EndOrder})
        d->setNowSource([] { return Clock::now(); });
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    LB_CharCnt = new QLabel(QStringLiteral("字符数：0"), this);
    LB_CharCnt->setObjectName(QStringLiteral("LB_CharCnt"));
    LB_UpdateLog = new QLabel(this);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    LB_UpdateLog->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFrm_Clt_CallboardEdit1::Memo1PropertiesChange);

    auto *grid = new QGridLayout;
    const auto label = [this](const char16_t *caption) {
        auto *l = new QLabel(QString::fromUtf16(caption), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    grid->addWidget(label(u"标题："), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(label(u"起始时间："), 1, 0);
    grid->addWidget(StartOrder, 1, 1);
    grid->addWidget(label(u"截止时间："), 1, 2);
    grid->addWidget(EndOrder, 1, 3);
    QLabel *contentLabel = label(u"内容：");
    contentLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(contentLabel, 2, 0);
    grid->addWidget(Memo1, 2, 1, 1, 3);
    grid->setRowStretch(2, 1);
    auto *foot = new QHBoxLayout;
    foot->addWidget(LB_CharCnt);
    foot->addStretch(1);
    foot->addWidget(LB_UpdateLog);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(foot);
    layout->addWidget(makeButtonRow());
    resize(640, 460);
}

void TFrm_Clt_CallboardEdit1::Memo1PropertiesChange()
{
    LB_CharCnt->setText(QStringLiteral("字符数：") + QString::number(Memo1->toPlainText().size()));
}

QList<QWidget *> TFrm_Clt_CallboardEdit1::boxes() const
{
    return {Edit1, StartOrder, EndOrder, Memo1};
}

void TFrm_Clt_CallboardEdit1::ShowRecord(bool edit)
{
    if (edit) {
        Edit1->setText(recordText("title"));
        if (!recordText("startdate").isEmpty())
            StartOrder->setText(recordText("startdate"));
        if (!recordText("enddate").isEmpty())
            EndOrder->setText(recordText("enddate"));
        Memo1->setPlainText(recordText("content"));
        LB_UpdateLog->setText(recordText("by_updateop") + QStringLiteral("最后更新于") +
                              recordText("updatetime"));
        LB_UpdateLog->show();
        return;
    }
    // The period stays for the next notice.
    Edit1->clear();
    Memo1->clear();
    LB_UpdateLog->hide();
}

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

QString TFrm_Clt_CallboardEdit1::insertValues() const
{
    const QString op = QString::number(session().OpID);
    return quoted(Edit1->text()) + u',' + quoted(Memo1->toPlainText()) + u',' + quoted(callboardNowText()) +
           u',' + op + u',' + quoted(StartOrder->text()) + u',' + quoted(EndOrder->text()) + u',' +
           quoted(callboardNowText()) + u',' + op;
}

QString TFrm_Clt_CallboardEdit1::setList() const
{
    QString set;
    if (Edit1->text() != recordText("title"))
        set += QStringLiteral("title=") + quoted(Edit1->text()) + u',';
    if (StartOrder->text() != recordText("startdate"))
        set += QStringLiteral("startdate=") + quoted(StartOrder->text()) + u',';
    if (EndOrder->text() != recordText("enddate"))
        set += QStringLiteral("enddate=") + quoted(EndOrder->text()) + u',';
    // The box writes line breaks as LF; a text stored with CR LF is the same text.
    if (Memo1->toPlainText() != recordText("content").replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
        set += QStringLiteral("content=") + quoted(Memo1->toPlainText()) + u',';
    if (set.isEmpty())
        return {};
    return set + QStringLiteral("updatetime=") + quoted(callboardNowText()) + QStringLiteral(",updateopid=") +
           QString::number(session().OpID);
}

QString TFrm_Clt_CallboardEdit1::uniqueText() const
{
    return Edit1->text();
}

bool TFrm_Clt_CallboardEdit1::uniqueChanged() const
{
    return Edit1->text() != recordText("title");
}
