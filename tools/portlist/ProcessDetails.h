// What the list says about a process that holds a socket, read from /proc/<pid>.
#pragma once

#include <string>

namespace portlist {

struct ProcessDetails {
    std::string fileName;    // the executable's file name ("merrow.exe")
    std::string path;        // the executable's full path
    std::string name;        // the name it goes by (see applicationName), or its script's with the
                             // interpreter's ("zavhub.py (python3)", see nameWithScript)
    std::string commandLine; // its arguments, separated by spaces
    std::string service;     // the systemd unit or control group it runs in
    int parentPid = 0;
};

// Reads what the process shows us; fields we may not read stay empty.
ProcessDetails readProcessDetails(int pid);

// The name a user knows the application by: the name the process gives itself (what ps and top
// show; a program may set it, as "merrow"), or its full file name where the kernel cut that name
// to 15 characters.
std::string applicationName(const std::string& processName, const std::string& fileName);

} // namespace portlist
