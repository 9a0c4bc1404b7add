// A check box of the dialog, as the tests see it. The tests run on a thread of their own, which may
// not touch a widget: the dialog takes the box's state when a run starts, and the test reads that.
#pragma once

#include "report/CheckBox.h"

#include <QCheckBox>

namespace app {

class QtCheckBox final : public report::CheckBox {
public:
    explicit QtCheckBox(const QCheckBox& box) : box_(box) {}
    // On the user-interface thread, before the run's thread starts.
    void capture() { checked_ = box_.isChecked(); }
    bool isChecked() const override { return checked_; }

private:
    const QCheckBox& box_;
    bool checked_ = false;
};

} // namespace app
