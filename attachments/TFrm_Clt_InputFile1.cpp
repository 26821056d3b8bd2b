/*
 * Sends a list of local files to the server one row at a time, each with a condition that names
 * the goods record it belongs to. FormShow() fills the choices, with the mode number kept behind
 * each text. BitBtn4Click() checks them and copies them into m_run before StartSave(), and
 * postRow() then reads m_run instead of the widgets. The static Match functions turn a mode and a
 * display name into the key and the condition that go out with the file.
 */
#include "attachments/TFrm_Clt_InputFile1.h"

#include "core/runtime/Clock.h"
#include "core/protocol/Endpoints.h"
#include "core/session/MachineIdentity.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These thirteen names pair by position with the thirteen entries of values in postRow(). A column
// added, dropped or moved here needs the same change there, or the contents land under the wrong
// names.
const QString kInputFileColumns = QStringLiteral("opid,opdate,referbilltype,defaultflag,bm,username,filename,"
                                                 "remark,filetype,filesize,filepath,upstatus,showflag");

} // namespace

const QList<int> &TFrm_Clt_InputFile1::MatchModes()
{
    // Indexed by list position, with the mode as the value: position 2, the code with a separator,
    // is mode 4. FormShow() pairs its texts with this list by index, so both must keep the same
    // order and length.
    static const QList<int> modes = {0, 1, 4, 5, 2, 3, 6, 7};
    return modes;
}

QString TFrm_Clt_InputFile1::MatchColumn(int mode)
{
    // Modes 4 to 7 are modes 0 to 3 with a separator, so the remainder gives the column: 6 % 4 = 2
    // is goodsmodal, just as mode 2 is.
    switch (mode % 4) {
    case 0:
        return QStringLiteral("tablecode");
    case 1:
        return QStringLiteral("name");
    case 2:
        return QStringLiteral("goodsmodal");
    default:
        return QStringLiteral("barcode");
    }
}

QString TFrm_Clt_InputFile1::MatchKey(const QString &userName, bool useSeparator, const QString &separator)
{
    QString key = userName;
    if (useSeparator && !separator.isEmpty()) {
        // The separator is cut before the extension. With "-", "A100-2.jpg" becomes "A100", which
        // has no dot left to cut. A name without the separator stays whole here and loses just its
        // extension below.
        const qsizetype at = key.indexOf(separator);
        if (at >= 0)
            key = key.left(at);
    }
    const qsizetype dot = key.lastIndexOf(u'.');
    // A dot in first place does not count as the start of an extension, so ".jpg" stays as it is.
    // Just the last extension goes: "A.100.jpg" gives "A.100".
    if (dot > 0)
        key = key.left(dot);
    return key;
}

QString TFrm_Clt_InputFile1::MatchCondition(int mode, const QString &key)
{
    // Mode 4 with the key A100 gives tablecode='A100'.
    return MatchColumn(mode) + u'=' + QuotedText(key);
}

// Label3 and both boxes stay empty here: their texts contain subjectWord(), which FormShow() asks
// for when the window is shown.
TFrm_Clt_InputFile1::TFrm_Clt_InputFile1(QWidget *owner) : AttachmentRowsWindow(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_InputFile1"));
    BoxPrintStyle1 = new QComboBox(this);
    BoxPrintStyle1->setObjectName(QStringLiteral("BoxPrintStyle1"));
    BoxPrintStyle1->setMinimumWidth(150);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(60);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    BoxPrintStyle2 = new QComboBox(this);
    BoxPrintStyle2->setObjectName(QStringLiteral("BoxPrintStyle2"));
    BoxPrintStyle2->setMinimumWidth(100);
    toolBar()->addWidget(new QLabel(QStringLiteral("匹配方式："), this));
    toolBar()->addWidget(BoxPrintStyle1);
    toolBar()->addSpacing(8);
    toolBar()->addWidget(new QLabel(QStringLiteral("分隔符："), this));
    toolBar()->addWidget(Edit1);
    toolBar()->addSpacing(8);
    toolBar()->addWidget(Label3);
    toolBar()->addWidget(BoxPrintStyle2);
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
}

TFrm_Clt_InputFile1::~TFrm_Clt_InputFile1() = default;

void TFrm_Clt_InputFile1::FormShow()
{
    const QString subject = subjectWord();
    setWindowTitle(QStringLiteral("导入") + subject + QStringLiteral("图文"));
    BoxPrintStyle1->clear();
    const QStringList texts = {subject + QStringLiteral("编号"),
                               subject + QStringLiteral("名称"),
                               subject + QStringLiteral("编号+分隔符"),
                               subject + QStringLiteral("名称+分隔符"),
                               QStringLiteral("规格型号"),
                               QStringLiteral("条码"),
                               QStringLiteral("规格型号+分隔符"),
                               QStringLiteral("条码+分隔符")};
    // The mode travels as the item's data, so the click handler reads a mode and not a list
    // position: position 4, the goods model, carries mode 2.
    for (int i = 0; i < texts.size(); ++i)
        BoxPrintStyle1->addItem(texts.at(i), MatchModes().at(i));
    BoxPrintStyle1->setCurrentIndex(0);
    BoxPrintStyle2->clear();
    BoxPrintStyle2->addItems({subject + QStringLiteral("编号"), subject + QStringLiteral("名称")});
    // Presets the name. The index itself is later sent as addflag, so the order of these two
    // entries is part of the request.
    BoxPrintStyle2->setCurrentIndex(1);
    Label1->setText(QStringLiteral("    说明：通过文件数据快速导入到系统中！如匹配成功，则添加到相应的") +
                    subject + QStringLiteral("中；如匹配不成功，则自动新增") + subject +
                    QStringLiteral("！"));
    Label3->setText(QStringLiteral("新增") + subject + QStringLiteral("时图片名称作为："));
    FitToMainWindow(this);
    LoadRows(QStringLiteral("picfileid=0"));
}

void TFrm_Clt_InputFile1::BitBtn4Click()
{
    if (!FDM_Master1.isActive() || FDM_Master1.rowCount() == 0) {
        ShowInfo(QStringLiteral("请选择图文！"));
        return;
    }
    cxGrid1->postEditor();
    Run run;
    run.mode = BoxPrintStyle1->currentData().toInt();
    run.separator = Edit1->text();
    run.addFlag = BoxPrintStyle2->currentIndex();
    // MatchKey() skips the cut for an empty separator, so a separator mode would quietly behave
    // like its plain twin. The run is refused instead.
    if (UsesSeparator(run.mode) && run.separator.isEmpty()) {
        ShowInfo(QStringLiteral("分隔符不能为空！"));
        Edit1->setFocus();
        return;
    }
    // Assigned after the last check, so a refused click leaves m_run alone, and before
    // StartSave(), so that the rows are posted with these choices.
    m_run = run;
    StartSave();
}

// NotSent stands for a missing file, empty data, a failed request or a reply without msg. Once msg
// can be read it decides: empty means stored, any text means the server refused the row.
AttachmentRowsWindow::RowReply TFrm_Clt_InputFile1::postRow(int row)
{
    const QString path = rowText(row, QStringLiteral("filepath"));
    if (!QFileInfo(path).isFile())
        return RowReply::NotSent;
    const QByteArray data = fileBase64Lines(path);
    if (data.isEmpty())
        return RowReply::NotSent;
    // The key leaves in two forms: quoted inside the condition of checkcontent, and bare as
    // checkuser.
    const QString key =
        MatchKey(rowText(row, QStringLiteral("username")), UsesSeparator(m_run.mode), m_run.separator);
    // Only the file's own name goes to the server: its folders stay on this computer.
    const QStringList values = {IntText(session().OpID),
                                QuotedText(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                                IntText(ReferBillType),
                                rowFlag(row, QStringLiteral("defaultflag")),
                                rowFlag(row, QStringLiteral("bm")),
                                QuotedText(rowText(row, QStringLiteral("username"))),
                                QuotedText(rowText(row, QStringLiteral("filename"))),
                                QuotedText(rowText(row, QStringLiteral("remark"))),
                                QuotedText(rowText(row, QStringLiteral("filetype"))),
                                QuotedText(rowText(row, QStringLiteral("filesize"))),
                                QuotedText(QFileInfo(path).fileName()),
                                QStringLiteral("0"),
                                IntText(rowInt(row, QStringLiteral("showflag")))};
    ServerRequest request(Endpoint::AA_InputFile);
    request.text(QStringLiteral("editflag"), QStringLiteral("0"))
        .number(QStringLiteral("fileflag"), rowInt(row, QStringLiteral("showflag")))
        .text(QStringLiteral("filedata"), QString::fromLatin1(data))
        .text(QStringLiteral("filename"), rowText(row, QStringLiteral("filename")))
        .text(QStringLiteral("fldname"), kInputFileColumns)
        .text(QStringLiteral("fldcontent"), values.join(u','))
        .text(QStringLiteral("tbid"), QStringLiteral("0"))
        .text(QStringLiteral("checkcontent"), MatchCondition(m_run.mode, key))
        .number(QStringLiteral("addflag"), m_run.addFlag)
        .text(QStringLiteral("checkuser"), key);
    ServerReply reply = request.post(NHP_File1);
    QString msg;
    if (!reply.ok() || !reply.readText(QStringLiteral("msg"), msg))
        return RowReply::NotSent;
    return msg.isEmpty() ? RowReply::Stored : RowReply::Refused;
}
