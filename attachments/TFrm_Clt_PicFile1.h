#pragma once

#include "attachments/ThumbRecord.h"
#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QString>

#include <functional>

class AttachmentProgressPanel;
class CancellableWait;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolButton;
class ThumbnailView;

// "图文管理": the modal gallery of the attachments of one goods or staff record. The
// thumbnails (the server's small copies of pictures, type icons for other files) load on
// a worker, each keeping its attachment's record; a picture that cannot be read keeps its
// cell, with a notice in place of the picture, and the operator may cancel a slow load. A
// double click opens the attachment in its viewer or, for a type no viewer reads,
// downloads it for saving; 新增 and 修改 go through the upload editor, 删除 deletes the
// ticked attachments one request each.
class TFrm_Clt_PicFile1 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile1(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile1() override;

    // Set by ShowPicFiles before the window is shown.
    int ReferBillType = 0;
    int ReferMasterID = 0;
    int ReferDetailID = 0;
    QString ListCondition;
    QString DownloadFileUid;
    QString SaveAsName;
    int ThumbIndex = 0;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_File1;

    ThumbnailView *ImageEnMView1() const { return m_view; }
    QStatusBar *StatusBar1() const { return m_status; }
    QLabel *statusPanel(int index) const;
    QWidget *PL_Progress() const;
    QProgressBar *PB_Progress() const;
    QToolButton *ToolButton1() const { return m_add; }
    QToolButton *ToolButton7() const { return m_edit; }
    QToolButton *ToolButton3() const { return m_delete; }
    QToolButton *ToolButton4() const { return m_exit; }
    QMenu *AutoResfreshPop1() const { return m_popup; }
    bool busy() const { return m_busy; }

    // The save dialog's question; tests answer it. Empty: cancelled.
    using SavePathAsker = std::function<QString(QWidget *parent, const QString &suggestedName)>;
    static void SetSavePathAsker(SavePathAsker asker);

    // Commands
    void ToolButton1Click(); // 新增
    void ToolButton7Click(); // 修改
    void ToolButton3Click(); // 删除
    void N6Click();          // 刷新
    void N3Click();          // 全选
    void N4Click();          // 全清
    void N10Click();         // 导出图文
    void ImageEnMView1DblClick();
    void ImageEnMView1ImageSelect(int index);

    void FormShow();
    void LoadGallery();

    // UI steps
    void ShowGalleryBusy(bool on, const QString &text);
    void ShowThumbProgress(int phase, int maximum); // 0 start, 1 step, 2 end
    void PrepareThumbnailView(bool before);
    // Decoded on the worker; a picture that could not be read comes null with its notice.
    void AppendThumbnail(const QImage &picture, const QString &notice);
    void SaveDownloadedFile(const QByteArray &bytes);
    void RemoveDeletedThumbnails(const QStringList &picFileIds);

signals:
    // A worker has ended and the window is enabled again.
    void workFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

public slots:
    void done(int result) override;

private:
    struct DeleteItem
    {
        QString picfileid;
        QString filename;
        QString username;
    };

    void ReadFileList();
    void LoadThumbnails(const CancellableWait &wait);
    void FetchFileForSave();
    void PostDeletes(const QList<DeleteItem> &items);
    void DownloadToFile(const ThumbRecord &record, const QString &question);
    bool openViewer(const ThumbRecord &record);
    bool checkOperation(int operation) const;
    void openEditor(int editFlag, const QString &condition);
    void runGalleryWorker(const QString &waitText, std::function<void()> work);
    void showCounts();
    QByteArray thumbnailData(const QByteArray &reply, int row) const;

    ThumbnailView *m_view;
    QStatusBar *m_status;
    QLabel *m_countPanel;
    QLabel *m_positionPanel;
    AttachmentProgressPanel *m_progressPanel;
    QToolButton *m_add;
    QToolButton *m_edit;
    QToolButton *m_delete;
    QToolButton *m_exit;
    QMenu *m_popup;
    QAction *m_refresh;
    bool m_shown = false;
    bool m_busy = false;
};
