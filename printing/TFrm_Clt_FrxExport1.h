#pragma once

#include "core/runtime/WorkerDialog.h"
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "导出打印图片": the delivery-note style, the format and the folder of the print-image
// export. A confirmed choice goes to session().ExportStyleRecID, ExportFormat, ExportFolder
// and ExportConfirmed.
class TFrm_Clt_FrxExport1 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_FrxExport1(QWidget *parent = nullptr);

    // The folder browser; an empty answer is "nothing chosen". Tests put in their own; an
    // empty function puts the system's folder dialog back.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &title)>;
    static void setFolderChooser(FolderChooser chooser);

    QComboBox *BoxPrintStyle;
    QComboBox *BoxExportStyle;
    QLineEdit *Edit_OldPath;
    QToolButton *Btn_OldPath;
    QPushButton *Btn_OK;
    QPushButton *Btn_Close;

    void FormShow();
    void Edit_OldPathButtonClick();
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_shown = false;
};
