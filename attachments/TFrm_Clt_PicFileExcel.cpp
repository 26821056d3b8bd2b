#include "attachments/TFrm_Clt_PicFileExcel.h"

#include "attachments/SheetRowsModel.h"
#include "platform/sheet/SpreadsheetReader.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSheetDamaged = QStringLiteral("表格文件已损坏或格式无法识别，无法显示！");
} // namespace

TFrm_Clt_PicFileExcel::TFrm_Clt_PicFileExcel(QWidget *owner) : AttachmentFileViewer(owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_PicFileExcel"));
    setWindowTitle(QStringLiteral("浏览Excel文件"));
    auto *host = new QWidget(this);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabWidget(host);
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
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete page;
    }
    m_sheetNames.clear();
    m_sheets.clear();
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
    m_sheets.clear();
    // The reader takes a file: the bytes go to a temporary one that goes with the read.
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        *notice = kSheetDamaged;
        return {};
    }
    // The workbook's opening, then its sheets together, each from 0 to 100 per cent.
    SpreadsheetReader reader;
    int sheet = -1;
    int sheets = 1;
    reader.setProgress([this, &sheet, &sheets](qint64 done, qint64 total) {
        if (sheet < 0 || total <= 0)
            return prepareProgress(done, total);
        return prepareProgress(sheet * 1000 + done * 1000 / total, sheets * 1000ll);
    });
    if (!reader.open(file.fileName())) {
        if (!reader.cancelled())
            *notice = kSheetDamaged;
        return {};
    }
    const QStringList names = reader.sheetNames();
    sheets = int(names.size());
    for (sheet = 0; sheet < names.size(); ++sheet) {
        std::optional<SheetRows> rows = reader.readSheet(sheet);
        if (!rows) {
            if (!reader.cancelled())
                *notice = kSheetDamaged;
            m_sheets.clear();
            return {};
        }
        m_sheets.append(std::move(*rows));
    }
    m_sheetNames = names;
    if (m_sheetNames.isEmpty()) {
        *notice = kSheetDamaged;
        return {};
    }
    return bytes;
}

QString TFrm_Clt_PicFileExcel::loadBytes(const QByteArray &)
{
    for (int i = 0; i < m_sheetNames.size(); ++i) {
        auto *view = new QTableView;
        view->setObjectName(QStringLiteral("Sheet%1").arg(i + 1));
        view->setModel(new SheetRowsModel(m_sheets[i], view));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->horizontalHeader()->setDefaultSectionSize(90);
        view->verticalHeader()->setDefaultSectionSize(22);
        m_tabs->addTab(view, m_sheetNames[i]);
    }
    m_sheets.clear();
    m_tabs->setCurrentIndex(0);
    updateSheetButtons();
    return m_tabs->count() > 0 ? QString() : kSheetDamaged;
}
