#include "app/terminal/CommandLine.h"

#include "common/ControlCharacters.h"

#include <algorithm>

namespace {

std::string joined(std::span<const std::string_view> names, std::string_view separator)
{
    std::string out;
    for (std::string_view name : names) {
        if (!out.empty())
            out += separator;
        out += name;
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits LIST at its commas; blanks around a name and empty names are ignored, so "" selects none.
std::optional<std::vector<std::string>> parseTestList(std::string_view list, std::span<const std::string_view> known,
                                                      std::string& error)
{
    std::vector<std::string> chosen;
    for (;;) {
        const auto comma = list.find(',');
        const std::string_view name = trimmed(list.substr(0, comma));
        if (!name.empty()) {
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                error = "unknown test '" + common::escapeControlCharacters(name) + "'";
                error += known.empty() ? std::string("; no tests are available")
                                       : "; the tests are: " + joined(known, ", ");
                return std::nullopt;
            }
            chosen.emplace_back(name);
        }
        if (comma == std::string_view::npos)
            return chosen;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

CommandLine parseCommandLine(std::span<const std::string> args, std::span<const std::string_view> knownTests)
{
    CommandLine result;
    auto fail = [&result](std::string message) {
        result.mode = CommandLine::Mode::UsageError;
        result.error = std::move(message);
        return result;
    };

    bool run = false;
    std::optional<std::string> testList;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.mode = CommandLine::Mode::Help;
            return result;
        }
        if (arg == "--version" || arg == "-V") {
            result.mode = CommandLine::Mode::Version;
            return result;
        }
        if (arg == "--run") {
            run = true;
        } else if (arg == "--tests") {
            if (i + 1 == args.size())
                return fail("--tests needs a list of tests");
            testList = args[++i];
        } else if (arg.starts_with("--tests=")) {
            testList = arg.substr(8);
        } else {
            return fail("unknown argument '" + common::escapeControlCharacters(arg) + "'");
        }
    }
    if (testList && !run)
        return fail("--tests goes with --run");
    if (testList) {
        std::string error;
        result.tests = parseTestList(*testList, knownTests, error);
        if (!result.tests)
            return fail(error);
    }
    result.mode = run ? CommandLine::Mode::Run : CommandLine::Mode::Desktop;
    return result;
}

std::string usageText(std::span<const std::string_view> knownTests)
{
    std::string text =
        "Usage: sondrik                  open the test-selection dialog\n"
        "       sondrik --run [--tests LIST]\n"
        "                                run the tests in this terminal\n"
        "       sondrik --help | --version\n"
        "\n"
        "Checks whether this PC is set up for a Zav network (network settings, hub,\n"
        "firewall echo, answering applications) and writes the findings to\n"
        "zavtest.html in the current directory.\n"
        "\n"
        "  --tests LIST   comma-separated tests to run (default: all; \"\" runs none)\n";
    text += "                 available: " + (knownTests.empty() ? std::string("none yet") : joined(knownTests, ","));
    text += "\n\n"
            "Exit status: 0 no test stopped the run, 1 a test stopped it, 2 usage error or\n"
            "too few resources to start, 3 the report file could not be written (the previous\n"
            "one is kept), 130 cancelled (Ctrl+C).\n";
    return text;
}
