#pragma once
// Small controls shared by the client's windows: a three-state check box whose value is the
// classic 0/1/2 number, and sorted-list helpers with the one ordering every sorted list uses.
#include <QCheckBox>
#include <QColor>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace controls {

// A check box holding 0 (unchecked), 1 (checked) or 2 (greyed). Changing the value, from code or
// by the user, emits valueChanged once; setting the value it already has does nothing.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString &caption = QString(), QWidget *parent = nullptr);
    int value() const;
    void setValue(int v);   // values other than 0, 1 and 2 are ignored
signals:
    void valueChanged(int value);
};

// The ordering of every sorted list of the client: letter case ignored, then by character codes
// so that the order is total and stable.
bool listLess(const QString &a, const QString &b);

// Inserts into a sorted text list at its place (after equal items); gives the index.
int addSorted(QStringList &list, const QString &item);
int addSorted(QListWidget *list, const QString &item);

// A colour value in the 0xBBGGRR order of the stored files.
QColor fromBgr(int bgr);

// Index of the first item equal to `text` ignoring letter case, or -1.
int findNoCase(const QListWidget *list, const QString &text);

// Places a child at a position and size given in twips (15 to a pixel); gives the child.
void setGeometryTwips(QWidget *w, int left, int top, int width, int height);
template <typename W>
W *placeTwips(W *w, int left, int top, int width, int height)
{
    setGeometryTwips(w, left, top, width, height);
    return w;
}

}  // namespace controls
