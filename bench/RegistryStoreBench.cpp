// Reading the registry store, as every open of a key does: a 1 MB store of the ordinary shape (a
// Windows export of many keys, each with a few values, 8-bit and UTF-16) and a 40 KB store holding
// one key 20,000 levels deep. Beside each, the floor that every reader pays: reading the file's
// bytes into memory.
//
//   build/bench/bench/bench_registry_store --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (one command line)
#include "platform/posix/FileRegistry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// An export of the ordinary shape: keys three or four levels down, each with a string, a number,
// an expandable string over two lines and a little binary data; the Zav key in the middle.
std::string ordinaryStore(std::size_t size)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (int key = 0; text.size() < size; ++key) {
        if (key == 2000)
            text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zav]\r\n\"BroadcastAddress\"=\"255.255.255.255\"\r\n"
                    "\"ListenOnAddress\"=\"ANY_LOCAL\"\r\n\"ListenToAddress\"=\"ANY\"\r\n\r\n";
        const std::string n = std::to_string(key);
        text +=
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor" + std::to_string(key / 50) + "\\Product" + n + "\\Settings]\r\n";
        text += "\"InstallPath\"=\"C:\\\\Program Files\\\\Vendor\\\\Product " + n + "\"\r\n";
        text += "\"Version\"=dword:0000" + std::to_string(1000 + key % 9000) + "\r\n";
        text += "\"DataFolder\"=hex(2):25,00,50,00,52,00,4f,00,47,00,52,00,41,00,4d,00,44,00,41,00,54,00,\\\r\n"
                "  41,00,25,00,5c,00,56,00,65,00,6e,00,64,00,6f,00,72,00,00,00\r\n";
        text += "\"Flags\"=hex:01,00,00,00,ff,7f,00,00\r\n\r\n";
    }
    return text;
}

// The same text as Windows writes its exports: UTF-16LE with a byte order mark.
std::string utf16(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// One key `depth` levels deep, with a value.
std::string deepStore(int depth)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE";
    for (int level = 0; level < depth; ++level)
        text += "\\a";
    return text + "]\r\n\"V\"=\"x\"\r\n";
}

// The stores, written once into a private folder that goes with the process.
class StoreFiles {
public:
    StoreFiles()
    {
        char pattern[] = "/tmp/bench-registry-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        folder_ = pattern;
        const std::string ordinary = ordinaryStore(1 << 20);
        write("ordinary.reg", ordinary);
        write("ordinary-utf16.reg", utf16(ordinary));
        write("deep.reg", deepStore(20000));
    }
    ~StoreFiles()
    {
        for (const char* name : {"ordinary.reg", "ordinary-utf16.reg", "deep.reg"})
            std::remove(path(name).c_str());
        ::rmdir(folder_.c_str());
    }
    std::string path(const char* name) const { return folder_ + "/" + name; }

private:
    void write(const char* name, const std::string& bytes)
    {
        std::FILE* file = std::fopen(path(name).c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            std::abort();
        std::fclose(file);
    }
    std::string folder_;
};

const StoreFiles& files()
{
    static const StoreFiles stores;
    return stores;
}

long fileSize(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// What a reader does: open the key (the whole store is read and parsed) and read one value.
void openKey(benchmark::State& state, const char* name, const char* key)
{
    const std::string path = files().path(name);
    platform::FileRegistry registry(path);
    for (auto _ : state) {
        platform::OpenedKey opened = registry.openKey(key, platform::kKeyRead);
        if (!opened.key)
            state.SkipWithError("the key is not in the store");
        else
            benchmark::DoNotOptimize(opened.key->queryValueSize("V").size);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// The floor: the file's bytes into memory, nothing more.
void readBytes(benchmark::State& state, const char* name)
{
    const std::string path = files().path(name);
    std::string bytes;
    for (auto _ : state) {
        bytes.clear();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

const std::string kDeepKey = [] {
    std::string key;
    for (int level = 0; level < 20000; ++level)
        key += level == 0 ? "a" : "\\a";
    return key;
}();

BENCHMARK_CAPTURE(openKey, ordinary_1MB, "ordinary.reg", "SOFTWARE\\Zav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBytes, ordinary_1MB, "ordinary.reg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openKey, ordinary_utf16_2MB, "ordinary-utf16.reg", "SOFTWARE\\Zav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBytes, ordinary_utf16_2MB, "ordinary-utf16.reg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openKey, deep_40KB, "deep.reg", kDeepKey.c_str())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readBytes, deep_40KB, "deep.reg")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
