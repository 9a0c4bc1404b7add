#include "app/terminal/CommandLine.h"

#include "common/ControlCharacters.h"
#include "common/Text.h"

#include <algorithm>

namespace app {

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

// Splits LIST at its commas and adds its names to `chosen`; blanks around a name are ignored. A
// blank LIST selects nothing more (`--tests ""` runs no test); an empty name between commas is
// taken for a slip of the keyboard, not for "no test", and refused.
bool parseTestList(std::string_view list, std::span<const std::string_view> known, std::vector<std::string>& chosen,
                   std::string& error)
{
    if (common::trim(list, common::isBlank).empty())
        return true;
    for (const std::string_view item : common::splitList(list)) {
        const std::string_view name = common::trim(item, common::isBlank);
        if (name.empty()) {
            error = "the list of tests has an empty name; separate the names with single commas";
            return false;
        }
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            error = "unknown test '" + common::escapeControlCharacters(name) + "'";
            error +=
                known.empty() ? std::string("; no tests are available") : "; the tests are: " + joined(known, ", ");
            return false;
        }
        chosen.emplace_back(name);
    }
    return true;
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
    std::vector<std::string> testLists;
    std::string_view runOnlyOption; // the first option that means something only with --run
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
            testLists.push_back(args[++i]);
            runOnlyOption = runOnlyOption.empty() ? "--tests" : runOnlyOption;
        } else if (arg.starts_with("--tests=")) {
            testLists.push_back(arg.substr(8));
            runOnlyOption = runOnlyOption.empty() ? "--tests" : runOnlyOption;
        } else if (arg == "--json") {
            result.json = true;
            runOnlyOption = runOnlyOption.empty() ? "--json" : runOnlyOption;
        } else if (arg == "-q" || arg == "--quiet") {
            result.quiet = true;
            runOnlyOption = runOnlyOption.empty() ? "-q" : runOnlyOption;
        } else if (arg == "--color" || arg.starts_with("--color=")) {
            // --color alone means always, as with ls and grep.
            const std::string_view when = arg == "--color" ? "always" : std::string_view(arg).substr(8);
            if (when == "auto")
                result.colour = CommandLine::Colour::Auto;
            else if (when == "always")
                result.colour = CommandLine::Colour::Always;
            else if (when == "never")
                result.colour = CommandLine::Colour::Never;
            else
                return fail("--color takes auto, always or never, not '" + std::string(when) + "'");
            runOnlyOption = runOnlyOption.empty() ? "--color" : runOnlyOption;
        } else {
            return fail("unknown argument '" + common::escapeControlCharacters(arg) + "'");
        }
    }
    if (!runOnlyOption.empty() && !run)
        return fail(std::string(runOnlyOption) + " goes with --run");
    if (!testLists.empty()) {
        std::vector<std::string> chosen;
        std::string error;
        for (const std::string& list : testLists)
            if (!parseTestList(list, knownTests, chosen, error))
                return fail(error);
        result.tests = std::move(chosen);
    }
    result.mode = run ? CommandLine::Mode::Run : CommandLine::Mode::Desktop;
    return result;
}

std::string usageText(std::span<const std::string_view> knownTests)
{
    std::string text = "Usage: sondrik                  open the test-selection dialog\n"
                       "       sondrik --run [--tests LIST] [--json] [-q] [--color=WHEN]\n"
                       "                                run the tests in this terminal\n"
                       "       sondrik --help | --version\n"
                       "\n"
                       "Checks whether this PC is set up for a Zav network (network settings, hub,\n"
                       "firewall echo, answering applications) and writes the findings to\n"
                       "zavtest.html in the current directory.\n"
                       "\n"
                       "  --tests LIST   comma-separated tests to run (default: all; \"\" runs none);\n"
                       "                 given more than once, the lists add up\n";
    text += "                 available: " + (knownTests.empty() ? std::string("none yet") : joined(knownTests, ","));
    text += "\n"
            "  --json         print the findings as one JSON document instead of the text\n"
            "  -q, --quiet    print only the errors and the summary line\n"
            "  --color=WHEN   colour the findings: auto (on a terminal, unless NO_COLOR is\n"
            "                 set), always or never\n";
    text += "\n"
            "Exit status: 0 no test stopped the run, 1 a test stopped it, 2 usage error or\n"
            "too few resources to start, 3 the report file could not be written (the previous\n"
            "one is kept), 130 cancelled (Ctrl+C).\n";
    return text;
}

} // namespace app
