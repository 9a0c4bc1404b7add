#include "platform/win32/WideConsoleBuffer.h"

#include "platform/win32/WideText.h"

namespace platform {
namespace {

// Lines are written whole; a longer piece without a line end goes out at this size.
constexpr std::size_t kWriteAt = 4096;
constexpr DWORD kChunk = 8192; // characters per WriteConsoleW

// Where the last character of `bytes` starts, when its bytes are not all there yet; else the size.
std::size_t wholeCharactersEnd(const std::string& bytes)
{
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xc0) == 0x80)
            continue; // a continuation byte: its lead lies further back
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        return length > back && c >= 0xc0 && c < 0xf8 ? size - back : size;
    }
    return size;
}

} // namespace

std::streambuf::int_type WideConsoleBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if ((traits_type::to_char_type(c) == '\n' || pending_.size() >= kWriteAt) && !writeWholeCharacters())
        return traits_type::eof();
    return c;
}

std::streamsize WideConsoleBuffer::xsputn(const char* bytes, std::streamsize count)
{
    pending_.append(bytes, static_cast<std::size_t>(count));
    if ((pending_.find('\n') != std::string::npos || pending_.size() >= kWriteAt) && !writeWholeCharacters())
        return 0;
    return count;
}

int WideConsoleBuffer::sync()
{
    return writeWholeCharacters() ? 0 : -1;
}

bool WideConsoleBuffer::writeWholeCharacters()
{
    const std::size_t end = wholeCharactersEnd(pending_);
    const std::wstring text = wideFromUtf8(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end);
    std::wstring_view rest(text);
    while (!rest.empty()) {
        DWORD written = 0;
        const DWORD chunk = rest.size() < kChunk ? static_cast<DWORD>(rest.size()) : kChunk;
        if (!::WriteConsoleW(console_, rest.data(), chunk, &written, nullptr) || written == 0)
            return false;
        rest.remove_prefix(written);
    }
    return true;
}

} // namespace platform
