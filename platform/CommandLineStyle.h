// How this system's programs take their options, beside the "--name" that every system knows.
#pragma once

namespace platform {

#ifdef _WIN32
// Windows programs take options with a slash too: "sondrik.exe /run" as "--run".
inline constexpr bool kSlashOptions = true;
#else
// Here "/run" is a path, not an option.
inline constexpr bool kSlashOptions = false;
#endif

} // namespace platform
