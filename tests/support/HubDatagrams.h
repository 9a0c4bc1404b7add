// What the fake hub heard: it prints each datagram it receives as "datagram SENDER:PORT HEX".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ChildProgram;

// Reads the hub's lines (each within 15 s) until a datagram holds every one of `parts`; that
// datagram's text, or none when the hub fell silent first.
std::optional<std::string> hubHears(ChildProgram& hub, const std::vector<std::string>& parts);

} // namespace testing_support
