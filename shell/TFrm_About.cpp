/*
 * Shows a fixed-size window with a painted banner above a panel that holds the rights notice and a
 * version line. The constructor builds the widgets but leaves those two texts empty; showEvent
 * fills them from the session at each showing, so values learnt after construction still appear.
 * The banner is painted once, and the product title on it is therefore the one the session held
 * when the window was made.
 */
#include "shell/TFrm_About.h"

#include "core/session/Session.h"
#include "core/session/SharedUtils.h"

#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 546;
constexpr int kHeight = 358;
constexpr int kBannerHeight = 190;
} // namespace

TFrm_About::TFrm_About(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_About"));
    setWindowTitle(QStringLiteral("关于我们"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedHeight(kBannerHeight);
    // The pixmap is painted for the label's own 546 by 190; scaling keeps the banner filling the
    // label should one of the two sizes be changed alone.
    Image1->setScaledContents(true);
    Image1->setPixmap(banner(QSize(kWidth, kBannerHeight)));
    layout->addWidget(Image1);

    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto *grid = new QGridLayout(GridPanel1);
    grid->setContentsMargins(8, 0, 8, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(0);
    // The shares total 100. The notice spans all three columns, while the version caption takes 30
    // and its value the other 70.
    grid->setColumnStretch(0, 30);
    grid->setColumnStretch(1, 35);
    grid->setColumnStretch(2, 35);
    grid->setRowMinimumHeight(0, 5);
    grid->setRowMinimumHeight(1, 30);
    grid->setRowMinimumHeight(2, 30);
    // Row 3 stays empty and takes the spare height, which holds the notice and the version line at
    // the top of the panel.
    grid->setRowStretch(3, 1);

    LB_Notice = new QLabel(GridPanel1);
    LB_Notice->setObjectName(QStringLiteral("LB_Notice"));
    LB_Notice->setAlignment(Qt::AlignCenter);
    LB_Notice->setWordWrap(true);
    QFont bold = f;
    bold.setBold(true);
    LB_Notice->setFont(bold);
    grid->addWidget(LB_Notice, 1, 0, 1, 3);

    Label5 = new QLabel(QStringLiteral("版本："), GridPanel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(Label5, 2, 0);
    LB_Ver = new QLabel(GridPanel1);
    LB_Ver->setObjectName(QStringLiteral("LB_Ver"));
    LB_Ver->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LB_Ver->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(LB_Ver, 2, 1, 1, 2);
    layout->addWidget(GridPanel1, 1);
}

TFrm_About::~TFrm_About() = default;

// Works from its arguments alone, so a line can be made for any set of numbers; the overload
// without arguments passes in the session's.
QString TFrm_About::VersionLine(double clientVersion, int clientBuild, int actDbVer, int sysDbVer)
{
    return QStringLiteral("V") + FormatVersion(clientVersion) + QStringLiteral("(Build") +
           QString::number(clientBuild) + QStringLiteral(")[A") + QString::number(actDbVer) +
           QStringLiteral("-S") + QString::number(sysDbVer) + QStringLiteral("]");
}

QString TFrm_About::VersionLine()
{
    const Session &s = session();
    return VersionLine(s.ClientVersion, s.ClientBuild, s.SrvActDbVer, s.SrvSysDbVer);
}

void TFrm_About::showEvent(QShowEvent *event)
{
    LB_Notice->setText(session().FooterNotice);
    LB_Ver->setText(VersionLine());
    QDialog::showEvent(event);
}

// The banner is drawn here rather than shipped as a picture file: the window carries it.
QPixmap TFrm_About::banner(const QSize &size)
{
    QPixmap pix(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x0b, 0x4f, 0x8a));
    sky.setColorAt(1.0, QColor(0x2a, 0x9d, 0xd8));
    // A new QPixmap has undefined content, so this fill has to cover the whole area before
    // anything translucent is painted over it.
    p.fillRect(pix.rect(), sky);

    // A few soft waves for depth.
    p.setPen(Qt::NoPen);
    // Each wave lies 22 pixels higher and is a little more opaque than the one before: at a height
    // of 190 the bases are 160, 138 and 116, with alpha 28, 38 and 48.
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        const int base = size.height() - 30 - i * 22;
        wave.moveTo(0, base);
        wave.cubicTo(size.width() * 0.3, base - 40, size.width() * 0.6, base + 30, size.width(), base - 20);
        // The outline runs down the right edge and back along the bottom, so the brush fills
        // everything below the curve and not just the curve's own bulge.
        wave.lineTo(size.width(), size.height());
        wave.lineTo(0, size.height());
        wave.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 28 + i * 10));
        p.drawPath(wave);
    }

    // A delivery-note sheet as the product's mark.
    const QRectF sheet(36, 44, 78, 98);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(sheet, 6, 6);
    p.setPen(QPen(QColor(0x0b, 0x4f, 0x8a), 3));
    // The lines lie 18 pixels apart, at y 66, 84, 102 and 120, and run from x 50 to 100; the last
    // one ends 22 pixels earlier, at 78.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(sheet.left() + 14, sheet.top() + 22 + i * 18),
                   QPointF(sheet.right() - 14 - (i == 3 ? 22 : 0), sheet.top() + 22 + i * 18));

    QFont title(QStringLiteral("Microsoft YaHei"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The width is the banner's less 150: at 546 the title has 396 pixels from x 136 and ends at
    // 532, short of the right edge.
    p.drawText(QRect(136, 50, size.width() - 150, 50), Qt::AlignLeft | Qt::AlignVCenter,
               session().ProductTitle);
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 210));
    p.drawText(QRect(138, 102, size.width() - 150, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("送货单 · 收款单 · 统计报表"));
    // The painter has to let go of the pixmap before it is returned; a pixmap should not be handed
    // on while it is being painted.
    p.end();
    return pix;
}
