/*
 * Shows one notice to a reader and counts the reading. The first show starts two workers, one that
 * loads the notice and one that raises its view counter. Each has its own table and HTTP client,
 * so neither disturbs the other's data. Both select the row by CallboardID, which must therefore
 * be set before the window is shown.
 */
#include "staff/TFrm_Clt_CallboardQuery1.h"

#include "core/runtime/BusyWorker.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "shell/TFrm_Clt_UpdateLog.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
// Reads a column as text; an invalid or null value gives an empty string, so the labels need no
// checks of their own.
QString callboardQueryText(const MemTable &t, const char *column)
{
    const QVariant v = t.fieldValue(QLatin1String(column));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}
} // namespace

TFrm_Clt_CallboardQuery1::TFrm_Clt_CallboardQuery1(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_CallboardQuery1"));
    setWindowTitle(QStringLiteral("公告信息"));
    resize(835, 500);
    for (HttpClient *c : {&NHP_Master1, &NHP_Edit1})
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);

    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("Panel1"));
    band->setFixedHeight(70);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Base);
    AID_Tree = new ActivityIndicator(band);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(40, 40);
    AID_Tree->hide();
    LB_Title = new QLabel(band);
    LB_Title->setObjectName(QStringLiteral("LB_Title"));
    LB_Title->setAlignment(Qt::AlignCenter);
    LB_Title->setWordWrap(true);
    QFont title = LB_Title->font();
    title.setPointSize(title.pointSize() + 4);
    title.setBold(true);
    LB_Title->setFont(title);
    LB_Viewcnt = new QLabel(band);
    LB_Viewcnt->setObjectName(QStringLiteral("LB_Viewcnt"));
    LB_Viewcnt->setAlignment(Qt::AlignCenter);
    auto *texts = new QVBoxLayout;
    texts->addWidget(LB_Title);
    texts->addWidget(LB_Viewcnt);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->addWidget(AID_Tree);
    bandLayout->addLayout(texts, 1);

    cxRichEdit1 = new QTextBrowser(this);
    cxRichEdit1->setObjectName(QStringLiteral("cxRichEdit1"));
    // With its own link handling left on, QTextBrowser would load a clicked link in place of the
    // notice. Clicks go to TFrm_Clt_UpdateLog::OpenLink instead.
    cxRichEdit1->setOpenLinks(false);
    cxRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(cxRichEdit1, &QTextBrowser::anchorClicked, this,
            [](const QUrl &url) { TFrm_Clt_UpdateLog::OpenLink(url); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(cxRichEdit1, 1);
}

TFrm_Clt_CallboardQuery1::~TFrm_Clt_CallboardQuery1() = default;

void TFrm_Clt_CallboardQuery1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    // Qt can send further show events, for example after the window was hidden. Without this flag
    // each of them would load the notice again and count another view.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrm_Clt_CallboardQuery1::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_CallboardQuery1::FormShow()
{
    FitToMainWindow(this);
    EnsureMinSize(this);
    startLoadNotice();
    startCountView();
}

void TFrm_Clt_CallboardQuery1::startLoadNotice()
{
    // The condition is built here and captured by value, so the worker doesn't read CallboardID
    // while it runs.
    const QString condition = QStringLiteral("callboardid=") + QString::number(CallboardID);
    WorkerPlan plan;
    plan.busyOn = [this] { ShowSharedWait(session().WaitTextLoad, this); };
    plan.work = [this, condition] {
        SrvGetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("v_oa_callboard"), QStringLiteral("*"),
                       QStringLiteral("callboardid desc"), 1, condition);
        // ShowNotice changes widgets, which Qt allows only on the GUI thread, so the worker passes
        // it to Synchronize instead of calling it directly.
        Synchronize([this] { ShowNotice(); });
    };
    plan.busyOff = [this] {
        HideSharedWait(this);
        // Enabling comes before setFocus because a disabled widget can't take the focus.
        setEnabled(true);
        setFocus();
    };
    RunWorker(this, std::move(plan));
}

// Fills the band and the text from the loaded row. If the load brought no row, it returns at once
// and the window stays blank.
void TFrm_Clt_CallboardQuery1::ShowNotice()
{
    if (!FDM_Master1.isActive() || FDM_Master1.isEmpty())
        return;
    const QString content = callboardQueryText(FDM_Master1, "content");
    const QDateTime published = FDM_Master1.fieldValue(QStringLiteral("opdate")).toDateTime();
    const QString gap(6, u' ');
    LB_Title->setText(callboardQueryText(FDM_Master1, "title"));
    // The view count is the one the load read; startCountView doesn't update this label. The
    // character count is QString::size(), which counts UTF-16 units including blanks and line
    // breaks: "公告 A" gives 4, while an emoji outside the basic plane adds 2.
    LB_Viewcnt->setText(QStringLiteral("发布人：") + callboardQueryText(FDM_Master1, "by_op") + gap +
                        QStringLiteral("发布时间：") +
                        published.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + gap +
                        QStringLiteral("阅读：") + callboardQueryText(FDM_Master1, "viewcnt") + gap +
                        QStringLiteral("字符数：") + QString::number(content.size()));
    // Plain text keeps any markup in the notice visible as typed. Links are marked afterwards
    // because setPlainText replaces the whole document and would discard them.
    cxRichEdit1->setPlainText(content);
    TFrm_Clt_UpdateLog::MarkLinks(cxRichEdit1->document());
}

// Runs beside the load and shows only the small indicator in the band, not the shared wait window.
void TFrm_Clt_CallboardQuery1::startCountView()
{
    const QString condition = QStringLiteral("callboardid=") + QString::number(CallboardID);
    WorkerPlan plan;
    plan.busyOn = [this] { ShowActivity(AID_Tree, true); };
    plan.work = [this, condition] {
        QString message;
        // The new count is an SQL expression on the stored value, not a number computed from the
        // loaded row. If the column holds 7 and two readers open the notice, it ends at 9 even if
        // both windows display 7. The message stays local to the worker and isn't shown to the
        // reader.
        SrvUpdate1(message, 0, FDM_Edit1, NHP_Edit1, QStringLiteral("oa_callboard"),
                   QStringLiteral("viewcnt=viewcnt+1"), condition, QStringLiteral("callboardid=0"), condition,
                   QStringLiteral("v_oa_callboard"), QStringLiteral("callboardid"));
    };
    plan.busyOff = [this] { ShowActivity(AID_Tree, false); };
    RunWorker(this, std::move(plan));
}
