// The event log, Winsock and the host name lookup under Wine. Wine's event log takes events without
// keeping them: what can be checked is that they are taken, the source's registration values, and
// the message table that Event Viewer would use to show them.
#include "platform/win32/Win32HostAddresses.h"
#include "platform/win32/Win32SocketLibrary.h"
#include "platform/win32/Win32SystemLog.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string ownPath()
{
    char path[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

struct RawValue {
    LONG error = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::string bytes;
};

RawValue readRaw(const std::string& key, const char* name)
{
    RawValue value;
    HKEY opened = nullptr;
    value.error = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened);
    if (value.error != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    value.error = ::RegQueryValueExA(opened, name, nullptr, &value.type, nullptr, &size);
    if (value.error == ERROR_SUCCESS) {
        value.bytes.resize(size);
        value.error =
            ::RegQueryValueExA(opened, name, nullptr, &value.type, reinterpret_cast<BYTE*>(value.bytes.data()), &size);
        value.bytes.resize(size);
    }
    ::RegCloseKey(opened);
    return value;
}

TEST(Win32SystemLog, RegistersTheSourceWithTheProgramsPathAndTheTypesItWrites)
{
    platform::Win32SystemLog log;
    const std::string key = platform::Win32SystemLog::registrationKey("sondrik");
    EXPECT_EQ(key, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\sondrik");
    ASSERT_EQ(readRaw(key, "EventMessageFile").error, ERROR_FILE_NOT_FOUND) << "the prefix is fresh";

    log.registerSource("sondrik");
    const RawValue file = readRaw(key, "EventMessageFile");
    ASSERT_EQ(file.error, ERROR_SUCCESS);
    EXPECT_EQ(file.type, static_cast<DWORD>(REG_EXPAND_SZ));
    // The full path with its zero byte counted in the length.
    EXPECT_EQ(file.bytes, ownPath() + '\0');
    EXPECT_NE(ownPath().find(":\\"), std::string::npos) << ownPath();

    const RawValue types = readRaw(key, "TypesSupported");
    ASSERT_EQ(types.error, ERROR_SUCCESS);
    EXPECT_EQ(types.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(types.bytes, std::string("\x17\0\0\0", 4)); // 23, not 7

    // Again at the next start: the same values, nothing added.
    log.registerSource("sondrik");
    EXPECT_EQ(readRaw(key, "EventMessageFile").bytes, ownPath() + '\0');
}

TEST(Win32SystemLog, EventsOfEveryTypeAreTaken)
{
    platform::Win32SystemLog log;
    const std::unique_ptr<platform::EventSource> source = log.openSource("sondrik");
    ASSERT_TRUE(source);
    const std::string_view one[] = {"Listening to port 50000 on 0.0.0.0"};
    EXPECT_TRUE(source->report(platform::kEventInformation, 1000, one));
    const std::string_view withZero[] = {std::string_view("Unable to create socket\0tail", 28)};
    EXPECT_TRUE(source->report(platform::kEventError, 1000, withZero));
}

// Event Viewer formats event 1000 from the message table of the file that EventMessageFile names:
// the text is the event's one insertion string, as it was reported.
TEST(Win32SystemLog, TheMessageTableShowsEvent1000AsItsText)
{
    const std::string text = "Failed to open registry key: SOFTWARE\\Zav, Error code with KEY_WOW64_32KEY flag = "
                             "0x00000002, Error code without KEY_WOW64_32KEY flag = 0x00000002";
    const DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(text.c_str())};
    char* formatted = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        ::GetModuleHandleA(nullptr), 1000, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        reinterpret_cast<char*>(&formatted), 0, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
    ASSERT_GT(length, 0u) << "no message 1000 in " << ownPath() << ": " << ::GetLastError();
    EXPECT_EQ(std::string(formatted, length), text + "\r\n");
    ::LocalFree(formatted);
}

TEST(Win32SocketLibrary, GrantsVersion22AndWhatIsAskedBelowIt)
{
    platform::Win32SocketLibrary sockets;
    const auto granted = sockets.startup(platform::socketVersion(2, 2));
    ASSERT_TRUE(granted.has_value());
    EXPECT_EQ(*granted, platform::socketVersion(2, 2));
    sockets.cleanup();

    const auto older = sockets.startup(platform::socketVersion(1, 1));
    ASSERT_TRUE(older.has_value());
    EXPECT_EQ(*older, platform::socketVersion(1, 1));
    sockets.cleanup();
}

// In the test's network namespace only loopback is up: the name's lookup gives 127.0.0.1, which the
// callers treat as this PC having no address of its own.
TEST(Win32HostAddresses, TheHostNameResolvesToThisPCsAddresses)
{
    const platform::Win32HostAddresses addresses;
    const std::vector<std::uint32_t> found = addresses.lookup();
    ASSERT_FALSE(found.empty());
    for (const std::uint32_t address : found)
        EXPECT_EQ(address & 0xff, 127u) << "only loopback is up here";
    // Nothing stays started: a socket call without WSAStartup fails as before.
    EXPECT_EQ(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(::WSAGetLastError(), WSANOTINITIALISED);
}

} // namespace
