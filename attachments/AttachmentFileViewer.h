#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <memory>

class AttachmentInfoPanel;
class CancellableWait;
class AttachmentProgressPanel;
class MemTable;
class QLabel;
class QProgressBar;
class QStackedLayout;
class QToolButton;

// The common frame of the document, spreadsheet and PDF viewers: it fetches the whole
// attachment with one AA_GetFile/ request on a worker, shows the receive progress and
// speed, hands the bytes to the viewer's control and fills the information panel; "刷新"
// fetches and loads it again. A failed fetch leaves the control empty without a word; a
// file the control cannot read shows a short notice in its place. The operator may cancel a
// load from the wait window: the transfer or the reading stops and the viewer closes.
class AttachmentFileViewer : public WorkerDialog
{
    Q_OBJECT
public:
    explicit AttachmentFileViewer(QWidget *owner = nullptr);
    ~AttachmentFileViewer() override;

    // Set by the gallery before the window is shown.
    QString FileUid;
    MemTable *FDM_Master1 = nullptr; // the gallery's table, shared
    int PicFileID = 0;

    qint64 StartTick = 0;
    qint64 ElapsedMs = 0;
    qint64 SpeedKBs = 0;

    AttachmentInfoPanel *RichEdit1() const { return m_info; }
    QWidget *PL_Progress() const;
    QProgressBar *PB_Progress() const;
    QLabel *LB_Progress() const;
    QToolButton *ToolButton5() const { return m_refresh; }
    QToolButton *ToolButton4() const { return m_exit; }
    HttpClient &NHP_File1() { return m_client; }
    bool loading() const { return m_loading; }
    // The notice shown in place of the control; empty while the control is shown.
    QString notice() const;

    void FormShow();
    void StartFileLoad();
    void ToolButton5Click() { StartFileLoad(); }

    // UI steps
    void ShowFileBusy(bool on);
    void ShowFileProgress(bool start);
    void NHP_File1ReceiveData(qint64 contentLength, qint64 bytesRead);
    void LoadFileIntoControl(const QByteArray &bytes);
    void FillInfoPanel();

signals:
    // A load has ended (whatever it found) and the window is enabled again.
    void loadFinished();

protected:
    // Puts the viewer's control in place; called once by the subclass's constructor.
    void setControl(QWidget *control);
    void showNotice(const QString &text);
    void hideNotice();
    // The upper-case file type of the row being loaded (".PDF").
    const QString &fileType() const { return m_fileType; }

    // What differs between the viewers.
    virtual void emptyControl() = 0;
    virtual void beginControlUpdate() {}
    virtual void endControlUpdate() {}
    // On the worker: turns the fetched bytes into what the control loads (a conversion);
    // a non-empty notice tells why there is nothing to load.
    virtual QByteArray prepareBytes(const QByteArray &bytes, QString *notice)
    {
        Q_UNUSED(notice);
        return bytes;
    }
    // On the UI thread: loads the bytes; returns the notice to show when they cannot be read.
    virtual QString loadBytes(const QByteArray &bytes) = 0;
    // For prepareBytes, between its chunks: shows how far it has come; false once the
    // operator has cancelled the load, when it should return at once.
    bool prepareProgress(qint64 done, qint64 total);
    bool loadCancelled() const;

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

public slots:
    void done(int result) override;

private:
    void FetchFile();

    AttachmentInfoPanel *m_info;
    QStackedLayout *m_stack;
    QLabel *m_notice;
    AttachmentProgressPanel *m_progressPanel;
    QToolButton *m_refresh;
    QToolButton *m_exit;
    HttpClient m_client;
    QString m_fileType;
    // The load in hand; replaced only by the next load, so its work may read it.
    std::shared_ptr<CancellableWait> m_wait;
    bool m_shown = false;
    bool m_loading = false;
};
