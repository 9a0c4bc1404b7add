// The report window: a modal window with a web view that shows "zavtest.html" of the working
// directory as this run wrote it (its bytes from the run, not from the disk), opened after each run at the top-left corner of its owner's client area, at the size of
// its layout. It is made ahead of the run, hidden, so that the report shows the moment the run ends. It behaves as a viewer: it may be resized and maximised; Alt+Left, Backspace and the
// mouse's back button go back, Alt+Right and its forward button forward; Esc closes it wherever the
// focus is; Ctrl+P prints, Ctrl+S saves a copy of the report, Ctrl+F finds text (F3 finds it again).
// Back and Forward stand as buttons beside Close too, and the run's summary line, with this
// system's advice under it, above the view (CReportControls.h).
#pragma once

#include "app/desktop/ReportWindow.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class ReportDialog;
}
class QPrinter;

namespace app {

class CBrowser;
class CReportControls;

class CReportDialog : public QDialog, public ReportWindow {
    Q_OBJECT

public:
    // `owner` is the window that takes no input while this one is open (the selection dialog);
    // `helpPages` the folder of the help pages installed with the program. The window is made ahead
    // of the run that it shows, hidden: its web view starts the web engine before the run ends.
    CReportDialog(QWidget* owner, std::string helpPages);
    ~CReportDialog() override;

    // Once the run has written the report: places the window and loads the report, the bytes the run
    // wrote to "zavtest.html" in the working directory, to be shown then.
    void loadReport(std::string bytes) override;

    QDialog& dialog() override { return *this; }

    // The run's summary line and the notes of advice for this system, shown above the report (never
    // in the file).
    void showSummary(const std::string& line, const std::vector<std::string>& notes) override;

    CBrowser& browser() const;
    // Back and Forward beside Close, and the summary above the view.
    CReportControls& controls() const { return *controls_; }

    // Writes a byte-for-byte copy of the report, as the run wrote it, to `target`, replacing what is
    // there only once every byte is written. Empty, or why it could not.
    QString saveCopy(const QString& target) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeAtOwnerClientArea(const QWidget& owner);
    void addViewerKeys();
    void print();
    void save();
    void find();
    void findAgain(bool backward);

    std::unique_ptr<Ui::ReportDialog> ui_;
    CReportControls* controls_ = nullptr; // owned by the window
    std::unique_ptr<QPrinter> printer_;   // while the view prints to it
    QString found_;                       // the text Ctrl+F looked for last
};

} // namespace app
