#include "app/terminal/CommandLine.h"

#include "common/ControlCharacters.h"
#include "common/Text.h"
#include "platform/CommandLineStyle.h"

#include <algorithm>
#include <cstdint>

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

// The number of single-letter edits (insert, remove, replace, swap two neighbours) that turn `a`
// into `b`, the case of the letters ignored.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // Rows of the classic table: two rows back are needed for the swap of neighbours.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = common::lowerByte(a[i - 1]) == common::lowerByte(b[j - 1]);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && common::lowerByte(a[i - 1]) == common::lowerByte(b[j - 2]) &&
                common::lowerByte(a[i - 2]) == common::lowerByte(b[j - 1]))
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

// The known name that `typed` is a slip away from (two edits at most, and fewer than half its
// letters, so that "dns" suggests nothing), or none when no name or more than one is that near.
std::string_view nearestName(std::string_view typed, std::span<const std::string_view> known)
{
    std::string_view nearest;
    std::size_t best = std::min<std::size_t>(2, (typed.size() - 1) / 2) + 1;
    bool tie = false;
    for (std::string_view name : known) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < best) {
            best = distance;
            nearest = name;
            tie = false;
        } else if (distance == best && !nearest.empty()) {
            tie = true;
        }
    }
    return tie ? std::string_view() : nearest;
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
        // "Hub" as the heading shows it is the hub test: the case of the letters does not matter.
        const auto match = std::find_if(known.begin(), known.end(),
                                        [name](std::string_view key) { return common::equalsIgnoringCase(key, name); });
        if (match == known.end()) {
            error = "unknown test '" + common::escapeControlCharacters(name) + "'";
            if (const std::string_view near = nearestName(name, known); !near.empty())
                error += " (did you mean '" + std::string(near) + "'?)";
            error +=
                known.empty() ? std::string("; no tests are available") : "; the tests are: " + joined(known, ", ");
            return false;
        }
        chosen.emplace_back(*match);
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
    bool watch = false;
    std::vector<std::string> testLists;
    std::string_view runOnlyOption;   // the first option that means something only with --run
    std::string_view watchOnlyOption; // only with --watch
    std::string_view sharedOption;    // with --run or --watch
    // A whole number from 1 to `largest`, for --for and --max-sources.
    const auto positive = [](std::string_view text, std::uint64_t largest) -> std::optional<std::uint64_t> {
        const auto number = common::wholeNumber<std::uint64_t>(text);
        return number && *number >= 1 && *number <= largest ? number : std::nullopt;
    };
    // An option's value: after '=' in the same argument, or the next argument.
    const auto valueOf = [&](std::size_t& i, std::string_view name) -> std::optional<std::string> {
        const std::string& arg = args[i];
        if (arg.size() > name.size() && arg[name.size()] == '=')
            return arg.substr(name.size() + 1);
        if (i + 1 == args.size())
            return std::nullopt;
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "/?" is how a Windows user asks any program for its help; harmless elsewhere.
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            result.mode = CommandLine::Mode::Help;
            return result;
        }
        if (arg == "--version" || arg == "-V") {
            result.mode = CommandLine::Mode::Version;
            return result;
        }
        if (arg == "--run" || (platform::kSlashOptions && common::equalsIgnoringCase(arg, "/run"))) {
            run = true;
        } else if (arg == "--report") {
            if (i + 1 == args.size() || args[i + 1].empty())
                return fail("--report needs the path of the report file");
            result.reportPath = args[++i];
            runOnlyOption = runOnlyOption.empty() ? "--report" : runOnlyOption;
        } else if (arg.starts_with("--report=")) {
            if (arg.size() == 9)
                return fail("--report needs the path of the report file");
            result.reportPath = arg.substr(9);
            runOnlyOption = runOnlyOption.empty() ? "--report" : runOnlyOption;
        } else if (arg == "--no-report") {
            result.noReport = true;
            runOnlyOption = runOnlyOption.empty() ? "--no-report" : runOnlyOption;
        } else if (arg == "--watch") {
            watch = true;
        } else if (arg == "--no-request") {
            result.noRequest = true;
            watchOnlyOption = watchOnlyOption.empty() ? "--no-request" : watchOnlyOption;
        } else if (arg == "--for" || arg.starts_with("--for=")) {
            const auto value = valueOf(i, "--for");
            const auto seconds = value ? positive(*value, 365ull * 24 * 3600) : std::nullopt;
            if (!seconds)
                return fail("--for takes a whole number of seconds, at least 1");
            result.watchSeconds = std::chrono::seconds(*seconds);
            watchOnlyOption = watchOnlyOption.empty() ? "--for" : watchOnlyOption;
        } else if (arg == "--max-sources" || arg.starts_with("--max-sources=")) {
            const auto value = valueOf(i, "--max-sources");
            const auto count = value ? positive(*value, 10'000'000) : std::nullopt;
            if (!count)
                return fail("--max-sources takes a whole number from 1 to 10000000");
            result.maxSources = static_cast<std::size_t>(*count);
            watchOnlyOption = watchOnlyOption.empty() ? "--max-sources" : watchOnlyOption;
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
            sharedOption = sharedOption.empty() ? "--json" : sharedOption;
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
                return fail("--color takes auto, always or never, not '" + common::escapeControlCharacters(when) + "'");
            sharedOption = sharedOption.empty() ? "--color" : sharedOption;
        } else {
            return fail("unknown argument '" + common::escapeControlCharacters(arg) + "'");
        }
    }
    if (run && watch)
        return fail("--run and --watch go one at a time");
    if (!runOnlyOption.empty() && !run)
        return fail(std::string(runOnlyOption) + " goes with --run");
    if (result.reportPath && result.noReport)
        return fail("--report and --no-report cannot go together");
    if (!watchOnlyOption.empty() && !watch)
        return fail(std::string(watchOnlyOption) + " goes with --watch");
    if (!sharedOption.empty() && !run && !watch)
        return fail(std::string(sharedOption) + " goes with --run or --watch");
    if (watch) {
        result.mode = CommandLine::Mode::Watch;
        return result;
    }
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
                       "                     [--report PATH | --no-report]\n"
                       "                                run the tests in this terminal\n"
                       "       sondrik --watch [--json] [--no-request] [--for SECONDS]\n"
                       "               [--max-sources N] [--color=WHEN]\n"
                       "                                watch the Zav network live\n"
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
            "                 set), always or never\n"
            "  --report PATH  write the report to PATH instead of zavtest.html in the\n"
            "                 current directory\n"
            "  --no-report    write no report file\n";
    if (platform::kSlashOptions)
        text += "  /?, /run       the same as --help and --run\n";
    text += "\n"
            "  --watch        join the network through the hub and show its applications as\n"
            "                 they come, change, go late or silent and end: a live table on a\n"
            "                 terminal (q quits), else one line per event; writes no report\n"
            "  --json         with --watch: the events as JSON Lines\n"
            "  --no-request   with --watch: send no heartbeat request at the start\n"
            "  --for SECONDS  with --watch: end after that many seconds (else Ctrl+C)\n"
            "  --max-sources N  with --watch: keep at most N sources (default 10000)\n";
    text += "\n"
            "Exit status: 0 no test stopped the run, 1 a test stopped it, 2 a usage error,\n"
            "the desktop program could not be started, or too few resources (descriptors,\n"
            "memory) to start, 3 the report file could not be written (the previous one is\n"
            "kept), 130 cancelled (Ctrl+C).\n"
            "With --watch: 0 when it ends, 1 when it cannot join the network.\n";
    return text;
}

} // namespace app
