#pragma once

#include "core/runtime/WorkerDialog.h"

#include <QString>

#include <array>
#include <atomic>
#include <functional>

class AttachmentInfoPanel;
class AttachmentProgressPanel;
class MemTable;
class PictureView;
class QLabel;
class QProgressBar;
class QStatusBar;
class QToolButton;
class QWidget;

// "原始图片": the modal viewer of the full pictures of one goods or staff record. The
// gallery hands it its own list table; the viewer filters it to the pictures (and
// Photoshop documents), steps through them and fetches each one whole by the segmented
// download, with the progress and speed of the four parts, an information panel, arrow
// keys for navigation and rotation, and an export of the picture as shown. A cancel on the
// wait window closes the viewer as its close box does.
class TFrm_Clt_PicFile2 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFile2(QWidget *owner = nullptr);
    ~TFrm_Clt_PicFile2() override;

    // Set by the gallery before the window is shown.
    int ReferBillType = 0;
    QString FileUid;
    MemTable *FDM_Master1 = nullptr; // the gallery's table, shared
    int PicFileID = 0;

    // Download state
    qint64 FileSize = 0;
    int PartCount = 4;
    std::array<qint64, 4> PartReceived{};
    qint64 TotalReceived = 0;
    qint64 StartTick = 0;
    qint64 ElapsedMs = 0;
    qint64 SpeedKBs = 0;
    int RowCount = 0;
    int RowNo = 0;
    std::atomic<bool> Closing{false};

    // The filter the viewer puts on the shared table.
    static QString pictureFilterText();

    PictureView *ImageEnView1() const { return m_view; }
    AttachmentInfoPanel *RichEdit1() const { return m_info; }
    QStatusBar *StatusBar1() const { return m_status; }
    QWidget *PL_Progress() const;
    QProgressBar *PB_Progress() const;
    QLabel *LB_Progress() const;
    QToolButton *SpBtFirst() const { return m_first; }
    QToolButton *SpBtPrior() const { return m_prior; }
    QToolButton *SpBtNext() const { return m_next; }
    QToolButton *SpBtLast() const { return m_last; }
    QToolButton *ToolButton5() const { return m_export; }
    QToolButton *ToolButton4() const { return m_exit; }
    bool downloading() const { return m_downloading; }
    // The local copy of the last complete download, in the program's Tmp/ folder.
    QString lastSavedFile() const { return m_savedFile; }

    // The export's file question; tests answer it. Empty: cancelled.
    using SavePathAsker = std::function<QString(QWidget *parent, const QString &filter)>;
    static void SetSavePathAsker(SavePathAsker asker);

    void FormShow();
    void StartDownload();
    void SpBtFirstClick();
    void SpBtPriorClick();
    void SpBtNextClick();
    void SpBtLastClick();
    void ToolButton5Click();

    // UI steps
    void ShowViewerBusy(bool on);
    void ShowDownloadProgress(bool start, qint64 fileSize);
    // The picture decoded on the worker; `received` false when no bytes came.
    void ShowPicture(const QImage &image, bool received);
    void FillInfoPanel();
    void PartProgress(int part, qint64 contentLength, qint64 bytesRead, bool *abort);

signals:
    // A download has ended and its picture (or none) is shown.
    void downloadFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    void reject() override;

private:
    void DownloadFullPicture();
    void OnPartProgress(int part, qint64 contentLength, qint64 bytesRead, bool *abort);
    void FormClose();
    bool FormKeyDown(int key);
    void updatePosition();
    void setButtons(int firstPrior, int nextLast); // -1 keeps, 0 disables, 1 enables

    PictureView *m_view;
    AttachmentInfoPanel *m_info;
    QStatusBar *m_status;
    QLabel *m_countPanel;
    QLabel *m_positionPanel;
    AttachmentProgressPanel *m_progressPanel;
    QToolButton *m_first;
    QToolButton *m_prior;
    QToolButton *m_next;
    QToolButton *m_last;
    QToolButton *m_export;
    QToolButton *m_exit;
    QString m_savedFile;
    bool m_shown = false;
    bool m_downloading = false;
    bool m_closeWanted = false;
    bool m_closed = false;
};
