#include "common/Text.h"

#include <cstdint>
#include <cstring>

namespace common {

namespace {

// Lowers the capitals among eight bytes at once, since names and addresses are short. In each
// byte, adding 0x80 - 'A' to its low seven bits sets the top bit when they are 'A' or above,
// adding 0x80 - 'Z' - 1 when they are above 'Z'; neither sum carries into the next byte. A capital
// is a byte with the first top bit and not the second, and no top bit of its own.
std::uint64_t lowerWord(std::uint64_t word)
{
    constexpr std::uint64_t eachByte = 0x0101010101010101;
    const std::uint64_t low = word & (0x7F * eachByte);
    const std::uint64_t fromA = low + (0x80 - 'A') * eachByte;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * eachByte;
    const std::uint64_t capitals = fromA & ~pastZ & ~word & (0x80 * eachByte);
    return word | capitals >> 2; // each capital's top bit moved to its 0x20 bit
}

} // namespace

void lowerInPlace(std::string& s) noexcept
{
    char* bytes = s.data();
    const std::size_t size = s.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        word = lowerWord(word);
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < size; ++i)
        bytes[i] = lowerByte(bytes[i]);
}

std::string toLower(std::string_view s)
{
    std::string lower(s);
    lowerInPlace(lower);
    return lower;
}

bool splitAt(std::string_view s, char separator, std::string& left, std::string& right)
{
    std::string_view leftView;
    std::string_view rightView;
    if (!splitAtView(s, separator, leftView, rightView))
        return false;
    left.assign(leftView);
    right.assign(rightView);
    return true;
}

std::vector<std::string_view> splitList(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 1);
    }
}

} // namespace common
