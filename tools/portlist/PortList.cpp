#include "PortList.h"

#include "ProcessDetails.h"
#include "SocketHolders.h"
#include "SocketTable.h"

#include "common/ControlCharacters.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace portlist {
namespace {

// Names and command lines are the processes' own choice: a tab or line feed in them would shift
// the columns or forge a line, and the list is shown on terminals, so every control character is
// written as \xNN.
void appendField(std::string& line, std::string_view text)
{
    line += common::escapeControlCharacters(text);
}

class UserNames {
public:
    const std::string& nameOf(std::uint32_t uid)
    {
        const auto [place, added] = names_.try_emplace(uid);
        if (added) {
            passwd entry{};
            passwd* found = nullptr;
            std::vector<char> buffer(16384);
            if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
                place->second = found->pw_name;
        }
        return place->second;
    }

private:
    std::unordered_map<std::uint32_t, std::string> names_;
};

class Line {
public:
    explicit Line(std::string& out) : out_(out) {}
    Line& text(std::string_view value)
    {
        separate();
        appendField(out_, value);
        return *this;
    }
    template <typename Number> Line& number(Number value)
    {
        separate();
        out_ += std::to_string(value);
        return *this;
    }
    Line& empty()
    {
        separate();
        return *this;
    }
    void end() { out_.push_back('\n'); }

private:
    void separate()
    {
        if (columns_++ > 0)
            out_.push_back('\t');
    }
    std::string& out_;
    int columns_ = 0;
};

void appendLine(std::string& list, const Socket& socket, const Holder* holder, const ProcessDetails* process,
                UserNames& users)
{
    Line line(list);
    if (holder != nullptr)
        line.text(process->fileName).number(holder->pid);
    else
        line.empty().empty();
    line.text(socket.protocol)
        .number(socket.localPort)
        .text(socket.localAddress)
        .text(socket.remoteAddress)
        .number(socket.remotePort)
        .text(stateName(socket))
        .text(socket.ipVersion == 4 ? "IPv4" : "IPv6")
        .number(socket.inode)
        .number(socket.uid)
        .text(users.nameOf(socket.uid));
    if (holder != nullptr)
        line.text(process->path)
            .text(process->commandLine)
            .number(process->parentPid)
            .number(holder->fd)
            .number(socket.receiveQueue)
            .number(socket.sendQueue)
            .text(process->name)
            .text(process->service);
    else
        line.empty().empty().empty().empty().number(socket.receiveQueue).number(socket.sendQueue).empty().empty();
    line.end();
}

} // namespace

bool listSockets(std::string& list)
{
    struct Table {
        const char* path;
        const char* protocol;
        int ipVersion;
    };
    static const Table tables[] = {{"/proc/net/udp", "UDP", 4},
                                   {"/proc/net/udp6", "UDP", 6},
                                   {"/proc/net/tcp", "TCP", 4},
                                   {"/proc/net/tcp6", "TCP", 6}};
    std::vector<Socket> sockets;
    int read = 0;
    for (const Table& table : tables) {
        const TableRead result = readSocketTable(table.path, table.protocol, table.ipVersion, sockets);
        if (result == TableRead::Failed)
            return false;
        read += result == TableRead::Read ? 1 : 0;
    }
    if (read == 0)
        return false; // no /proc at all: an empty list would claim that no port is open

    std::unordered_set<std::uint64_t> inodes;
    for (const Socket& socket : sockets)
        if (socket.inode != 0)
            inodes.insert(socket.inode);
    const std::unordered_map<std::uint64_t, Holder> holders = findHolders(inodes);

    std::unordered_map<int, ProcessDetails> processes;
    UserNames users;
    for (const Socket& socket : sockets) {
        const auto held = socket.inode != 0 ? holders.find(socket.inode) : holders.end();
        if (held == holders.end()) {
            appendLine(list, socket, nullptr, nullptr, users);
            continue;
        }
        auto process = processes.find(held->second.pid);
        if (process == processes.end())
            process = processes.emplace(held->second.pid, readProcessDetails(held->second.pid)).first;
        appendLine(list, socket, &held->second, &process->second, users);
    }
    return true;
}

int writeListFile(const char* path, std::string_view list)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    int error = 0;
    while (!list.empty()) {
        const ssize_t written = ::write(fd, list.data(), list.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        list.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace portlist
