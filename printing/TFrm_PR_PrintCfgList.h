#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "printing/PrintCfgTable.h"

#include <QDialog>

#include <functional>

class DataGrid;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFrm_PR_PrintCfgEdit1;

// "打印配置": the print styles of one bill kind, picked in the tree; their templates are
// designed, added, imported, re-headed, exported, restored from the sample, deleted,
// previewed and uploaded to the server (PR_File/). Opened modally.
class TFrm_PR_PrintCfgList : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_PR_PrintCfgList(QWidget *parent = nullptr);
    ~TFrm_PR_PrintCfgList() override;

    // The open and save dialogs of import and export; an empty answer is a cancel. Tests
    // put in their own; an empty function puts the file dialogs back.
    using OpenFileChooser = std::function<QString(QWidget *parent, const QString &filter)>;
    using SaveFileChooser =
        std::function<QString(QWidget *parent, const QString &proposed, const QString &filter)>;
    static void setFileChoosers(OpenFileChooser open, SaveFileChooser save);
    // How the editor is shown; the default is exec(). Tests answer it themselves.
    using EditorRunner = std::function<int(TFrm_PR_PrintCfgEdit1 &editor)>;
    static void setEditorRunner(EditorRunner runner);

    QTreeWidget *TreeView1;
    DataGrid *cxGDBTV_M;
    QPushButton *SpBtDesign;  // 编辑样式
    QPushButton *SpBtAdd;     // 新增样式
    QPushButton *SpBtHeading; // 修改抬头
    QPushButton *SpBtImport;  // 导入样式
    QPushButton *SpBtExport;  // 导出样式
    QPushButton *SpBtRestore; // 恢复默认样式
    QPushButton *SpBtDelete;  // 删除样式
    QPushButton *SpBtPreview; // 预览样式
    QPushButton *SpBtUpload;  // 上传样式
    QPushButton *SpBtClose;   // 退出(&C)

    MemTable Query_Print; // the styles of the chosen kind
    HttpClient NHP_File1;
    int StyleFamily = 0;
    int StyleKind = 0;
    QString BaseCondition = QStringLiteral(" 1=1");
    QString ListCondition;

    void FormShow();
    void TreeView1Click(QTreeWidgetItem *item);
    void StartLoadStyleList();
    // The styles of a family and kind in the list's order; on a worker.
    static QList<PrintStyle> LoadStyleList(int family, int kind);

    void SpBtDesignClick();
    void SpBtAddClick();
    void SpBtHeadingClick();
    void SpBtImportClick();
    void SpBtExportClick();
    void SpBtRestoreClick();
    void SpBtDeleteClick();
    void SpBtPreviewClick();
    void SpBtUploadClick();

    // Posts the style with its template to PR_File/; msg, or the failure text when the
    // request failed. postdatetime gets the server's time of the upload.
    static QString UploadPrintStyle(HttpClient &client, const PrintStyle &style, QString *postdatetime);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildUi();
    bool hasRows() const;
    PrintStyle currentStyle() const;
    int runEditor(int editFlag, const QString &importFile, const QString &name = {});

    bool m_shown = false;
};
