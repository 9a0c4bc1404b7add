// Times a desktop program as a user sees it on an X display, from outside the program: nothing in
// the program is changed or told that it is timed.
//
//   window_watch launch PROGRAM [ARG...]
//       prints "launch_to_painted_ms N": from just before the program is started to its first
//       window's first pixels on the screen.
//   window_watch report quick|full PROGRAM [ARG...]
//       starts the selection dialog, chooses Network Settings alone (quick) or keeps every test
//       (full), clicks Run Tests, and prints "written_to_painted_ms N": from the report file in
//       place in the working directory (as the kernel tells a watcher of the folder) to the last
//       change of the report window's pixels (its page drawn), with the report window's first
//       pixels as "written_to_window_ms N".
//
// The root window is painted a colour no window uses; a window that the program maps shows it until
// the program draws (Qt's windows have no background of their own), so the first pixel that differs
// is the first drawn. Clicks go through xdotool (the XTEST extension), as a user's would. The
// program is ended with SIGTERM once timed.
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kRootColour = 0xff00ff;
constexpr int kTimeoutMs = 30000;
constexpr int kSettledMs = 1500; // no change in the report window for this long: it is drawn

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "window_watch: %s\n", why.c_str());
    std::exit(1);
}

pid_t start(const std::vector<char*>& command)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(command[0], command.data());
        std::perror(command[0]);
        ::_exit(127);
    }
    if (pid < 0)
        fail("fork failed");
    return pid;
}

void runTool(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int status = 0;
    ::waitpid(start(argv), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("xdotool failed (is it installed?)");
}

void click(int x, int y)
{
    runTool({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

struct Window {
    xcb_window_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

class Display {
public:
    Display()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            fail("cannot connect to the X display");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const std::uint32_t values[] = {kRootColour, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(connection_, screen_->root, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_clear_area(connection_, 0, screen_->root, 0, 0, 0, 0);
        xcb_flush(connection_);
    }
    ~Display() { xcb_disconnect(connection_); }

    int fd() const { return xcb_get_file_descriptor(connection_); }

    // A window that the program mapped at the top level since the last call, if any.
    std::optional<xcb_window_t> mappedTopLevel()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::optional<xcb_window_t> mapped;
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (map->event == screen_->root && !map->override_redirect)
                    mapped = map->window;
            }
            std::free(event);
            if (mapped)
                return mapped;
        }
        if (xcb_connection_has_error(connection_))
            fail("the X connection broke");
        return std::nullopt;
    }

    Window geometry(xcb_window_t id)
    {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr);
        if (reply == nullptr)
            fail("the window went");
        Window window{id, reply->x, reply->y, reply->width, reply->height};
        std::free(reply);
        return window;
    }

    // The pixels of a rectangle of the screen (the root window shows every window on it).
    std::vector<std::uint8_t> pixels(int x, int y, int width, int height)
    {
        xcb_get_image_reply_t* reply =
            xcb_get_image_reply(connection_,
                                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, std::int16_t(x),
                                              std::int16_t(y), std::uint16_t(width), std::uint16_t(height), ~0u),
                                nullptr);
        if (reply == nullptr)
            fail("cannot read the screen");
        const std::uint8_t* data = xcb_get_image_data(reply);
        std::vector<std::uint8_t> bytes(data, data + xcb_get_image_data_length(reply));
        std::free(reply);
        return bytes;
    }

    std::uint32_t pixel(int x, int y)
    {
        const std::vector<std::uint8_t> bytes = pixels(x, y, 1, 1);
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data(), std::min<std::size_t>(sizeof value, bytes.size()));
        return value & 0xffffff;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

// Waits for the next top-level window the program maps; `inotifyFd`, when given, is read meanwhile
// and `written` gets the time the report file was put in place.
Window nextWindow(Display& display, double since, int inotifyFd = -1, double* written = nullptr)
{
    for (;;) {
        if (nowMs() - since > kTimeoutMs)
            fail("no window appeared");
        pollfd fds[2] = {{display.fd(), POLLIN, 0}, {inotifyFd, POLLIN, 0}};
        ::poll(fds, inotifyFd >= 0 ? 2 : 1, 100);
        if (inotifyFd >= 0 && (fds[1].revents & POLLIN) != 0) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                if (event->len > 0 && std::strcmp(event->name, "zavtest.html") == 0 && written != nullptr &&
                    *written == 0)
                    *written = nowMs();
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (const std::optional<xcb_window_t> mapped = display.mappedTopLevel())
            return display.geometry(*mapped);
    }
}

// The time the window's centre first differs from the root's colour.
double firstPainted(Display& display, const Window& window)
{
    const double begun = nowMs();
    const int x = window.x + window.width / 2;
    const int y = window.y + window.height / 2;
    while (display.pixel(x, y) == kRootColour) {
        if (nowMs() - begun > kTimeoutMs)
            fail("the window was never drawn");
        ::usleep(500);
    }
    return nowMs();
}

// The time of the last change to two columns of the window's pixels, once they have kept still for
// kSettledMs.
double lastChanged(Display& display, const Window& window)
{
    const auto columns = [&] {
        std::vector<std::uint8_t> both = display.pixels(window.x + window.width / 5, window.y, 1, window.height);
        const std::vector<std::uint8_t> middle =
            display.pixels(window.x + window.width / 2, window.y, 1, window.height);
        both.insert(both.end(), middle.begin(), middle.end());
        return both;
    };
    std::vector<std::uint8_t> last = columns();
    const double begun = nowMs();
    double changed = begun;
    while (nowMs() - changed < kSettledMs) {
        if (nowMs() - begun > kTimeoutMs)
            fail("the report window never kept still");
        ::usleep(500);
        std::vector<std::uint8_t> seen = columns();
        if (seen != last) {
            changed = nowMs();
            last = std::move(seen);
        }
    }
    return changed;
}

void finish(pid_t program)
{
    ::kill(program, SIGTERM);
    int status = 0;
    ::waitpid(program, &status, 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        fail("usage: window_watch launch PROGRAM [ARG...] | report quick|full PROGRAM [ARG...]");
    const std::string mode = argv[1];
    Display display;

    if (mode == "launch") {
        const double launched = nowMs();
        const pid_t program = start(std::vector<char*>(argv + 2, argv + argc + 1));
        const Window window = nextWindow(display, launched);
        std::printf("launch_to_painted_ms %.1f\n", firstPainted(display, window) - launched);
        finish(program);
        return 0;
    }
    if (mode != "report" || argc < 4)
        fail("unknown mode");
    const bool quick = std::string(argv[2]) == "quick";
    const int inotifyFd = ::inotify_init1(IN_CLOEXEC);
    if (inotifyFd < 0 || ::inotify_add_watch(inotifyFd, ".", IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        fail("cannot watch the working directory");

    const double launched = nowMs();
    const pid_t program = start(std::vector<char*>(argv + 3, argv + argc + 1));
    const Window dialog = nextWindow(display, launched);
    firstPainted(display, dialog);
    // The layout's controls, in pixels from the dialog's corner (resources/ui/SondrikDlg.ui).
    if (quick) {
        for (const int top : {78, 107, 137}) // Hub, Firewall, Scan for Zav Applications: off
            click(dialog.x + 42, dialog.y + top + 8);
    }
    // Run Tests, then the pointer away from the windows (no hover to redraw), by a tool not waited for:
    // a short run's report may be on the screen before the tool ends, and is timed as it comes.
    std::string x = std::to_string(dialog.x + 63), y = std::to_string(dialog.y + 257);
    std::string tool = "xdotool", move = "mousemove", press = "click", button = "1", awayX = "1010", awayY = "760";
    const pid_t clicker = start({tool.data(), move.data(), x.data(), y.data(), press.data(), button.data(), move.data(),
                                 awayX.data(), awayY.data(), nullptr});
    const double clicked = nowMs();
    double written = 0;
    Window report;
    do
        report = nextWindow(display, clicked, inotifyFd, &written);
    while (written == 0); // the progress window of a longer run comes before the file
    const double shown = firstPainted(display, report);
    const double drawn = lastChanged(display, report);
    std::printf("written_to_window_ms %.1f\nwritten_to_painted_ms %.1f\n", shown - written, drawn - written);
    ::waitpid(clicker, nullptr, 0);
    finish(program);
    return 0;
}
