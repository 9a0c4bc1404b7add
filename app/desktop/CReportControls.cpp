#include "app/desktop/CReportControls.h"

#include "app/desktop/CBrowser.h"
#include "common/ControlCharacters.h"

#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace app {

namespace {

// Our help pages are titled "Zav Diagnostics Help: Hub"; the window names the page by its part
// after the colon.
QString pageName(const QWebEngineView& view)
{
    const QString title = view.title();
    const qsizetype colon = title.indexOf(QLatin1String(": "));
    if (colon >= 0 && colon + 2 < title.size())
        return title.mid(colon + 2);
    return title.isEmpty() ? view.url().fileName() : title;
}

// A path in a note may hold any byte: control characters are shown escaped, as in the terminal.
QString plain(const std::string& text)
{
    return QString::fromStdString(common::escapeControlCharacters(text));
}

} // namespace

CReportControls::CReportControls(CBrowser& browser, QWidget& window)
    : QObject(&window), browser_(browser), window_(window), caption_(window.windowTitle()),
      back_(new QPushButton(QStringLiteral("< &Back"), &window)),
      forward_(new QPushButton(QStringLiteral("&Forward >"), &window)), summary_(new QLabel(&window))
{
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As tall as its lines, never more: the view takes the rest.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    summary_->setSizePolicy(policy);
    summary_->hide();

    QWebEngineView& view = browser_.view();
    connect(back_, &QPushButton::clicked, &view, &QWebEngineView::back);
    connect(forward_, &QPushButton::clicked, &view, &QWebEngineView::forward);
    // Queued: the browser clears the history behind the report when its load finishes, and the
    // buttons must see the history as it is after that.
    connect(&view, &QWebEngineView::urlChanged, this, &CReportControls::follow, Qt::QueuedConnection);
    connect(&view, &QWebEngineView::titleChanged, this, &CReportControls::follow, Qt::QueuedConnection);
    connect(&view, &QWebEngineView::loadFinished, this, &CReportControls::follow, Qt::QueuedConnection);
    follow();
}

void CReportControls::showSummary(const std::string& line, const std::vector<std::string>& notes)
{
    QString text = plain(line);
    for (const std::string& note : notes)
        text += QLatin1Char('\n') + plain(note);
    summary_->setText(text);
    summary_->show();
}

// The buttons as the history allows; the title as the page shown.
void CReportControls::follow()
{
    const QWebEngineView& view = browser_.view();
    back_->setEnabled(view.history()->canGoBack());
    forward_->setEnabled(view.history()->canGoForward());
    const QUrl shown = view.url();
    const bool report =
        shown.isEmpty() || shown.scheme() == QLatin1String("about") || shown == CBrowser::pageUrl(browser_.document());
    window_.setWindowTitle(report ? caption_ : caption_ + QStringLiteral(" - ") + pageName(view));
}

} // namespace app
