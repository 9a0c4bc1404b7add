#include "platform/RunProgress.h"

namespace platform {
namespace {

class NoProgress final : public RunProgress {
public:
    void waitStarted(WaitKind, std::chrono::milliseconds) override {}
    void waitEnded() override {}
};

} // namespace

RunProgress& noProgress()
{
    static NoProgress none;
    return none;
}

} // namespace platform
