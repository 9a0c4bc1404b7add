// Writing the registry store: what a write leaves in the file, that it loses no line and no
// concurrent writer's value, that it is refused without the right to write, and that a writer
// killed at any point leaves either the old file or the new one.
#include "platform/RegFile.h"
#include "platform/posix/FileRegistry.h"
#include "platform/posix/StoreFile.h"

#include "OtherUser.h"
#include "RegistryStoreFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace registry_test;
using platform::FileRegistry;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

constexpr std::string_view kEventKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\sondrik";
constexpr std::string_view kProgram = "/usr/bin/sondrik";

std::vector<std::uint8_t> data(std::string_view text) { return {text.begin(), text.end()}; }
std::vector<std::uint8_t> withZero(std::string_view text)
{
    std::vector<std::uint8_t> out = data(text);
    out.push_back(0);
    return out;
}
const std::vector<std::uint8_t> kTypesSupported = {23, 0, 0, 0};

class RegistryWrite : public ::testing::Test {
protected:
    // What the event log does at every start: create its key, write its two values.
    std::uint32_t registerEventSource(FileRegistry& target)
    {
        platform::OpenedKey created = target.createKey(kEventKey);
        if (!created.key)
            return created.error;
        if (const auto error = created.key->setValue("EventMessageFile", platform::kRegExpandSz, withZero(kProgram)))
            return error;
        return created.key->setValue("TypesSupported", platform::kRegDword, kTypesSupported);
    }
    std::uint32_t setString(std::string_view path, std::string_view name, std::string_view text)
    {
        platform::OpenedKey created = registry.createKey(path);
        if (!created.key)
            return created.error;
        return created.key->setValue(name, platform::kRegSz, withZero(text));
    }
    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir dir;
    std::filesystem::path store = dir / "registry.reg";
    FileRegistry registry{store.string()};
};

TEST_F(RegistryWrite, AMissingStoreIsCreatedWithMode0644AndReadsBack)
{
    const mode_t oldMask = ::umask(077);
    const std::uint32_t error = registerEventSource(registry);
    ::umask(oldMask);
    ASSERT_EQ(error, platform::kErrorSuccess);

    EXPECT_EQ(readFile(store), "Windows Registry Editor Version 5.00\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\sondrik]\n"
                               "\"EventMessageFile\"=hex(2):2f,00,75,00,73,00,72,00,2f,00,62,00,69,00,6e,00,2f,\\\n"
                               "  00,73,00,6f,00,6e,00,64,00,72,00,69,00,6b,00,00,00\n"
                               "\"TypesSupported\"=dword:00000017\n");
    struct stat info {};
    ASSERT_EQ(::stat(store.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(readValue(registry, kEventKey, "EventMessageFile"),
              (ReadValue{platform::kRegExpandSz, std::string(kProgram) + '\0'}));
    EXPECT_EQ(readValue(registry, kEventKey, "TypesSupported"),
              (ReadValue{platform::kRegDword, std::string(kTypesSupported.begin(), kTypesSupported.end())}));
    EXPECT_EQ(registry.openKey("SYSTEM\\CurrentControlSet", platform::kKeyRead).error, platform::kErrorSuccess)
        << "the keys of the path are created too";
}

TEST_F(RegistryWrite, AWriteThatChangesNothingLeavesTheFileUntouched)
{
    ASSERT_EQ(registerEventSource(registry), platform::kErrorSuccess);
    // An old time stamp, so that a rewrite within the same clock tick would still show.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, store.c_str(), old, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(store.c_str(), &before), 0);

    ASSERT_EQ(registerEventSource(registry), platform::kErrorSuccess);

    struct stat after {};
    ASSERT_EQ(::stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

TEST_F(RegistryWrite, AWindowsExportKeepsEveryByteAndGetsItsNewLinesInUtf16)
{
    const std::string exported = utf16("Windows Registry Editor Version 5.00\r\n"
                                       "\r\n"
                                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n"
                                       "\"BroadcastAddress\"=\"255.255.255.255\"\r\n"
                                       "\"ListenOnAddress\"=\"ANY_LOCAL\"\r\n"
                                       "\"ListenToAddress\"=\"ANY\"\r\n"
                                       "\r\n",
                                       true);
    writeFile(store, exported);
    platform::OpenedKey created = registry.createKey("SYSTEM\\Zav");
    ASSERT_EQ(created.error, platform::kErrorSuccess);
    ASSERT_EQ(created.key->setValue("Path", platform::kRegExpandSz, withZero("%P%")), platform::kErrorSuccess);

    EXPECT_EQ(readFile(store), exported + utf16("[HKEY_LOCAL_MACHINE\\SYSTEM\\Zav]\r\n"
                                                "\"Path\"=hex(2):25,00,50,00,25,00,00,00\r\n"));
    EXPECT_EQ(readValue(registry, "SYSTEM\\Zav", "Path"), (ReadValue{platform::kRegExpandSz, std::string("%P%\0", 4)}));
    EXPECT_EQ(readValue(registry, "SOFTWARE\\Zav", "ListenOnAddress"), sz("ANY_LOCAL"));
}

TEST_F(RegistryWrite, ARegedit4FileGetsItsStringDataIn8Bits)
{
    writeFile(store, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Zav]\r\n\"A\"=\"a\"\r\n");
    platform::OpenedKey created = registry.createKey("SYSTEM\\Zav");
    ASSERT_EQ(created.error, platform::kErrorSuccess);
    ASSERT_EQ(created.key->setValue("Path", platform::kRegExpandSz, withZero("%P%")), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store),
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SYSTEM\\Zav]\r\n\"A\"=\"a\"\r\n\"Path\"=hex(2):25,50,25,00\r\n");
}

TEST_F(RegistryWrite, AChangedValueIsRewrittenInPlaceAndANewOneEndsItsSection)
{
    writeFile(store, "Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n"
                     "\"First\"=\"1\"\n"
                     "\"listenonaddress\"=hex:01,02,\\\n"
                     "  03\n"
                     "\"Last\"=\"3\"\n"
                     "\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
                     "\"X\"=\"x\"\n");
    ASSERT_EQ(setString("SOFTWARE\\Zav", "ListenOnAddress", "192.168.0.10"), platform::kErrorSuccess);
    ASSERT_EQ(setString("SOFTWARE\\Zav", "Added", "a\\b\"c"), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store), "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n"
                               "\"First\"=\"1\"\n"
                               "\"listenonaddress\"=\"192.168.0.10\"\n"
                               "\"Last\"=\"3\"\n"
                               "\"Added\"=\"a\\\\b\\\"c\"\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n"
                               "\"X\"=\"x\"\n");
    EXPECT_EQ(readValue(registry, "SOFTWARE\\Zav", "Added"), sz("a\\b\"c"));
}

TEST_F(RegistryWrite, UnparsableLinesAreKeptByteForByte)
{
    const std::string before = "Windows Registry Editor Version 5.00\r\n"
                               "; a comment\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n"
                               "\"Broken\"=\"no end\r\n"
                               "garbage \xff\xfe\x01 with bytes that are not text\r\n"
                               "\"Mixed\"=hex:01,\\\r\n"
                               "  zz\r\n"
                               "\"Lone\"=\"cr\rinside\"\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Bad]\r\n"
                               "\"NoNewlineAtEnd\"=\"x\"";
    writeFile(store, before);
    ASSERT_EQ(setString("SOFTWARE\\Zav", "BroadcastAddress", "255.255.255.255"), platform::kErrorSuccess);
    const std::string after = readFile(store);
    const std::string added = "\"BroadcastAddress\"=\"255.255.255.255\"\r\n";
    // The new value ends the section: it follows the last value read there (a lone CR is text).
    const std::size_t at = before.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Bad]");
    EXPECT_EQ(after, before.substr(0, at) + added + before.substr(at));
}

TEST_F(RegistryWrite, ALastLineWithoutLineEndGetsOneBeforeANewSection)
{
    writeFile(store, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"x\"");
    ASSERT_EQ(setString("B", "Y", "y"), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"x\"\n\n[HKEY_LOCAL_MACHINE\\B]\n\"Y\"=\"y\"\n");
}

TEST_F(RegistryWrite, ALastLineEndingInACarriageReturnKeepsItsMeaning)
{
    // Found by fuzzing: a plain line feed after it would make "00\r" a CR LF line, and the
    // unreadable value below a value that replaces the one before it.
    const std::string before = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"D\"=dword:0000001f\n\"D\"=dword:00\r";
    writeFile(store, before);
    ASSERT_EQ(setString("B", "Y", "y"), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store), before + "\r\n\n[HKEY_LOCAL_MACHINE\\B]\n\"Y\"=\"y\"\n");
    EXPECT_EQ(readValue(registry, "A", "D"), (ReadValue{platform::kRegDword, bytes({0x1f, 0, 0, 0})}));
}

TEST_F(RegistryWrite, ADanglingContinuationAtTheEndStaysUnread)
{
    // A blank line after it would complete it; the new section follows it directly instead.
    writeFile(store, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"x\"\n\"D\"=hex:01,\\");
    ASSERT_EQ(setString("B", "Y", "y"), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store),
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"X\"=\"x\"\n\"D\"=hex:01,\\\n[HKEY_LOCAL_MACHINE\\B]\n\"Y\"=\"y\"\n");
    EXPECT_EQ(readValue(registry, "A", "D"), std::nullopt);
    EXPECT_EQ(readValue(registry, "A", "X"), sz("x"));
}

TEST_F(RegistryWrite, AKeyHeldUnderWow6432NodeIsWrittenThere)
{
    const std::string before = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zav]\n";
    writeFile(store, before);
    ASSERT_EQ(setString("SOFTWARE\\Zav", "V", "x"), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store), before + "\"V\"=\"x\"\n");
}

TEST_F(RegistryWrite, AValueOfAKeyKnownOnlyThroughItsSubKeysGetsASection)
{
    const std::string before = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav\\Sub]\n";
    writeFile(store, before);
    ASSERT_EQ(setString("SOFTWARE\\Zav", "V", "x"), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store), before + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"V\"=\"x\"\n");
}

TEST_F(RegistryWrite, TheStoreKeepsItsOwnerAndMode)
{
    writeFile(store, "REGEDIT4\n");
    ASSERT_EQ(::chown(store.c_str(), testing_support::kNobody, testing_support::kNobody), 0);
    ASSERT_EQ(::chmod(store.c_str(), 0640), 0);
    ASSERT_EQ(setString("SOFTWARE\\Zav", "V", "x"), platform::kErrorSuccess);
    struct stat info {};
    ASSERT_EQ(::stat(store.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, testing_support::kNobody);
    EXPECT_EQ(info.st_gid, testing_support::kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(RegistryWrite, AWriteReplacesTheFileALinkPointsToAndKeepsTheLink)
{
    std::filesystem::create_directory(dir / "real");
    writeFile(dir / "real" / "registry.reg", "REGEDIT4\n");
    std::filesystem::create_symlink(dir / "real" / "registry.reg", store);
    ASSERT_EQ(setString("SOFTWARE\\Zav", "V", "x"), platform::kErrorSuccess);
    EXPECT_TRUE(std::filesystem::is_symlink(store));
    EXPECT_EQ(readValue(registry, "SOFTWARE\\Zav", "V"), sz("x"));
}

TEST_F(RegistryWrite, AKeyOpenedForReadingMayNotBeWritten)
{
    writeFile(store, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n");
    platform::OpenedKey opened = registry.openKey("SOFTWARE\\Zav", platform::kKeyRead);
    ASSERT_TRUE(opened.key);
    EXPECT_EQ(opened.key->setValue("V", platform::kRegSz, withZero("x")), platform::kErrorAccessDenied);
    EXPECT_EQ(readFile(store), "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n");
}

TEST_F(RegistryWrite, NamesThatNoLineCanHoldAreRefused)
{
    EXPECT_EQ(registry.createKey("SOFTWARE\\\\Zav").error, platform::kErrorInvalidParameter);
    EXPECT_EQ(registry.createKey("SOFTWARE\\Zav\\").error, platform::kErrorInvalidParameter);
    platform::OpenedKey created = registry.createKey("SOFTWARE\\Zav");
    ASSERT_TRUE(created.key);
    EXPECT_EQ(created.key->setValue("two\nlines", platform::kRegSz, withZero("x")), platform::kErrorInvalidParameter);
}

TEST_F(RegistryWrite, AStoreInAMissingFolderFailsWithPathNotFound)
{
    FileRegistry nowhere((dir / "missing" / "registry.reg").string());
    EXPECT_EQ(registerEventSource(nowhere), platform::kErrorPathNotFound);
}

// Without the right to write, every write fails with the code, and the store is as it was.
struct DeniedCase {
    const char* name;
    bool storeExists;
    std::filesystem::perms folder;
    std::filesystem::perms file;
};

void PrintTo(const DeniedCase& c, std::ostream* out) { *out << c.name; }

class RegistryWriteDenied : public RegistryWrite, public ::testing::WithParamInterface<DeniedCase> {};

TEST_P(RegistryWriteDenied, FailsWithAccessDeniedAndChangesNothing)
{
    const std::string before = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\sondrik]\n";
    if (GetParam().storeExists) {
        writeFile(store, before);
        std::filesystem::permissions(store, GetParam().file);
    }
    std::filesystem::permissions(dir.path(), GetParam().folder);
    const auto error = testing_support::runAsOtherUser([this] {
        FileRegistry asNobody(store.string());
        return static_cast<int>(registerEventSource(asNobody));
    });
    ASSERT_TRUE(error.has_value()) << "could not switch to another user";
    EXPECT_EQ(*error, static_cast<int>(platform::kErrorAccessDenied));
    if (GetParam().storeExists)
        EXPECT_EQ(readFile(store), before);
    else
        EXPECT_FALSE(std::filesystem::exists(store));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>());
}

using std::filesystem::perms;
const DeniedCase kDeniedCases[] = {
    {"StoreInAFolderOfRoot", true, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
     perms::owner_read | perms::owner_write | perms::group_read | perms::others_read},
    {"MissingStoreInAFolderOfRoot", false,
     perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec, perms::none},
    {"ReadOnlyStoreInAnOpenFolder", true, perms::all, perms::owner_read | perms::group_read | perms::others_read},
    // Writable by all, but nobody cannot hand the new file root's ownership: it stays as it is.
    {"StoreOfAnotherOwnerInAnOpenFolder", true, perms::all,
     perms::owner_read | perms::owner_write | perms::group_read | perms::group_write | perms::others_read | perms::others_write},
};

INSTANTIATE_TEST_SUITE_P(WithoutTheRightToWrite, RegistryWriteDenied, ::testing::ValuesIn(kDeniedCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Two processes writing at the same moment, each many values: every value gets in.
TEST_F(RegistryWrite, ConcurrentWritersLoseNoValue)
{
    writeFile(store, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n");
    constexpr int kWriters = 2;
    constexpr int kValuesEach = 40;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            char go;
            if (::read(start[0], &go, 1) != 0) // returns when the parent closes its end
                ::_exit(3);
            FileRegistry own(store.string());
            for (int i = 0; i < kValuesEach; ++i) {
                platform::OpenedKey key = own.createKey("SOFTWARE\\Zav");
                const std::string name = "W" + std::to_string(writer) + "-" + std::to_string(i);
                if (!key.key || key.key->setValue(name, platform::kRegSz, withZero(name)) != platform::kErrorSuccess)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        writers.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer failed, status " << status;
    }
    const platform::OpenedKey key = registry.openKey("SOFTWARE\\Zav", platform::kKeyRead);
    ASSERT_TRUE(key.key);
    for (int writer = 0; writer < kWriters; ++writer)
        for (int i = 0; i < kValuesEach; ++i) {
            const std::string name = "W" + std::to_string(writer) + "-" + std::to_string(i);
            EXPECT_EQ(readValue(*key.key, name), sz(name)) << name;
        }
}

TEST_F(RegistryWrite, AWriterWaitsForTheLockAndGivesUpAfterItsTime)
{
    writeFile(store, "REGEDIT4\n");
    const int held = ::open((dir / "registry.reg.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    platform::StoreFile file(store.string());
    file.setLockWait(std::chrono::milliseconds(100));
    const auto edit = [](std::string_view current, std::optional<std::string>& replacement) {
        replacement = std::string(current) + "; changed\n";
        return platform::kErrorSuccess;
    };
    EXPECT_EQ(file.update(edit), platform::kErrorTimeout);
    EXPECT_EQ(readFile(store), "REGEDIT4\n");

    ::close(held);
    EXPECT_EQ(file.update(edit), platform::kErrorSuccess);
    EXPECT_EQ(readFile(store), "REGEDIT4\n; changed\n");
}

// A writer killed at each point of its write: the store is the old file before the rename and the
// new file after it, never a mix; the lock dies with the writer, and its temporary file is
// cleared by the next writer.
class RegistryWriterKilled : public RegistryWrite, public ::testing::WithParamInterface<platform::StoreWriteStep> {};

TEST_P(RegistryWriterKilled, LeavesTheOldFileOrTheNewOne)
{
    const std::string before = utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n"
                                     "\"BroadcastAddress\"=\"255.255.255.255\"\r\n",
                                     true);
    writeFile(store, before);
    platform::RegFile edited = platform::RegFile::parse(before);
    std::string keyId;
    ASSERT_EQ(edited.createKey("SOFTWARE\\Zav", keyId), platform::RegFile::Edit::Unchanged);
    ASSERT_EQ(edited.setValue(keyId, "ListenOnAddress", platform::kRegSz, withZero("192.168.0.10")),
              platform::RegFile::Edit::Changed);
    const std::string after = edited.bytes();

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const platform::StoreWriteStep stopAt = GetParam();
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(ready[0]);
        platform::StoreFile file(store.string());
        file.setStepHook([&](platform::StoreWriteStep step) {
            if (step != stopAt)
                return;
            const char byte = 1;
            if (::write(ready[1], &byte, 1) == 1)
                for (;;)
                    ::pause(); // until the test kills us
            ::_exit(2);
        });
        file.update([&](std::string_view, std::optional<std::string>& replacement) {
            replacement = after;
            return platform::kErrorSuccess;
        });
        ::_exit(1); // the hook should have stopped us
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 20000), 1) << "the writer did not reach the step";
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ::close(ready[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(readFile(store), stopAt == platform::StoreWriteStep::Renamed ? after : before);

    ASSERT_EQ(setString("SOFTWARE\\Zav", "ListenToAddress", "ANY"), platform::kErrorSuccess) << "the lock is free";
    EXPECT_EQ(readValue(registry, "SOFTWARE\\Zav", "ListenToAddress"), sz("ANY"));
    EXPECT_EQ(readValue(registry, "SOFTWARE\\Zav", "BroadcastAddress"), sz("255.255.255.255"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(AtEveryStep, RegistryWriterKilled,
                         ::testing::Values(platform::StoreWriteStep::LockHeld, platform::StoreWriteStep::TempCreated,
                                           platform::StoreWriteStep::TempWritten, platform::StoreWriteStep::TempSynced,
                                           platform::StoreWriteStep::Renamed),
                         [](const auto& testCase) {
                             switch (testCase.param) {
                             case platform::StoreWriteStep::LockHeld:
                                 return "LockHeld";
                             case platform::StoreWriteStep::TempCreated:
                                 return "TempCreated";
                             case platform::StoreWriteStep::TempWritten:
                                 return "TempWritten";
                             case platform::StoreWriteStep::TempSynced:
                                 return "TempSynced";
                             case platform::StoreWriteStep::Renamed:
                                 return "Renamed";
                             }
                             return "Unknown";
                         });

} // namespace
