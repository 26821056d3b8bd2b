#pragma once

#include <QDialog>

// A modal window whose workers fill or read it: Esc, its exit buttons and the close box
// wait while one of them runs (see WorkerRegistry).
class WorkerDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Ends the dialog with the result as soon as none of its workers runs any more (at once
    // when none does). For a worker's last step: its own thread still counts as running.
    void doneWhenIdle(int result);

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QMetaObject::Connection m_idleClose;
};
