// The report window's web view: a QWebEngineView that shows a local HTML file. Links to local pages
// (the report's ".\firewall.html" style links, which resolve beside the report) are followed in the
// view; http(s) links open in the desktop's browser instead, since a download started inside a modal
// report window would land nowhere the user can see.
#pragma once

#include <QWidget>

#include <string>

class QWebEnginePage;
class QWebEngineView;

class CBrowser : public QWidget {
    Q_OBJECT

public:
    explicit CBrowser(QWidget* parent = nullptr);
    ~CBrowser() override;

    // Shows the local file at `path`; the outcome of the load is not examined.
    void Navigate(const std::string& path);

    // The page the view shows, for a look at what it loaded.
    QWebEnginePage* page() const;

private:
    QWebEngineView* view_;
};
