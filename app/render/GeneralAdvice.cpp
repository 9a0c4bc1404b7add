#include "app/render/GeneralAdvice.h"

#include <algorithm>
#include <array>

namespace app {
namespace {

struct AdviceText {
    int number;
    // Why it is advice rather than a warning; for the reader of this table only.
    const char* reason;
};

constexpr auto kAdvice = std::to_array<AdviceText>({
    {140, "no broadcast address: the applications use 255.255.255.255, the recommended value"},
    {143, "no ListenOn address on a PC with one connection: the text itself says this is OK"},
    {144, "ListenTo set to ANY, as every fresh installation has it: a remark on security, not a fault"},
    {146, "no ListenTo address: the applications act as for ANY, the same remark as 144"},
    {161, "static addresses for ListenOn: shown on every run that reads the settings"},
    {166, "shown after whatever holds the hub port, the hub itself included: a running hub is the healthy case"},
    {173, "not every application answers a heartbeat request: shown whenever any application answered"},
});

} // namespace

bool isGeneralAdvice(int textNumber)
{
    return std::any_of(kAdvice.begin(), kAdvice.end(),
                       [textNumber](const AdviceText& t) { return t.number == textNumber; });
}

} // namespace app
