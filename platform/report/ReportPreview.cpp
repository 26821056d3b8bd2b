/*
 * Shows the engine's prepared pages in a scrolling view and turns toolbar input into moves over
 * them. m_page is the shared state: goToPage sets it and scrolls to match, while pageFromScroll
 * derives it from a user's scroll, with m_navigating keeping the two from answering each other.
 * Zooming and finding both end in goToPage, and the spin box is refreshed with its signals
 * blocked. Printing and exporting are handed to the engine's sink and filters, with outcomes
 * written to the status label.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/PreviewPageView.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportMemo.h"
#include "platform/widgets/WindowPlacement.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

ReportPreview::ReportPreview(ReportEngine &engine, QWidget *parent) : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1000, 760);
    m_fileName = [this](const ReportExportFilter &filter) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出"),
                                            QDir(folder).filePath(proposedExportName(filter)),
                                            filter.fileFilter());
    };
    // The widgets must exist first, because setZoomPercent uses the view, the zoom box and the
    // scroll area. The explicit updatePageControls call matters for an empty report, where
    // goToPage returns before refreshing the controls.
    buildUi();
    setZoomPercent(100);
    updatePageControls();
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Placement happens on the first show only, so hiding and showing the dialog again keeps the
    // position and size the user gave it.
    if (m_placed)
        return;
    m_placed = true;
    WindowPlacement::place(this, QSize(1000, 760), parentWidget() ? parentWidget()->window() : nullptr);
}

void ReportPreview::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    layout->addWidget(bar);

    const auto action = [this, bar](const char *name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // m_status is created at the end of buildUi, which is fine because this runs only when
    // triggered. Cancelling the setup dialog leaves the status text as it was.
    action("actPrint", QStringLiteral("打印"), [this] {
        ReportPrintOptions options;
        ReportPrintSink &sink = m_engine.printSink();
        if (sink.setup(this, options, m_engine.preparedReport().pageCount()))
            m_status->setText(sink.print(m_engine.preparedReport(), options)
                                  ? QStringLiteral("已发送到打印机")
                                  : QStringLiteral("打印失败"));
    });
    action("actPageSetup", QStringLiteral("页面设置"),
           [this] { m_engine.printSink().pageSetup(this, m_engine.preparedReport()); });

    auto *exportButton = new QToolButton(bar);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setText(QStringLiteral("导出"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(exportButton);
    for (ReportExportFilter *f : m_engine.exportFilters()) {
        QAction *a = menu->addAction(f->caption());
        a->setObjectName(QStringLiteral("actExport") + f->caption());
        // The action captures the format rather than the filter pointer, so exportWith looks the
        // filter up in the engine each time.
        const auto format = f->format();
        connect(a, &QAction::triggered, this, [this, format] { exportWith(format); });
    }
    exportButton->setMenu(menu);
    bar->addWidget(exportButton);
    bar->addSeparator();

    action("actZoomOut", QStringLiteral("缩小"), [this] { setZoomPercent(zoomPercent() - 25); });
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("zoomBox"));
    m_zoom->setEditable(true);
    for (int z : {25, 50, 75, 100, 125, 150, 200, 300, 400})
        m_zoom->addItem(QStringLiteral("%1%").arg(z), z);
    // textActivated comes from the user, not from setCurrentText, so setZoomPercent can rewrite
    // the box without calling itself again. Both "150%" and "150" give 150; text that is no whole
    // number leaves the zoom alone.
    connect(m_zoom, &QComboBox::textActivated, this, [this](const QString &t) {
        QString digits = t;
        digits.remove(u'%');
        bool ok = false;
        const int z = digits.trimmed().toInt(&ok);
        if (ok)
            setZoomPercent(z);
    });
    bar->addWidget(m_zoom);
    action("actZoomIn", QStringLiteral("放大"), [this] { setZoomPercent(zoomPercent() + 25); });
    bar->addSeparator();

    action("actFirstPage", QStringLiteral("首页"), [this] { goToPage(0); });
    action("actPriorPage", QStringLiteral("上一页"), [this] { goToPage(m_page - 1); });
    m_pageSpin = new QSpinBox(bar);
    m_pageSpin->setObjectName(QStringLiteral("pageSpin"));
    // Without this, typing 12 would jump to page 1 on the way; the value now counts once editing
    // is finished.
    m_pageSpin->setKeyboardTracking(false);
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != m_page)
            goToPage(v - 1);
    });
    bar->addWidget(m_pageSpin);
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("pageCountLabel"));
    bar->addWidget(m_pageCount);
    action("actNextPage", QStringLiteral("下一页"), [this] { goToPage(m_page + 1); });
    action("actLastPage", QStringLiteral("末页"),
           [this] { goToPage(m_engine.preparedReport().pageCount() - 1); });
    bar->addSeparator();

    m_find = new QLineEdit(bar);
    m_find->setObjectName(QStringLiteral("findEdit"));
    m_find->setPlaceholderText(QStringLiteral("查找"));
    m_find->setMaximumWidth(180);
    connect(m_find, &QLineEdit::returnPressed, this, [this] { findNext(m_find->text()); });
    // New text searches from the page being viewed. With unchanged text the search goes on from
    // the last hit, even if the user has scrolled elsewhere since.
    connect(m_find, &QLineEdit::textChanged, this, [this] {
        m_findPage = m_page;
        m_findCommand = -1;
    });
    bar->addWidget(m_find);
    action("actFind", QStringLiteral("查找下一个"), [this] { findNext(m_find->text()); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("previewScroll"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PreviewPageView(m_engine.preparedReport());
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(false);
    layout->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pageFromScroll(); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_status);
}

int ReportPreview::zoomPercent() const
{
    // Rounding is needed because 29 / 100.0 * 100 comes out just under 29 in doubles, and plain
    // truncation would report 28.
    return int(std::lround(m_view->zoom() * 100));
}

void ReportPreview::setZoomPercent(int percent)
{
    // Zooming out from 25 asks for 0 and gets 10; the box then shows the clamped figure, not the
    // one asked for.
    percent = qBound(10, percent, 800);
    // Scroll bar movement during the zoom change can reach pageFromScroll and overwrite m_page, so
    // the page is remembered and returned to afterwards.
    const int page = m_page;
    m_view->setZoom(percent / 100.0);
    m_zoom->setCurrentText(QStringLiteral("%1%").arg(percent));
    goToPage(page);
}

void ReportPreview::goToPage(int page)
{
    const int count = m_engine.preparedReport().pageCount();
    if (count == 0)
        return;
    // With 5 pages, a request for 7 lands on 4 and -1 on 0, so the previous and next actions need
    // no checks. The empty case has to leave earlier, since the upper bound would be -1.
    m_page = qBound(0, page, count - 1);
    // The last pages cannot scroll to the top: the page asked for stays the current one.
    m_navigating = true;
    // Leaves 6 pixels above the page; pageFromScroll adds the same 6 back, so the two numbers must
    // change together.
    m_scroll->verticalScrollBar()->setValue(m_view->pageRect(m_page).top() - 6);
    m_navigating = false;
    updatePageControls();
}

void ReportPreview::pageFromScroll()
{
    if (m_navigating)
        return;
    const int page = m_view->pageAt(m_scroll->verticalScrollBar()->value() + 6);
    if (page != m_page) {
        m_page = page;
        updatePageControls();
    }
}

void ReportPreview::updatePageControls()
{
    const int count = m_engine.preparedReport().pageCount();
    // setRange and setValue may both change the value, and the resulting signal would call
    // goToPage in the middle of the refresh. The range goes first because setValue clamps to it.
    const QSignalBlocker block(m_pageSpin);
    m_pageSpin->setRange(count ? 1 : 0, qMax(count, 0));
    m_pageSpin->setValue(count ? m_page + 1 : 0);
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(count));
}

bool ReportPreview::findNext(const QString &text)
{
    const auto hit = m_engine.preparedReport().find(text, m_findPage, m_findCommand);
    if (!hit) {
        // A miss replaces the old highlight but keeps the search position, so repeating the search
        // starts from the same place.
        m_view->setHighlight(-1, {});
        m_status->setText(QStringLiteral("未找到“%1”").arg(text));
        return false;
    }
    m_findPage = hit->page;
    m_findCommand = hit->command;
    m_view->setHighlight(hit->page, hit->rect);
    goToPage(hit->page);
    const QRect page = m_view->pageRect(hit->page);
    // goToPage has already made the hit's page current; the flag stops this second scroll from
    // changing it to whichever page ends up at the top.
    m_navigating = true;
    // The hit is in unzoomed page coordinates: a centre at x 200, at 150 % on a page whose left
    // edge is 10, is at 310 in the view.
    m_scroll->ensureVisible(page.left() + int(hit->rect.center().x() * m_view->zoom()),
                            page.top() + int(hit->rect.center().y() * m_view->zoom()), 50, 80);
    m_navigating = false;
    m_status->setText(QStringLiteral("第 %1 页").arg(hit->page + 1));
    return true;
}

ReportExportResult ReportPreview::exportWith(ReportExportFilter::Format format)
{
    ReportExportFilter *filter = m_engine.exportFilter(format);
    if (!filter)
        return ReportExportResult::failed(QStringLiteral("no such filter"));
    if (!filter->isAvailable()) {
        // An unavailable filter is called with an empty name just to obtain its own result for the
        // caller, before the user is asked for a file.
        const ReportExportResult r = filter->exportReport(m_engine.preparedReport(), QString());
        m_status->setText(QStringLiteral("%1 导出暂不可用").arg(filter->caption()));
        return r;
    }
    const QString name = m_fileName ? m_fileName(*filter) : QString();
    // A cancelled dialog and a missing provider both end here. The result counts as failed, so
    // callers tell it apart by the message; the status label is not touched.
    if (name.isEmpty())
        return {ReportExportResult::Status::Failed, QStringLiteral("cancelled"), {}};
    const ReportExportResult r = m_engine.exportTo(*filter, name);
    m_status->setText(r.ok() ? QStringLiteral("已导出到 %1").arg(name)
                             : QStringLiteral("导出失败：%1").arg(r.message));
    return r;
}

QString ReportPreview::proposedExportName(const ReportExportFilter &filter) const
{
    QString name;
    // A missing object and one that is not a memo both give null here, leaving the name empty for
    // the fallbacks below.
    if (const auto *title = dynamic_cast<const ReportMemo *>(m_engine.findObject(QStringLiteral("Title"))))
        name = title->text.trimmed();
    // The title is the memo's own text, not what was printed, so "Sales [Year]" is passed over for
    // the template's name. completeBaseName drops only the last suffix: "stock.v2.rpt" gives
    // "stock.v2".
    if (name.isEmpty() || name.contains(QLatin1Char('[')))
        name = QFileInfo(m_engine.fileName()).completeBaseName();
    if (name.isEmpty())
        name = windowTitle();
    static const QRegularExpression unfit(QStringLiteral("[\\/:*?\"<>|\r\n\t]"));
    name.replace(unfit, QStringLiteral("_"));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return name + filter.extension();
}

QString ReportPreview::statusText() const
{
    return m_status->text();
}
