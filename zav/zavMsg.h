// One Zav message in memory: type, hop count, source, target, schema and a body of named items,
// each with one or more values. The text form that travels on the network is in MessageText.h.
#pragma once

#include "zav/zavRef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

inline constexpr std::string_view msgTypeTrigger = "zav-trig";
inline constexpr std::string_view msgTypeCommand = "zav-cmnd";
inline constexpr std::string_view msgTypeStatus = "zav-stat";
inline constexpr std::string_view wildcardTarget = "*"; // the target of broadcasts
inline constexpr std::string_view headerKeyHop = "hop";
inline constexpr std::string_view headerKeySource = "source";
inline constexpr std::string_view headerKeyTarget = "target";
inline constexpr std::string_view blockOpen = "{";
inline constexpr std::string_view blockClose = "}";

// Peers keep each value short; a longer list is cut at its separators into several values.
inline constexpr std::size_t maxValueLength = 128;

// Whether s holds a byte that would end its line in the text form (a line feed or a carriage
// return) or end the text itself for a reader (a NUL). Setters and addValue refuse such a value:
// no caller can add lines to a message.
bool breaksLine(std::string_view s) noexcept;

// One named item of a message body. Only its message creates and destroys it; it is not shared.
class zavMsgItem final {
public:
    // The name is kept lower-cased.
    explicit zavMsgItem(std::string_view name);

    // Appends the value. A value over 128 characters is cut at the last separator among its first
    // 129 characters, again and again, into values of at most 128 characters each (the separators
    // dropped). Gives false when a remainder over 128 characters has no separator there: what was
    // cut off before stays, the rest is dropped. A value that breaksLine stores nothing: false.
    bool addValue(std::string_view value, char separator);

    // The value at index, or an empty string when there is none.
    std::string getValue(std::size_t index) const;

    const std::string& getName() const noexcept { return name; }
    const std::vector<std::string>& getValues() const noexcept { return values; }

private:
    std::string name;
    std::vector<std::string> values;
};

class zavMsg final : public zavRef {
public:
    // A message with hop 1, everything else empty and no cached text. Hold it in a Ref.
    zavMsg() = default;

    // A parsed message is made in one block together with the text it was parsed from
    // (MessageReader::parse), so it is freed without the size of its class.
    static void operator delete(void* block) noexcept;

    // Each setter drops the cached text first, even when it then refuses the value. Each gives true
    // once the value is stored, or false and leaves the field as it was. A value that breaksLine is
    // refused.
    bool setMsgType(std::string_view type); // "zav-trig", "zav-cmnd" or "zav-stat", any letter case
    bool setHop(std::uint32_t hopCount);    // 0 to 9
    bool setSource(std::string_view address);
    bool setTarget(std::string_view address);              // "*" or an address
    bool setSchemaClass(std::string_view schemaClassName); // 1 to 8 characters
    bool setSchemaType(std::string_view schemaTypeName);   // 1 to 8 characters

    std::uint32_t getHop() const noexcept { return hop; }
    const std::string& getMsgType() const noexcept { return msgType; }
    const std::string& getSource() const noexcept { return source; }
    const std::string& getTarget() const noexcept { return target; }
    const std::string& getSchemaClass() const noexcept { return schemaClass; }
    const std::string& getSchemaType() const noexcept { return schemaType; }
    // In the order in which their names were first added. A parsed message builds these objects
    // on the first call of getItems or findItem (see ParsedBody); readers that only need a value
    // take getValue, which never builds them.
    const std::vector<std::unique_ptr<zavMsgItem>>& getItems() const;

    // Appends the value to the item of that name (letter case ignored), adding the item at the end
    // when there is none. The item stays even when its addValue stores nothing. A name or value
    // that breaksLine is refused: nothing is stored, and no item is added.
    void addValue(std::string_view name, std::string_view value, char separator);
    zavMsgItem* findItem(std::string_view name) const;
    // The value at index of the item of that name; empty when either is missing.
    std::string getValue(std::string_view name, std::size_t index) const;

    // The text form, built on first use and cached until the next change (MessageText.cpp). The
    // span stays valid until the message changes or is destroyed. A built text ends with a NUL
    // that the span includes, since it goes on the wire; a parsed message gives back the text it
    // was parsed from, without a NUL.
    std::span<const char> getText();
    void invalidateText() noexcept;

private:
    // Up to N elements inside the message, the rest on the heap: a parsed heartbeat or reply then
    // needs no allocation for its body.
    template <class T, std::size_t N>
    class SmallList {
    public:
        void push_back(const T& element)
        {
            if (count < N)
                inPlace[count] = element;
            else
                spilled.push_back(element);
            ++count;
        }
        std::size_t size() const noexcept { return count; }
        bool empty() const noexcept { return count == 0; }
        const T& operator[](std::size_t i) const noexcept { return i < N ? inPlace[i] : spilled[i - N]; }
        void clear() noexcept
        {
            count = 0;
            spilled.clear();
        }

    private:
        // Not cleared when made: only the first `count` are ever read, and a message is made for
        // every datagram.
        std::array<T, N> inPlace;
        std::vector<T> spilled;
        std::size_t count = 0;
    };

    // The body of a parsed message: names and values as places in the received text, which the
    // message keeps. Names keep their letter case there, so they are compared ignoring it and
    // lowered as they are read out. Items become zavMsgItem objects (and this body is emptied) only
    // when the body changes or a caller asks for the items themselves, which the program never
    // does on the receive path.
    // Plain pairs of numbers, left unset until written (see SmallList).
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct ParsedValue {
        Span value;
        std::uint32_t item; // index into names
    };
    struct ParsedBody {
        SmallList<Span, 8> names;
        SmallList<ParsedValue, 12> values; // in the order of the lines
    };

    ~zavMsg() override;
    friend class MessageReader; // the parser (MessageText.cpp)

    // The parser's addValue: name and value are places in the received text.
    void addParsedValue(std::string_view name, std::string_view value);
    // The parser's setters: they check and store as the public ones do, but keep the cached text
    // (a message being parsed has none yet) and skip the line-break check (a value the parser
    // takes from one line cannot hold a line end or a NUL).
    bool storeMsgType(std::string_view type);
    bool storeSource(std::string_view address);
    bool storeTarget(std::string_view address);
    static bool storeSchemaName(std::string& field, std::string_view name);
    std::string_view parsedName(std::size_t item) const noexcept;
    std::string_view parsedValue(std::size_t value) const noexcept;
    // Turns a parsed body into zavMsgItem objects; nothing when the body is already made of them.
    void ownItems() const;
    zavMsgItem* findOwned(std::string_view name) const noexcept;

    std::uint32_t hop = 1;
    std::string msgType;
    std::string source;
    std::string target;
    std::string schemaClass;
    std::string schemaType;
    // Exactly one of the two holds the body: parsed (until ownItems) or items.
    mutable ParsedBody parsed;
    mutable std::vector<std::unique_ptr<zavMsgItem>> items;
    // The text parsed from, in the message's own block after the message; parsed names and values
    // are places in it. Null in a message that was not parsed.
    const char* received = nullptr;
    std::unique_ptr<char[]> built; // the text getText built
    const char* text = nullptr;    // the cached text: received, built or none
    std::size_t textLength = 0;
};

// A new message: the five arguments go through the setters in this order; an argument they refuse
// leaves its field empty, and the message is returned all the same.
[[nodiscard]] Ref<zavMsg> createMessage(std::string_view msgType, std::string_view source, std::string_view target,
                                        std::string_view schemaClass, std::string_view schemaType);

// Whether address has the form vendor-device.instance: a vendor of 1 to 8 characters before the
// first "-", then a device of 1 to 8 before the next ".", then an instance of 1 to 16, each
// counted after trimming. The characters themselves are free ("a.b-c-d.e" is valid).
bool isValidAddress(std::string_view address);

} // namespace zav
