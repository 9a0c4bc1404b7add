// What the report window shows beside its view, for a reader rather than from the layout: Back and
// Forward, which the keys (Alt+Left, Alt+Right) also give but which a user who followed a "More
// Info" link must be able to see; and the run's summary line with the lines of advice for this
// system (on Linux, where to find what the report names on Windows), which are the window's, never
// the report file's. It keeps the window's title naming the page shown: the report's own caption
// for the report, the caption and the page's name for a help page ("Zav Diagnostics Report - Hub").
// The window places the widgets: the buttons in its button row, the summary above the view.
#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace app {

class CBrowser;

class CReportControls : public QObject {
    Q_OBJECT

public:
    // The widgets are made as children of `window`, whose title while it shows the report is its
    // title now.
    CReportControls(CBrowser& browser, QWidget& window);

    // The summary line and the notes under it, as plain text; hidden until given.
    void showSummary(const std::string& line, const std::vector<std::string>& notes);

    QPushButton& back() const { return *back_; }
    QPushButton& forward() const { return *forward_; }
    QLabel& summary() const { return *summary_; }

private:
    void follow();

    CBrowser& browser_;
    QWidget& window_;
    const QString caption_;
    QPushButton* back_;
    QPushButton* forward_;
    QLabel* summary_;
};

} // namespace app
