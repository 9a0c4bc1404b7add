// The Network Settings test: the socket library is version 2.2, and the Zav network settings in
// the registry (broadcast address, ListenOn address, ListenTo addresses) are present, well formed
// and fit this PC's addresses. It reads the settings itself, with the same judgement for every
// value, rather than through the transport's reader, and never changes them.
#pragma once

#include "platform/StringValue.h"
#include "report/zavTest.h"

#include <cstdint>
#include <vector>

namespace platform {
class RegistryKey;
struct Services;
} // namespace platform

namespace diagnostics {

class zavTestSettings : public report::zavTest {
public:
    zavTestSettings(const report::CheckBox& checkBox, const platform::Services& services);
    ~zavTestSettings() override;

    // Reports every finding; an Error in the settings does not end the test early, only the
    // socket library's errors do. True exactly when an Error was reported, to stop the run.
    bool run() override;

    // This PC's addresses as the last run found them.
    const std::vector<std::uint32_t>& localAddresses() const { return localAddresses_; }

private:
    void reportMissingKey();
    void judgeBroadcastAddress(const platform::StringValue& value);
    void judgeListenOnAddress(const platform::StringValue& value);
    void listLocalAddresses();
    void judgeListenToAddresses(const platform::StringValue& value);
    void addError(int textNumber, bool lineBreak = false);

    const platform::Services& services_;
    std::vector<std::uint32_t> localAddresses_;
    bool stop_ = false;
};

} // namespace diagnostics
