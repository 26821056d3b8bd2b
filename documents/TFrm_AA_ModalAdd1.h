#pragma once

#include "core/runtime/UnsavedWork.h"

#include <QWidget>

class QAction;
class QMenu;
class TFrm_SS_SaleInfo1;

// "送货开单": the main window's tab in which new delivery notes are written one after
// another. Its item "复制单据" starts the embedded editor over, so that it takes the note
// the query asked to copy. A note not yet saved is not closed without a question.
class TFrm_AA_ModalAdd1 : public QWidget, public UnsavedWork
{
    Q_OBJECT
public:
    explicit TFrm_AA_ModalAdd1(QWidget *owner = nullptr);

    QMenu *Pop_CopyData = nullptr;
    QAction *N_CopyData = nullptr;
    TFrm_SS_SaleInfo1 *Frame() const { return m_frame; }

    void FormShow();
    void N_CopyDataClick();

    bool hasUnsavedWork() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void closeHost();

    TFrm_SS_SaleInfo1 *m_frame = nullptr;
    bool m_shown = false;
};
