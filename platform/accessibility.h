#pragma once
// Controls that act on a mouse click without being buttons (labels used as links or as a
// banner that ends a mode) get a press action on the accessibility interface, so that screen
// readers and other assistive tools can use them as the mouse does. Lists whose rows carry a
// check box get rows that an assistive tool can tick.
class QListView;
class QWidget;

namespace platform {

// Gives `w` the role of a button with a press action; pressing it through the accessibility
// interface delivers the release of a left click at its centre to the widget, on which such
// controls act. Its name is its text, else its tooltip.
void makePressable(QWidget *w);

// Gives the rows of `list` an accessible interface of their own: each row reads its text and,
// when it has a check box, whether it is ticked, and offers a toggle action that ticks or clears
// the box through the list's item delegate, as Space on the row does (the model changes once).
// The list's rows are its model's rows under the root, none of them hidden.
void makeTickable(QListView *list);

}  // namespace platform
