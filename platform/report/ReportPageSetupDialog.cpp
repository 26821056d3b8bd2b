/*
 * Lets the user edit a page layout's paper, orientation and margins, and builds a new layout from
 * the boxes. The width and height boxes show the sheet as it lies, so they are swapped against the
 * portrait size for landscape. The paper list, the orientation and the two size boxes update one
 * another through signals, and m_filling marks changes made by the code so that they are not taken
 * for typing.
 */
#include "platform/report/ReportPageSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The paper list is filled in this order, so an index here is also the index of the entry there.
// The custom entry comes after them, at count() - 1.
const QPageSize::PageSizeId kNamedSizes[] = {QPageSize::A3, QPageSize::A4,     QPageSize::A5,
                                             QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

// Millimetres as the boxes hold them: tenths.
double tenths(double mm)
{
    // For example, 215.94 becomes 2159.4, is rounded to 2159 and gives 215.9.
    return std::round(mm * 10) / 10;
}

// Half a millimetre of play absorbs the rounding to tenths: 209.9 matches 210, while 209.5 does
// not. Both sizes must be given in the same orientation.
bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
}

// The upper limit is the same for all boxes, and the paper boxes share their lower limit too, so
// width and height can change places without being cut.
QDoubleSpinBox *millimetreBox(QWidget *parent, const QString &name, double minimum)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(minimum, 2000);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

} // namespace

ReportPageSetupDialog::ReportPageSetupDialog(const QPageLayout &layout, QWidget *parent)
    : QDialog(parent), m_start(layout)
{
    setObjectName(QStringLiteral("ReportPageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));

    auto *paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    m_paper = new QComboBox(paperBox);
    m_paper->setObjectName(QStringLiteral("PaperSize"));
    for (QPageSize::PageSizeId id : kNamedSizes)
        m_paper->addItem(QPageSize::name(id), int(id));
    m_paper->addItem(QStringLiteral("自定义"), int(QPageSize::Custom));
    m_width = millimetreBox(paperBox, QStringLiteral("PaperWidth"), 10);
    m_height = millimetreBox(paperBox, QStringLiteral("PaperHeight"), 10);
    m_orientation = new QComboBox(paperBox);
    m_orientation->setObjectName(QStringLiteral("Orientation"));
    m_orientation->addItem(QStringLiteral("纵向"), int(QPageLayout::Portrait));
    m_orientation->addItem(QStringLiteral("横向"), int(QPageLayout::Landscape));
    auto *paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("大小："), m_paper);
    paperForm->addRow(QStringLiteral("宽度："), m_width);
    paperForm->addRow(QStringLiteral("高度："), m_height);
    paperForm->addRow(QStringLiteral("方向："), m_orientation);

    auto *marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto *marginGrid = new QGridLayout(marginBox);
    const char *names[4] = {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"};
    const QString labels[4] = {QStringLiteral("左："), QStringLiteral("上："), QStringLiteral("右："),
                               QStringLiteral("下：")};
    // Two pairs to a row, each a label and its box: i = 3, the bottom margin, lands in row 1,
    // columns 2 and 3. The order left, top, right, bottom is relied on again when the values are
    // filled in and read back.
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = millimetreBox(marginBox, QLatin1String(names[i]), 0);
        marginGrid->addWidget(new QLabel(labels[i], marginBox), i / 2, (i % 2) * 2);
        marginGrid->addWidget(m_margins[i], i / 2, (i % 2) * 2 + 1);
    }

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *main = new QVBoxLayout(this);
    main->addWidget(paperBox);
    main->addWidget(marginBox);
    main->addWidget(buttons);

    // The start: the sizes as the paper stands (the width across for a landscape page).
    m_filling = true;
    const QSizeF portrait = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    const QSizeF shown = landscape ? portrait.transposed() : portrait;
    m_width->setValue(tenths(shown.width()));
    m_height->setValue(tenths(shown.height()));
    m_orientation->setCurrentIndex(landscape ? 1 : 0);
    // Starts at the custom entry and moves to a named one when the sizes agree. The comparison
    // uses the portrait size, as the named sizes are portrait.
    int named = m_paper->count() - 1;
    for (int i = 0; i < int(std::size(kNamedSizes)); ++i)
        if (sameSize(QPageSize::size(kNamedSizes[i], QPageSize::Millimeter), portrait))
            named = i;
    m_paper->setCurrentIndex(named);
    const QMarginsF mm = layout.margins(QPageLayout::Millimeter);
    const double values[4] = {mm.left(), mm.top(), mm.right(), mm.bottom()};
    for (int i = 0; i < 4; ++i)
        m_margins[i]->setValue(tenths(values[i]));
    m_filling = false;

    // Connected after the boxes are filled, so opening the dialog does not set off these handlers.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this] { paperPicked(); });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this] {
        // The same paper turned: width and height change places.
        m_filling = true;
        // The width has to be kept first, because the next line overwrites it. While m_filling is
        // set, sizeTyped ignores both changes, so turning an A4 sheet leaves A4 selected.
        const double width = m_width->value();
        m_width->setValue(m_height->value());
        m_height->setValue(width);
        m_filling = false;
    });
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this] { sizeTyped(); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this] { sizeTyped(); });
}

// Fills in the size of the paper picked, turned if landscape is chosen. The custom entry has no
// size of its own, so the boxes keep what they show.
void ReportPageSetupDialog::paperPicked()
{
    const auto id = QPageSize::PageSizeId(m_paper->currentData().toInt());
    if (id == QPageSize::Custom || m_filling)
        return;
    const QSizeF portrait = QPageSize::size(id, QPageSize::Millimeter);
    const QSizeF shown = m_orientation->currentIndex() == 1 ? portrait.transposed() : portrait;
    m_filling = true;
    m_width->setValue(tenths(shown.width()));
    m_height->setValue(tenths(shown.height()));
    m_filling = false;
}

// A size typed by hand selects the custom entry, even if the numbers happen to match a named
// paper.
void ReportPageSetupDialog::sizeTyped()
{
    if (m_filling)
        return;
    // Changing the index calls paperPicked, which must not write to the box the user is typing in.
    m_filling = true;
    m_paper->setCurrentIndex(m_paper->count() - 1);
    m_filling = false;
}

QPageLayout ReportPageSetupDialog::pageLayout() const
{
    const bool landscape = m_orientation->currentIndex() == 1;
    const QMarginsF margins(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(),
                            m_margins[3]->value());
    // The boxes show the sheet as it lies, but QPageSize is defined in portrait, so a landscape
    // size is turned back: 297 x 210 becomes 210 x 297.
    QSizeF portrait(m_width->value(), m_height->value());
    if (landscape)
        portrait = portrait.transposed();
    QPageSize size;
    const QSizeF startPortrait = m_start.pageSize().size(QPageSize::Millimeter);
    const auto id = QPageSize::PageSizeId(m_paper->currentData().toInt());
    // Tested before the list entry, so that a size that is still within half a millimetre keeps
    // its own name and exact measures, not the rounded ones in the boxes.
    if (sameSize(portrait, startPortrait) && (m_start.orientation() == QPageLayout::Landscape) == landscape)
        size = m_start.pageSize(); // unchanged: the paper exactly as it came
    else if (id != QPageSize::Custom)
        size = QPageSize(id);
    else
        size = QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout out(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                    QPageLayout::Millimeter);
    // Set before the margins, because in standard mode QPageLayout checks them against a permitted
    // range and may refuse them.
    out.setMode(QPageLayout::FullPageMode);
    out.setMargins(margins);
    return out;
}
