#pragma once

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumnDelegate.h"
#include "platform/grid/GridFooter.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>
#include <QWidget>

// The texts a grid cuts where it draws them: the cells of each shown column, data rows and
// group footers in the fonts they are drawn with, selected or not, and its footer, against
// the width the column has on the screen. One line per cut text, "field: text (needs N of M
// pixels)"; none when every text is drawn whole.
inline QStringList CutGridTexts(const DataGrid &grid)
{
    QStringList cut;
    const GridModel &model = *grid.gridModel();
    const int line = grid.showGrid() ? 1 : 0;
    const int margins = 2 * GridColumnDelegate::kTextMargin;
    const auto report = [&](int c, const QString &text, const QFont &font, int room) {
        if (text.isEmpty())
            return;
        const QFontMetrics fm(font);
        if (fm.elidedText(text, Qt::ElideRight, room) != text)
            cut << QStringLiteral("%1: %2 (needs %3 of %4 pixels)")
                       .arg(model.column(c).fieldName, text)
                       .arg(fm.horizontalAdvance(text))
                       .arg(room);
    };
    for (int c : grid.visibleColumnsInOrder()) {
        int room = grid.columnWidth(c) - line - margins;
        if (model.column(c).editorKind == GridEditorKind::ImageCombo)
            room -= GridColumnDelegate::kMaxIconSide + GridColumnDelegate::kIconGap;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex index = model.index(r, c);
            if (model.rowType(r) == GridModel::RowType::Data) {
                const QString text = model.data(index, Qt::DisplayRole).toString();
                report(c, text, grid.cellStyle(index, false).font, room);
                report(c, text, grid.cellStyle(index, true).font, room);
            } else if (model.rowType(r) == GridModel::RowType::GroupFooter) {
                report(c, model.groupFooterText(r, c),
                       grid.resolvedStyle(grid.styles().groupSummary, QPalette::Base).font, room);
            }
        }
        if (grid.isFooterVisible())
            report(c, model.footerText(c), grid.resolvedStyle(grid.styles().footer, QPalette::Base).font,
                   grid.columnWidth(c) - margins);
    }
    return cut;
}

// The header captions a view cuts: each shown section's text in the header's font against
// the section's width less the header's margins. One line per cut caption.
inline QStringList CutHeaderTexts(const QAbstractItemView &view, const QHeaderView &header)
{
    QStringList cut;
    if (!header.isVisible() || !view.model())
        return cut;
    const QFontMetrics fm(header.font());
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int s = 0; s < header.count(); ++s) {
        if (header.isSectionHidden(s) || header.sectionSize(s) == 0)
            continue;
        const QString text = view.model()->headerData(s, header.orientation(), Qt::DisplayRole).toString();
        for (const QString &line : text.split(u'\n'))
            if (fm.horizontalAdvance(line) > header.sectionSize(s) - margins)
                cut << QStringLiteral("%1 (needs %2 of %3 pixels)")
                           .arg(line)
                           .arg(fm.horizontalAdvance(line))
                           .arg(header.sectionSize(s) - margins);
    }
    return cut;
}

// Whether the widget is shown whole inside `area` (a window, the main window's work area):
// it and its parents up to `area` visible, and no parent on the way cuts it off.
inline bool ShownWholeIn(const QWidget *w, const QWidget *area)
{
    if (!w || !area || !w->isVisibleTo(area))
        return false;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size())))
            return false;
        if (p == area)
            return true;
    }
    return false;
}
