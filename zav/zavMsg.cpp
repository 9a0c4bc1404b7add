#include "zav/zavMsg.h"

#include "common/Text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <new>

namespace zav {

namespace {

// Heartbeats and most replies carry four items or fewer; room for them saves regrowing the list.
constexpr std::size_t typicalItemCount = 4;

bool hasLengthWithin(std::string_view s, std::size_t low, std::size_t high)
{
    return s.size() >= low && s.size() <= high;
}

// Whether name, as a caller gives it, names the item stored as stored (stored names are lower
// case in items, and in any case in a parsed body). No lowered temporary is made.
bool sameNameIgnoringCase(std::string_view name, std::string_view stored) noexcept
{
    if (name.size() != stored.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (common::lowerByte(name[i]) != common::lowerByte(stored[i]))
            return false;
    return true;
}

// The cuts of the item's addValue: calls take(piece) for each value of at most 128 characters
// that value is cut into, and gives false when a remainder over 128 characters has no separator.
template <class Take>
bool cutIntoValues(std::string_view value, char separator, Take take)
{
    std::string_view rest = value;
    while (rest.size() > maxValueLength) {
        const std::size_t cut = rest.substr(0, maxValueLength + 1).rfind(separator);
        if (cut == std::string_view::npos)
            return false;
        take(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    take(rest);
    return true;
}

// The 0x20 bit of each byte of word that is 'A' to 'Z'. A byte below 0x80 is a capital when its
// low seven bits lie from 'A' to 'Z'; the sums stay within each byte.
std::uint64_t capitalBits(std::uint64_t word) noexcept
{
    constexpr std::uint64_t everyByte = 0x0101010101010101;
    constexpr std::uint64_t highBits = everyByte * 0x80;
    const std::uint64_t low7 = word & ~highBits;
    const std::uint64_t fromA = low7 + everyByte * (0x80 - 'A');
    const std::uint64_t pastZ = low7 + everyByte * (0x80 - 'Z' - 1);
    return (fromA & ~pastZ & ~word & highBits) >> 2;
}

std::uint64_t wordAt(const char* p) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::uint32_t fourAt(const char* p) noexcept
{
    std::uint32_t four;
    std::memcpy(&four, p, sizeof four);
    return four;
}

// Whether s holds a capital. Eight bytes at a time, the last eight (or four) overlapping those
// before: looking at a byte twice changes nothing.
bool hasCapital(const char* s, std::size_t n) noexcept
{
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (capitalBits(wordAt(s + i)) != 0)
                return true;
        return capitalBits(wordAt(s + n - 8)) != 0;
    }
    if (n >= 4)
        return capitalBits(fourAt(s) | std::uint64_t{fourAt(s + n - 4)} << 32) != 0;
    for (std::size_t i = 0; i < n; ++i)
        if (common::lowerByte(s[i]) != s[i])
            return true;
    return false;
}

// field becomes value with 'A' to 'Z' lowered. Most values have no capital, and those are only
// copied.
void assignLowered(std::string& field, std::string_view value)
{
    field.assign(value);
    if (hasCapital(value.data(), value.size()))
        for (char& c : field)
            c = common::lowerByte(c);
}

bool isTrimmed(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The length of [begin, end) without the bytes trimView drops at either end.
inline std::size_t trimmedLength(const char* begin, const char* end) noexcept
{
    while (begin < end && isTrimmed(*begin))
        ++begin;
    while (end > begin && isTrimmed(end[-1]))
        --end;
    return static_cast<std::size_t>(end - begin);
}

// The first c in [begin, end), or end. Addresses are short, too short for memchr to pay off.
const char* find(const char* begin, const char* end, char c) noexcept
{
    while (begin < end && *begin != c)
        ++begin;
    return begin;
}

bool lengthWithin(std::size_t length, std::size_t low, std::size_t high) noexcept
{
    return length >= low && length <= high;
}

} // namespace

bool breaksLine(std::string_view s) noexcept
{
    for (const char c : s)
        if (c == '\n' || c == '\r' || c == '\0')
            return true;
    return false;
}

bool isValidAddress(std::string_view address)
{
    // As splitAtView would split it at the first "-", then the trimmed rest at its first ".";
    // each of the three parts counted trimmed. Trimming takes no "." away, so the rest's first
    // "." is the first after the "-", and a rest that holds one is not empty.
    const char* begin = address.data();
    const char* end = begin + address.size();
    const char* dash = find(begin, end, '-');
    const char* dot = find(dash, end, '.');
    return dot < end && lengthWithin(trimmedLength(begin, dash), 1, 8) &&
           lengthWithin(trimmedLength(dash + 1, dot), 1, 8) && lengthWithin(trimmedLength(dot + 1, end), 1, 16);
}

// ---- items ----

zavMsgItem::zavMsgItem(std::string_view itemName) : name(common::toLower(itemName))
{}

bool zavMsgItem::addValue(std::string_view value, char separator)
{
    if (breaksLine(value))
        return false;
    return cutIntoValues(value, separator, [this](std::string_view piece) { values.emplace_back(piece); });
}

std::string zavMsgItem::getValue(std::size_t index) const
{
    return index < values.size() ? values[index] : std::string();
}

// ---- message ----

void zavMsg::operator delete(void* block) noexcept
{
    ::operator delete(block);
}

zavMsg::~zavMsg()
{
    for (auto& item : items)
        item.reset();
}

void zavMsg::invalidateText() noexcept
{
    // The received text stays: a parsed body still points into it.
    built.reset();
    text = nullptr;
    textLength = 0;
}

bool zavMsg::setMsgType(std::string_view type)
{
    invalidateText();
    return storeMsgType(type); // a type with a line break is none of the three
}

bool zavMsg::setHop(std::uint32_t hopCount)
{
    invalidateText();
    if (hopCount > 9)
        return false;
    hop = hopCount;
    return true;
}

bool zavMsg::setSource(std::string_view address)
{
    invalidateText();
    return !breaksLine(address) && storeSource(address);
}

bool zavMsg::setTarget(std::string_view address)
{
    invalidateText();
    return !breaksLine(address) && storeTarget(address);
}

bool zavMsg::setSchemaClass(std::string_view schemaClassName)
{
    invalidateText();
    return !breaksLine(schemaClassName) && storeSchemaName(schemaClass, schemaClassName);
}

bool zavMsg::setSchemaType(std::string_view schemaTypeName)
{
    invalidateText();
    return !breaksLine(schemaTypeName) && storeSchemaName(schemaType, schemaTypeName);
}

bool zavMsg::storeMsgType(std::string_view type)
{
    static_assert(msgTypeCommand.size() == msgTypeTrigger.size() && msgTypeStatus.size() == msgTypeTrigger.size());
    static_assert(msgTypeTrigger.size() == sizeof(std::uint64_t));
    if (type.size() != msgTypeTrigger.size())
        return false;
    const auto wordOf = [](std::string_view s) {
        std::uint64_t word;
        std::memcpy(&word, s.data(), sizeof word);
        return word;
    };
    const std::uint64_t word = wordOf(type);
    const std::uint64_t lowered = word | capitalBits(word);
    if (lowered != wordOf(msgTypeTrigger) && lowered != wordOf(msgTypeCommand) && lowered != wordOf(msgTypeStatus))
        return false;
    char bytes[sizeof lowered];
    std::memcpy(bytes, &lowered, sizeof lowered);
    msgType.assign(bytes, sizeof bytes);
    return true;
}

bool zavMsg::storeSource(std::string_view address)
{
    if (!isValidAddress(address))
        return false;
    assignLowered(source, address);
    return true;
}

bool zavMsg::storeTarget(std::string_view address)
{
    if (address == wildcardTarget)
        target.assign(1, wildcardTarget[0]);
    else if (isValidAddress(address))
        assignLowered(target, address);
    else
        return false;
    return true;
}

bool zavMsg::storeSchemaName(std::string& field, std::string_view name)
{
    if (!hasLengthWithin(name, 1, 8))
        return false;
    assignLowered(field, name);
    return true;
}

void zavMsg::addValue(std::string_view name, std::string_view value, char separator)
{
    invalidateText();
    if (breaksLine(name) || breaksLine(value))
        return;
    ownItems();
    zavMsgItem* item = findOwned(name);
    if (!item) {
        if (items.empty())
            items.reserve(typicalItemCount);
        item = items.emplace_back(std::make_unique<zavMsgItem>(name)).get();
    }
    item->addValue(value, separator);
}

const std::vector<std::unique_ptr<zavMsgItem>>& zavMsg::getItems() const
{
    ownItems();
    return items;
}

zavMsgItem* zavMsg::findItem(std::string_view name) const
{
    ownItems();
    return findOwned(name);
}

zavMsgItem* zavMsg::findOwned(std::string_view name) const noexcept
{
    for (const auto& item : items)
        if (sameNameIgnoringCase(name, item->getName()))
            return item.get();
    return nullptr;
}

std::string zavMsg::getValue(std::string_view name, std::size_t index) const
{
    if (parsed.names.empty()) {
        const zavMsgItem* item = findOwned(name);
        return item ? item->getValue(index) : std::string();
    }
    for (std::uint32_t item = 0; item < parsed.names.size(); ++item) {
        if (!sameNameIgnoringCase(name, parsedName(item)))
            continue;
        for (std::size_t i = 0; i < parsed.values.size(); ++i)
            if (parsed.values[i].item == item && index-- == 0)
                return std::string(parsedValue(i));
        break;
    }
    return {};
}

// ---- the body of a parsed message ----

std::string_view zavMsg::parsedName(std::size_t item) const noexcept
{
    const Span name = parsed.names[item];
    return {received + name.offset, name.length};
}

std::string_view zavMsg::parsedValue(std::size_t value) const noexcept
{
    const Span place = parsed.values[value].value;
    return {received + place.offset, place.length};
}

void zavMsg::addParsedValue(std::string_view name, std::string_view value)
{
    const char* const base = received;
    const auto spanOf = [base](std::string_view s) {
        return Span{static_cast<std::uint32_t>(s.data() - base), static_cast<std::uint32_t>(s.size())};
    };
    const auto sameName = [&](const Span& stored) {
        return sameNameIgnoringCase(name, std::string_view(base + stored.offset, stored.length));
    };
    std::uint32_t item = 0;
    while (item < parsed.names.size() && !sameName(parsed.names[item]))
        ++item;
    if (item == parsed.names.size())
        parsed.names.push_back(spanOf(name));
    cutIntoValues(value, ',', [&](std::string_view piece) { parsed.values.push_back({spanOf(piece), item}); });
}

void zavMsg::ownItems() const
{
    if (parsed.names.empty())
        return;
    items.reserve(parsed.names.size());
    for (std::size_t item = 0; item < parsed.names.size(); ++item)
        items.push_back(std::make_unique<zavMsgItem>(parsedName(item)));
    for (std::size_t i = 0; i < parsed.values.size(); ++i)
        items[parsed.values[i].item]->addValue(parsedValue(i), ','); // each at most 128: stored whole
    parsed.names.clear();
    parsed.values.clear();
}

Ref<zavMsg> createMessage(std::string_view msgType, std::string_view source, std::string_view target,
                          std::string_view schemaClass, std::string_view schemaType)
{
    Ref<zavMsg> msg(new zavMsg);
    msg->setMsgType(msgType);
    msg->setSource(source);
    msg->setTarget(target);
    msg->setSchemaClass(schemaClass);
    msg->setSchemaType(schemaType);
    return msg;
}

} // namespace zav
