#pragma once

#include <QDialog>

class TFrm_SS_SaleInfo1;

// "修改单据" / "单据明细": one saved delivery note in a modal window, editable or read-only.
// The caller sets BillID, BillKind (0 a delivery note) and ReadOnlyFlag before showing
// it and reads SavedFlag when it has closed.
class TFrm_AA_ModalEdit1 : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int BillID MEMBER BillID)
    Q_PROPERTY(int BillKind MEMBER BillKind)
    Q_PROPERTY(int ReadOnlyFlag MEMBER ReadOnlyFlag)
    Q_PROPERTY(int SavedFlag MEMBER SavedFlag)
public:
    explicit TFrm_AA_ModalEdit1(QWidget *owner = nullptr);

    int BillID = 0;
    int BillKind = 0;
    int ReadOnlyFlag = 0;
    int SavedFlag = 0;
    TFrm_SS_SaleInfo1 *Frame() const { return m_frame; }

    void FormShow();

public Q_SLOTS:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool busy() const;

    TFrm_SS_SaleInfo1 *m_frame = nullptr;
    bool m_shown = false;
};
