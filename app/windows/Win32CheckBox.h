// A check box of the dialog, as the tests see it. The tests run on a thread of their own, which
// should not wait on the dialog's window: the dialog takes the box's state when a run starts
// (BM_GETCHECK), and the test reads that.
#pragma once

#include "report/CheckBox.h"

#include <windows.h>

namespace app {

class Win32CheckBox final : public report::CheckBox {
public:
    explicit Win32CheckBox(HWND box) : box_(box) {}
    // On the user-interface thread, before the run's thread starts.
    void capture() { checked_ = SendMessageA(box_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    bool isChecked() const override { return checked_; }

private:
    HWND box_;
    bool checked_ = false;
};

} // namespace app
