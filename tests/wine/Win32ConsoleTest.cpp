// The live table's console input on Windows: the decoding of recorded input records (keys typed,
// the window's buffer resized, the rest passed over), the wake set that joins several handles in
// one, and a real console of Wine's fed with records, read through ConsoleKeys and ConsoleResizes.
#include "platform/Console.h"
#include "platform/win32/ConsoleInput.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

// Generous: a wait that ends sooner passes at once; one that never ends fails after it.
constexpr DWORD kBound = 20000;

INPUT_RECORD keyRecord(wchar_t character, bool down, WORD repeat = 1, WORD virtualKey = 0)
{
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

INPUT_RECORD resizeRecord(SHORT columns, SHORT rows)
{
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = COORD{columns, rows};
    return record;
}

INPUT_RECORD recordOfType(WORD type)
{
    INPUT_RECORD record{};
    record.EventType = type;
    return record;
}

// Hands out one batch of recorded records per read; fails once the batches are gone when told to.
class RecordedSource final : public platform::ConsoleRecordSource {
public:
    std::deque<std::vector<INPUT_RECORD>> batches;
    bool failWhenEmpty = false;

    bool readWaiting(std::vector<INPUT_RECORD>& records) override
    {
        if (batches.empty())
            return !failWhenEmpty;
        records.insert(records.end(), batches.front().begin(), batches.front().end());
        batches.pop_front();
        return true;
    }
};

bool isSignalled(HANDLE handle, DWORD milliseconds = 0)
{
    return ::WaitForSingleObject(handle, milliseconds) == WAIT_OBJECT_0;
}

HANDLE handleOf(platform::WaitHandle handle)
{
    return reinterpret_cast<HANDLE>(handle.native());
}

TEST(ConsoleInput, TakesTheCharactersOfKeysPressed)
{
    struct Case {
        const char* name;
        std::vector<INPUT_RECORD> records;
        std::string keys;
    };
    const Case cases[] = {
        {"q pressed and let go", {keyRecord(L'q', true), keyRecord(L'q', false)}, "q"},
        {"a key let go only", {keyRecord(L'q', false)}, ""},
        {"an arrow and a shift, no character", {keyRecord(0, true, 1, VK_LEFT), keyRecord(0, true, 1, VK_SHIFT)}, ""},
        {"a key held down, counted", {keyRecord(L'x', true, 3)}, "xxx"},
        {"a letter outside ASCII", {keyRecord(L'\u00fc', true)}, "\xc3\xbc"},
        {"mouse, focus and menu passed over",
         {recordOfType(MOUSE_EVENT), recordOfType(FOCUS_EVENT), recordOfType(MENU_EVENT), keyRecord(L'Q', true)},
         "Q"},
    };
    for (const Case& c : cases) {
        RecordedSource source;
        source.batches.push_back(c.records);
        platform::ConsoleInput input(source);
        bool closed = true;
        EXPECT_EQ(input.takeKeys(closed), c.keys) << c.name;
        EXPECT_FALSE(closed) << c.name;
        EXPECT_FALSE(input.takeResized()) << c.name;
    }
}

TEST(ConsoleInput, KeysAndResizesFromOneStreamEachReachTheirTaker)
{
    RecordedSource source;
    source.batches.push_back({keyRecord(L'a', true), resizeRecord(100, 30), keyRecord(L'q', true)});
    platform::ConsoleInput input(source);
    // The resizes are asked for first: the keys read with them wait for their taker.
    EXPECT_TRUE(input.takeResized());
    EXPECT_FALSE(input.takeResized());
    bool closed = true;
    EXPECT_EQ(input.takeKeys(closed), "aq");
    EXPECT_EQ(input.takeKeys(closed), "");
    EXPECT_FALSE(closed);
}

TEST(ConsoleInput, ACharacterInTwoRecordsComesWhole)
{
    RecordedSource source;
    source.batches.push_back({keyRecord(L'a', true), keyRecord(static_cast<wchar_t>(0xd83d), true)});
    source.batches.push_back({keyRecord(static_cast<wchar_t>(0xde00), true)});
    platform::ConsoleInput input(source);
    bool closed = false;
    EXPECT_EQ(input.takeKeys(closed), "a");
    EXPECT_EQ(input.takeKeys(closed), "\xf0\x9f\x98\x80"); // U+1F600
}

TEST(ConsoleInput, AConsoleThatCannotBeReadIsClosedAfterTheKeysItGave)
{
    RecordedSource source;
    source.batches.push_back({keyRecord(L'a', true)});
    source.failWhenEmpty = true;
    platform::ConsoleInput input(source);
    bool closed = true;
    EXPECT_EQ(input.takeKeys(closed), "a");
    EXPECT_FALSE(closed);
    EXPECT_EQ(input.takeKeys(closed), "");
    EXPECT_TRUE(closed);
}

class Event {
public:
    Event() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { ::CloseHandle(handle_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE get() const { return handle_; }
    platform::WaitHandle waitHandle() const { return platform::WaitHandle(reinterpret_cast<std::intptr_t>(handle_)); }

private:
    HANDLE handle_;
};

TEST(WakeSet, OneHandleOrNoneIsItself)
{
    platform::WakeSet empty;
    EXPECT_TRUE(empty.waitHandle().none());
    Event cancel;
    platform::WakeSet one;
    one.add(cancel.waitHandle());
    one.add(cancel.waitHandle()); // the same handle twice is one
    one.add(platform::WaitHandle());
    EXPECT_EQ(one.waitHandle(), cancel.waitHandle());
}

TEST(WakeSet, IsReadyWhileAnyHandleIsAndWatchesAgainWhenRearmed)
{
    Event cancel, input;
    platform::WakeSet set;
    set.add(cancel.waitHandle());
    set.add(input.waitHandle());
    const HANDLE joined = handleOf(set.waitHandle());
    ASSERT_NE(joined, cancel.get());
    ASSERT_NE(joined, input.get());
    EXPECT_FALSE(isSignalled(joined));

    ::SetEvent(input.get());
    EXPECT_TRUE(isSignalled(joined, kBound)) << "input must wake the wait";
    // Served: the input read, the set quiet until the next.
    ::ResetEvent(input.get());
    set.rearm();
    EXPECT_FALSE(isSignalled(joined));

    ::SetEvent(cancel.get());
    EXPECT_TRUE(isSignalled(joined, kBound)) << "the cancel signal must wake the wait";
    // Rearmed while a handle is still ready: ready again.
    set.rearm();
    EXPECT_TRUE(isSignalled(joined, kBound));
}

// Wine's own console, made for the test when the test has none, as standard input.
class RealConsole : public ::testing::Test {
protected:
    void SetUp() override
    {
        input_ = openConsoleInput();
        // A test run from a shell has a console of Wine's that has no input of its own: a new one.
        if (input_ == INVALID_HANDLE_VALUE && (::AllocConsole() || (::FreeConsole() && ::AllocConsole())))
            input_ = openConsoleInput();
        if (input_ == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "Wine gave no console (" << ::GetLastError() << ")";
        savedStdin_ = ::GetStdHandle(STD_INPUT_HANDLE);
        ::SetStdHandle(STD_INPUT_HANDLE, input_);
        ::FlushConsoleInputBuffer(input_);
    }
    static HANDLE openConsoleInput()
    {
        const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        if (input != INVALID_HANDLE_VALUE && !::GetConsoleMode(input, &mode)) {
            ::CloseHandle(input);
            return INVALID_HANDLE_VALUE;
        }
        return input;
    }
    void TearDown() override
    {
        if (input_ == INVALID_HANDLE_VALUE)
            return;
        ::SetStdHandle(STD_INPUT_HANDLE, savedStdin_);
        ::CloseHandle(input_);
    }
    void type(const std::vector<INPUT_RECORD>& records)
    {
        DWORD written = 0;
        ASSERT_TRUE(::WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
        ASSERT_EQ(written, records.size());
    }

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE savedStdin_ = nullptr;
};

TEST_F(RealConsole, KeysAndResizesWakeTheWaitAndAreRead)
{
    DWORD before = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &before));
    {
        Event cancel;
        platform::ConsoleKeys keys;
        platform::ConsoleResizes resizes;
        ASSERT_TRUE(keys.active());
        DWORD mode = 0;
        ASSERT_TRUE(::GetConsoleMode(input_, &mode));
        EXPECT_EQ(mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u) << "keys one at a time, unseen";
        EXPECT_NE(mode & ENABLE_WINDOW_INPUT, 0u) << "resizes come as records";
        EXPECT_NE(mode & ENABLE_PROCESSED_INPUT, 0u) << "Ctrl+C still goes to the control handler";

        platform::WakeSet wake;
        wake.add(cancel.waitHandle());
        wake.add(keys.waitHandle());
        wake.add(resizes.waitHandle());
        const HANDLE joined = handleOf(wake.waitHandle());
        EXPECT_FALSE(isSignalled(joined));

        type({resizeRecord(120, 40)});
        ASSERT_TRUE(isSignalled(joined, kBound)) << "a resize must wake the wait";
        EXPECT_TRUE(resizes.take());
        bool closed = true;
        EXPECT_EQ(keys.read(closed), "");
        EXPECT_FALSE(closed);
        wake.rearm();
        EXPECT_FALSE(isSignalled(joined));

        type({keyRecord(L'q', true), keyRecord(L'q', false)});
        ASSERT_TRUE(isSignalled(joined, kBound)) << "a key must wake the wait";
        EXPECT_EQ(keys.read(closed), "q");
        EXPECT_FALSE(resizes.take());
        wake.rearm();
        EXPECT_FALSE(isSignalled(joined));
    }
    DWORD after = 0;
    ASSERT_TRUE(::GetConsoleMode(input_, &after));
    EXPECT_EQ(after, before) << "the console's mode comes back";
}

} // namespace
