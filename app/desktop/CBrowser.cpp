#include "app/desktop/CBrowser.h"

#include <QDesktopServices>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <array>
#include <system_error>

namespace app {

namespace {

// The pages that the report's "More Info" links name.
constexpr std::array<const char*, 6> kHelpPages = {"broadcast.html", "listenon.html", "listento.html",
                                                   "hub.html",       "firewall.html", "apps.html"};

bool isHelpPage(const QString& name)
{
    for (const char* page : kHelpPages)
        if (name == QLatin1String(page))
            return true;
    return false;
}

bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Decides where a followed link goes: web addresses to the desktop's browser (QDesktopServices, so
// that a URL handler set for the scheme takes them), a help page to the copy that is there, everything
// else into the view.
class ReportPage final : public QWebEnginePage {
public:
    ReportPage(CBrowser& browser, QObject* parent) : QWebEnginePage(parent), browser_(browser) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type != NavigationTypeLinkClicked)
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            QDesktopServices::openUrl(url);
            return false;
        }
        if (isMainFrame && url.isLocalFile() && isHelpPage(url.fileName())) {
            // Loaded from a fresh turn of the event loop: the view is still deciding on this link.
            QTimer::singleShot(0, this, [this, target = browser_.helpPage(url.fileName())] { load(target); });
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    CBrowser& browser_;
};

} // namespace

CBrowser::CBrowser(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this))
{
    view_->setPage(new ReportPage(*this, view_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The view takes the focus that the layout gives this control in its tab order.
    setFocusProxy(view_);
}

CBrowser::~CBrowser() = default;

void CBrowser::start()
{
    view_->load(QUrl(QStringLiteral("about:blank")));
}

void CBrowser::Navigate(const std::string& path)
{
    document_ = path;
    const QUrl url = fileUrl(document_);
    // Back from the document leads nowhere, not to the empty page before it.
    connect(
        view_->page(), &QWebEnginePage::loadFinished, this,
        [this, url] {
            if (view_->url() == url)
                view_->history()->clear();
        },
        Qt::SingleShotConnection);
    view_->load(url);
}

void CBrowser::setHelpPages(std::filesystem::path folder)
{
    helpPages_ = std::move(folder);
}

QWebEnginePage* CBrowser::page() const
{
    return view_->page();
}

QUrl CBrowser::fileUrl(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    return QUrl::fromEncoded(
        "file://" +
            QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding(QByteArrayLiteral("/")),
        QUrl::StrictMode);
}

// The page beside the report wins; else ours; with neither, the link as the report wrote it, which
// shows the view's page for a missing file.
QUrl CBrowser::helpPage(const QString& name) const
{
    const std::filesystem::path beside = document_.parent_path() / name.toStdString();
    const std::filesystem::path ours = helpPages_ / name.toStdString();
    if (!isFile(beside) && !helpPages_.empty() && isFile(ours))
        return fileUrl(ours);
    return fileUrl(beside);
}

} // namespace app
