// The watch's events as lines of text: JSON Lines for scripts (one object per line, the schema in
// docs/watch-events.schema.json), or plain lines to grep (time, event, source, then key=value
// pairs without blanks). What the network sent is escaped in both: valid JSON always, and no
// control character in a plain line.
#pragma once

#include "watch/Clock.h"
#include "watch/Event.h"

#include <string>

namespace app {

// One JSON object and a line feed.
std::string jsonEventLine(const watch::Event& event, const watch::Clock& clock);
// One plain line and a line feed.
std::string plainEventLine(const watch::Event& event, const watch::Clock& clock);

// A value from the network for a plain line or a table cell: control characters and bytes that
// are not UTF-8 as \xNN, and with `noBlanks` the blank as \x20 too, so that a value stays one word.
std::string shownValue(std::string_view text, bool noBlanks);

// An event as the live tables' event lines show it: local clock time cut to seconds is not known to the
// core, so the time is the event's RFC 3339 time.
std::string tableEventLine(const watch::Event& event, const watch::Clock& clock);

} // namespace app
