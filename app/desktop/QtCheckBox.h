// A check box of the dialog, as the tests see it: its state is read at the moment a test runs.
#pragma once

#include "report/CheckBox.h"

#include <QCheckBox>

class QtCheckBox final : public CheckBox {
public:
    explicit QtCheckBox(const QCheckBox& box) : box_(box) {}
    bool isChecked() const override { return box_.isChecked(); }

private:
    const QCheckBox& box_;
};
