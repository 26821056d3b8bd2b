/*
 * Hosts the delivery-note editor as a tab page that is created once and then reused for note after
 * note. The first show builds the editor and starts an empty note; the copy action runs the same
 * start again on the existing editor. Closing, whether asked for by the editor, Escape or the
 * frame, ends in closeEvent, which can still refuse.
 */
#include "documents/TFrm_AA_ModalAdd1.h"

#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "documents/TFrm_SS_SaleInfo1.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

TFrm_AA_ModalAdd1::TFrm_AA_ModalAdd1(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("Frm_AA_ModalAdd1"));
    setWindowTitle(QStringLiteral("新增单据"));
    setAttribute(Qt::WA_DeleteOnClose);
    const Session &s = session();
    if (s.MainClientWidth > 0 && s.MainClientHeight > 0)
        resize(s.MainClientWidth, s.MainClientHeight);
    else
        resize(1000, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pop_CopyData = new QMenu(this);
    Pop_CopyData->setObjectName(QStringLiteral("Pop_CopyData"));
    N_CopyData = Pop_CopyData->addAction(QStringLiteral("复制单据"));
    N_CopyData->setObjectName(QStringLiteral("N_CopyData"));
    connect(N_CopyData, &QAction::triggered, this, &TFrm_AA_ModalAdd1::N_CopyDataClick);
}

void TFrm_AA_ModalAdd1::FormShow()
{
    // The editor is built once, and only for bill kind 0; a later call leaves the note being
    // written alone.
    if (session().NewBillKind != 0 || m_frame)
        return;
    setWindowTitle(QStringLiteral("送货开单"));
    m_frame = new TFrm_SS_SaleInfo1(this);
    layout()->addWidget(m_frame);
    connect(m_frame, &TFrm_SS_SaleInfo1::closeRequested, this, &TFrm_AA_ModalAdd1::closeHost);
    // Mode and id are set before InitSaleBill() so that it starts a new note, with id 0, instead
    // of loading a saved one.
    m_frame->BillMode = 0;
    m_frame->SaleID = 0;
    m_frame->InitSaleBill();
}

void TFrm_AA_ModalAdd1::N_CopyDataClick()
{
    if (session().NewBillKind == 0 && m_frame)
        m_frame->InitSaleBill();
}

bool TFrm_AA_ModalAdd1::hasUnsavedWork() const
{
    return m_frame && m_frame->hasUnsavedChanges();
}

void TFrm_AA_ModalAdd1::closeHost()
{
    // Inside an MDI area the subwindow is closed, not just this page, which would leave an empty
    // frame behind.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
        frame->close();
    else
        close();
}

void TFrm_AA_ModalAdd1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_AA_ModalAdd1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event also comes when the window loses activation; only gaining it marks the tab.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SyncMainTab(true, windowTitle());
}

void TFrm_AA_ModalAdd1::closeEvent(QCloseEvent *event)
{
    // The note's workers fill its tables: the window waits for them.
    if (WorkerRegistry::refuseCloseWhileBusy(this, event) ||
        (m_frame && WorkerRegistry::refuseCloseWhileBusy(m_frame, event)))
        return;
    // Asked after the busy checks, so the question appears only when the window could really
    // close.
    if (m_frame && !m_frame->confirmClose()) {
        event->ignore();
        return;
    }
    // The tab is given up only once nothing can refuse the close any more.
    SyncMainTab(false, windowTitle());
    event->accept();
}

void TFrm_AA_ModalAdd1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_AA_ModalAdd1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeHost();
        return;
    }
    QWidget::keyPressEvent(event);
}
