#include "core/controls.h"

#include "core/frmmain.h"

#include <algorithm>

namespace controls {

CheckBox::CheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent)
{
    setTristate(false);
    connect(this, &QCheckBox::stateChanged, this, [this](int) { emit valueChanged(value()); });
}

int CheckBox::value() const
{
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void CheckBox::setValue(int v)
{
    if (v < 0 || v > 2 || v == value())
        return;
    if (v == 2)
        setTristate(true);
    setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

bool listLess(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return a < b;
}

int addSorted(QStringList &list, const QString &item)
{
    auto it = std::upper_bound(list.begin(), list.end(), item, listLess);
    const int index = int(it - list.begin());
    list.insert(index, item);
    return index;
}

int addSorted(QListWidget *list, const QString &item)
{
    int lo = 0, hi = list->count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (listLess(item, list->item(mid)->text()))
            hi = mid;
        else
            lo = mid + 1;
    }
    list->insertItem(lo, item);
    return lo;
}

int findNoCase(const QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void setGeometryTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(FrmMain::twipsToPx(left), FrmMain::twipsToPx(top), FrmMain::twipsToPx(width),
                   FrmMain::twipsToPx(height));
}

}  // namespace controls
