// A look into the report window's web view, and a user's mouse on its links.
#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>

class CBrowser;
class QWebEnginePage;

namespace gui_testing {

// Runs `script` in the page and gives its result; an invalid value when the page did not answer in time.
QVariant evaluate(QWebEnginePage& page, const QString& script);

// Waits until the page shows the document at `url`, loaded completely.
bool waitForDocument(QWebEnginePage& page, const QUrl& url);

// The text of the document's body, as the reader sees it.
QString bodyText(QWebEnginePage& page);

// Clicks the link with this text with the left mouse button, in the middle of where it is drawn.
bool clickLink(CBrowser& browser, const QString& text);

} // namespace gui_testing
