// What the system could not give the program when it started (descriptors, say): thrown by the
// service that needed it, reported by main in one line before the program ends.
//
// A plain record, not a polymorphic std::exception: it is thrown where the process has no
// descriptor to spare, and its throw and report must need nothing more (the sanitizers' check of
// a polymorphic object takes a pipe).
#pragma once

namespace platform {

struct StartupError {
    const char* what; // what could not be made, as a fixed text
    int error;        // the errno value that says why
};

} // namespace platform
