// Carries a run's progress from the thread that runs the tests to the user-interface thread: it is
// the run's RunProgress, and it passes what it is told on as signals, which Qt queues to receivers
// on the user-interface thread (the progress window).
#pragma once

#include "platform/RunProgress.h"

#include <QObject>
#include <QString>

namespace app {

class ProgressRelay final : public QObject, public platform::RunProgress {
    Q_OBJECT

public:
    using QObject::QObject;

    // Called from the run's thread.
    void testStarted(const QString& name) { emit testBegan(name); }
    void waitStarted(platform::WaitKind kind, std::chrono::milliseconds limit) override
    {
        emit waitBegan(static_cast<int>(kind), static_cast<qint64>(limit.count()));
    }
    void waitEnded() override { emit waitOver(); }

signals:
    void testBegan(const QString& name);
    // kind: a platform::WaitKind; limitMs: how long the wait may last, from the moment of the call.
    void waitBegan(int kind, qint64 limitMs);
    void waitOver();
};

} // namespace app
