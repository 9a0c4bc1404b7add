#include "zav/zavMsg.h"

#include "zav/TextUtil.h"

#include <array>

namespace zav {

namespace {

// Heartbeats and most replies carry four items or fewer; room for them saves regrowing the list.
constexpr std::size_t typicalItemCount = 4;

bool hasLengthWithin(std::string_view s, std::size_t low, std::size_t high)
{
    return s.size() >= low && s.size() <= high;
}

} // namespace

bool isValidAddress(std::string_view address)
{
    std::string_view vendor;
    std::string_view rest;
    if (!splitAtView(address, '-', vendor, rest) || !hasLengthWithin(vendor, 1, 8) || rest.empty())
        return false;
    std::string_view device;
    std::string_view instance;
    return splitAtView(rest, '.', device, instance) && hasLengthWithin(device, 1, 8) &&
           hasLengthWithin(instance, 1, 16);
}

// ---- items ----

zavMsgItem::zavMsgItem(std::string_view itemName) : name(toLower(itemName)) {}

bool zavMsgItem::addValue(std::string_view value, char separator)
{
    std::string_view rest = value;
    while (rest.size() > maxValueLength) {
        const std::size_t cut = rest.substr(0, maxValueLength + 1).rfind(separator);
        if (cut == std::string_view::npos)
            return false;
        values.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);
    }
    values.emplace_back(rest);
    return true;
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
    text.reset();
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
        lowered[i] = lowerByte(type[i]);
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
    if (!isValidAddress(address))
        return false;
    source.assign(address);
    lowerInPlace(source);
    return true;
}

bool zavMsg::setTarget(std::string_view address)
{
    invalidateText();
    if (address != wildcardTarget && !isValidAddress(address))
        return false;
    target.assign(address); // "*" stays itself
    lowerInPlace(target);
    return true;
}

bool zavMsg::setSchemaClass(std::string_view schemaClassName)
{
    invalidateText();
    if (!hasLengthWithin(schemaClassName, 1, 8))
        return false;
    schemaClass.assign(schemaClassName);
    lowerInPlace(schemaClass);
    return true;
}

bool zavMsg::setSchemaType(std::string_view schemaTypeName)
{
    invalidateText();
    if (!hasLengthWithin(schemaTypeName, 1, 8))
        return false;
    schemaType.assign(schemaTypeName);
    lowerInPlace(schemaType);
    return true;
}

void zavMsg::addValue(std::string_view name, std::string_view value, char separator)
{
    invalidateText();
    const std::string lowerName = toLower(name);
    zavMsgItem* item = findLowerCased(lowerName);
    if (!item) {
        if (items.empty())
            items.reserve(typicalItemCount);
        item = items.emplace_back(std::make_unique<zavMsgItem>(lowerName)).get();
    }
    item->addValue(value, separator);
}

zavMsgItem* zavMsg::findItem(std::string_view name) const
{
    return findLowerCased(toLower(name));
}

zavMsgItem* zavMsg::findLowerCased(std::string_view lowerName) const
{
    for (const auto& item : items)
        if (item->getName() == lowerName)
            return item.get();
    return nullptr;
}

std::string zavMsg::getValue(std::string_view name, std::size_t index) const
{
    const zavMsgItem* item = findItem(name);
    return item ? item->getValue(index) : std::string();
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
