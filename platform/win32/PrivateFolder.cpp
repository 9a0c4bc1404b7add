// The folder lies in the user's temporary folder (GetTempPathA), whose access list admits that user
// alone on Windows; a new folder inherits it.
#include "platform/PrivateFolder.h"

#include <windows.h>

#include <filesystem>
#include <random>
#include <system_error>

namespace platform {
namespace {

constexpr int kNameAttempts = 100;

std::string randomSuffix(std::mt19937& generator)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += kLetters[pick(generator)];
    return suffix;
}

} // namespace

PrivateFolder::PrivateFolder(std::string_view prefix)
{
    char base[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathA(sizeof base, base);
    if (length == 0 || length > MAX_PATH)
        return;
    std::random_device entropy;
    std::mt19937 generator(entropy() ^ ::GetCurrentProcessId() ^ static_cast<unsigned>(::GetTickCount64()));
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = std::string(base) + std::string(prefix) + randomSuffix(generator);
        // Fails when the name is taken, whoever took it: the folder is always a new one of ours.
        if (::CreateDirectoryA(candidate.c_str(), nullptr)) {
            path_ = std::move(candidate);
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

PrivateFolder::~PrivateFolder()
{
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace platform
