/*
 * Builds the one sentence a window shows when its watch could not join the Zav network. It names
 * the step that failed and adds the system's error message in parentheses when there is one.
 * Network-given addresses and the message pass through shownValue with blanks kept.
 */
#include "app/watchview/JoinFailure.h"

#include "app/watchview/EventLines.h"

namespace app {

namespace {

std::string stepText(const zav::UDPFailure& failure)
{
    using Step = zav::UDPFailureStep;
    switch (failure.step) {
    // None carries no failed step, so the sentence says the transport was lost rather than not
    // made.
    case Step::None:
        return "the transport was lost";
    case Step::SocketLibraryUnavailable:
    case Step::SocketLibraryVersion:
        return "the socket library (version 2.2) is not available";
    case Step::ReceiveSocketNotCreated:
        return "the receive socket could not be created";
    case Step::ReceivePortNotBound:
        return "no receive port could be bound on " + shownValue(failure.address, false);
    case Step::ReceiveSocketBlocking:
        return "the receive socket could not be made non-blocking";
    case Step::SendSocketNotCreated:
        return "the send socket could not be created";
    case Step::BroadcastRefused:
        return "the send socket was refused permission to broadcast";
    case Step::SendSocketNotBound:
        return "the send socket could not be bound to " + shownValue(failure.address, false);
    }
    // Reached only for a step value outside the enumerators listed above.
    return "the transport could not be made";
}

} // namespace

std::string joinFailureText(const zav::UDPFailure& failure)
{
    std::string text = "The watch cannot join the Zav network: " + stepText(failure);
    // An error code that tests false carries no error, and an empty message also leaves out the
    // parenthesis, so the text ends "...could not be created."
    const std::string reason = failure.systemError ? failure.systemError.message() : std::string();
    if (!reason.empty())
        text += " (" + shownValue(reason, false) + ")";
    return text + ".";
}

} // namespace app
