// Reads a whole file that a helper program wrote: outside input. A symbolic link planted at the
// name is refused, not followed, and so is anything that is not a regular file (a FIFO would
// block the program for ever).
#pragma once

#include <optional>
#include <string>

namespace platform {

// The bytes of the file, as many as it held when its size was taken (a file that shrinks while
// being read gives what was read); none when it is missing, not a regular file, or a read fails.
std::optional<std::string> readInputFile(const std::string& path);

} // namespace platform
