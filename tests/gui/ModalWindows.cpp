#include "ModalWindows.h"

#include <QApplication>
#include <QDateTime>

namespace gui_testing {
namespace {

// How long a window may stay the active modal window without being acted on, or after its action
// began: longer than any wait inside an action (a web view starts slowly under the sanitizers).
constexpr qint64 kPatienceMs = 60000;

QString describe(const QWidget* window)
{
    return QString::fromLatin1(window->metaObject()->className()) + QLatin1String(" \"") + window->windowTitle() +
           QLatin1Char('"');
}

} // namespace

ModalWindows::ModalWindows()
{
    connect(&timer_, &QTimer::timeout, this, &ModalWindows::poll);
    timer_.start(10);
}

ModalWindows::~ModalWindows() = default;

QStringList ModalWindows::missed() const
{
    QStringList names;
    for (const Expectation& expectation : pending_)
        names << QString::fromLatin1(expectation.className);
    return names;
}

ModalWindows::Seen& ModalWindows::seen(QWidget* window)
{
    for (Seen& entry : seen_)
        if (entry.window == window)
            return entry;
    seen_.push_back({QPointer<QWidget>(window), QDateTime::currentMSecsSinceEpoch(), false});
    return seen_.back();
}

void ModalWindows::poll()
{
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Patience counts while a window is on top; a window under another one waits for it.
    for (Seen& other : seen_)
        if (other.window != window)
            other.since = now;
    Seen& entry = seen(window);
    if (!entry.handled && !pending_.empty() && pending_.front().matches(window)) {
        entry.handled = true;
        entry.since = now;
        auto act = std::move(pending_.front().act);
        pending_.pop_front();
        // Run from a timer of its own: the action may open further modal windows, which this poll
        // (not re-entered while it runs) must still see.
        QTimer::singleShot(0, this, [act = std::move(act), target = QPointer<QWidget>(window)] {
            if (target)
                act(target);
        });
        return;
    }
    if (now - entry.since < kPatienceMs)
        return;
    unexpected_ << describe(window) +
                       (entry.handled ? QLatin1String(" stayed open") : QLatin1String(" was not expected"));
    entry.since = now;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace gui_testing
