#include "zav/zavMsg.h"

#include "common/Text.h"

#include <array>
#include <cstring>

namespace zav {

namespace {

// Heartbeats and most replies carry four items or fewer; room for them saves regrowing the list.
constexpr std::size_t typicalItemCount = 4;

bool hasLengthWithin(std::string_view s, std::size_t low, std::size_t high)
{
    return s.size() >= low && s.size() <= high;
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
    std::string_view vendor;
    std::string_view rest;
    if (!common::splitAtView(address, '-', vendor, rest) || !hasLengthWithin(vendor, 1, 8) || rest.empty())
        return false;
    std::string_view device;
    std::string_view instance;
    return common::splitAtView(rest, '.', device, instance) && hasLengthWithin(device, 1, 8) &&
           hasLengthWithin(instance, 1, 16);
}

// ---- items ----

zavMsgItem::zavMsgItem(std::string_view itemName) : name(common::toLower(itemName)) {}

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
    static_assert(msgTypeCommand.size() == msgTypeTrigger.size() && msgTypeStatus.size() == msgTypeTrigger.size());
    if (type.size() != msgTypeTrigger.size())
        return false;
    std::array<char, msgTypeTrigger.size()> lowered;
    for (std::size_t i = 0; i < lowered.size(); ++i)
        lowered[i] = common::lowerByte(type[i]);
    const std::string_view lower(lowered.data(), lowered.size());
    if (lower != msgTypeTrigger && lower != msgTypeCommand && lower != msgTypeStatus)
        return false;
    msgType.assign(lower);
    return true;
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
    if (!isValidAddress(address) || breaksLine(address))
        return false;
    source.assign(address);
    common::lowerInPlace(source);
    return true;
}

bool zavMsg::setTarget(std::string_view address)
{
    invalidateText();
    if (address != wildcardTarget && (!isValidAddress(address) || breaksLine(address)))
        return false;
    target.assign(address); // "*" stays itself
    common::lowerInPlace(target);
    return true;
}

bool zavMsg::setSchemaClass(std::string_view schemaClassName)
{
    invalidateText();
    if (!hasLengthWithin(schemaClassName, 1, 8) || breaksLine(schemaClassName))
        return false;
    schemaClass.assign(schemaClassName);
    common::lowerInPlace(schemaClass);
    return true;
}

bool zavMsg::setSchemaType(std::string_view schemaTypeName)
{
    invalidateText();
    if (!hasLengthWithin(schemaTypeName, 1, 8) || breaksLine(schemaTypeName))
        return false;
    schemaType.assign(schemaTypeName);
    common::lowerInPlace(schemaType);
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
        if (common::equalsIgnoringCase(name, item->getName()))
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
        if (!common::equalsIgnoringCase(name, parsedName(item)))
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
    return {received.get() + name.offset, name.length};
}

std::string_view zavMsg::parsedValue(std::size_t value) const noexcept
{
    const Span place = parsed.values[value].value;
    return {received.get() + place.offset, place.length};
}

void zavMsg::addParsedValue(const char* base, std::string_view name, std::string_view value)
{
    const auto spanOf = [base](std::string_view s) {
        return Span{static_cast<std::uint32_t>(s.data() - base), static_cast<std::uint32_t>(s.size())};
    };
    const auto sameName = [&](const Span& stored) {
        return common::equalsIgnoringCase(name, std::string_view(base + stored.offset, stored.length));
    };
    std::uint32_t item = 0;
    while (item < parsed.names.size() && !sameName(parsed.names[item]))
        ++item;
    if (item == parsed.names.size())
        parsed.names.push_back(spanOf(name));
    cutIntoValues(value, ',', [&](std::string_view piece) { parsed.values.push_back({spanOf(piece), item}); });
}

void zavMsg::keepReceived(const char* receivedText, std::size_t length)
{
    received = std::make_unique_for_overwrite<char[]>(length + 1);
    std::memcpy(received.get(), receivedText, length);
    received[length] = '\0'; // uncounted: it keeps the text a C string for whoever looks
    text = received.get();
    textLength = length;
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
