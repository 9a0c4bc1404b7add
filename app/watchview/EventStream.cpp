/*
 * Writes each batch of events to the stream as JSON or plain lines, sent in one write and flushed
 * together.
 */
#include "app/watchview/EventStream.h"

#include "app/watchview/EventLines.h"

namespace app {

void EventStream::show(std::span<const watch::Event> events)
{
    std::string lines;
    for (const watch::Event& event : events)
        lines += json_ ? jsonEventLine(event, clock_) : plainEventLine(event, clock_);
    out_ << lines << std::flush;
}

} // namespace app
