#include "Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>

namespace gui_testing {

QWidget* control(const QWidget& window, int id)
{
    for (QWidget* child : window.findChildren<QWidget*>())
        if (idOf(child) == id)
            return child;
    return nullptr;
}

void click(const QWidget& window, int id)
{
    QTest::mouseClick(control(window, id), Qt::LeftButton);
}

int idOf(const QWidget* widget)
{
    // A control may draw with widgets of its own (the web view does); they count as the control.
    for (; widget != nullptr && !widget->isWindow(); widget = widget->parentWidget())
        if (const QVariant id = widget->property("controlId"); id.isValid())
            return id.toInt();
    return 0;
}

QRect fromDialogUnits(int x, int y, int width, int height)
{
    const auto across = [](int units) { return static_cast<int>(std::floor(units * 1.5 + 0.5)); };
    const auto down = [](int units) { return static_cast<int>(std::floor(units * 1.625 + 0.5)); };
    return {across(x), down(y), across(width), down(height)};
}

std::vector<int> tabOrder(QWidget& window, int presses)
{
    std::vector<int> ids{idOf(QApplication::focusWidget())};
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        ids.push_back(idOf(QApplication::focusWidget()));
    }
    return ids;
}

bool textFits(const QWidget& widget)
{
    const QFontMetrics metrics = widget.fontMetrics();
    if (const auto* box = qobject_cast<const QCheckBox*>(&widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        return metrics.horizontalAdvance(box->text()) <= label.width() && metrics.height() <= widget.height();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        return metrics.horizontalAdvance(button->text()) + 2 * margin <= widget.width() &&
               metrics.height() <= widget.height();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        return metrics.horizontalAdvance(group->title()) < widget.width();
    return true;
}

} // namespace gui_testing
