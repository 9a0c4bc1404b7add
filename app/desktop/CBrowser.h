// The report window's web view: a QWebEngineView that shows a local HTML file. Links to local pages
// (the report's ".\firewall.html" style links, which resolve beside the report) are followed in the
// view; a link to one of the help pages shows the page beside the report where there is one (an
// installer may have put its own there), else the one installed with the program. http(s) links open
// in the desktop's browser instead, since a download started inside a modal report window would land
// nowhere the user can see.
#pragma once

#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <string>

class QPrinter;
class QWebEnginePage;
class QWebEngineView;

namespace app {

class CBrowser : public QWidget {
    Q_OBJECT

public:
    explicit CBrowser(QWidget* parent = nullptr);
    ~CBrowser() override;

    // Shows an empty page, which starts the web engine and the process that draws pages: whatever
    // comes first otherwise waits for both. What Navigate shows then replaces it in the history.
    void start();

    // Shows the local file at `path` (its bytes as the system names it); the outcome of the load is
    // not examined.
    void Navigate(const std::string& path);

    // The folder of the help pages installed with the program.
    void setHelpPages(std::filesystem::path folder);

    // The file that Navigate was given.
    const std::filesystem::path& document() const { return document_; }

    // The page the view shows, for a look at what it loaded, and the view itself.
    QWebEnginePage* page() const;
    QWebEngineView& view() const { return *view_; }

    // A file URL for a path of any bytes: each byte but the unreserved ones and "/" percent-encoded,
    // so that neither a name that is not UTF-8 nor "#", "%", "?" or a space changes what it names.
    static QUrl fileUrl(const std::filesystem::path& path);

    // Where a followed link to the help page `name` leads.
    QUrl helpPage(const QString& name) const;

private:
    QWebEngineView* view_;
    std::filesystem::path document_;
    std::filesystem::path helpPages_;
};

} // namespace app
