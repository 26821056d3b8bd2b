/*
 * Lets the user pick the style, format and folder of a print-image export and hands the choice to
 * the session. The first show starts a worker that reads the styles under the print-use guard; its
 * UI step then fills the style box and proposes a folder. Btn_OKClick is the one place that
 * confirms: it checks the folder, writes the export fields of the session and accepts, and whoever
 * opened the dialog can read them there afterwards.
 */
#include "printing/TFrm_Clt_FrxExport1.h"

#include "core/runtime/BusyWorker.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "printing/ExportFileName.h"
#include "printing/ExportPrintImages.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"
#include "printing/PrintUseGuard.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kNoFolder = QStringLiteral("导出路径不能为空，请重新选择！");
const QString kFolderTooLong = QStringLiteral("导出路径太长，请重新选择！");

// Built on first use, so setFolderChooser works before any dialog exists; the returned reference
// lets it replace the stored function.
TFrm_Clt_FrxExport1::FolderChooser &folderChooser()
{
    static TFrm_Clt_FrxExport1::FolderChooser chooser;
    return chooser;
}

// Adds one slash unless the text already ends in either kind: "D:/out" becomes "D:/out/", while
// "D:/" stays as it is. This extra character is why Btn_OKClick allows one more than
// kMaxExportFolderLength.
QString withSlash(QString folder)
{
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder;
}

} // namespace

void TFrm_Clt_FrxExport1::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

TFrm_Clt_FrxExport1::TFrm_Clt_FrxExport1(QWidget *parent) : WorkerDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Clt_FrxExport1"));
    setWindowTitle(QStringLiteral("导出打印图片"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Set to true only by Btn_OKClick, so leaving the dialog in any other way keeps it false.
    session().ExportConfirmed = false;

    BoxPrintStyle = new QComboBox(this);
    BoxPrintStyle->setObjectName(QStringLiteral("BoxPrintStyle"));
    BoxExportStyle = new QComboBox(this);
    BoxExportStyle->setObjectName(QStringLiteral("BoxExportStyle"));
    // The index in this box is stored as ExportFormat, so the order of the captions is the
    // numbering of the formats.
    BoxExportStyle->addItems(ExportFormatCaptions());
    Edit_OldPath = new QLineEdit(this);
    Edit_OldPath->setObjectName(QStringLiteral("Edit_OldPath"));
    // The path can only come from FormShow or the folder chooser, never from typing.
    Edit_OldPath->setReadOnly(true);
    Edit_OldPath->setToolTip(QStringLiteral("*导出存放打印图片的路径"));
    Btn_OldPath = new QToolButton(this);
    Btn_OldPath->setObjectName(QStringLiteral("Btn_OldPath"));
    Btn_OldPath->setText(QStringLiteral("..."));
    connect(Btn_OldPath, &QToolButton::clicked, this, &TFrm_Clt_FrxExport1::Edit_OldPathButtonClick);

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(0);
    pathRow->addWidget(Edit_OldPath, 1);
    pathRow->addWidget(Btn_OldPath);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("打印样式："), BoxPrintStyle);
    form->addRow(QStringLiteral("导出类型："), BoxExportStyle);
    form->addRow(QStringLiteral("导出路径："), pathRow);

    Btn_OK = new QPushButton(QStringLiteral("确定(&O)"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Close = new QPushButton(QStringLiteral("退出(&C)"), this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would click one of
    // them instead of moving the focus as keyPressEvent intends.
    Btn_OK->setAutoDefault(false);
    Btn_Close->setAutoDefault(false);
    connect(Btn_OK, &QPushButton::clicked, this, &TFrm_Clt_FrxExport1::Btn_OKClick);
    connect(Btn_Close, &QPushButton::clicked, this, &TFrm_Clt_FrxExport1::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(460);
}

void TFrm_Clt_FrxExport1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again after each hide; a second FormShow would reload the styles and
    // overwrite the chosen folder.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_FrxExport1::FormShow()
{
    auto items = std::make_shared<QList<PrintStyleItem>>();
    auto busy = std::make_shared<bool>(false);
    WorkerPlan plan;
    plan.busyOn = [this] { TFrm_WaitLoading1::showShared(session().WaitTextLoad, this); };
    plan.work = [items, busy] {
        // Lives until the end of the work step and so covers the whole read. When another thread
        // holds the print objects, the list stays empty and only the busy flag is set.
        PrintUseGuard use;
        if (!use.held()) {
            *busy = true;
            return;
        }
        *items = PrintCfgTable().boxItems(PrintCfgTable::ExportStyleBoxSql);
    };
    plan.busyOff = [this, items] {
        BoxPrintStyle->clear();
        for (const PrintStyleItem &item : *items)
            BoxPrintStyle->addItem(item.stylename, item.RecID);
        // With no styles the index is -1, and OK then closes the dialog like a cancel.
        BoxPrintStyle->setCurrentIndex(BoxPrintStyle->count() > 0 ? 0 : -1);
        BoxExportStyle->setCurrentIndex(0);
        TFrm_WaitLoading1::hideShared(this);
        Edit_OldPath->setText(session().AppDir + QStringLiteral("/导出打印图片/"));
        Edit_OldPath->setFocus();
        // Puts the cursor at the end without selecting, so a long path shows its last folders.
        Edit_OldPath->end(false);
    };
    plan.after = [busy] {
        // The flag decides on the message, not the empty list: a table without styles gives an
        // empty list too.
        if (*busy)
            Synchronize([] { ShowInfo(PrintBusyText); });
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_FrxExport1::keyPressEvent(QKeyEvent *event)
{
    // Enter walks from style to format to path to OK, and on a button it acts like a click. It is
    // consumed whatever has the focus, so QDialog never handles it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *f = focusWidget();
        if (f == BoxPrintStyle)
            BoxExportStyle->setFocus();
        else if (f == BoxExportStyle)
            Edit_OldPath->setFocus();
        else if (f == Edit_OldPath || f == Btn_OldPath)
            Btn_OK->setFocus();
        else if (f == Btn_OK)
            Btn_OKClick();
        else if (f == Btn_Close)
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrm_Clt_FrxExport1::Edit_OldPathButtonClick()
{
    const QString title = QStringLiteral("请选择导出路径：");
    const QString folder =
        folderChooser()
            ? folderChooser()(this, title)
            : QFileDialog::getExistingDirectory(this, title, Edit_OldPath->text(), QFileDialog::ShowDirsOnly);
    // Cancelling the chooser also gives an empty answer; the path shown before stays in place.
    if (folder.isEmpty()) {
        ShowInfo(kNoFolder);
        return;
    }
    // Measured before withSlash adds its character, so a folder of exactly kMaxExportFolderLength
    // passes here and in Btn_OKClick.
    if (folder.size() > kMaxExportFolderLength) {
        ShowInfo(kFolderTooLong);
        return;
    }
    Edit_OldPath->setText(withSlash(QDir::fromNativeSeparators(folder)));
    Edit_OldPath->setFocus();
    Edit_OldPath->end(false);
}

void TFrm_Clt_FrxExport1::Btn_OKClick()
{
    const QString folder = Edit_OldPath->text();
    if (folder.isEmpty()) {
        ShowInfo(kNoFolder);
        Edit_OldPath->setFocus();
        return;
    }
    // The default folder under a long program folder is held to the same length.
    if (folder.size() > kMaxExportFolderLength + 1) {
        ShowInfo(kFolderTooLong);
        Edit_OldPath->setFocus();
        return;
    }
    if (BoxPrintStyle->count() > 0 && BoxExportStyle->count() > 0 && BoxPrintStyle->currentIndex() >= 0) {
        Session &s = session();
        s.ExportStyleRecID = BoxPrintStyle->currentData().toInt();
        s.ExportFormat = BoxExportStyle->currentIndex();
        s.ExportFolder = folder;
        s.ExportConfirmed = true;
        accept();
        return;
    }
    reject();
}
