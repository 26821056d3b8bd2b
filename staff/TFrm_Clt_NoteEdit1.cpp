#include "staff/TFrm_Clt_NoteEdit1.h"

#include "core/Clock.h"
#include "core/Session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
FixedRecordEditor::Setup noteEditSetup()
{
    FixedRecordEditor::Setup s;
    s.table = QStringLiteral("oa_note");
    s.view = QStringLiteral("v_oa_note");
    s.keyField = QStringLiteral("noteid");
    s.fields = QStringLiteral("title,content,opdate,opid,flag,updatetime,updateopid");
    s.uniqueField = QStringLiteral("title");
    s.repeat = QStringLiteral("标题");
    s.addRight = QStringLiteral("0102203");
    s.editRight = QStringLiteral("0102204");
    return s;
}

QString noteNowText()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
} // namespace

TFrm_Clt_NoteEdit1::TFrm_Clt_NoteEdit1(QWidget *owner) : FixedRecordEditor(noteEditSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_NoteEdit1"));
    setWindowTitle(QStringLiteral("记事本资料"));
    CheckBox1 = new QCheckBox(QStringLiteral("私有"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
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
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TFrm_Clt_NoteEdit1::Memo1PropertiesChange);

    auto *grid = new QGridLayout;
    auto *title = new QLabel(QStringLiteral("标题："), this);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *content = new QLabel(QStringLiteral("内容："), this);
    content->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(title, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(CheckBox1, 0, 2);
    grid->addWidget(content, 1, 0);
    grid->addWidget(Memo1, 1, 1, 1, 2);
    grid->setRowStretch(1, 1);
    auto *foot = new QHBoxLayout;
    foot->addWidget(LB_CharCnt);
    foot->addStretch(1);
    foot->addWidget(LB_UpdateLog);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(foot);
    layout->addWidget(makeButtonRow());
    // 私有 comes first in the tab order.
    setTabOrder(CheckBox1, Edit1);
    setTabOrder(Edit1, Memo1);
    resize(600, 420);
}

void TFrm_Clt_NoteEdit1::Memo1PropertiesChange()
{
    LB_CharCnt->setText(QStringLiteral("字符数：") + QString::number(Memo1->toPlainText().size()));
}

QList<QWidget *> TFrm_Clt_NoteEdit1::boxes() const
{
    return {Edit1, Memo1};
}

void TFrm_Clt_NoteEdit1::ShowRecord(bool edit)
{
    if (edit) {
        Edit1->setText(recordText("title"));
        Memo1->setPlainText(recordText("content"));
        CheckBox1->setChecked(recordFlag("flag"));
        LB_UpdateLog->setText(recordText("by_updateop") + QStringLiteral("最后更新于") +
                              recordText("updatetime"));
        LB_UpdateLog->show();
        return;
    }
    // A new note is private unless the box is cleared.
    Edit1->clear();
    Memo1->clear();
    CheckBox1->setChecked(true);
    LB_UpdateLog->hide();
}

QPair<QString, QWidget *> TFrm_Clt_NoteEdit1::missingBox() const
{
    if (Edit1->text().trimmed().isEmpty())
        return {QStringLiteral("标题不能为空，请重新输入！"), Edit1};
    if (Memo1->toPlainText().trimmed().isEmpty())
        return {QStringLiteral("内容不能为空，请重新输入！"), Memo1};
    return {};
}

QString TFrm_Clt_NoteEdit1::insertValues() const
{
    const QString op = QString::number(session().OpID);
    return quoted(Edit1->text()) + u',' + quoted(Memo1->toPlainText()) + u',' + quoted(noteNowText()) + u',' +
           op + u',' + (CheckBox1->isChecked() ? QStringLiteral("1,") : QStringLiteral("0,")) +
           quoted(noteNowText()) + u',' + op;
}

QString TFrm_Clt_NoteEdit1::setList() const
{
    QString set;
    if (Edit1->text() != recordText("title"))
        set += QStringLiteral("title=") + quoted(Edit1->text()) + u',';
    // The box writes line breaks as LF; a text stored with CR LF is the same text.
    if (Memo1->toPlainText() != recordText("content").replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
        set += QStringLiteral("content=") + quoted(Memo1->toPlainText()) + u',';
    if (CheckBox1->isChecked() != recordFlag("flag"))
        set += CheckBox1->isChecked() ? QStringLiteral("flag=1,") : QStringLiteral("flag=0,");
    if (set.isEmpty())
        return {};
    return set + QStringLiteral("updatetime=") + quoted(noteNowText()) + QStringLiteral(",updateopid=") +
           QString::number(session().OpID);
}

QString TFrm_Clt_NoteEdit1::uniqueText() const
{
    return Edit1->text();
}

bool TFrm_Clt_NoteEdit1::uniqueChanged() const
{
    return Edit1->text() != recordText("title");
}
