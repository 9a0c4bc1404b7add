// The lines of Linux advice beside the findings: which finding calls for which line, where it goes,
// and what the settings file's line says of the file.
#include "app/runner/LinuxNotes.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using app::AdviceNote;
using app::linuxNotes;
using platform::SettingsFile;
using report::ReportEntry;
using report::ReportEntryKind;

namespace {

// An entry as a test makes it; the notes go by its number, never by its words.
ReportEntry entry(ReportEntryKind kind, int number)
{
    return ReportEntry{kind, "text " + std::to_string(number), "", false, number};
}

using K = ReportEntryKind;

const SettingsFile kStore{"/etc/zav/registry.reg", false, true};

const std::string kStoreLine = "On Linux the Zav settings are kept in the settings file /etc/zav/registry.reg";
const std::string kSocketsLine = "On Linux there is no Winsock: Zav applications use the system's own sockets.";
const std::string kHubLine = "On Linux install the hub from your Zav software's Linux package (the download above "
                             "is for Windows), then start it as a service: sudo systemctl enable --now "
                             "zav-hub.service (see More Info).";
const std::string kFirewallLine = "On Linux look at the rules of the firewall this PC runs: sudo nft list ruleset, "
                                  "sudo ufw status or sudo firewall-cmd --list-all (see More Info).";

struct NotesCase {
    const char* description;
    std::vector<ReportEntry> entries;
    std::vector<AdviceNote> notes;
};

void PrintTo(const NotesCase& c, std::ostream* os)
{
    *os << c.description;
}

class Notes : public ::testing::TestWithParam<NotesCase> {};

TEST_P(Notes, FollowTheFindingsThatNameWindowsPlaces)
{
    EXPECT_EQ(linuxNotes(GetParam().entries, kStore), GetParam().notes);
}

INSTANTIATE_TEST_SUITE_P(
    Findings, Notes,
    ::testing::Values(
        // Merrow Manager's menu and Winsock; the registry named three times more, said once.
        NotesCase{"settings without a key",
                  {entry(K::Heading, 131), entry(K::Info, 157), entry(K::SubHeading, 132), entry(K::Info, 154),
                   entry(K::Info, 130), entry(K::SubHeading, 133), entry(K::Warning, 140), entry(K::SubHeading, 134),
                   entry(K::Warning, 143), entry(K::SubHeading, 135), entry(K::Warning, 146)},
                  {{198, kStoreLine, 1}, {202, kSocketsLine, 3}}},
        // The registry, when Merrow Manager's line is not among the entries (a test that stopped).
        NotesCase{
            "a value named in the registry", {entry(K::SubHeading, 133), entry(K::Error, 139)}, {{198, kStoreLine, 1}}},
        NotesCase{"Winsock too old", {entry(K::Heading, 131), entry(K::Error, 153)}, {{202, kSocketsLine, 1}}},
        // After the installer for Windows, not after the error before it.
        NotesCase{"no hub",
                  {entry(K::Heading, 162), entry(K::Link, 147), entry(K::Error, 163), entry(K::Link, 164)},
                  {{203, kHubLine, 3}}},
        NotesCase{
            "a hub", {entry(K::Heading, 162), entry(K::Link, 147), entry(K::Info, 165), entry(K::Warning, 166)}, {}},
        // After the firewall's advice that follows Windows XP's.
        NotesCase{"no echo",
                  {entry(K::Heading, 170), entry(K::Link, 147), entry(K::Error, 169), entry(K::Error, 180)},
                  {{204, kFirewallLine, 3}}},
        // A transport that could not be opened names the ListenOn address "in the registry".
        NotesCase{"no transport",
                  {entry(K::Heading, 178), entry(K::Link, 147), entry(K::Error, 181), entry(K::Error, 183)},
                  {{198, kStoreLine, 3}}},
        NotesCase{"the same words under no number",
                  {ReportEntry{K::Info, "The network settings can be changed using Merrow Manager.", "", false, 0}},
                  {}}),
    testing_support::nameOf<NotesCase>);

// What the line says of the settings file: where it is, whether ZAV_REGISTRY chose it, and that it
// is missing (so that a mistyped ZAV_REGISTRY is not silent).
TEST(SettingsFileNote, SaysWhereTheFileIsAndWhetherItIsThere)
{
    struct Case {
        SettingsFile file;
        AdviceNote note;
    };
    for (const Case& c : {
             Case{{"/etc/zav/registry.reg", false, true}, {198, kStoreLine, 0}},
             Case{{"/srv/zav.reg", true, true},
                  {199, "On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY names: /srv/zav.reg",
                   0}},
             Case{{"/etc/zav/registry.reg", false, false},
                  {200,
                   "On Linux the Zav settings are kept in a settings file, and there is none, so every value counts "
                   "as missing.  Create it as root (see More Info) at /etc/zav/registry.reg",
                   0}},
             Case{{"/nonexistent", true, false},
                  {201,
                   "On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY names, and there is "
                   "none, so every value counts as missing.  Check the name: the file was looked for at /nonexistent",
                   0}},
         }) {
        EXPECT_EQ(linuxNotes(std::vector<ReportEntry>{entry(K::Info, 157)}, c.file), std::vector<AdviceNote>{c.note})
            << c.file.path;
    }
}

} // namespace
