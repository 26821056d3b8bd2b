#pragma once

#include <QDialog>

// A modal window whose workers fill or read it: Esc, its exit buttons and the close box
// wait while one of them runs (see WorkerRegistry).
class WorkerDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};
