// Answers the modal windows that a user action opens, as the user would, so that the action returns
// to the test. Each expected window is acted on once it is the active modal window; a window nobody
// expects, or one still open a while after its action, is closed and reported, so a test fails
// instead of hanging.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace gui_testing {

class ModalWindows : public QObject {
    Q_OBJECT

public:
    ModalWindows();
    ~ModalWindows() override;

    // Acts on the next modal window of type W. `act` must end it (as a user ends it).
    template <class W>
    void expect(std::function<void(W&)> act)
    {
        pending_.push_back({[](QWidget* window) { return qobject_cast<W*>(window) != nullptr; },
                            [act = std::move(act)](QWidget* window) { act(*qobject_cast<W*>(window)); },
                            W::staticMetaObject.className()});
    }

    // Windows that had to be closed because nobody expected them, or their action left them open.
    QStringList unexpected() const { return unexpected_; }
    // Class names of expected windows that never opened.
    QStringList missed() const;

private:
    struct Expectation {
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> act;
        const char* className;
    };
    struct Seen {
        QPointer<QWidget> window;
        qint64 since; // since when it has been on top without an end, or since its action began
        bool handled;
    };

    void poll();
    Seen& seen(QWidget* window);

    QTimer timer_;
    std::deque<Expectation> pending_;
    std::vector<Seen> seen_;
    QStringList unexpected_;
};

} // namespace gui_testing
