#include "diagnostics/TransportFindings.h"

#include "diagnostics/FindingTexts.h"
#include "diagnostics/OwnIdentity.h"
#include "report/zavTest.h"

#include <string>
#include <utility>

namespace diagnostics {

using report::ReportEntryKind;
using report::zavTest;

void reportTransportFailure(zavTest& test, const zav::UDPFailure& failure)
{
    using Step = zav::UDPFailureStep;
    namespace text = finding_text;
    switch (failure.step) {
    case Step::SocketLibraryUnavailable:
    case Step::SocketLibraryVersion:
        return;
    case Step::ReceivePortNotBound:
    case Step::SendSocketNotBound:
        test.addEntryWithText(ReportEntryKind::Error, text::kTransportAddressUnusable, failure.address, false);
        test.addEntry(ReportEntryKind::Error, text::kTransportAddressAdvice, true);
        return;
    case Step::None: // not a failure that opening reports; say what little we know
    case Step::ReceiveSocketNotCreated:
    case Step::ReceiveSocketBlocking:
    case Step::SendSocketNotCreated:
    case Step::BroadcastRefused:
        test.addEntryWithText(ReportEntryKind::Error, text::kTransportSocketRefused,
                              failure.systemError ? failure.systemError.message() : std::string(), false);
        return;
    }
}

zav::UDPHandle openAnnouncedTransport(zavTest& test, const platform::Services& services)
{
    zav::CreateUDPResult made = zav::createUDP(true, services);
    if (!made.transport) {
        reportTransportFailure(test, made.failure);
        return {};
    }
    made.transport->sendHeartbeat(own_identity::ownSource, own_identity::ownInterval, own_identity::ownVersion, false,
                                  false);
    return std::move(made.transport);
}

} // namespace diagnostics
