#include "app/desktop/CBrowser.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Decides where a followed link goes: web addresses to the desktop's browser (QDesktopServices, so
// that a URL handler set for the scheme takes them), everything else into the view.
class ReportPage final : public QWebEnginePage {
public:
    explicit ReportPage(QObject* parent) : QWebEnginePage(parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        const QString scheme = url.scheme().toLower();
        if (type == NavigationTypeLinkClicked && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            QDesktopServices::openUrl(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
};

} // namespace

CBrowser::CBrowser(QWidget* parent) : QWidget(parent), view_(new QWebEngineView(this))
{
    view_->setPage(new ReportPage(view_));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The view takes the focus that the layout gives this control in its tab order.
    setFocusProxy(view_);
}

CBrowser::~CBrowser() = default;

void CBrowser::Navigate(const std::string& path)
{
    view_->load(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

QWebEnginePage* CBrowser::page() const
{
    return view_->page();
}
