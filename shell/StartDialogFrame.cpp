/*
 * Builds the fixed outer layout of a start dialog, a banner beside an empty grid, and chooses the
 * window such a dialog is parented to; the returned struct only points at widgets the dialog owns.
 */
#include "shell/StartDialogFrame.h"

#include "shell/BannerLabel.h"
#include "shell/StartPictures.h"
#include "shell/TFrm_Main.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

StartDialogFrame StartDialogFrame::build(QDialog *dialog, const QString &banner)
{
    dialog->setFixedSize(680, 518);
    auto *outer = new QHBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    StartDialogFrame frame;
    frame.banner = new BannerLabel(dialog);
    frame.banner->setObjectName(QStringLiteral("Image1"));
    frame.banner->setPixmap(StartPictures::pixmap(banner));
    frame.banner->setFixedWidth(StartPictures::kBannerWidth);
    outer->addWidget(frame.banner);

    frame.panel = new QWidget(dialog);
    frame.panel->setObjectName(QStringLiteral("GridPanel1"));
    // Stretch 1 gives the panel what the fixed banner leaves: 680 - 250 = 430 pixels.
    outer->addWidget(frame.panel, 1);
    frame.grid = new QGridLayout(frame.panel);
    frame.grid->setContentsMargins(0, 0, 0, 0);
    frame.grid->setHorizontalSpacing(0);
    frame.grid->setVerticalSpacing(0);
    // The shares add up to 100, so each is a percentage of the panel: 18 of 430 pixels is about
    // 77.
    const int columnShares[] = {5, 18, 18, 18, 18, 18, 5};
    for (int c = 0; c < 7; ++c)
        frame.grid->setColumnStretch(c, columnShares[c]);
    return frame;
}

QWidget *StartDialogFrame::parentFor(QWidget *owner, bool ownWindow)
{
    if (ownWindow)
        return nullptr;
    if (Frm_Main)
        return Frm_Main;
    return owner ? owner->window() : nullptr;
}
