#include "attachments/TFrm_Clt_PicFileExcel.h"

#include "attachments/SheetRowsModel.h"
#include "core/runtime/BusyWorker.h"
#include "core/session/Session.h"
#include "platform/sheet/SpreadsheetReader.h"
#include "shell/CancellableWait.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSheetDamaged = QStringLiteral("表格文件已损坏或格式无法识别，无法显示！");

// Gives the view another sheet (or none), letting the one before go with its selection.
void sheetViewModel(QTableView *view, QAbstractItemModel *model)
{
    QAbstractItemModel *old = view->model();
    QItemSelectionModel *selection = view->selectionModel();
    view->setModel(model);
    delete selection;
    delete old;
}
} // namespace

TFrm_Clt_PicFileExcel::TFrm_Clt_PicFileExcel(QWidget *owner) : AttachmentFileViewer(owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_PicFileExcel"));
    setWindowTitle(QStringLiteral("浏览Excel文件"));
    auto *host = new QWidget(this);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new SheetTabWidget(host);
    m_tabs->setObjectName(QStringLiteral("dxSpreadSheet1"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    layout->addWidget(m_tabs, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 2);
    const char *names[] = {"SheetFirst", "SheetPrior", "SheetNext", "SheetLast"};
    const char *arrows[] = {"|◀", "◀", "▶", "▶|"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(host);
        b->setObjectName(QLatin1String(names[i]));
        b->setText(QString::fromUtf8(arrows[i]));
        b->setAutoRaise(true);
        buttons->addWidget(b);
        m_sheetButtons.append(b);
        connect(b, &QToolButton::clicked, this, [this, i] {
            const int n = m_tabs->count();
            if (n == 0)
                return;
            const int at = m_tabs->currentIndex();
            m_tabs->setCurrentIndex(i == 0   ? 0
                                    : i == 1 ? std::max(at - 1, 0)
                                    : i == 2 ? std::min(at + 1, n - 1)
                                             : n - 1);
        });
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TFrm_Clt_PicFileExcel::updateSheetButtons);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TFrm_Clt_PicFileExcel::sheetChosen);
    // One grid for all the tabs, moved into the page of the sheet shown: a workbook of a
    // thousand sheets costs a thousand empty pages, not a thousand grids.
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("SheetView"));
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->horizontalHeader()->setDefaultSectionSize(90);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->hide();
    setControl(host);
    updateSheetButtons();
}

void TFrm_Clt_PicFileExcel::updateSheetButtons()
{
    const int n = m_tabs->count();
    const int at = m_tabs->currentIndex();
    m_sheetButtons[0]->setEnabled(n > 1 && at > 0);
    m_sheetButtons[1]->setEnabled(n > 1 && at > 0);
    m_sheetButtons[2]->setEnabled(n > 1 && at < n - 1);
    m_sheetButtons[3]->setEnabled(n > 1 && at < n - 1);
}

void TFrm_Clt_PicFileExcel::emptyControl()
{
    // The workbook goes first, so that the tabs going do not ask for their sheets.
    m_shownSheet = -1;
    m_sheetNames.clear();
    m_firstSheet.reset();
    m_reader.reset();
    m_file.reset();
    sheetViewModel(m_view, nullptr);
    m_view->hide();
    m_view->setParent(this); // out of the page about to go
    m_tabs->beginChange();
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(m_tabs->count() - 1);
        m_tabs->removeTab(m_tabs->count() - 1);
        delete page;
    }
    m_tabs->endChange();
    updateSheetButtons();
}

void TFrm_Clt_PicFileExcel::beginControlUpdate()
{
    m_tabs->setUpdatesEnabled(false);
}

void TFrm_Clt_PicFileExcel::endControlUpdate()
{
    m_tabs->setUpdatesEnabled(true);
}

QByteArray TFrm_Clt_PicFileExcel::prepareBytes(const QByteArray &bytes, QString *notice)
{
    m_sheetNames.clear();
    m_firstSheet.reset();
    // The reader takes a file: the bytes go to a temporary one that stays with the viewer.
    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        *notice = kSheetDamaged;
        return {};
    }
    // The workbook's opening, then its first sheet, each from 0 to 100 per cent.
    auto reader = std::make_shared<SpreadsheetReader>();
    reader->setProgress([this](qint64 done, qint64 total) { return prepareProgress(done, total); });
    const auto refused = [&] {
        if (!reader->cancelled())
            *notice = kSheetDamaged;
        return QByteArray();
    };
    if (!reader->open(file->fileName()))
        return refused();
    const QStringList names = reader->sheetNames();
    if (names.isEmpty())
        return refused();
    std::optional<SheetRows> first = reader->readSheet(0);
    if (!first)
        return refused();
    reader->setProgress({});
    m_file = std::move(file);
    m_reader = std::move(reader);
    m_sheetNames = names;
    m_firstSheet = std::move(first);
    return bytes;
}

QString TFrm_Clt_PicFileExcel::loadBytes(const QByteArray &)
{
    if (!m_firstSheet)
        return kSheetDamaged;
    // Every tab but the first stays empty until it is chosen.
    m_shownSheet = 0;
    m_tabs->beginChange();
    for (int i = 0; i < m_sheetNames.size(); ++i) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("Sheet%1").arg(i + 1));
        (new QVBoxLayout(page))->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(page, m_sheetNames[i]);
    }
    m_tabs->setCurrentIndex(0);
    m_tabs->endChange();
    showSheet(0, std::move(*m_firstSheet));
    m_firstSheet.reset();
    updateSheetButtons();
    return m_tabs->count() > 0 ? QString() : kSheetDamaged;
}

void TFrm_Clt_PicFileExcel::showSheet(int index, SheetRows rows)
{
    QWidget *page = m_tabs->widget(index);
    if (!page)
        return;
    page->layout()->addWidget(m_view);
    sheetViewModel(m_view, new SheetRowsModel(std::move(rows), m_view));
    m_view->show();
    m_shownSheet = index;
}

void TFrm_Clt_PicFileExcel::releaseShownSheet()
{
    sheetViewModel(m_view, nullptr);
    m_view->hide();
    m_shownSheet = -1;
}

void TFrm_Clt_PicFileExcel::sheetChosen(int index)
{
    // One read at a time: the read in hand looks at the tab chosen meanwhile when it ends.
    if (m_sheetReading || index < 0 || index == m_shownSheet || !m_reader || index >= m_sheetNames.size())
        return;
    releaseShownSheet();
    m_sheetReading = true;
    auto wait = std::make_shared<CancellableWait>(session().WaitTextLoad);
    auto rows = std::make_shared<std::optional<SheetRows>>();
    WorkerPlan plan;
    plan.busyOn = [this, wait] { wait->show(this); };
    plan.work = [reader = m_reader, wait, rows, index] {
        reader->setProgress([wait](qint64 done, qint64 total) { return wait->progress(done, total); });
        *rows = reader->readSheet(index);
        reader->setProgress({});
    };
    // A cancelled read leaves the tab empty, to be read when it is chosen again; a sheet
    // that cannot be read shows the notice in place of the workbook, as at the start.
    plan.busyOff = [this, wait, rows, index, reader = m_reader] {
        m_sheetReading = false;
        wait->hide(this);
        if (reader != m_reader)
            return;
        if (!wait->cancelled() && !*rows) {
            emptyControl();
            showNotice(kSheetDamaged);
            return;
        }
        if (m_tabs->currentIndex() != index)
            sheetChosen(m_tabs->currentIndex());
        else if (!wait->cancelled())
            showSheet(index, std::move(**rows));
    };
    RunWorker(this, std::move(plan));
}
