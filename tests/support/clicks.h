#pragma once
// A user's clicks: on a tab of a tab widget, and on a row of a list where the list draws it.
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

inline void clickTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

inline void clickRow(QListWidget *list, int row, Qt::KeyboardModifiers keys = {})
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualItemRect(list->item(row)).center());
}
