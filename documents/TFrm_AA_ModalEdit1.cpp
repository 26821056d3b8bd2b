/*
 * Shows one saved note in a modal dialog around the same editor the new-note tab uses. The first
 * show copies the caller's id and read-only flag into the editor and loads the note. Each way out
 * passes through done(), which refuses while a worker runs and otherwise brings the editor's saved
 * flag back to the caller.
 */
#include "documents/TFrm_AA_ModalEdit1.h"

#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "documents/TFrm_SS_SaleInfo1.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TFrm_AA_ModalEdit1::TFrm_AA_ModalEdit1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_AA_ModalEdit1"));
    setWindowTitle(QStringLiteral("修改单据"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    SavedFlag = 0;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(1000, 640);
}

void TFrm_AA_ModalEdit1::FormShow()
{
    if (BillKind == 0 && !m_frame) {
        m_frame = new TFrm_SS_SaleInfo1(this);
        layout()->addWidget(m_frame);
        connect(m_frame, &TFrm_SS_SaleInfo1::closeRequested, this, &TFrm_AA_ModalEdit1::reject);
        // The editor's fields must be set before InitSaleBill(), which starts the load.
        m_frame->BillMode = 1;
        m_frame->SaleID = BillID;
        m_frame->ReadOnlyFlag = ReadOnlyFlag;
        m_frame->InitSaleBill();
    }
    setWindowTitle(ReadOnlyFlag == 1 ? QStringLiteral("单据明细") : QStringLiteral("修改单据"));
    FitToMainWindow(this);
}

bool TFrm_AA_ModalEdit1::busy() const
{
    const WorkerRegistry &r = WorkerRegistry::instance();
    return r.isBusy(this) || (m_frame && r.isBusy(m_frame));
}

void TFrm_AA_ModalEdit1::reject()
{
    if (busy() || (m_frame && !m_frame->confirmClose()))
        return;
    // The base class goes on to done(), so the saved flag is copied on this path too.
    QDialog::reject();
}

void TFrm_AA_ModalEdit1::done(int result)
{
    if (busy())
        return;
    if (BillKind == 0 && m_frame)
        SavedFlag = m_frame->SavedFlag;
    QDialog::done(result);
}

void TFrm_AA_ModalEdit1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_AA_ModalEdit1::closeEvent(QCloseEvent *event)
{
    if (busy()) {
        event->ignore();
        return;
    }
    // QDialog's handler calls reject(), so the title bar's close button asks the same question
    // about unsaved changes.
    QDialog::closeEvent(event);
}

void TFrm_AA_ModalEdit1::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    EnsureMinSize(this);
}
