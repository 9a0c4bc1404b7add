#include "PortList.h"

#include <unordered_map>
#include <vector>

namespace portlist {
namespace {

class Line {
public:
    Line& text(std::string_view value)
    {
        separate();
        out_ += value;
        return *this;
    }
    template <typename Number>
    Line& number(const std::optional<Number>& value)
    {
        separate();
        if (value)
            out_ += std::to_string(*value);
        return *this;
    }
    template <typename Number>
    Line& number(Number value)
    {
        return number(std::optional<Number>(value));
    }
    Line& empty()
    {
        separate();
        return *this;
    }
    std::string end()
    {
        out_.push_back('\n');
        return std::move(out_);
    }

private:
    void separate()
    {
        if (columns_++ > 0)
            out_.push_back('\t');
    }
    std::string out_;
    int columns_ = 0;
};

} // namespace

std::string formatLine(const Socket& socket, const ProcessDetails* process)
{
    Line line;
    if (process != nullptr)
        line.text(process->fileName).number(socket.pid);
    else
        line.empty().empty();
    line.text(socket.protocol)
        .number(socket.localPort)
        .text(socket.localAddress)
        .text(socket.remoteAddress)
        .number(socket.remotePort)
        .text(socket.state)
        .text(socket.ipVersion == 4 ? "IPv4" : "IPv6")
        .number(socket.inode)
        .number(socket.uid)
        .text(socket.userName);
    if (process != nullptr)
        line.text(process->path).text(process->commandLine).number(process->parentPid).number(socket.fd);
    else
        line.empty().empty().empty().empty();
    line.number(socket.receiveQueue).number(socket.sendQueue);
    if (process != nullptr)
        line.text(process->name).text(process->service);
    else
        line.empty().empty();
    return line.end();
}

bool listSockets(std::string& list)
{
    std::vector<Socket> sockets;
    if (!readSockets(sockets))
        return false;
    std::unordered_map<int, ProcessDetails> processes;
    for (const Socket& socket : sockets) {
        if (socket.pid == 0) {
            list += formatLine(socket, nullptr);
            continue;
        }
        auto process = processes.find(socket.pid);
        if (process == processes.end())
            process = processes.emplace(socket.pid, readProcessDetails(socket.pid)).first;
        list += formatLine(socket, &process->second);
    }
    return true;
}

} // namespace portlist
