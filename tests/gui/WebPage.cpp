#include "WebPage.h"

#include "app/desktop/CBrowser.h"

#include <QTest>
#include <QWebEnginePage>

#include <memory>

namespace gui_testing {
namespace {

constexpr int kScriptTimeoutMs = 10000;
constexpr int kLoadTimeoutMs = 30000;

} // namespace

QVariant evaluate(QWebEnginePage& page, const QString& script)
{
    // The answer may come after we stopped waiting: it then lands in state that it shares.
    struct Answer {
        QVariant value;
        bool arrived = false;
    };
    auto answer = std::make_shared<Answer>();
    page.runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->arrived = true;
    });
    if (!QTest::qWaitFor([&] { return answer->arrived; }, kScriptTimeoutMs))
        return {};
    return answer->value;
}

bool waitForDocument(QWebEnginePage& page, const QUrl& url)
{
    return QTest::qWaitFor(
        [&] {
            const QStringList state = evaluate(page, QStringLiteral("location.href + '\\n' + document.readyState"))
                                          .toString()
                                          .split(QLatin1Char('\n'));
            return state.size() == 2 && QUrl(state[0]) == url && state[1] == QLatin1String("complete");
        },
        kLoadTimeoutMs);
}

QString bodyText(QWebEnginePage& page)
{
    return evaluate(page, QStringLiteral("document.body.innerText")).toString().trimmed();
}

bool clickLink(CBrowser& browser, const QString& text)
{
    const QVariantList centre =
        evaluate(*browser.page(), QStringLiteral("(function() {"
                                                 "  for (const link of document.links) {"
                                                 "    if (link.textContent !== %1) continue;"
                                                 "    link.scrollIntoView();"
                                                 "    const box = link.getBoundingClientRect();"
                                                 "    return [box.left + box.width / 2, box.top + box.height / 2];"
                                                 "  }"
                                                 "  return null;"
                                                 "})()")
                                      .arg(QLatin1Char('"') + text + QLatin1Char('"')))
            .toList();
    if (centre.size() != 2)
        return false;
    // The view draws into a widget of its own, which takes the mouse.
    QWidget* surface = &browser;
    while (surface->focusProxy() != nullptr)
        surface = surface->focusProxy();
    const QPoint where(qRound(centre[0].toDouble()), qRound(centre[1].toDouble()));
    QTest::mouseMove(surface, where);
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, where);
    return true;
}

} // namespace gui_testing
