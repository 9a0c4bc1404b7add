// Every numbered text the user reads, typed in here independently of the program's table and
// compared with loadText byte for byte: two blanks after a full stop, the trailing blank before a
// run-time value, the old misspellings ("mupltiple", "an Zav hub") and all. Elsewhere the suite builds
// its expected findings with loadText, so this table is what pins the words.
//
// To add a text, add its row in number order; a text in the program without a row here fails.
#include "resources/TextTable.h"
#include "resources/TextLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

using resources::allTexts;
using resources::loadText;
using resources::NumberedText;

namespace {

// The addresses this installation chose, which end texts 152, 153 and 167.
const std::string kUpdateSite = "https://updates.example.org/";
const std::string kMerrowPage = "https://merrow.example.org/";

struct TypedText {
    int number;
    std::string text;
};

const TypedText kTexts[] = {
    {130, "Test Passed"},
    {131, "Network Settings"},
    {132, "Winsock"},
    {133, "Broadcast Address"},
    {134, "ListenOn Address"},
    {135, "ListenTo Addresses"},
    {137, "The broadcast address specified in the registry is not \"255.255.255.255\".  If Zav messages are not "
          "reaching certain parts of your network, you may wish to change this to \"255.255.255.255\" to see if this "
          "is the cause."},
    {138, "The broadcast address specified in the registry is not valid.  The address must be a string in the "
          "standard IP form, for example \"255.255.255.255\"."},
    {139, "The broadcast address specified in the registry is not a string value.  The address must be a string in "
          "the standard IP form, for example \"255.255.255.255\"."},
    {140, "No broadcast address is specified in the registry.  Zav applications will act as if the value is "
          "\"255.255.255.255\"."},
    {141, "This PC has more than one IP address (perhaps due to multiple network cards), but no ListenOn address has "
          "been specified.  Without a ListenOn address, you may receive mupltiple copies of each Zav message."},
    {142, "The ListenOn address specified in the registry is not a valid string value.  The ListenOn address must be "
          "a string containing either \"ANY_LOCAL\" or an IP address in the standard form, for example "
          "\"192.168.0.10\"."},
    {143, "No ListenOn address is specified in the registry.  This is OK because this PC only has one network "
          "connection.  If another is added in the future this value will need to be set."},
    {144, "The ListenTo address is set to \"ANY\", which means that Zav messages will be accepted no matter what IP "
          "address they were sent from.  On some networks this may be a security issue."},
    {145, "The ListenTo address specified in the registry is not a valid string value.  The ListenTo address must be "
          "a string containing either \"ANY\" (meaning accept messages sent from any IP address) or a list of "
          "permitted IP addresses separated by commas."},
    {146, "No ListenTo address is specified in the registry.  Zav applications will act as if the value is \"ANY\", "
          "meaning that Zav messages will be accepted no matter what IP address they were sent from.  On some "
          "networks this may be a security issue."},
    {147, "More Info"},
    {148, "The Broadcast address is "},
    {149, "The ListenOn address is "},
    {150, "The ListenTo address is "},
    {151, "The ListenTo addresses are"},
    {152, "Unable to find a Winsock DLL.  Zav requires Winsock 2.2 or higher.  You may need to update your version "
          "of Windows - visit " +
              kUpdateSite},
    {153, "The version of Winsock installed on this PC is out of date.  Zav requires Winsock 2.2 or higher.  You may "
          "need to update your version of Windows - visit " +
              kUpdateSite},
    {154, "The version of Winsock installed on this PC is compatible with Zav."},
    {155, "Zav Diagnostics Report"},
    {156, "Your Zav applications will ignore messages sent from any other IP addresses.  Please ensure that all the "
          "required addresses are listed above."},
    {157, "The network settings can be changed using Merrow Manager.  Select 'Tools' then 'Network Settings' from "
          "the menu bar."},
    {158, "The address specified is not valid.  The ListenOn address must be an IP address of this PC."},
    {159, "    "},
    {160, "The following addresses are valid on this PC:"},
    {161, "Note that you must assign static IP addresses to this machine for ListenOn to work reliably."},
    {162, "Hub"},
    {163, "There is no hub application running on this PC.  A hub is an essential part of all Zav installations.  "
          "Please download and install the hub before continuing with these tests."},
    {164, "Download"},
    {165, "The application currently using the designated Zav hub port (UDP 3865) is "},
    {166, "If this application is not an Zav hub, then it must be disabled.  If it is another Zav app, it is "
          "probably an old version with a built-in hub.  If this is the case, please download and install an updated "
          "version."},
    {167, "You are running an old version of Merrow which includes a built-in hub.  Please download and install the "
          "latest version from " +
              kMerrowPage + "."},
    {168, "A heartbeat message was broadcast and received back from the hub."},
    {169, "Messages are not being received from the hub.  This indicates either a problem with your hub (see above) "
          "or that your firewall software is not configured correctly.  Note that Windows XP will block Zav messages "
          "by default."},
    {170, "Firewall"},
    {171, "No Zav applications responded to the heartbeat request.  Note that this may not indicate a problem, since "
          "only newer applications support heartbeat requests."},
    {172, "The following Zav applications responded to a heartbeat request message."},
    {173, "Note that not all Zav applications are capable of responding to heartbeat requests, especially older ones "
          "and those running on embedded devices."},
    {174, "IP address: "},
    {175, "Port: "},
    {176, "Heartbeat Interval (in minutes): "},
    {177, "Version: "},
    {178, "Scan for Zav Applications"},
    {179, "Source: "},
    {180, "Check that your firewall is not blocking Zav applications, and set it to allow traffic on UDP and TCP "
          "port 3865."},
    // Our own additions, for findings the original program did not have.
    // Either network test, when its transport to the Zav network cannot be opened; the address, or
    // the system's reason, follows 181 and 182.
    {181, "Zav messages could not be sent or received, because the test could not open a UDP port on the address "},
    {182, "Zav messages could not be sent or received, because the system would not give the test a UDP socket "
          "that can broadcast: "},
    {183, "Check that the ListenOn address in the registry is an IP address of this PC (see Network Settings "
          "above), and that not every UDP port from 50000 upward is in use."},
    // The hub's holder, when the port lister cannot name it.
    {190, "The name of this application could not be found, because it runs under another user account.  Run "
          "these tests as an administrator (root) to see its name."},
    // Network settings, when they exist but cannot be read; where they are kept and why follow.
    {191, "The Zav network settings could not be read, so the checks below treat them as missing.  Make sure that "
          "this user may read them: the registry key, or on Linux the registry file, which must be an ordinary "
          "file.  Unable to read "},
    // The same, when the program runs as root: no process of this PC holds the port.
    {192, "No process of this PC could be found holding this port.  It may be held by the system itself (a network "
          "tunnel, for example), by a program in a container of its own, or by a program that has just ended."},
    // The scan, when the system dropped answers that came faster than it read them; the count follows.
    {193, "The system dropped Zav messages that arrived faster than this test could read them, so some applications "
          "that answered may not be listed.  Run the scan again.  Messages dropped: "},
    // The scan, when more applications answered than it lists; the count of answers left out follows.
    {194, "More Zav applications answered than this test lists.  Those that answered first are listed above; the "
          "answers of the others were left out.  Answers left out: "},
    // Network settings on 64-bit Windows, found only where 32-bit programs do not look.
    {195, "The Zav network settings were found only in the 64-bit view of the registry.  The tests read them there, "
          "but Zav applications built for 32-bit Windows read the 32-bit view and do not see them."},
    // The scan on Windows, which counts dropped datagrams for the whole PC only; the count follows.
    {196, "This PC dropped UDP messages while the scan waited, perhaps answers that came faster than this test "
          "could read them, so some applications that answered may not be listed.  Run the scan again.  Messages "
          "dropped by all programs of this PC: "},
    // The hub test, when the port lister ran out of time.
    {197, "The program holding this port could not be named, because the port lister did not finish in time.  A "
          "virus scanner checking it on its first start may have held it up; run the tests again."},
    // Linux only, beside the findings and never in the report: the Linux side of advice that names a
    // place of Windows. The settings file's path follows 198 to 201.
    {198, "On Linux the Zav settings are kept in the settings file "},
    {199, "On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY names: "},
    {200, "On Linux the Zav settings are kept in a settings file, and there is none, so every value counts as "
          "missing.  Create it as root (see More Info) at "},
    {201, "On Linux the Zav settings are kept in the settings file that ZAV_REGISTRY names, and there is none, so "
          "every value counts as missing.  Check the name: the file was looked for at "},
    {202, "On Linux there is no Winsock: Zav applications use the system's own sockets."},
    {203, "On Linux install the hub from your Zav software's Linux package (the download above is for Windows), then "
          "start it as a service: sudo systemctl enable --now zav-hub.service (see More Info)."},
    {204, "On Linux look at the rules of the firewall this PC runs: sudo nft list ruleset, sudo ufw status or sudo "
          "firewall-cmd --list-all (see More Info)."},
};

const TypedText* typedText(int number)
{
    const auto* found = std::find_if(std::begin(kTexts), std::end(kTexts),
                                     [number](const TypedText& row) { return row.number == number; });
    return found == std::end(kTexts) ? nullptr : found;
}

TEST(TextTable, EveryTextByteForByte)
{
    for (const TypedText& row : kTexts)
        EXPECT_EQ(loadText(row.number), row.text) << "text " << row.number;
}

TEST(TextTable, NumbersWithoutATextGiveTheEmptyText)
{
    const int last = std::prev(std::end(kTexts))->number;
    for (int number = 130; number <= last + 1; ++number) {
        if (typedText(number) == nullptr) {
            EXPECT_EQ(loadText(number), "") << "text " << number << " is not typed in above";
        }
    }
    for (int number : {INT_MIN, -1, 0, 129, INT_MAX})
        EXPECT_EQ(loadText(number), "") << number;
}

TEST(TextTable, HoldsNoTextThatIsNotTypedInHere)
{
    for (const NumberedText& entry : allTexts())
        EXPECT_NE(typedText(entry.number), nullptr) << "text " << entry.number << ": \"" << entry.text << '"';
}

// Short enough that loadText never cuts one (it gives at most 255 bytes), and one byte a character.
TEST(TextTable, TextsArePlainAsciiAndShortEnoughToLoadWhole)
{
    for (const NumberedText& entry : allTexts()) {
        EXPECT_LE(entry.text.size(), 246u) << entry.number;
        for (unsigned char c : entry.text)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << entry.number;
    }
}

} // namespace
