/*
 * Gathers files for one goods or staff record as table rows, or loads stored rows for change, and
 * posts each row in its own request. EditFlag sets the mode: 0 sends the file's contents with a
 * full list of values, anything else sends assignments for a row the server already has. New rows
 * can come from the camera dialog or from a copy of the current row. BitBtn4Click starts the save,
 * postRow builds a request and judges its answer, and rowAnswered remembers a success.
 */
#include "attachments/TFrm_Clt_PicFile3.h"

#include "attachments/AttachmentFileRow.h"
#include "attachments/TFrm_Clt_PicFile5.h"
#include "core/runtime/Clock.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

namespace {
// For the text values of fldcontent; numbers and flags are joined without quotes. The quotes also
// keep a comma inside a remark from reading as a separator.
QString picFile3Quoted(const QString &text)
{
    return QStringLiteral("'") + EscapeQuotes(text) + QStringLiteral("'");
}
} // namespace

TFrm_Clt_PicFile3::TFrm_Clt_PicFile3(QWidget *owner) : AttachmentRowsWindow(owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_PicFile3"));
    setWindowTitle(QStringLiteral("编辑图文"));
    SpeedButton1 = makeToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("图像采集"), this);
    SpeedButton3 = makeToolButton(QStringLiteral("SpeedButton3"), QStringLiteral("复制图文"), this);
    // The tool bar reads 选择图文, 图像采集, 复制图文, 删除, 清空.
    toolBar()->insertWidget(1, SpeedButton1);
    // Index 2 counts the button just inserted at 1. In the reverse order, 删除 would end up between
    // the two.
    toolBar()->insertWidget(2, SpeedButton3);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton1Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_PicFile3::SpeedButton3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_PicFile3::BitBtn4Click);
}

TFrm_Clt_PicFile3::~TFrm_Clt_PicFile3() = default;

// The names match addValues position by position, fifteen in each; a column added, dropped or
// moved here needs the same change there.
QString TFrm_Clt_PicFile3::postFieldNames()
{
    return QStringLiteral(
        "opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,"
        "remark,filetype,filesize,filepath,upstatus,showflag");
}

void TFrm_Clt_PicFile3::FormShow()
{
    Label1->setText(QStringLiteral("    说明：可批量新增或修改") + QStringLiteral("产品") +
                    QStringLiteral("图文！"));
    FitToMainWindow(this);
    EnsureMinSize(this);
    // Changing stored rows leaves no use for the tools that alter which files are listed, so they
    // are hidden; the click handlers test EditFlag as well.
    if (EditFlag != 0)
        for (QToolButton *b : {SpBtAdd, SpeedButton1, SpeedButton3, SpeedButton2, SpeedButton4})
            b->hide();
    LoadRows(EditCondition);
}

void TFrm_Clt_PicFile3::SpeedButton1Click()
{
    if (EditFlag != 0 || !FDM_Master1.isActive())
        return;
    TFrm_Clt_PicFile5 camera(this);
    camera.exec();
    if (!camera.Saved)
        return;
    cxGrid1->beginUpdate();
    for (const QString &path : camera.savedFiles()) {
        // A file that cannot be described is skipped and the rest are still added. The loop has no
        // early return, so beginUpdate and endUpdate stay paired.
        AttachmentFileRow file;
        if (!AttachmentFileRow::describe(path, file))
            continue;
        // A camera picture is always a picture, the default one at first.
        file.picture = true;
        appendFileRow(file, ReferMasterID, ReferDetailID);
    }
    cxGrid1->endUpdate();
}

void TFrm_Clt_PicFile3::SpeedButton3Click()
{
    if (EditFlag != 0 || !FDM_Master1.isActive() || FDM_Master1.isEmpty())
        return;
    // Brings a cell still being edited into the table first, so that the copy includes it.
    cxGrid1->postEditor();
    const int row = cxGrid1->currentTableRow();
    // A row whose file is gone is not copied, as postRow could not send it either.
    if (row < 0 || !QFileInfo(rowText(row, QStringLiteral("filepath"))).isFile())
        return;
    // These columns are not taken from the source row. The last two get fresh values below; the
    // first three stay as append() leaves them.
    static const QSet<QString> kept = {QStringLiteral("picfileid"), QStringLiteral("opid"),
                                       QStringLiteral("opdate"), QStringLiteral("defaultflag"),
                                       QStringLiteral("upstatus")};
    // Read by row number before append() makes the new row current, since setFieldValue then
    // writes to that row.
    QVector<QVariant> values;
    for (int c = 0; c < FDM_Master1.columnCount(); ++c)
        values.append(FDM_Master1.value(row, c));
    FDM_Master1.append();
    for (int c = 0; c < FDM_Master1.columnCount(); ++c) {
        const MemColumn &column = FDM_Master1.column(c);
        if (!kept.contains(column.name.toLower()) && !column.readOnly)
            FDM_Master1.setFieldValue(c, values[c]);
    }
    // The copy names the same stored file: both rows send it under one name.
    FDM_Master1.setFieldValue(QStringLiteral("upstatus"), int(Pending));
    FDM_Master1.setFieldValue(QStringLiteral("defaultflag"), false);
    FDM_Master1.post();
    cxGrid1->refresh();
    // The copy is the last row: with three rows before, rowCount() is now 4 and the selection goes
    // to index 3.
    cxGrid1->setCurrentTableRow(FDM_Master1.rowCount() - 1);
}

void TFrm_Clt_PicFile3::BitBtn4Click()
{
    if (!FDM_Master1.isActive() || FDM_Master1.isEmpty()) {
        ShowInfo(QStringLiteral("请选择图文！"));
        return;
    }
    StartSave();
}

QString TFrm_Clt_PicFile3::addValues(int row) const
{
    // The owner comes from the window, not from the row. Only the file's name travels as
    // its path: the uploader's folders are no business of the server.
    const QStringList values = {
        QString::number(session().OpID),
        picFile3Quoted(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
        QString::number(ReferBillType),
        QString::number(ReferMasterID),
        QString::number(ReferDetailID),
        rowFlag(row, QStringLiteral("defaultflag")),
        rowFlag(row, QStringLiteral("bm")),
        picFile3Quoted(rowText(row, QStringLiteral("username"))),
        picFile3Quoted(rowText(row, QStringLiteral("filename"))),
        picFile3Quoted(rowText(row, QStringLiteral("remark"))),
        picFile3Quoted(rowText(row, QStringLiteral("filetype"))),
        picFile3Quoted(rowText(row, QStringLiteral("filesize"))),
        picFile3Quoted(QFileInfo(rowText(row, QStringLiteral("filepath"))).fileName()),
        QStringLiteral("0"),
        QString::number(rowInt(row, QStringLiteral("showflag"))),
    };
    return values.join(u',');
}

// Only these four columns of a stored row can change; its file, owner and type are not sent for
// update. The result reads like defaultflag=..,bm=..,username='a',remark='b'.
QString TFrm_Clt_PicFile3::editSetList(int row) const
{
    return QStringLiteral("defaultflag=") + rowFlag(row, QStringLiteral("defaultflag")) +
           QStringLiteral(",bm=") + rowFlag(row, QStringLiteral("bm")) + QStringLiteral(",username=") +
           picFile3Quoted(rowText(row, QStringLiteral("username"))) + QStringLiteral(",remark=") +
           picFile3Quoted(rowText(row, QStringLiteral("remark")));
}

AttachmentRowsWindow::RowReply TFrm_Clt_PicFile3::postRow(int row)
{
    QByteArray data;
    if (EditFlag == 0) {
        const QFileInfo file(rowText(row, QStringLiteral("filepath")));
        // A file that is gone, or has grown past the limit since it was added, stays pending.
        if (!file.isFile() || !UploadSizeOk(file.size() / 1024))
            return RowReply::NotSent;
        data = fileBase64Lines(file.filePath());
        if (data.isEmpty())
            return RowReply::NotSent;
    }
    ServerRequest request(Endpoint::AA_PostFile);
    // For a stored row, filedata is empty and tbid carries its picfileid; a new row sends its
    // contents and tbid 0.
    request.number(QStringLiteral("editflag"), EditFlag == 0 ? 0 : 1)
        .number(QStringLiteral("fileflag"), rowInt(row, QStringLiteral("showflag")))
        .text(QStringLiteral("filedata"), QString::fromLatin1(data))
        .text(QStringLiteral("filename"), rowText(row, QStringLiteral("filename")))
        .text(QStringLiteral("fldname"), postFieldNames())
        .text(QStringLiteral("fldcontent"), EditFlag == 0 ? addValues(row) : editSetList(row))
        .number(QStringLiteral("tbid"),
                EditFlag == 0 ? 0 : rowText(row, QStringLiteral("picfileid")).toLongLong());
    // The request already holds its own text, so this copy of a possibly large file is released
    // before the post waits for the server.
    data.clear();
    ServerReply reply = request.post(NHP_File1);
    QString msg;
    QString tbid;
    // An answer counts only if it has both msg and tbid; tbid is read just to see that it is
    // there. An empty msg means stored, any text means refused.
    if (!reply.ok() || !reply.readText(QStringLiteral("msg"), msg) ||
        !reply.readText(QStringLiteral("tbid"), tbid))
        return RowReply::NotSent;
    return msg.isEmpty() ? RowReply::Stored : RowReply::Refused;
}

void TFrm_Clt_PicFile3::rowAnswered(int, RowReply reply)
{
    // Never set back here, so one stored row is enough: Stored, Refused, NotSent still leaves it
    // true.
    if (reply == RowReply::Stored)
        m_saved.store(true);
}
