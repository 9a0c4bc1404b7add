// The test-selection dialog: four check boxes that choose the tests, Run Tests, Select All, Select
// None and Exit. It owns a run session (app/runner/RunSession.h), and with it the tests, from its
// initialisation until its window goes. Run Tests hands the session the checked tests, which run on
// the session's thread behind a modal progress window, so that the dialog keeps repainting through
// a run's waits and the run can be cancelled; then it shows the report. A report window is made
// ahead, hidden, once the dialog has been painted and again after each report, so that its web
// engine is ready when a run ends, however short the run.
#pragma once

#include "app/desktop/ProgressRelay.h"
#include "app/runner/TestCatalog.h"
#include "platform/Services.h"
#include "resources/Settings.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <memory>
#include <span>
#include <string>

namespace Ui {
class SondrikDlg;
}
class QCheckBox;

namespace app {

class ReportWindow;
class RunSession;

class CSondrikDlg : public QDialog {
    Q_OBJECT

public:
    // The tests come from `catalog`, each bound by its key to its check box. The report window shows
    // the help pages of the folder `helpPages`.
    explicit CSondrikDlg(const platform::Services& services, std::span<const TestKind> catalog = testCatalog(),
                         QWidget* parent = nullptr, std::string helpPages = settings::helpPagesPath());
    ~CSondrikDlg() override;

    // Ends the dialog; its tests are destroyed before the modal call returns.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The check boxes in their order: Network Settings, Hub, Firewall, Scan for Zav Applications.
    std::array<QCheckBox*, 4> checkBoxes() const;
    void initialise(std::span<const TestKind> catalog);
    void createEventLog();
    void createTests(std::span<const TestKind> catalog);
    void destroyTests();

    void runTests();
    void watchNetwork();
    void runAndReport();
    // Makes the next run's report window now, if none is waiting and the dialog is still shown.
    void prepareReportWindow();
    std::unique_ptr<ReportWindow> takeReportWindow();
    void selectAll();
    void selectNone();
    void setAll(bool checked);

    // Tells the progress window of a run what the run is doing; the tests report their waits to it.
    ProgressRelay progress_;
    const platform::Services services_;
    std::unique_ptr<Ui::SondrikDlg> ui_;
    std::unique_ptr<RunSession> session_; // the tests, from initialisation until the dialog ends
    QStringList testNames_;               // the session's tests, in run order
    const std::string helpPages_;
    std::unique_ptr<ReportWindow> nextReport_; // made ahead for the next run
    bool painted_ = false;
};

} // namespace app
