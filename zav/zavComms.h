// The abstract Zav transport: it carries messages between this program and the Zav network, one
// message per datagram. zavUDP (zav/zavUDP.h) is the one we have.
#pragma once

#include "zav/zavMsg.h"
#include "zav/zavRef.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace zav {

// Room for the largest datagram we read and the zero byte put after it for the parser.
inline constexpr std::size_t receiveBufferSize = 2048;
inline constexpr std::size_t largestDatagram = receiveBufferSize - 1;

// Why the last receive gave no message. receive itself only says "none", as its callers have always
// relied on: a datagram that is dropped or unreadable ends the call at once, whatever time is left.
enum class ReceiveStatus {
    Received,    // it gave a message
    TimedOut,    // no datagram came within the time (a call without a wait found none waiting)
    Filtered,    // the sender is not among the accepted senders (ListenToAddress)
    NotAMessage, // an empty datagram, or text that is not a Zav message
    TooLong,     // a datagram longer than 2047 bytes: read off and passed over, never parsed
    ReadFailed,  // the socket failed: a read failed after the wait (an empty socket included), so
                 // the transport was re-opened
    WaitFailed,  // the system could not wait for a datagram: nothing was read
    Woken,       // the wake handle ended the wait
    NotOpen,     // the transport is closed: its last re-open gave up
};

class zavComms {
public:
    zavComms(const zavComms&) = delete;
    zavComms& operator=(const zavComms&) = delete;

    // The operations, in this order for every transport.

    // Sends one message; true when the datagram was handed to the network. The message stays the
    // caller's.
    virtual bool send(zavMsg& msg) = 0;
    // Waits up to `milliseconds` (0: no wait; a negative time counts as 0) for one datagram and
    // gives the message it holds, new and the caller's, or none. A handle `wakeEvent` (-1 for none)
    // that becomes ready ends the wait: pass the run's cancel signal, waitHandle().wakeEvent(). Why
    // a call gave none: lastReceiveStatus().
    virtual Ref<zavMsg> receive(int wakeEvent, int milliseconds) = 0;
    // Builds and sends a heartbeat (class "hbeat") or config message (class "config"), of type
    // "app", or "end" when the sender signs off.
    virtual void sendHeartbeat(std::string_view source, int interval, std::string_view version, bool config,
                               bool end) = 0;
    virtual ~zavComms();
    // Opens the transport; the base part only marks it open.
    virtual bool open();
    // Closes it; the base part only marks it closed.
    virtual void close();

    bool opened() const noexcept { return isOpen; }
    ReceiveStatus lastReceiveStatus() const noexcept { return lastReceive; }

protected:
    zavComms();

    bool isOpen = false;
    ReceiveStatus lastReceive = ReceiveStatus::TimedOut;
};

// Closes the transport, then destroys it; nothing for none.
void releaseComms(zavComms* comms);

// For holders that end a transport with releaseComms on every path.
struct CommsReleaser {
    void operator()(zavComms* comms) const noexcept { releaseComms(comms); }
};

} // namespace zav
