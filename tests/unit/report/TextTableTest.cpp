#include "report/TextLoader.h"
#include "resources/Settings.h"
#include "resources/TextTable.h"

#include <gtest/gtest.h>

namespace {

TEST(TextTable, CoversEveryNumberFrom130To180But136)
{
    for (int number = 130; number <= 180; ++number) {
        if (number == 136)
            EXPECT_EQ(loadText(number), "") << "136 has no text";
        else
            EXPECT_FALSE(loadText(number).empty()) << number;
    }
}

TEST(TextTable, TextsArePlainAsciiAndShortEnoughToLoadWhole)
{
    for (const NumberedText& entry : allTexts()) {
        EXPECT_LE(entry.text.size(), 246u) << entry.number;
        for (unsigned char c : entry.text)
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << entry.number;
        EXPECT_EQ(loadText(entry.number), entry.text);
    }
}

TEST(TextTable, NumbersWithoutTextGiveTheEmptyText)
{
    for (int number : {0, -1, 129, 136, 181 + 1000})
        EXPECT_EQ(loadText(number), "") << number;
}

TEST(TextTable, QuotedTextsByteForByte)
{
    EXPECT_EQ(loadText(130), "Test Passed");
    EXPECT_EQ(loadText(155), "Zav Diagnostics Report");
    EXPECT_EQ(loadText(148), "The Broadcast address is ");
    EXPECT_EQ(loadText(151), "The ListenTo addresses are");
    EXPECT_EQ(loadText(159), "    ");
    EXPECT_EQ(loadText(137),
              "The broadcast address specified in the registry is not \"255.255.255.255\".  If Zav messages are not "
              "reaching certain parts of your network, you may wish to change this to \"255.255.255.255\" to see if "
              "this is the cause.");
    EXPECT_EQ(loadText(141),
              "This PC has more than one IP address (perhaps due to multiple network cards), but no ListenOn address "
              "has been specified.  Without a ListenOn address, you may receive mupltiple copies of each Zav "
              "message.");
    EXPECT_EQ(loadText(157), "The network settings can be changed using Merrow Manager.  Select 'Tools' then 'Network "
                             "Settings' from the menu bar.");
    EXPECT_EQ(loadText(176), "Heartbeat Interval (in minutes): ");
}

TEST(TextTable, SiteAddressesEndTheirTexts)
{
    const std::string update(settings::updateSiteAddress);
    EXPECT_EQ(loadText(152), "Unable to find a Winsock DLL.  Zav requires Winsock 2.2 or higher.  You may need to "
                             "update your version of Windows - visit " + update);
    EXPECT_EQ(loadText(153), "The version of Winsock installed on this PC is out of date.  Zav requires Winsock 2.2 or "
                             "higher.  You may need to update your version of Windows - visit " + update);
    EXPECT_EQ(loadText(167), "You are running an old version of Merrow which includes a built-in hub.  Please download "
                             "and install the latest version from " + std::string(settings::merrowPageAddress) + ".");
}

// Texts of findings the original program did not have.
TEST(TextTable, AddedFindingTexts)
{
    EXPECT_EQ(loadText(190), "The name of this application could not be found, because it runs under another user "
                             "account.  Run these tests as an administrator (root) to see its name.");
    // A transport that cannot be opened; the address, or the system's reason, follows 181 and 182.
    EXPECT_EQ(loadText(181), "Zav messages could not be sent or received, because the test could not open a UDP port "
                             "on the address ");
    EXPECT_EQ(loadText(182), "Zav messages could not be sent or received, because the system would not give the test "
                             "a UDP socket that can broadcast: ");
    EXPECT_EQ(loadText(183), "Check that the ListenOn address in the registry is an IP address of this PC (see Network "
                             "Settings above), and that not every UDP port from 50000 upward is in use.");
    // Answers the system dropped during a scan; their count follows.
    EXPECT_EQ(loadText(193), "The system dropped Zav messages that arrived faster than this test could read them, so "
                             "some applications that answered may not be listed.  Run the scan again.  Messages "
                             "dropped: ");
}

} // namespace
