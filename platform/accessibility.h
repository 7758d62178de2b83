#pragma once
// Controls that act on a mouse click without being buttons (labels used as links or as a
// banner that ends a mode) get a press action on the accessibility interface, so that screen
// readers and other assistive tools can use them as the mouse does.
class QWidget;

namespace platform {

// Gives `w` the role of a button with a press action; pressing it through the accessibility
// interface delivers the release of a left click at its centre to the widget, on which such
// controls act. Its name is its text, else its tooltip.
void makePressable(QWidget *w);

}  // namespace platform
