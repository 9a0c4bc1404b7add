// portlist: lists every open UDP and TCP socket of this machine (IPv4 and IPv6) with the process
// that holds it, as a tab-separated file. sondrik runs it to find out which program holds the Zav
// hub port. Only the standard library and POSIX; it reads /proc and writes one file.
#include "PortList.h"

#include "common/ControlCharacters.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kHelp =
    "Usage: portlist /stab FILE\n"
    "       portlist --help\n"
    "Writes every open UDP and TCP socket (IPv4 and IPv6) of this machine's network namespace to\n"
    "FILE (standard output when FILE is -), one line per socket, ended by a line feed, with these\n"
    "20 tab-separated columns:\n"
    "   1  process file name    the file name of the program that holds the socket\n"
    "   2  process id\n"
    "   3  protocol             UDP or TCP\n"
    "   4  local port           in decimal\n"
    "   5  local address\n"
    "   6  remote address\n"
    "   7  remote port          in decimal\n"
    "   8  state                LISTEN, ESTAB, UNCONN, TIME-WAIT...\n"
    "   9  IP version           IPv4 or IPv6\n"
    "  10  socket inode\n"
    "  11  socket user id\n"
    "  12  socket user name\n"
    "  13  process path         the full path of the program file\n"
    "  14  command line         its arguments, separated by spaces\n"
    "  15  parent process id\n"
    "  16  descriptor           the socket's file descriptor number in the process\n"
    "  17  receive queue        bytes waiting to be read\n"
    "  18  send queue           bytes waiting to be sent\n"
    "  19  application name     the name the process goes by (what ps shows; the full file name\n"
    "                           where the system cut that name to 15 characters); for a script\n"
    "                           run by an interpreter, the script's name and the interpreter's,\n"
    "                           as in \"zavhub.py (python3)\"\n"
    "  20  service              the systemd unit or control group the process runs in\n"
    "A socket held by several processes is listed once, with the lowest process id. Columns 1, 2\n"
    "and 13 to 20 are empty where no process holds the socket any more, or where it belongs to\n"
    "another user's process (run as root to see those). Control characters in names and command\n"
    "lines (C0, DEL and C1, and bytes that are not UTF-8) are written as \\xNN, so that every line\n"
    "keeps its columns and no terminal is driven by them. FILE may not be a symbolic link.\n"
    "Exit status: 0 on success, 1 when the sockets cannot be read or FILE cannot be written,\n"
    "2 on a usage error.\n";

} // namespace

int main(int argc, char** argv)
{
    // argv[0] is whatever name we were started under (sondrik uses "cports.exe").
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
        return kExitOk;
    }
    if (argc != 3 || std::strcmp(argv[1], "/stab") != 0 || argv[2][0] == '\0') {
        std::fputs("portlist: usage: portlist /stab FILE, or portlist /stab - for standard output\n"
                   "Try 'portlist --help'.\n",
                   stderr);
        return kExitUsage;
    }

    std::string list;
    if (!portlist::listSockets(list)) {
        std::fputs("portlist: cannot read the socket tables in /proc/net\n", stderr);
        return kExitFailed;
    }
    if (std::strcmp(argv[2], "-") == 0) {
        if (std::fwrite(list.data(), 1, list.size(), stdout) != list.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "portlist: cannot write to standard output: %s\n", std::strerror(errno));
            return kExitFailed;
        }
        return kExitOk;
    }
    if (const int error = portlist::writeListFile(argv[2], list); error != 0) {
        std::fprintf(stderr, "portlist: cannot write %s: %s\n", common::escapeControlCharacters(argv[2]).c_str(),
                     std::strerror(error));
        return kExitFailed;
    }
    return kExitOk;
}
