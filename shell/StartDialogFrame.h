#pragma once

#include <QString>

class QDialog;
class QGridLayout;
class QLabel;
class QWidget;

// The frame the connection and login dialogs share: a 680 × 518 window with the banner
// on the left and, on the right, a grid of seven columns (5, 18, 18, 18, 18, 18 and 5 %)
// on the panel "GridPanel1". Each dialog sets its own rows.
struct StartDialogFrame
{
    QLabel *banner = nullptr;
    QWidget *panel = nullptr;
    QGridLayout *grid = nullptr;

    // banner: the name of the dialog's banner picture (StartPictures).
    static StartDialogFrame build(QDialog *dialog, const QString &banner);

    // The window such a dialog belongs to: none while it is a window of its own, else the
    // main window (or, before there is one, the opener's window).
    static QWidget *parentFor(QWidget *owner, bool ownWindow);
};
