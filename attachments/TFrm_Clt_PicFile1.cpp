/*
 * Shows the attachments of one record as a gallery of thumbnails, and adds, changes, deletes,
 * opens or saves them. LoadGallery() starts a worker that reads the list into FDM_Master1, fetches
 * a thumbnail for each row and hands it to the window through SyncStep(). Each thumbnail carries a
 * record of its row, so later commands work from the view and not from the dataset's cursor.
 * m_busy is set before a worker starts, turns away the commands that would clash with it, and is
 * cleared when WorkerRegistry reports the end.
 */
#include "attachments/TFrm_Clt_PicFile1.h"

#include "attachments/AttachmentProgressPanel.h"
#include "attachments/AttachmentToolBar.h"
#include "attachments/AttachmentsWindowFactories.h"
#include "attachments/FileTypeIcons.h"
#include "attachments/PictureDecoder.h"
#include "attachments/ThumbnailView.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "shell/CancellableWait.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {
// One asker is shared by all windows of this class. While none is set, SaveDownloadedFile() opens
// the standard file dialog.
TFrm_Clt_PicFile1::SavePathAsker &picFile1SaveAsker()
{
    static TFrm_Clt_PicFile1::SavePathAsker asker;
    return asker;
}

// The reply of a request, or nothing when it failed in transport (no reply at all).
std::optional<ServerReply> picFile1Post(const ServerRequest &request, HttpClient &client)
{
    // A missing server address counts as a transport failure. Callers must tell the two kinds of
    // failure apart: no value means that no reply came, while a reply can still say no through its
    // own ok().
    if (session().SrvBaseUrl.isEmpty())
        return std::nullopt;
    const HttpClient::Result r = client.post(session().SrvBaseUrl + request.endpoint(), request.serialize());
    if (!r.ok)
        return std::nullopt;
    return ServerReply::fromBody(r.body);
}

// Serves both uses of the endpoint: LoadThumbnails() passes the stored name with "l_" in front,
// FetchFileForSave() passes the plain name.
ServerRequest picFile1FileRequest(const QString &fileUid)
{
    ServerRequest request(Endpoint::AA_GetFile);
    request.text(QStringLiteral("fileflag"), QStringLiteral("1")).text(QStringLiteral("fileuid"), fileUid);
    return request;
}

// A name from the data offered in the save dialog: no folders, no way up.
QString picFile1PlainName(QString name)
{
    // Path separators, colons and control characters become underscores: "a/b:c.txt" turns into
    // "a_b_c.txt".
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            c = u'_';
    // One pass can leave a new pair behind: "...." becomes ".." and only the second pass makes it
    // ".". Hence the loop.
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("."));
    return name.trimmed();
}
} // namespace

TFrm_Clt_PicFile1::TFrm_Clt_PicFile1(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_PicFile1"));
    setWindowTitle(QStringLiteral("图文管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Connect and response limits in milliseconds: 5 and 30 seconds.
    NHP_Master1.setTimeouts(5000, 30000);
    NHP_File1.setTimeouts(5000, 30000);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new AttachmentToolBar(this);
    m_add = bar->addButton("ToolButton1", QStringLiteral("新增"));
    m_edit = bar->addButton("ToolButton7", QStringLiteral("修改"));
    m_delete = bar->addButton("ToolButton3", QStringLiteral("删除"));
    bar->addStretch();
    m_exit = bar->addButton("ToolButton4", QStringLiteral("    退出    "));
    root->addWidget(bar);

    m_view = new ThumbnailView(this);
    m_view->setObjectName(QStringLiteral("ImageEnMView1"));
    m_view->setToolTip(QStringLiteral("单击右键更多操作......"));
    root->addWidget(m_view, 1);

    m_progressPanel = new AttachmentProgressPanel(this);
    m_progressPanel->speed()->hide();
    root->addWidget(m_progressPanel);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    m_countPanel = new QLabel(QStringLiteral("总数："), m_status);
    m_positionPanel = new QLabel(QStringLiteral("当前："), m_status);
    m_countPanel->setMinimumWidth(160);
    m_status->addWidget(m_countPanel);
    m_status->addWidget(m_positionPanel, 1);
    root->addWidget(m_status);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("AutoResfreshPop1"));
    m_refresh = m_popup->addAction(QStringLiteral("刷新"));
    m_refresh->setObjectName(QStringLiteral("N6"));
    m_refresh->setShortcut(Qt::Key_F5);
    m_refresh->setShortcutContext(Qt::WindowShortcut);
    // Qt does not serve the shortcut of an action that sits only in a closed context menu. Adding
    // the action to the window as well makes F5 work there.
    addAction(m_refresh);
    m_popup->addSeparator();
    QAction *all = m_popup->addAction(QStringLiteral("全选"));
    all->setObjectName(QStringLiteral("N3"));
    QAction *none = m_popup->addAction(QStringLiteral("全清"));
    none->setObjectName(QStringLiteral("N4"));
    m_popup->addSeparator();
    QAction *exportFile = m_popup->addAction(QStringLiteral("导出图文"));
    exportFile->setObjectName(QStringLiteral("N10"));

    connect(m_add, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::ToolButton1Click);
    connect(m_edit, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::ToolButton7Click);
    connect(m_delete, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::ToolButton3Click);
    connect(m_exit, &QToolButton::clicked, this, &TFrm_Clt_PicFile1::reject);
    connect(m_refresh, &QAction::triggered, this, &TFrm_Clt_PicFile1::N6Click);
    connect(all, &QAction::triggered, this, &TFrm_Clt_PicFile1::N3Click);
    connect(none, &QAction::triggered, this, &TFrm_Clt_PicFile1::N4Click);
    connect(exportFile, &QAction::triggered, this, &TFrm_Clt_PicFile1::N10Click);
    connect(m_view, &ThumbnailView::thumbnailActivated, this, [this] { ImageEnMView1DblClick(); });
    connect(m_view, &ThumbnailView::thumbnailSelected, this, &TFrm_Clt_PicFile1::ImageEnMView1ImageSelect);

    // The registry reports the workers of every owner, so those of other windows are passed over.
    // The m_busy test keeps a second report from emitting workFinished() again, and the flag is
    // cleared before the signal so that a slot may start the next worker at once.
    connect(&WorkerRegistry::instance(), &WorkerRegistry::workerFinished, this, [this](QObject *owner) {
        if (owner != this || !m_busy)
            return;
        m_busy = false;
        emit workFinished();
    });
    resize(1000, 680);
}

TFrm_Clt_PicFile1::~TFrm_Clt_PicFile1() = default;

QLabel *TFrm_Clt_PicFile1::statusPanel(int index) const
{
    return index == 0 ? m_countPanel : m_positionPanel;
}

QWidget *TFrm_Clt_PicFile1::PL_Progress() const
{
    return m_progressPanel;
}

QProgressBar *TFrm_Clt_PicFile1::PB_Progress() const
{
    return m_progressPanel->bar();
}

void TFrm_Clt_PicFile1::SetSavePathAsker(SavePathAsker asker)
{
    picFile1SaveAsker() = std::move(asker);
}

void TFrm_Clt_PicFile1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // A window that is hidden and shown again gets another show event. The flag keeps FormShow(),
    // and with it the loading of the gallery, to the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_PicFile1::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_PicFile1::contextMenuEvent(QContextMenuEvent *event)
{
    if (isEnabled())
        m_popup->popup(event->globalPos());
}

// Returning without calling the base keeps the dialog open. This matters because the worker still
// uses the dataset, the clients and the view that closing would empty or destroy.
void TFrm_Clt_PicFile1::done(int result)
{
    // FormClose; never under a running worker.
    if (WorkerRegistry::instance().isBusy(this))
        return;
    m_view->clear();
    FDM_Master1.close();
    WorkerDialog::done(result);
}

void TFrm_Clt_PicFile1::FormShow()
{
    FitToMainWindow(this);
    EnsureMinSize(this);
    // The three numbers pick out the record whose files are listed. With 1, 25 and 0 the text is
    // "referbilltype=1 and refermasterid=25 and referdetailid=0".
    ListCondition = QStringLiteral("referbilltype=%1 and refermasterid=%2 and referdetailid=%3")
                        .arg(ReferBillType)
                        .arg(ReferMasterID)
                        .arg(ReferDetailID);
    // Without the right, a user who is no administrator lists the rows with bm=0 alone. The list
    // decides which thumbnails are asked for, so the condition has to be complete before
    // LoadGallery().
    if (!HasRight(RightCodes::ConfidentialPicturesView) && !IsAdministrator())
        ListCondition += QStringLiteral(" and bm=0");
    LoadGallery();
}

bool TFrm_Clt_PicFile1::checkOperation(int operation) const
{
    // The operation numbers used in this window are 3 for adding, 4 for changing, 5 for deleting
    // and 10 for saving to disk. The first number depends on the kind of record: 4 for type 1, 10
    // for any other.
    return CheckRight(RightCode(ReferBillType == 1 ? 4 : 10, operation), RefusalPath::BaseData);
}

void TFrm_Clt_PicFile1::runGalleryWorker(const QString &waitText, std::function<void()> work)
{
    // Set before RunWorker(), so that a click that comes before the worker's first step already
    // finds the window busy. The workerFinished handler clears it, not busyOff.
    m_busy = true;
    WorkerPlan plan;
    plan.busyOn = [this, waitText] { ShowGalleryBusy(true, waitText); };
    plan.work = std::move(work);
    plan.busyOff = [this] { ShowGalleryBusy(false, QString()); };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_PicFile1::LoadGallery()
{
    if (m_busy)
        return;
    // The operator may cancel a slow load: the transfer in hand ends, and the thumbnails
    // that came so far stay.
    auto wait = std::make_shared<CancellableWait>(session().WaitTextLoad);
    m_busy = true;
    WorkerPlan plan;
    plan.busyOn = [this, wait] { wait->show(this); };
    // The plan's functions share ownership of the wait object, which lets it outlive this function
    // for as long as the worker needs it.
    plan.work = [this, wait] {
        const auto cancelled = [wait] { return wait->cancelled(); };
        // Both clients need the check: the list comes through the first and the thumbnails through
        // the second.
        NHP_Master1.setCancel(cancelled);
        NHP_File1.setCancel(cancelled);
        ReadFileList();
        LoadThumbnails(*wait);
        // The clients are members and serve later work too. A check left in place after a
        // cancelled load would go on answering yes, and the next download or delete through
        // NHP_File1 would be cut off.
        NHP_Master1.setCancel({});
        NHP_File1.setCancel({});
    };
    plan.busyOff = [this] { ShowGalleryBusy(false, QString()); };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_PicFile1::ReadFileList()
{
    // Runs on the worker. The order asked for here is also the order of the thumbnails, as
    // LoadThumbnails() walks the rows from first to last and appends.
    SrvGetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("v_aa_picfilelist a"), QStringLiteral("*"),
                   QStringLiteral("defaultflag desc,picfileid asc"), 1, ListCondition);
}

void TFrm_Clt_PicFile1::LoadThumbnails(const CancellableWait &wait)
{
    SyncStep(this, &TFrm_Clt_PicFile1::ShowThumbProgress, 0, FDM_Master1.rowCount());
    // Counts the thumbnails appended, not the rows read. A row whose reply is not ok gets no
    // thumbnail, so after one such row the fifth row fills position 3 instead of 4.
    ThumbIndex = 0;
    SyncStep(this, &TFrm_Clt_PicFile1::PrepareThumbnailView, true);
    // The fields are looked up once for the whole loop, and a negative index means that the field
    // is missing. Without filename nothing can be requested; without showflag every row is treated
    // as something other than a picture.
    const int fileName = FDM_Master1.fieldIndex(QStringLiteral("filename"));
    const int showFlag = FDM_Master1.fieldIndex(QStringLiteral("showflag"));
    const int fileType = FDM_Master1.fieldIndex(QStringLiteral("filetype"));
    if (FDM_Master1.isActive() && fileName >= 0) {
        // AppendThumbnail() reads its texts from the dataset's current row, so the cursor must not
        // move on before that step has run on the window's thread.
        for (; !FDM_Master1.eof() && !wait.cancelled(); FDM_Master1.next()) {
            const std::optional<ServerReply> reply = picFile1Post(
                picFile1FileRequest(QStringLiteral("l_") + FDM_Master1.fieldValue(fileName).toString()),
                NHP_File1);
            if (!reply)
                break; // a transport failure ends the loading; what came so far stays
            // A refusal by the server skips just this row, and the bar still moves one step. Only
            // a missing reply ends the loop.
            if (reply->ok()) {
                QByteArray data;
                const bool picture = showFlag >= 0 && FDM_Master1.fieldValue(showFlag).toInt() == 1;
                if (picture) {
                    ServerReply copy = *reply;
                    copy.readBase64(QStringLiteral("filecontent"), data);
                } else {
                    // For a file that is no picture, the reply only decides whether the row gets a
                    // cell. The image is the icon for its file type, read from the program's own
                    // folder.
                    const QString icon = FileTypeIcons::iconPath(
                        session().AppDir + QStringLiteral("/Filetype"),
                        fileType >= 0 ? FDM_Master1.fieldValue(fileType).toString() : QString());
                    QFile file(icon);
                    if (!icon.isEmpty() && file.open(QIODevice::ReadOnly))
                        data = file.readAll();
                }
                // Decoded here on the worker: a large or damaged picture never holds up the
                // window, and the progress bar keeps moving. A picture that cannot be read
                // keeps its cell, which tells so, so that it can still be opened or deleted.
                const QImage thumbnail = ThumbnailView::thumbnailOf(data);
                // The notice is for a picture whose bytes arrived but could not be decoded. A
                // reply without content, or a missing icon, gives a cell without it.
                const QString notice = picture && !data.isEmpty() && thumbnail.isNull()
                                           ? PictureDecoder::damagedNotice()
                                           : QString();
                SyncStep(this, &TFrm_Clt_PicFile1::AppendThumbnail, thumbnail, notice);
            }
            SyncStep(this, &TFrm_Clt_PicFile1::ShowThumbProgress, 1, 0);
        }
    }
    // Reached after a cancel or a lost connection too. Without these two steps the view would stay
    // frozen and the progress panel open.
    SyncStep(this, &TFrm_Clt_PicFile1::PrepareThumbnailView, false);
    SyncStep(this, &TFrm_Clt_PicFile1::ShowThumbProgress, 2, 0);
}

void TFrm_Clt_PicFile1::ShowGalleryBusy(bool on, const QString &text)
{
    // The off branch can run twice in one download, first from FetchFileForSave() ahead of the
    // save dialog and then as busyOff, so its steps have to bear repeating.
    if (on) {
        TFrm_WaitLoading1::showShared(text, this);
        return;
    }
    TFrm_WaitLoading1::hideShared(this);
    setEnabled(true);
    activateWindow();
    showCounts();
}

void TFrm_Clt_PicFile1::showCounts()
{
    // The total counts the rows of the list, not the thumbnails: a load of 20 files cancelled
    // after the fifth still shows 20.
    const int rows = FDM_Master1.isActive() ? FDM_Master1.rowCount() : 0;
    m_countPanel->setText(QStringLiteral("总数：") + QString::number(rows));
    if (rows == 0) {
        m_positionPanel->setText(QStringLiteral("当前：0"));
        return;
    }
    m_positionPanel->setText(QStringLiteral("当前：1"));
    m_view->setFocus();
}

void TFrm_Clt_PicFile1::ShowThumbProgress(int phase, int maximum)
{
    QProgressBar *bar = m_progressPanel->bar();
    // Phase 0 opens the panel and is the only one that reads maximum, phase 1 moves the bar one
    // step, and any other value closes the panel.
    if (phase == 0) {
        m_progressPanel->start(maximum);
        bar->setValue(0);
    } else if (phase == 1) {
        bar->setValue(bar->value() + 1);
    } else {
        m_progressPanel->end();
    }
}

void TFrm_Clt_PicFile1::PrepareThumbnailView(bool before)
{
    // The two calls form a pair around a load. Painting is off while thumbnails are appended, and
    // only the second call turns it on again.
    if (before) {
        m_view->setUpdatesEnabled(false);
        m_view->clearSelection();
        m_view->clear();
        return;
    }
    if (m_view->thumbnailCount() > 0)
        m_view->selectThumbnail(0);
    m_view->setUpdatesEnabled(true);
}

void TFrm_Clt_PicFile1::AppendThumbnail(const QImage &picture, const QString &notice)
{
    // If the view takes no thumbnail, ThumbIndex must stay put, since it names the position that
    // the next one will get.
    if (!m_view->appendThumbnail(picture, notice))
        return;
    const QString userName = FDM_Master1.fieldValue(QStringLiteral("username")).toString();
    const QString remark = FDM_Master1.fieldValue(QStringLiteral("remark")).toString();
    const bool isDefault = FDM_Master1.fieldValue(QStringLiteral("defaultflag")).toBool();
    // Empty texts become a single space. The default file carries its mark in front of the name,
    // as in "【√】a.jpg".
    m_view->setThumbTexts(ThumbIndex,
                          (isDefault ? QStringLiteral("【√】") : QString()) +
                              (userName.isEmpty() ? QStringLiteral(" ") : userName),
                          remark.isEmpty() ? QStringLiteral(" ") : remark);
    const auto text = [this](const char *field) {
        return FDM_Master1.fieldValue(QLatin1String(field)).toString();
    };
    ThumbRecord record;
    // The detour through a number turns a null into "0" and gives the id one fixed spelling.
    // ToolButton7Click() builds a condition from that text, and RemoveDeletedThumbnails() compares
    // it as text.
    record.picfileid = QString::number(FDM_Master1.fieldValue(QStringLiteral("picfileid")).toLongLong());
    record.referbilltype =
        QString::number(FDM_Master1.fieldValue(QStringLiteral("referbilltype")).toLongLong());
    record.refermasterid =
        QString::number(FDM_Master1.fieldValue(QStringLiteral("refermasterid")).toLongLong());
    record.referdetailid =
        QString::number(FDM_Master1.fieldValue(QStringLiteral("referdetailid")).toLongLong());
    record.filename = text("filename");
    record.username = userName;
    record.showflag = QString::number(FDM_Master1.fieldValue(QStringLiteral("showflag")).toLongLong());
    // The record holds -1 or 0, whatever form the field itself has.
    record.defaultflag = isDefault ? QStringLiteral("-1") : QStringLiteral("0");
    record.filetype = text("filetype");
    m_view->setThumbRecord(ThumbIndex, record);
    ++ThumbIndex;
}

void TFrm_Clt_PicFile1::ImageEnMView1ImageSelect(int index)
{
    // The view counts from 0 and the panel from 1, so index 0 reads as 1.
    m_positionPanel->setText(QStringLiteral("当前：") + QString::number(index + 1));
}

void TFrm_Clt_PicFile1::N6Click()
{
    if (isEnabled())
        LoadGallery();
}

void TFrm_Clt_PicFile1::N3Click()
{
    m_view->setAllChecked(true);
}

void TFrm_Clt_PicFile1::N4Click()
{
    m_view->setAllChecked(false);
}

void TFrm_Clt_PicFile1::ImageEnMView1DblClick()
{
    if (m_busy || m_view->thumbnailCount() == 0)
        return;
    // Opening and exporting act on the selected thumbnail, whereas changing and deleting act on
    // the ticked ones. A negative index means that nothing is selected.
    const int index = m_view->selectedIndex();
    if (index < 0)
        return;
    const ThumbRecord record = m_view->thumbRecord(index);
    // False means that no viewer fits the file type, and the file is offered for saving instead.
    if (!openViewer(record))
        DownloadToFile(record, QStringLiteral("该文档需下载后浏览，是否继续？"));
}

bool TFrm_Clt_PicFile1::openViewer(const ThumbRecord &record)
{
    // Trimmed and in capitals, with the dot kept, so " .pdf" matches ".PDF".
    const QString type = record.filetype.trimmed().toUpper();
    static const QStringList documents = {
        QStringLiteral(".DOC"), QStringLiteral(".DOCX"), QStringLiteral(".RTF"), QStringLiteral(".XML"),
        QStringLiteral(".TXT"), QStringLiteral(".INI"),  QStringLiteral(".HTM"), QStringLiteral(".HTML"),
    };
    QString name;
    // The picture test comes first, so a picture opens in the picture viewer whatever its
    // extension says.
    if (record.isPicture() || type == u".PSD")
        name = AttachmentsWindowNames::PicFile2;
    else if (type == u".PDF")
        name = AttachmentsWindowNames::PicFilePDF;
    else if (type == u".XLS" || type == u".XLSX")
        name = AttachmentsWindowNames::PicFileExcel;
    else if (documents.contains(type))
        name = AttachmentsWindowNames::PicFileDoc;
    else
        return false;
    // The dataset is passed as a bare address and not as a copy. The viewer works on this window's
    // own rows and must not use them after the window has gone.
    QVariantMap members = {{QStringLiteral("FileUid"), record.filename},
                           {QStringLiteral("PicFileID"), record.picfileid.toInt()},
                           {QStringLiteral("FDM_Master1"), QVariant::fromValue<void *>(&FDM_Master1)}};
    if (name == AttachmentsWindowNames::PicFile2)
        members.insert(QStringLiteral("ReferBillType"), ReferBillType);
    WindowFactoryRegistry::instance().showModal(name, this, members);
    return true;
}

void TFrm_Clt_PicFile1::N10Click()
{
    if (m_busy || m_view->thumbnailCount() == 0)
        return;
    const int index = m_view->selectedIndex();
    if (index < 0)
        return;
    DownloadToFile(m_view->thumbRecord(index), QStringLiteral("是否确定下载图文？"));
}

void TFrm_Clt_PicFile1::DownloadToFile(const ThumbRecord &record, const QString &question)
{
    // The export command and the double click both end up here, so this one check covers both.
    if (!checkOperation(10))
        return;
    if (!MessageSink::instance().question(question, this))
        return;
    // Kept in members because the worker reads the first and the save step the second. m_busy
    // stops another download from replacing them in the meantime.
    DownloadFileUid = record.filename;
    SaveAsName = record.username;
    runGalleryWorker(session().WaitTextLoad, [this] { FetchFileForSave(); });
}

void TFrm_Clt_PicFile1::FetchFileForSave()
{
    const std::optional<ServerReply> reply = picFile1Post(picFile1FileRequest(DownloadFileUid), NHP_File1);
    // A failed request, an unreadable field or empty content ends the download here, before any
    // save dialog. busyOff still takes the wait window down.
    if (!reply || !reply->ok())
        return;
    ServerReply read = *reply;
    QByteArray bytes;
    if (!read.readBase64(QStringLiteral("filecontent"), bytes) || bytes.isEmpty())
        return;
    // The wait window has to go and this window be enabled again before the save dialog opens over
    // it. The dialog runs on the window's thread, and m_busy stays set meanwhile because the
    // worker has not ended.
    Synchronize([this] { ShowGalleryBusy(false, QString()); });
    SyncStep(this, &TFrm_Clt_PicFile1::SaveDownloadedFile, bytes);
}

void TFrm_Clt_PicFile1::SaveDownloadedFile(const QByteArray &bytes)
{
    // The display name is free text and may hold characters that a path would read as folders, so
    // it is reduced before it is suggested.
    const QString suggested = picFile1PlainName(SaveAsName);
    const QString path = picFile1SaveAsker() ? picFile1SaveAsker()(this, suggested)
                                             : QFileDialog::getSaveFileName(this, QString(), suggested);
    if (path.isEmpty())
        return;
    // Opening with WriteOnly empties a file that already exists at this path.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes); // a failed write is not reported
}

// Callers pass edit flag 0 for adding and 1 for changing, with the condition that goes with it.
void TFrm_Clt_PicFile1::openEditor(int editFlag, const QString &condition)
{
    QDialog *editor =
        WindowFactoryRegistry::instance().create(AttachmentsWindowNames::PicFile3, this,
                                                 {{QStringLiteral("ReferBillType"), ReferBillType},
                                                  {QStringLiteral("ReferMasterID"), ReferMasterID},
                                                  {QStringLiteral("ReferDetailID"), ReferDetailID},
                                                  {QStringLiteral("EditFlag"), editFlag},
                                                  {QStringLiteral("EditCondition"), condition}});
    if (!editor)
        return;
    editor->exec();
    // The result is a property of the editor, so it must be read before the editor is deleted. The
    // gallery is loaded again only if something was saved.
    const bool saved = editor->property("Saved").toBool();
    delete editor;
    if (saved)
        LoadGallery();
}

void TFrm_Clt_PicFile1::ToolButton1Click()
{
    if (m_busy || !checkOperation(3))
        return;
    openEditor(0, QStringLiteral("picfileid<0"));
}

void TFrm_Clt_PicFile1::ToolButton7Click()
{
    if (m_busy || !checkOperation(4))
        return;
    const QList<int> ticked = m_view->checkedIndexes();
    if (ticked.isEmpty()) {
        ShowInfo(QStringLiteral("请选勾选！"));
        return;
    }
    // Ticked ids 12 and 15 give " picfileid=12 or picfileid=15". The list is not empty at this
    // point, so neither is the condition.
    QString condition;
    for (int i : ticked)
        condition +=
            (condition.isEmpty() ? QStringLiteral(" picfileid=") : QStringLiteral(" or picfileid=")) +
            m_view->thumbRecord(i).picfileid;
    openEditor(1, condition);
}

void TFrm_Clt_PicFile1::ToolButton3Click()
{
    if (m_busy || !checkOperation(5))
        return;
    const QList<int> ticked = m_view->checkedIndexes();
    if (ticked.isEmpty()) {
        ShowInfo(QStringLiteral("请选勾选！"));
        return;
    }
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除数据？"), this))
        return;
    // The records are copied out of the view here on the window's thread, because the worker must
    // not touch widgets.
    QList<DeleteItem> items;
    for (int i : ticked) {
        const ThumbRecord r = m_view->thumbRecord(i);
        items.append({r.picfileid, r.filename, r.username});
    }
    m_busy = true;
    // The work step fills both lists and the after step reads them. Shared pointers let the two
    // functions see the same lists after this one has returned.
    auto deleted = std::make_shared<QStringList>();
    auto failures = std::make_shared<QStringList>();
    WorkerPlan plan;
    plan.busyOn = [this] { ShowGalleryBusy(true, session().WaitTextDelete); };
    plan.work = [this, items, deleted, failures] {
        // Each item is its own request: one that fails is listed, the others still go.
        bool broken = false;
        for (const DeleteItem &item : items) {
            // Starts out as a failure, so an item counts as deleted only when the server answers
            // with an empty msg. If the connection is lost at the fourth of ten items, that one
            // and the six after it are listed with this text.
            QString msg = QStringLiteral("删除失败！");
            if (!broken) {
                ServerRequest request(Endpoint::AA_PostFile);
                request.number(QStringLiteral("editflag"), 2)
                    .number(QStringLiteral("fileflag"), 2)
                    .text(QStringLiteral("filedata"), QString())
                    .text(QStringLiteral("filename"), item.filename)
                    .text(QStringLiteral("fldname"), QString())
                    .text(QStringLiteral("fldcontent"), QString())
                    .number(QStringLiteral("tbid"), item.picfileid.toLongLong());
                std::optional<ServerReply> reply = picFile1Post(request, NHP_File1);
                if (!reply)
                    broken = true; // no server: the rest are not tried
                else if (reply->ok())
                    reply->readText(QStringLiteral("msg"), msg); // another shape keeps the failure
            }
            // A single item shows the bare message. With several, each line begins with the
            // display name, or with the stored name where that is empty, so the user can tell
            // which file it is about.
            if (msg.isEmpty())
                deleted->append(item.picfileid);
            else
                failures->append(items.size() == 1
                                     ? msg
                                     : (item.username.isEmpty() ? item.filename : item.username) +
                                           QStringLiteral("：") + msg);
        }
    };
    plan.busyOff = [this] { ShowGalleryBusy(false, QString()); };
    plan.after = [this, deleted, failures] {
        // The thumbnails of deleted files go first, even if other items failed, and the failures
        // are then shown together in one message.
        SyncStep(this, &TFrm_Clt_PicFile1::RemoveDeletedThumbnails, *deleted);
        if (!failures->isEmpty())
            Synchronize([failures] { ShowInfo(failures->join(QStringLiteral("\r\n"))); });
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_PicFile1::RemoveDeletedThumbnails(const QStringList &picFileIds)
{
    // Runs from the end because taking an item moves those behind it forward: going upwards, the
    // neighbour of a removed item would be skipped. Thumbnails that remain are not fetched again.
    // takeItem() gives the item up, so it is deleted here.
    for (int i = m_view->thumbnailCount() - 1; i >= 0; --i)
        if (picFileIds.contains(m_view->thumbRecord(i).picfileid))
            delete m_view->takeItem(i);
}
