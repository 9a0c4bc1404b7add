#include "app/render/FindingsPrinter.h"

#include "app/render/GeneralAdvice.h"

#include "common/ControlCharacters.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <variant>

namespace app {

using report::ReportEntry;
using report::ReportEntryKind;

namespace {

constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kRed = "\033[1;31m";
constexpr std::string_view kYellow = "\033[1;33m";
constexpr std::string_view kGreen = "\033[32m";
constexpr std::string_view kReset = "\033[0m";

constexpr std::string_view kIndent = "    ";

std::string styled(std::string_view text, std::string_view colour, const PrintStyle& style)
{
    if (!style.colour || colour.empty())
        return std::string(text);
    return std::string(colour) + std::string(text) + std::string(kReset);
}

// Writes `label` + `text`, wrapping at style.width; continuation lines hang under the text.
void writeWrapped(std::ostream& out, std::string_view indent, std::string_view label, std::string_view labelColour,
                  std::string_view text, const PrintStyle& style)
{
    out << indent << styled(label, labelColour, style);
    const std::size_t hang = indent.size() + label.size();
    if (style.width == 0 || hang + 20 > style.width) {
        out << text << '\n';
        return;
    }
    std::size_t column = hang;
    std::string_view pendingGap;
    bool lineHasWord = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A word, then the blanks after it, which are written only if the line does not break there.
        const std::size_t wordEnd = std::min(text.find(' ', pos), text.size());
        const std::size_t gapEnd = std::min(text.find_first_not_of(' ', wordEnd), text.size());
        const std::string_view word = text.substr(pos, wordEnd - pos);
        if (lineHasWord && column + pendingGap.size() + word.size() > style.width) {
            out << '\n' << std::string(hang, ' ');
            column = hang;
        } else {
            out << pendingGap;
            column += pendingGap.size();
        }
        out << word;
        column += word.size();
        lineHasWord = true;
        pendingGap = text.substr(wordEnd, gapEnd - wordEnd);
        pos = gapEnd;
    }
    out << '\n';
}

// The installed page that a link of the report to a page beside it names, or the link itself.
std::string linkTarget(std::string_view link, std::string_view helpPages)
{
    constexpr std::string_view besideReport = ".\\";
    if (helpPages.empty() || !link.starts_with(besideReport))
        return std::string(link);
    const std::string_view page = link.substr(besideReport.size());
    if (page.empty() || page.find_first_of("/\\") != std::string_view::npos || page.starts_with('.'))
        return std::string(link);
    const std::filesystem::path installed = std::filesystem::path(helpPages) / std::string(page);
    std::error_code error;
    if (!std::filesystem::is_regular_file(installed, error))
        return std::string(link);
    return installed.lexically_normal().string();
}

} // namespace

void printTitle(std::ostream& out, std::string_view title, const PrintStyle& style)
{
    out << styled(common::escapeControlCharacters(title), kBold, style) << '\n';
}

void printFindings(std::ostream& out, std::span<const ReportEntry> entries, const PrintStyle& style,
                   std::string_view helpPages, std::span<const AdviceNote> notes)
{
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const ReportEntry& entry = entries[index];
        const std::string text = common::escapeControlCharacters(entry.text);
        if (entry.lineBreak && entry.kind != ReportEntryKind::Heading && entry.kind != ReportEntryKind::SubHeading)
            out << '\n';
        switch (entry.kind) {
        case ReportEntryKind::Heading:
            out << '\n' << styled(text, kBold, style) << '\n' << std::string(text.size(), '=') << '\n';
            break;
        case ReportEntryKind::SubHeading:
            out << '\n' << "  " << styled(text, kBold, style) << '\n';
            break;
        case ReportEntryKind::Info:
            writeWrapped(out, kIndent, "", {}, text, style);
            break;
        case ReportEntryKind::Warning:
            // General advice is labelled as the summary line counts it: a healthy network's
            // "no warnings" is not followed by lines that say "Warning".
            if (isGeneralAdvice(entry.textNumber))
                writeWrapped(out, kIndent, "Note: ", {}, text, style);
            else
                writeWrapped(out, kIndent, "Warning: ", kYellow, text, style);
            break;
        case ReportEntryKind::Error:
            writeWrapped(out, kIndent, "Error: ", kRed, text, style);
            break;
        case ReportEntryKind::Link:
            out << kIndent << text << ": "
                << styled(common::escapeControlCharacters(linkTarget(entry.link, helpPages)), kGreen, style) << '\n';
            break;
        }
        for (const AdviceNote& note : notes)
            if (note.afterEntry == index)
                writeWrapped(out, kIndent, "", {}, common::escapeControlCharacters(note.text), style);
    }
}

namespace {

// Milliseconds to a tenth: the hub's relay takes well under one.
std::string milliseconds(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

struct ResultLines {
    std::ostream& out;
    const PrintStyle& style;

    void line(const std::string& text) const
    {
        writeWrapped(out, kIndent, "", {}, common::escapeControlCharacters(text), style);
    }
    void operator()(std::monostate) const {}
    void operator()(const report::SettingsResults& results) const { line("Settings read from " + results.store); }
    void operator()(const report::HubResults& results) const
    {
        if (!results.holder || !results.holder->pid)
            return;
        line("Held by process " + std::to_string(*results.holder->pid) +
             (results.holder->path ? ": " + *results.holder->path : std::string()));
    }
    void operator()(const report::FirewallResults& results) const
    {
        if (results.echoMs)
            line("The echo came back after " + milliseconds(*results.echoMs));
    }
    void operator()(const report::ScanResults&) const {} // the entries show every value
};

} // namespace

void printResults(std::ostream& out, const report::TestResults& results, const PrintStyle& style)
{
    std::visit(ResultLines{out, style}, results);
}

} // namespace app
