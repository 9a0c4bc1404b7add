// Finding a window's controls by their ids, and where the dialog units put them.
#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

namespace gui_testing {

// The control of `window` with this id (its "controlId"), or null.
QWidget* control(const QWidget& window, int id);
template <class W>
W* control(const QWidget& window, int id)
{
    return qobject_cast<W*>(control(window, id));
}

// Clicks the control of `window` with this id, as the user does with the mouse.
void click(const QWidget& window, int id);

// The id of the control that the widget is or belongs to; 0 for none.
int idOf(const QWidget* widget);

// A rectangle in dialog units of MS Shell Dlg 8 pt, in pixels at 96 dpi: each of x and width times
// 1.5, each of y and height times 1.625, rounded half away from zero.
QRect fromDialogUnits(int x, int y, int width, int height);

// The ids of the controls that Tab visits, starting at the one that has the focus, by pressing Tab
// `presses` times in `window` (which must be the active window).
std::vector<int> tabOrder(QWidget& window, int presses);

// Whether the control's text is drawn whole within its rectangle.
bool textFits(const QWidget& widget);

} // namespace gui_testing
