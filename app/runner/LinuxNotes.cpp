#include "app/runner/LinuxNotes.h"

#include "resources/TextLookup.h"

#include <algorithm>
#include <array>

namespace app {

using report::ReportEntry;

namespace {

// What a note tells.
enum class Topic {
    SettingsFile, // where the settings file is, or was looked for
    Sockets,      // there is no Winsock to install
    Hub,          // how the hub is installed and started
    Firewall,     // which firewall tools to look at
};

// Which finding calls for which note, by the number of the finding's text.
struct Trigger {
    int findingText;
    Topic topic;
};

constexpr auto kTriggers = std::to_array<Trigger>({
    // The settings are changed in Merrow Manager's menu, or named as values "in the registry".
    {137, Topic::SettingsFile},
    {138, Topic::SettingsFile},
    {139, Topic::SettingsFile},
    {140, Topic::SettingsFile},
    {142, Topic::SettingsFile},
    {143, Topic::SettingsFile},
    {145, Topic::SettingsFile},
    {146, Topic::SettingsFile},
    {157, Topic::SettingsFile},
    {183, Topic::SettingsFile},
    // Winsock found, missing or too old.
    {152, Topic::Sockets},
    {153, Topic::Sockets},
    {154, Topic::Sockets},
    // The Download link, to the hub installer for Windows.
    {164, Topic::Hub},
    // Windows XP's firewall; the note follows the advice on the firewall that comes after it.
    {180, Topic::Firewall},
});

// The text of the settings file's note, by what the file is: the path follows each.
constexpr int kSettingsFile = 198;
constexpr int kSettingsFileNamed = 199;
constexpr int kNoSettingsFile = 200;
constexpr int kNoSettingsFileNamed = 201;
constexpr int kSockets = 202;
constexpr int kHub = 203;
constexpr int kFirewall = 204;

AdviceNote noteOn(Topic topic, const platform::SettingsFile& settingsFile, std::size_t afterEntry)
{
    switch (topic) {
    case Topic::SettingsFile: {
        const int number = settingsFile.present
                               ? (settingsFile.namedByEnvironment ? kSettingsFileNamed : kSettingsFile)
                               : (settingsFile.namedByEnvironment ? kNoSettingsFileNamed : kNoSettingsFile);
        return {number, std::string(resources::loadText(number)) + settingsFile.path, afterEntry};
    }
    case Topic::Sockets:
        return {kSockets, std::string(resources::loadText(kSockets)), afterEntry};
    case Topic::Hub:
        return {kHub, std::string(resources::loadText(kHub)), afterEntry};
    case Topic::Firewall:
        return {kFirewall, std::string(resources::loadText(kFirewall)), afterEntry};
    }
    return {};
}

} // namespace

std::vector<AdviceNote> linuxNotes(std::span<const ReportEntry> entries, const platform::SettingsFile& settingsFile)
{
    std::vector<AdviceNote> notes;
    std::vector<Topic> given;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const auto trigger = std::find_if(kTriggers.begin(), kTriggers.end(),
                                          [&](const Trigger& t) { return t.findingText == entries[index].textNumber; });
        if (trigger == kTriggers.end() || std::find(given.begin(), given.end(), trigger->topic) != given.end())
            continue;
        given.push_back(trigger->topic);
        notes.push_back(noteOn(trigger->topic, settingsFile, index));
    }
    return notes;
}

} // namespace app
