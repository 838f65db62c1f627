/*
 * Measures the widest thing a column draws, asking the header for the heading's width and each
 * cell's delegate for the cell's, and widens the column when that is more than it has. ColumnNeeds
 * only reads; GrowColumnToFit first checks that the section exists and is shown, then calls
 * ColumnNeeds and does the resizing. Both find the header through headerOf, which knows tables and
 * trees alone, so any other view can have its cells measured but is never widened.
 */
#include "platform/ui/columnfit.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTreeView>

#include <algorithm>

namespace qz::ui {

namespace {

QHeaderView* headerOf(const QAbstractItemView& view)
{
    if (const auto* table = qobject_cast<const QTableView*>(&view))
        return table->horizontalHeader();
    if (const auto* tree = qobject_cast<const QTreeView*>(&view))
        return tree->header();
    return nullptr;
}

// The options a view draws an item with, as far as they bear on its width.
QStyleOptionViewItem drawingOptions(const QAbstractItemView& view, const QFont* drawnIn)
{
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.widget = &view;
    option.font = drawnIn ? *drawnIn : view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = view.textElideMode();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    const int icon = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(icon, icon);
    const auto* table = qobject_cast<const QTableView*>(&view);
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    if ((table && table->wordWrap()) || (tree && tree->wordWrap()))
        option.features = QStyleOptionViewItem::WrapText;
    return option;
}

// What a tree draws before the items of its first column: a step of indentation per level, and
// one for the branch sign where the roots have it.
int treeIndent(const QAbstractItemView& view, const QModelIndex& index)
{
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    if (!tree || index.column() != tree->treePosition())
        return 0;
    // With decorated roots and an indentation of 20, a root item starts 20 pixels in and its child
    // 40.
    int levels = tree->rootIsDecorated() ? 1 : 0;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++levels;
    return levels * tree->indentation();
}

} // namespace

int ColumnNeeds(const QAbstractItemView& view, int column, const ColumnFit& fit)
{
    const QAbstractItemModel* model = view.model();
    QHeaderView* header = headerOf(view);
    if (!model || column < 0 || column >= model->columnCount(view.rootIndex()))
        return 0;
    int needed = fit.heading && header ? header->sectionSizeHint(column) : 0;
    // The default INT_MAX is cut to the last row, 19 in a model of 20. A model without rows gives
    // -1, so the test below leaves the heading's width alone.
    const int last = std::min(fit.last, model->rowCount(view.rootIndex()) - 1);
    if (fit.first > last)
        return needed;
    const QStyleOptionViewItem option = drawingOptions(view, fit.drawnIn);
    // A grid draws its line inside each cell's width.
    const auto* table = qobject_cast<const QTableView*>(&view);
    const int gridLine = table && table->showGrid() ? 1 : 0;
    for (int r = std::max(0, fit.first); r <= last; ++r) {
        const QModelIndex index = model->index(r, column, view.rootIndex());
        // A cell without text does not count, even if it has an icon or a check box to draw.
        if (index.data(Qt::DisplayRole).toString().isEmpty())
            continue;
        const int hint = view.itemDelegateForIndex(index)->sizeHint(option, index).width();
        // The hint covers only the cell's own content, so what the view draws around it is added:
        // 80 with a grid line and no indentation makes 81.
        needed = std::max(needed, hint + gridLine + treeIndent(view, index));
    }
    return needed;
}

int GrowColumnToFit(QAbstractItemView& view, int column, const ColumnFit& fit)
{
    QHeaderView* header = headerOf(view);
    if (!header || column < 0 || column >= header->count())
        return 0;
    const int shown = header->sectionSize(column);
    // Leaving here spares a hidden column the walk through its rows and keeps resizeSection away
    // from it.
    if (header->isSectionHidden(column) || shown <= 0)
        return shown;
    const int needed = ColumnNeeds(view, column, fit);
    if (needed > shown)
        header->resizeSection(column, needed);
    // Read back from the header instead of returning needed, so the caller gets the width in
    // force.
    return header->sectionSize(column);
}

} // namespace qz::ui
