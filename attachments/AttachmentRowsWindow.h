#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QStringList>

#include <functional>

class ActivityIndicator;
class DataGrid;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
struct AttachmentFileRow;

// The rows of files on their way to the server, as the upload editor and the batch
// picture import keep them: a grid of aa_picfile rows (状态, 默认, 名称, 备注, 类型, 大小, 路径,
// 保密), files added on a worker by the picture rule and the size limit, 删除 and 清空, and
// a save worker that walks the rows, skips those already uploaded and hands every other one
// to postRow, whose reply sets the row's state (0 pending, 1 uploaded, 2 failed).
class AttachmentRowsWindow : public WorkerDialog
{
    Q_OBJECT
public:
    explicit AttachmentRowsWindow(QWidget *owner = nullptr);
    ~AttachmentRowsWindow() override;

    enum RowStatus
    {
        Pending = 0,
        Uploaded = 1,
        Failed = 2,
    };
    // How one row's request ended: not sent or no well-formed reply (its state stays),
    // stored (1) or refused by the server (2).
    enum class RowReply
    {
        NotSent,
        Stored,
        Refused,
    };

    int ReferBillType = 0;

    MemTable FDM_Master1;
    HttpClient NHP_Master1; // the load
    HttpClient NHP_File1;   // the uploads

    QLabel *Label1;
    ActivityIndicator *AID_Tree;
    QProgressBar *ProgressBar1;
    QToolButton *SpBtAdd;      // 选择图文
    QToolButton *SpeedButton2; // 删除
    QToolButton *SpeedButton4; // 清空
    DataGrid *cxGrid1;         // the view cxGDBTV_M
    QPushButton *BitBtn4;      // 保存(&O)
    QPushButton *BitBtn1;      // 退出(&C)

    // The file dialog of 选择图文 (several files, no filter); tests put in their own, an
    // empty function puts the system's back.
    using FileChooser = std::function<QStringList(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

    // The subject word of the captions: "产品" for goods, "员工" for staff.
    QString subjectWord() const;

    // Reads the rows of aa_picfile that the condition selects into FDM_Master1 (worker).
    void LoadRows(const QString &condition);
    void SpBtAddClick();
    // The add worker for files already chosen.
    void AddFiles(const QStringList &paths);
    // Appends the file as a pending row of these owner ids; false (and no row) when the
    // file is over the size limit. The caller is the thread that owns the table now.
    bool appendFileRow(const AttachmentFileRow &file, int masterId, int detailId);
    void SpeedButton2Click();
    void SpeedButton4Click();
    // The save worker over every row (after the callers' checks): busy, progress, postRow.
    void StartSave();

    // Values of a row for a request, read by the save worker.
    QString rowText(int row, const QString &field) const;
    // A yes/no column as the attachment lists write it: "-1" set, "0" clear.
    QString rowFlag(int row, const QString &field) const;
    int rowInt(int row, const QString &field) const;
    // The file of an add request in Base64 with its line breaks; empty when the file is
    // gone or empty.
    static QByteArray fileBase64Lines(const QString &path);

    // UI steps
    void ShowRowsBusy(bool on, const QString &text);
    void ShowRowProgress(int step, int maximum); // step -1 start, 0 advance, 1 end

protected:
    // Runs on the save worker for each row not yet uploaded.
    virtual RowReply postRow(int row) = 0;
    // Called on the save worker after each row whose request was answered.
    virtual void rowAnswered(int row, RowReply reply);
    // 删除 and 清空 leave the rows alone (the upload editor's edit mode).
    virtual bool rowsLocked() const { return false; }
    virtual void FormShow() = 0;

    // The tool bar's layout, for a subclass's own buttons and boxes.
    QHBoxLayout *toolBar() const { return m_toolBar; }
    static QToolButton *makeToolButton(const QString &name, const QString &text, QWidget *parent);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void SaveRows();
    void AddRows(const QStringList &paths);
    bool hasRows() const;

    QHBoxLayout *m_toolBar;
    bool m_shown = false;
};
