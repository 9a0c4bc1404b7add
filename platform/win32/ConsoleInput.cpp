#include "platform/win32/ConsoleInput.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform {

namespace {

bool isHighSurrogate(wchar_t unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}

// The console's own input buffer, read only as far as records wait: ReadConsoleInputW would wait
// for one otherwise.
class ConsoleBufferSource final : public ConsoleRecordSource {
public:
    bool readWaiting(std::vector<INPUT_RECORD>& records) override
    {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        for (;;) {
            DWORD waiting = 0;
            if (!::GetNumberOfConsoleInputEvents(input, &waiting))
                return false;
            if (waiting == 0)
                return true;
            INPUT_RECORD chunk[64];
            DWORD got = 0;
            if (!::ReadConsoleInputW(input, chunk, std::min<DWORD>(waiting, std::size(chunk)), &got))
                return false;
            records.insert(records.end(), chunk, chunk + got);
        }
    }
};

} // namespace

void ConsoleInput::pump()
{
    if (closed_)
        return;
    std::vector<INPUT_RECORD> records;
    closed_ = !source_.readWaiting(records);
    for (const INPUT_RECORD& record : records)
        decode(record);
}

void ConsoleInput::decode(const INPUT_RECORD& record)
{
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized_ = true;
        return;
    }
    if (record.EventType != KEY_EVENT)
        return;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    // A key held down comes as one record with a count; one without a character (an arrow, a
    // shift) is not typed text.
    if (!key.bKeyDown || key.uChar.UnicodeChar == 0)
        return;
    keys_.append(std::max<WORD>(key.wRepeatCount, 1), key.uChar.UnicodeChar);
}

std::string ConsoleInput::takeKeys(bool& closed)
{
    pump();
    closed = closed_;
    // A character outside the basic plane whose second half has not come yet waits for it.
    const std::size_t whole = !keys_.empty() && isHighSurrogate(keys_.back()) ? keys_.size() - 1 : keys_.size();
    const std::string keys = utf8FromWide(std::wstring_view(keys_).substr(0, whole));
    keys_.erase(0, whole);
    return keys;
}

bool ConsoleInput::takeResized()
{
    pump();
    return std::exchange(resized_, false);
}

ConsoleInput& standardConsoleInput()
{
    static ConsoleBufferSource source;
    static ConsoleInput input(source);
    return input;
}

} // namespace platform
