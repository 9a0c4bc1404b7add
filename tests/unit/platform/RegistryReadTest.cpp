// Reading the registry store from real files: every value type in both file versions and both
// encodings, a Windows export as it comes, the folded 32-bit view, and the failure codes.
#include "platform/posix/FileRegistry.h"

#include "ChildProcess.h"
#include "OtherUser.h"
#include "RegistryStoreFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace registry_test;
using platform::FileRegistry;
using testing_support::TempDir;
using testing_support::writeFile;

// The peak resident size of this process (VmHWM), in kB.
long peakResidentKilobytes()
{
    // Each line of the status file holds one field, such as "VmHWM:    1234 kB"; std::stol skips
    // the blanks after the six-character label and stops at the space before the unit, so that
    // line gives 1234.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    // Reached when no line carries the label, including when the file could not be opened, since a
    // stream that failed to open yields no lines.
    return -1;
}

// Members are initialized in the order they are declared, and that order matters: store is built
// from dir, and registry from store, so a field moved above the one it uses would read an object
// not yet constructed.
class RegistryRead : public ::testing::Test {
protected:
    // Reads a value of a key below HKEY_LOCAL_MACHINE through the shared readValue helper; the
    // tests compare the result with std::nullopt when the value is not there.
    std::optional<ReadValue> read(std::string_view path, std::string_view name)
    {
        return readValue(registry, path, name);
    }
    // Keeps only the error code, so a test can tell a missing key (kErrorFileNotFound) from a
    // present one (kErrorSuccess) without reading any value; adding kKeyWow64_32Key to the access
    // asks for the 32-bit view.
    std::uint32_t openError(std::string_view path, std::uint32_t access = platform::kKeyRead)
    {
        return registry.openKey(path, access).error;
    }

    TempDir dir;
    // Only a name at first: tests write the file themselves, and some leave it absent or put a
    // FIFO in its place.
    std::filesystem::path store = dir / "registry.reg";
    FileRegistry registry{store.string()};
};

// One value line under [HKEY_LOCAL_MACHINE\SOFTWARE\Zav], and what it reads as.
struct TypeCase {
    // Gives each instantiated test its name and its printed form, so it must be unique among the
    // cases.
    const char* name;
    // The file's first line, kVersion5 or kVersion4; the cases show it decides whether the bytes
    // of hex(2) and hex(7) are read as UTF-16 or as 8-bit text.
    std::string_view header;
    // May hold embedded newlines, so one case can cover a value line and its continuation lines.
    std::string line;
    // The type number and the raw bytes the value reads as.
    ReadValue expected;
};

// Lets gtest print a case by its name in failure messages instead of dumping the bytes of the
// struct.
void PrintTo(const TypeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every TypeCase runs twice through this fixture: once as an 8-bit file and once as UTF-16LE text.
class RegistryValueTypes : public RegistryRead, public ::testing::WithParamInterface<TypeCase> {
protected:
    // The same text as an 8-bit file with LF line ends and as a UTF-16LE file with CR LF.
    void expectRead(const std::string& fileBytes)
    {
        // Overwrites the whole store, so each read sees only this case's file.
        writeFile(store, fileBytes);
        EXPECT_EQ(read("SOFTWARE\\Zav", "V"), GetParam().expected);
    }
    // With "\n" this gives header, an empty line, the section line, then the value line, each
    // ending in a newline; newlines inside the case's line stay LF even when the others are CR LF.
    std::string text(std::string_view newline) const
    {
        return std::string(GetParam().header) + std::string(newline) + std::string(newline) +
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]" + std::string(newline) + GetParam().line + std::string(newline);
    }
};

TEST_P(RegistryValueTypes, ReadsAs8BitText)
{
    expectRead(text("\n"));
}

// Every byte of the file text, header included, is checked; a single byte from 0x80 up skips the
// whole case.
TEST_P(RegistryValueTypes, ReadsAsUtf16Text)
{
    // Only the ASCII cases: the test's own encoder writes ASCII.
    for (unsigned char c : text("\r\n"))
        if (c >= 0x80)
            GTEST_SKIP() << "not ASCII";
    expectRead(utf16(text("\r\n"), true));
}

// dword text becomes four little-endian bytes, so 1f gives 1f 00 00 00. Under version 5, hex(2)
// holds UTF-16LE units read back as 8-bit text: 25,00,41,00,25,00,00,00 is "%A%" plus one zero,
// four bytes, and e9,00 comes out as UTF-8 C3 A9. Under version 4 the same string is stored as
// 25,41,25,00. A number in hex(...) is kept as the type, even 0x100000. Value names ignore case,
// so "v" replaces "V".
const TypeCase kTypeCases[] = {
    {"String", kVersion5, R"("V"="192.168.1.255")", sz("192.168.1.255")},
    {"StringVersion4", kVersion4, R"("V"="192.168.1.255")", sz("192.168.1.255")},
    {"EmptyString", kVersion5, R"("V"="")", sz("")},
    {"EscapedBackslashAndQuote", kVersion5, R"("V"="a\\b\"c")", sz("a\\b\"c")},
    {"LoneBackslashStandsForItself", kVersion5, R"("V"="C:\Program Files\zav")", sz("C:\\Program Files\\zav")},
    {"SpacesAroundEquals", kVersion5, "  \"V\" =\t\"x\"  ", sz("x")},
    {"Dword", kVersion5, R"("V"=dword:0000001f)", {platform::kRegDword, bytes({0x1f, 0, 0, 0})}},
    {"DwordShortUpperCase", kVersion4, R"("V"=DWORD:1F)", {platform::kRegDword, bytes({0x1f, 0, 0, 0})}},
    {"DwordAllBits", kVersion5, R"("V"=dword:ffffffff)", {platform::kRegDword, bytes({0xff, 0xff, 0xff, 0xff})}},
    {"Binary", kVersion5, R"("V"=hex:01,ff,7F,0)", {platform::kRegBinary, bytes({1, 0xff, 0x7f, 0})}},
    {"EmptyBinary", kVersion5, R"("V"=hex:)", {platform::kRegBinary, ""}},
    {"ExpandStringVersion5IsUtf16",
     kVersion5,
     R"("V"=hex(2):25,00,41,00,25,00,00,00)",
     {platform::kRegExpandSz, std::string("%A%\0", 4)}},
    {"ExpandStringVersion4Is8Bit",
     kVersion4,
     R"("V"=hex(2):25,41,25,00)",
     {platform::kRegExpandSz, std::string("%A%\0", 4)}},
    {"ExpandStringVersion5NonAsciiAsUtf8",
     kVersion5,
     R"("V"=hex(2):e9,00,00,00)",
     {platform::kRegExpandSz, std::string("\xC3\xA9\0", 3)}},
    {"MultiStringVersion5",
     kVersion5,
     R"("V"=hex(7):61,00,00,00,62,00,00,00,00,00)",
     {platform::kRegMultiSz, std::string("a\0b\0\0", 5)}},
    {"MultiStringVersion4",
     kVersion4,
     R"("V"=hex(7):61,00,62,00,00)",
     {platform::kRegMultiSz, std::string("a\0b\0\0", 5)}},
    {"HexStringVersion5", kVersion5, R"("V"=hex(1):31,00,00,00)", {platform::kRegSz, std::string("1\0", 2)}},
    {"Qword",
     kVersion5,
     R"("V"=hex(b):01,02,03,04,05,06,07,08)",
     {platform::kRegQword, bytes({1, 2, 3, 4, 5, 6, 7, 8})}},
    {"NoneType", kVersion5, R"("V"=hex(0):)", {platform::kRegNone, ""}},
    {"DwordInHexForm", kVersion5, R"("V"=hex(4):17,00,00,00)", {platform::kRegDword, bytes({0x17, 0, 0, 0})}},
    {"UnusualTypeNumber", kVersion5, R"("V"=hex(100000):aa)", {0x100000, bytes({0xaa})}},
    {"ContinuationLines",
     kVersion5,
     "\"V\"=hex:01,02,\\\n  03,04,\\\n  05",
     {platform::kRegBinary, bytes({1, 2, 3, 4, 5})}},
    {"ContinuationWithoutComma", kVersion5, "\"V\"=hex:01,02\\\n  03", {platform::kRegBinary, bytes({1, 2, 3})}},
    {"ContinuationOfExpandString",
     kVersion5,
     "\"V\"=hex(2):25,00,41,00,\\\n  00,00",
     {platform::kRegExpandSz, std::string("%A\0", 3)}},
    {"LaterLineWins", kVersion5, "\"V\"=\"old\"\n\"v\"=\"new\"", sz("new")},
};

// gtest accepts only letters, digits and underscores in these generated names, which the case
// names keep to.
INSTANTIATE_TEST_SUITE_P(EveryType, RegistryValueTypes, ::testing::ValuesIn(kTypeCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A backslash followed by CR LF and indented text continues the hex list, so 31,00 and 32,00,00,00
// join into "12" plus one zero.
TEST_F(RegistryRead, ContinuationLinesInAUtf16FileWithCrLf)
{
    writeFile(store,
              utf16(std::string(kVersion5) +
                        "\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n\"V\"=hex(2):31,00,\\\r\n  32,00,00,00\r\n",
                    true));
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), (ReadValue{platform::kRegExpandSz, std::string("12\0", 3)}));
}

// A line the store cannot read is skipped; the lines around it still count.
struct SkippedCase {
    const char* name;
    std::string line;
};

void PrintTo(const SkippedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RegistrySkippedLines : public RegistryRead, public ::testing::WithParamInterface<SkippedCase> {};

// The broken line sits between two good values, and both of those must still be read.
TEST_P(RegistrySkippedLines, SkipsTheLineAndReadsTheNextValue)
{
    // The broken line may itself hold a newline, so a failed continuation can run into the next
    // line of the case.
    writeFile(store, std::string(kVersion5) + "\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"Before\"=\"b\"\n" +
                         GetParam().line + "\n\"After\"=\"a\"\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), std::nullopt);
    EXPECT_EQ(read("SOFTWARE\\Zav", "Before"), sz("b"));
    EXPECT_EQ(read("SOFTWARE\\Zav", "After"), sz("a"));
}

// A dword takes one to eight hex digits, so nine is refused. A hex byte takes one or two digits,
// as the valid "0" in Binary shows, so three is refused. In EscapedClosingQuote the backslash
// escapes the last quote, so the string never closes. BinaryGarbage is built with its length of 11
// so that its embedded zero byte stays in the line.
const SkippedCase kSkippedCases[] = {
    {"UnterminatedString", R"("V"="192.168.0.1)"},
    {"EscapedClosingQuote", R"("V"="C:\")"},
    {"TextAfterString", R"("V"="x" y)"},
    {"NameWithoutQuotes", R"(V="x")"},
    {"NoEquals", R"("V" "x")"},
    {"DwordOfNineDigits", R"("V"=dword:123456789)"},
    {"DwordNotHex", R"("V"=dword:12g4)"},
    {"DwordEmpty", R"("V"=dword:)"},
    {"HexDoubleComma", R"("V"=hex:01,,02)"},
    {"HexThreeDigits", R"("V"=hex:123)"},
    {"HexTypeNotHex", R"("V"=hex(zz):01)"},
    {"HexTypeUnclosed", R"("V"=hex(2:01)"},
    {"HexWithoutColon", R"("V"=hex 01)"},
    {"TextAfterHex", R"("V"=hex:01,02 junk)"},
    {"TextAfterBackslash", R"("V"=hex:01,\ 02)"},
    {"UnknownType", R"("V"=str:abc)"},
    // The next line is no hex list: the broken value is skipped and the line is read for itself.
    {"ContinuationIntoAValueLine", "\"V\"=hex:01,\\"},
    {"ContinuationIntoGarbage", "\"V\"=hex:01,\\\n  zz"},
    {"BinaryGarbage", std::string("\"V\"=\"a\0b\"\x01\xff", 11)},
};

INSTANTIATE_TEST_SUITE_P(Unparsable, RegistrySkippedLines, ::testing::ValuesIn(kSkippedCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The file ends right after the backslash, with no newline, so the continuation has nothing to
// join.
TEST_F(RegistryRead, AContinuationAtTheEndOfTheFileIsSkipped)
{
    writeFile(store, std::string(kVersion5) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"A\"=\"a\"\n\"V\"=hex:01,\\");
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), std::nullopt);
    EXPECT_EQ(read("SOFTWARE\\Zav", "A"), sz("a"));
}

// A Windows export as regedit writes it: UTF-16LE with a BOM, CR LF line ends.
TEST_F(RegistryRead, AWindowsExportHoldsTheThreeZavSettings)
{
    writeFile(store, utf16("Windows Registry Editor Version 5.00\r\n"
                           "\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n"
                           "\"BroadcastAddress\"=\"192.168.1.255\"\r\n"
                           "\"ListenOnAddress\"=\"ANY_LOCAL\"\r\n"
                           "\"ListenToAddress\"=\"192.168.1.2,192.168.1.3\"\r\n"
                           "\r\n",
                           true));
    // The same key and values must come back whether or not the 32-bit view is asked for.
    for (const std::uint32_t access : {platform::kKeyRead | platform::kKeyWow64_32Key, platform::kKeyRead}) {
        const platform::OpenedKey opened = registry.openKey("SOFTWARE\\Zav", access);
        ASSERT_EQ(opened.error, platform::kErrorSuccess);
        EXPECT_EQ(readValue(*opened.key, "BroadcastAddress"), sz("192.168.1.255"));
        EXPECT_EQ(readValue(*opened.key, "ListenOnAddress"), sz("ANY_LOCAL"));
        EXPECT_EQ(readValue(*opened.key, "ListenToAddress"), sz("192.168.1.2,192.168.1.3"));
        // A name that differs from a stored one by a trailing letter is not matched.
        EXPECT_EQ(readValue(*opened.key, "ListenToAddresses"), std::nullopt);
    }
}

TEST_F(RegistryRead, KeyPathsAndValueNamesIgnoreCase)
{
    writeFile(store,
              std::string(kVersion5) + "\n[hkey_local_machine\\Software\\ZAV]\n\"broadcastaddress\"=\"1.2.3.4\"\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "BroadcastAddress"), sz("1.2.3.4"));
}

// The key is stored only below WOW6432Node and is still opened by the plain path in both views.
TEST_F(RegistryRead, AKeyHeldOnlyUnderWow6432NodeIsReadInItsPlace)
{
    writeFile(store, std::string(kVersion5) +
                         "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zav]\n\"BroadcastAddress\"=\"10.0.0.255\"\n");
    for (const std::uint32_t access : {platform::kKeyRead | platform::kKeyWow64_32Key, platform::kKeyRead}) {
        const platform::OpenedKey opened = registry.openKey("SOFTWARE\\Zav", access);
        ASSERT_EQ(opened.error, platform::kErrorSuccess);
        EXPECT_EQ(readValue(*opened.key, "BroadcastAddress"), sz("10.0.0.255"));
    }
    // Its own full path reaches it as well.
    EXPECT_EQ(read("SOFTWARE\\WOW6432Node\\Zav", "BroadcastAddress"), sz("10.0.0.255"));
}

// When both copies exist, the plain path reads the key stored under the plain path, not the
// WOW6432Node copy.
TEST_F(RegistryRead, AKeyHeldInBothPlacesIsReadFromItsOwn)
{
    writeFile(store, std::string(kVersion5) +
                         "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Zav]\n\"BroadcastAddress\"=\"10.0.0.255\"\n"
                         "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"BroadcastAddress\"=\"255.255.255.255\"\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "BroadcastAddress"), sz("255.255.255.255"));
}

TEST_F(RegistryRead, AMissingKeyFailsWithFileNotFound)
{
    writeFile(store, std::string(kVersion5) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"V\"=\"x\"\n");
    EXPECT_EQ(openError("SOFTWARE\\Zav"), platform::kErrorFileNotFound);
    EXPECT_EQ(openError("SOFTWARE\\Zav", platform::kKeyRead | platform::kKeyWow64_32Key), platform::kErrorFileNotFound);
    // Other exists, but no key below it does.
    EXPECT_EQ(openError("SOFTWARE\\Other\\Zav"), platform::kErrorFileNotFound);
    // No section names SOFTWARE alone; it exists because a stored key lies below it.
    EXPECT_EQ(openError("SOFTWARE"), platform::kErrorSuccess) << "a key above a stored key exists";
}

TEST_F(RegistryRead, AMissingStoreIsAnEmptyRegistry)
{
    EXPECT_EQ(openError("SOFTWARE\\Zav"), platform::kErrorFileNotFound);
    // The empty path names the root.
    EXPECT_EQ(openError(""), platform::kErrorSuccess) << "the root is always there";
    EXPECT_FALSE(std::filesystem::exists(store)) << "reading creates nothing";
}

// Paths are looked up below HKEY_LOCAL_MACHINE, so a section under another root adds nothing to
// them.
TEST_F(RegistryRead, KeysOfOtherRootsAreNotOurs)
{
    writeFile(store, std::string(kVersion5) + "\n[HKEY_CURRENT_USER\\SOFTWARE\\Zav]\n\"V\"=\"x\"\n");
    EXPECT_EQ(openError("SOFTWARE\\Zav"), platform::kErrorFileNotFound);
}

// The section line with a doubled backslash, and the one without its closing bracket, both end the
// current key; the values that follow each are dropped rather than given to SOFTWARE\Zav.
TEST_F(RegistryRead, ValuesAfterAnUnreadableSectionLineBelongToNoKey)
{
    writeFile(store, std::string(kVersion5) +
                         "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"A\"=\"a\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Bad]\n"
                         "\"V\"=\"x\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav\n\"W\"=\"x\"\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "A"), sz("a"));
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), std::nullopt);
    EXPECT_EQ(read("SOFTWARE\\Zav", "W"), std::nullopt);
}

// Traced in order: "B"=- removes B, [-...\Sub] removes Sub, and Gone is removed, created again
// with Child, then removed again, taking Child with it. Removing a subkey leaves Zav itself in
// place.
TEST_F(RegistryRead, DeletionsApplyInFileOrder)
{
    writeFile(store, std::string(kVersion5) +
                         "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"A\"=\"a\"\n\"B\"=\"b\"\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav\\Sub]\n"
                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"B\"=-\n"
                         "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav\\Sub]\n"
                         "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone\\Child]\n"
                         "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "A"), sz("a"));
    EXPECT_EQ(read("SOFTWARE\\Zav", "B"), std::nullopt);
    EXPECT_EQ(openError("SOFTWARE\\Zav\\Sub"), platform::kErrorFileNotFound);
    EXPECT_EQ(openError("SOFTWARE\\Gone\\Child"), platform::kErrorFileNotFound);
    EXPECT_EQ(openError("SOFTWARE\\Zav"), platform::kErrorSuccess);
}

// With no header, the 8-bit file keeps the hex(2) bytes as they are, "A" and a zero, while the
// UTF-16 file decodes 41,00 as one UTF-16 unit into "A", with no zero since none was stored.
TEST_F(RegistryRead, AFileWithoutHeaderIsReadAsItsEncodingSuggests)
{
    writeFile(store, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"V\"=hex(2):41,00\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), (ReadValue{platform::kRegExpandSz, std::string("A\0", 2)}));
    writeFile(store, utf16("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n\"V\"=hex(2):41,00\r\n", true));
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), (ReadValue{platform::kRegExpandSz, "A"}));
}

// The same FileRegistry object sees the new contents without being built again.
TEST_F(RegistryRead, EveryOpenReadsTheFileAfresh)
{
    writeFile(store, std::string(kVersion5) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"V\"=\"old\"\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), sz("old"));
    writeFile(store, std::string(kVersion5) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"V\"=\"new\"\n");
    EXPECT_EQ(read("SOFTWARE\\Zav", "V"), sz("new"));
}

// A value stored without a terminating zero byte is given as it is: its size is its data, and a
// data query writes that much and never more.
TEST_F(RegistryRead, AValueWithoutZeroByteIsGivenToTheEndOfItsDataAndNoFurther)
{
    // Under version 4, hex(1) is a string of two bytes, "AB", with no terminating zero.
    writeFile(store, std::string(kVersion4) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n\"V\"=hex(1):41,42\n");
    const platform::OpenedKey opened = registry.openKey("SOFTWARE\\Zav", platform::kKeyRead);
    ASSERT_EQ(opened.error, platform::kErrorSuccess);
    // Asks only for the type and the size; no buffer is written.
    const platform::ValueQuery size = opened.key->queryValueSize("V");
    EXPECT_EQ(size.error, platform::kErrorSuccess);
    EXPECT_EQ(size.type, platform::kRegSz);
    EXPECT_EQ(size.size, 2u);

    // Exactly the size learnt (AddressSanitizer guards the end of this buffer).
    std::vector<std::uint8_t> exact(size.size);
    // A buffer of exactly the reported size is enough.
    EXPECT_EQ(opened.key->queryValue("V", exact).error, platform::kErrorSuccess);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), "AB");

    // Only the value's two bytes are written; the six filler bytes after them must stay 0xEE.
    std::vector<std::uint8_t> larger(8, 0xEE);
    const platform::ValueQuery intoLarger = opened.key->queryValue("V", larger);
    EXPECT_EQ(intoLarger.size, 2u);
    EXPECT_EQ(std::string(larger.begin(), larger.end()), "AB" + std::string(6, '\xEE'));

    // Too small: the call reports kErrorMoreData with the size needed, 2, and leaves the buffer's
    // byte untouched.
    std::vector<std::uint8_t> smaller(1, 0xEE);
    const platform::ValueQuery intoSmaller = opened.key->queryValue("V", smaller);
    EXPECT_EQ(intoSmaller.error, platform::kErrorMoreData);
    EXPECT_EQ(intoSmaller.size, 2u);
    EXPECT_EQ(smaller[0], 0xEE);
}

TEST_F(RegistryRead, AMissingValueFailsBothQueries)
{
    // The key exists but holds no values, so only the value lookup can fail.
    writeFile(store, std::string(kVersion5) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n");
    const platform::OpenedKey opened = registry.openKey("SOFTWARE\\Zav", platform::kKeyRead);
    ASSERT_TRUE(opened.key);
    EXPECT_EQ(opened.key->queryValueSize("BroadcastAddress").error, platform::kErrorFileNotFound);
    std::vector<std::uint8_t> buffer(16);
    EXPECT_EQ(opened.key->queryValue("BroadcastAddress", buffer).error, platform::kErrorFileNotFound);
}

TEST_F(RegistryRead, AStoreTheUserMayNotReadFailsWithAccessDenied)
{
    // Opens the folder to everyone so that the other user can reach the file inside it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    writeFile(store, std::string(kVersion5) + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\n");
    // Mode 0600: only the file's owner may read it.
    std::filesystem::permissions(store, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The result is empty when the switch to another user fails, which the next assertion reports
    // apart from a wrong error.
    const auto error = testing_support::runAsOtherUser([this] {
        // A new FileRegistry on the same path, opened under the other user's identity.
        FileRegistry asNobody(store.string());
        return static_cast<int>(asNobody.openKey("SOFTWARE\\Zav", platform::kKeyRead).error);
    });
    ASSERT_TRUE(error.has_value()) << "could not switch to another user";
    EXPECT_EQ(*error, static_cast<int>(platform::kErrorAccessDenied));
}

TEST_F(RegistryRead, AFifoInPlaceOfTheStoreFailsWithoutWaiting)
{
    // A plain open of a FIFO for reading blocks until a writer appears; the test finishes only if
    // openKey returns kErrorRegistryIoFailed instead of waiting for a writer that never comes.
    ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);
    EXPECT_EQ(openError("SOFTWARE\\Zav"), platform::kErrorRegistryIoFailed);
}

} // namespace

// Reading costs memory in proportion to the store, whatever its shape: a 40 KB store holding one
// key 20,000 levels deep, read in a child whose peak memory is measured from the start of the read
// (and, without the sanitizers, whose address space is limited to 300 MB as well).
TEST_F(RegistryRead, AKeyTwentyThousandLevelsDeepIsReadInLittleMemory)
{
    constexpr int kDepth = 20000;
    std::string path;
    // Twenty thousand components joined by backslashes give 1 + 2 × 19,999 = 39,999 characters.
    for (int level = 0; level < kDepth; ++level)
        path += level == 0 ? "a" : "\\a";
    writeFile(store, std::string(kVersion5) + "\n\n[HKEY_LOCAL_MACHINE\\" + path + "]\n\"V\"=\"deep\"\n" +
                         "[HKEY_LOCAL_MACHINE\\" + path + "\\b]\n\"W\"=dword:00000001\n");
    // The path is written twice, the second time with "\b" added, so the file passes 40,000 bytes.
    ASSERT_GE(std::filesystem::file_size(store), 40000u);

    // The rlimit and the reset of the peak are meant to apply to the child only, not to the test
    // runner.
    testing_support::expectPassesInChild([&] {
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers reserve terabytes of address space up front: only a plain build can take a limit.
        const rlimit limit{300u << 20, 300u << 20};
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
#endif
        // Writing 5 there starts the peak resident size (VmHWM) afresh from the present one.
        ASSERT_TRUE(std::ofstream("/proc/self/clear_refs") << "5");
        // Taken after the reset, so the difference below counts only what the reads add at their
        // peak.
        const long before = peakResidentKilobytes();
        EXPECT_EQ(read(path, "V"), sz("deep"));
        EXPECT_EQ(read(path + "\\b", "W"), (ReadValue{platform::kRegDword, bytes({1, 0, 0, 0})}));
        EXPECT_EQ(openError(path + "\\c"), platform::kErrorFileNotFound);
        // The first 1,999 characters are exactly the first 1,000 components, since 1 + 2 × 999 =
        // 1,999, and they stop short of a backslash.
        EXPECT_EQ(openError(path.substr(0, 2 * 1000 - 1)), platform::kErrorSuccess) << "a key above is there";
        const long grown = peakResidentKilobytes() - before;
        // 64 × 1024 kB is 64 MiB.
        EXPECT_LT(grown, 64 * 1024) << "kB more at the peak, for a store of 40 KB";
    });
}
