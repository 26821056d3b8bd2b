#pragma once

#include "core/runtime/WorkerDialog.h"
#include "import/ImportMapping.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "platform/sheet/SheetRows.h"
#include "platform/sheet/SpreadsheetReader.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MappingValueDelegate;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;

// "导入数据": the wizard that loads one sheet of a workbook into the server. Page 1 takes
// the import type, the file and the sheet; page 2 maps the type's fields to the sheet's
// columns; page 3 runs the import on a worker and lists the rows or bills that went in and
// those that failed, which can be saved to text files. InputFlag, set by the opener, is
// the type: 0 and 1 goods, 2 customers, 3 and 4 delivery notes.
class TFrm_Clt_InputData1 : public WorkerDialog
{
    Q_OBJECT
    Q_PROPERTY(int InputFlag MEMBER InputFlag)
public:
    explicit TFrm_Clt_InputData1(QWidget *parent = nullptr);
    ~TFrm_Clt_InputData1() override;

    int InputFlag = 0;

    // The file dialog of "选择文件" and the desktop's opening of a file (a template, a
    // result file). Tests put in their own; an empty function puts the system's back.
    using FileChooser = std::function<QString(QWidget *parent)>;
    using FileOpener = std::function<bool(const QString &path)>;
    static void setFileChooser(FileChooser chooser);
    static void setFileOpener(FileOpener opener);

    QStackedWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QWidget *TabSheet3;
    QComboBox *Box_Type;
    QLineEdit *Edit_File;
    QPushButton *Btn_File;
    QComboBox *Box_Sheet;
    QPushButton *Btn_Template;
    QTableWidget *ValueListEditor1;
    QTreeWidget *ListView3; // 成功信息
    QTreeWidget *ListView2; // 错误信息
    QMenu *PopupMenu1;
    QAction *N_ExportSuccess;
    QAction *N_ExportError;
    QProgressBar *ProgressBar1;
    QPushButton *Btn_Prior;
    QPushButton *Btn_Next;
    QPushButton *Btn_Close;

    // The clients and tables of the run (the bill import's look-ups, creations and lines).
    HttpClient NHP_Edit1;
    HttpClient NHP_Query;
    HttpClient NHP_Detail1;
    MemTable FDM_Query;
    MemTable FDM_Edit1;
    MemTable FDM_Detail1;

    void FormShow();
    void Btn_FileClick();
    void Btn_TemplateClick();
    void Btn_NextClick();
    void Btn_PriorClick();
    void N_ExportSuccessClick();
    void N_ExportErrorClick();

    // UI-thread steps of the run.
    void AddImportResult(int failed, int number, const QString &message);
    void StepImportProgress(int step);
    void ShowImportBusy(bool on, const QString &text);

    QStringList successLines() const;
    QStringList errorLines() const;
    static QString successFile();
    static QString errorFile();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Run
    {
        int inputFlag = 0;
        QList<ImportMapping::Row> mapping;
        SheetRows sheet;
    };

    void showPage(int page);
    void fillTypes();
    void buildMapping();
    QList<ImportMapping::Row> mappingSnapshot() const;
    void StartImport();
    // Busy on, the import of the snapshot on a worker, busy off.
    void ImportWorker(const std::shared_ptr<const Run> &run);
    void RunImport(const Run &run);
    // Reads the workbook on a worker under the wait window, with its progress and the
    // operator's cancel; `shown` runs on the UI thread unless he cancelled.
    void runReaderWorker(const std::shared_ptr<SpreadsheetReader> &reader, std::function<void()> read,
                         std::function<void()> shown);
    void exportLines(QTreeWidget *list, const QString &path);
    static QString fileError(const QString &detail);

    MappingValueDelegate *m_valueDelegate;
    // The chosen workbook; never null.
    std::shared_ptr<SpreadsheetReader> m_reader = std::make_shared<SpreadsheetReader>();
    std::optional<SheetRows> m_sheet;
    bool m_shown = false;
};
