// What selects a test: the dialog's check box, or the terminal runner's choice.
#pragma once

namespace report {

class CheckBox {
public:
    virtual ~CheckBox() = default;
    // Read at the moment of the call, so that a change takes effect at the next run.
    virtual bool isChecked() const = 0;
};

// A check box whose state is set in code: the terminal runner's selection, and tests.
class FixedCheckBox final : public CheckBox {
public:
    explicit FixedCheckBox(bool checked = false) : checked_(checked) {}
    bool isChecked() const override { return checked_; }
    void setChecked(bool checked) { checked_ = checked; }

private:
    bool checked_;
};

} // namespace report
