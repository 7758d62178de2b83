#pragma once

#include <QListWidget>
#include <QPoint>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

// Where a list draws a row's check box, in its viewport: the point a user clicks to tick the row.
inline QPoint checkBoxCenter(QListWidget *list, int row)
{
    struct Delegate : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    } delegate;
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.widget = list;
    option.rect = list->visualItemRect(list->item(row));
    delegate.initStyleOption(&option, list->model()->index(row, 0));
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
}
