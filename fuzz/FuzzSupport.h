#pragma once
// What the fuzz targets share: a scratch folder of their own, files of
// fuzzed bytes, and the way a finding stops the run.
//
// A target treats the clean refusal its code documents (an error of the
// documented type, an error return) as a pass. Anything else is a finding:
// a crash, a sanitizer report, an exception of another type, a broken
// property, a hang or running out of memory. Finding() prints what was
// broken and aborts, so libFuzzer keeps the input.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;

// A folder of this process under $TMPDIR (or /tmp), made on first use and
// removed at a normal exit.
inline const fs::path& ScratchDir() {
    static const fs::path dir = [] {
        const char* base = std::getenv("TMPDIR");
        fs::path d = fs::path(base != nullptr && *base != '\0' ? base : "/tmp") /
                     ("nekonazo-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(ScratchDir(), ec);
        });
        return d;
    }();
    return dir;
}

inline void WriteFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", file.c_str());
        std::abort();
    }
}

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string_view Bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// At most `n` bytes of `s`, for messages about inputs of any size.
inline std::string Prefix(std::string_view s, size_t n = 200) {
    return std::string(s.substr(0, n)) + (s.size() > n ? "..." : "");
}

// A clean refusal: told on standard error when FUZZ_VERBOSE is set, to see
// what a replayed input reaches.
inline void Refused(std::string_view why) {
    static const bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "refused: %.*s\n", static_cast<int>(why.size()), why.data());
}

[[noreturn]] inline void Finding(const std::string& what) {
    std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
