#include "app/watchview/WatchThread.h"

namespace app {

WatchThread::WatchThread(const platform::Services& base, const watch::Clock& clock, watch::WatchOptions options,
                         std::function<void()> notify)
    : services_{stop_, base.launcher, base.registry, base.sockets, base.hostAddresses, base.systemLog, base.progress},
      collector_(wake_, std::move(notify)), session_(services_, clock, options)
{
    thread_ = std::thread([this] {
        const watch::WatchResult result = session_.run(collector_, wake_.waitHandle());
        collector_.finish(result);
    });
}

WatchThread::~WatchThread()
{
    stop();
    join();
}

void WatchThread::requestHeartbeats() noexcept
{
    collector_.wantRequest();
    wake_.raise();
}

void WatchThread::stop() noexcept
{
    // The stop first: the watch, woken, finds it raised and ends.
    stop_.raise();
    wake_.raise();
}

void WatchThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace app
