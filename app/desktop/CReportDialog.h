// The report window: a modal window with a web view that shows "zavtest.html" from the working
// directory, opened after each run at the top-left corner of its owner's client area.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ReportDialog;
}
class CBrowser;

class CReportDialog : public QDialog {
    Q_OBJECT

public:
    // `owner` is the window that takes no input while this one is open (the selection dialog).
    explicit CReportDialog(QWidget* owner = nullptr);
    ~CReportDialog() override;

    CBrowser& browser() const;

private:
    void placeAtOwnerClientArea(const QWidget& owner);

    std::unique_ptr<Ui::ReportDialog> ui_;
};
