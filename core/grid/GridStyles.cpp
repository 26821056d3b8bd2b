/*
 * Builds one style set on first use and gives it to each view along with the number formatter and
 * the empty-grid text. The colours come from the application palette at that first use, so the
 * QApplication must exist by then, and a later palette change does not alter the set.
 */
#include "core/grid/GridStyles.h"

#include "core/numbers/NumberText.h"
#include "core/session/Session.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridNumberText.h"

#include <QApplication>
#include <QPalette>

namespace {

GridStyleSet makeStyles()
{
    const QPalette pal = QApplication::palette();
    const QColor window = pal.color(QPalette::Base);
    const QColor windowText = pal.color(QPalette::Text);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    QFont bold = font;
    bold.setBold(true);
    // A nullopt colour stays unset in the style, as for the background of even rows and of the
    // header.
    auto style = [](std::optional<QColor> bg, std::optional<QColor> text, const QFont &f) {
        GridStyle s;
        s.background = bg;
        s.text = text;
        s.font = f;
        return s;
    };
    GridStyleSet set;
    set.content = style(window, windowText, font);
    set.contentEven = style(std::nullopt, windowText, font);
    set.contentOdd = style(pal.color(QPalette::ToolTipBase), windowText, font);
    set.selection = style(QColor(Qt::yellow), QColor(128, 0, 0), bold);
    set.header = style(std::nullopt, windowText, font);
    set.footer = style(window, QColor(Qt::red), bold);
    set.group = style(window, QColor(Qt::blue), bold);
    set.groupSummary = style(QColor(255, 255, 128), QColor(Qt::magenta), bold);
    set.background = style(window, std::nullopt, font);
    set.preview = set.background;
    return set;
}

} // namespace

const GridStyleSet &SharedGridStyles()
{
    static const GridStyleSet styles = makeStyles();
    return styles;
}

void ApplyGridStyles(DataGrid *view)
{
    if (!view)
        return;
    // The formatter is not tied to the view: the first call installs it, and one that is already
    // there is kept.
    if (!GridNumberText::hasFormatter())
        GridNumberText::setFormatter(&NumberText::format);
    view->setStyles(SharedGridStyles());
    view->setEmptyText(session().EmptyGridText);
}
