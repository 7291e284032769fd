// The size of the built assets: every file the game reads at run time from
// its asset folder, per top folder and in all, against the 6 MB limit
// (6,000,000 bytes). A font shipped in the asset folder counts like any
// other file; the system font the game draws with is named, not counted.
//
//   asset_size [ASSET_FOLDER]      (default: the build's asset folder)
//
// Exit status: 0 within the limit, 1 over it, 2 when the folder is missing.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kLimit = 6'000'000;

// What CMake leaves in the asset folder, which is also its build folder.
bool BuildSystemFile(const fs::path& rel) {
    static const std::set<std::string> kFiles = {"cmake_install.cmake", "CTestTestfile.cmake", "Makefile"};
    return *rel.begin() == "CMakeFiles" || (rel.has_parent_path() == false && kFiles.count(rel.string()) != 0);
}

bool FontFile(const fs::path& p) {
    const std::string e = p.extension().string();
    return e == ".ttf" || e == ".otf" || e == ".ttc" || e == ".woff" || e == ".woff2";
}

std::string Mb(std::uintmax_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(NEKONAZO_ASSETS);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "asset_size: no asset folder at %s (build the assets first)\n", root.c_str());
        return 2;
    }
    struct Folder {
        std::uintmax_t bytes = 0;
        int files = 0;
    };
    std::map<std::string, Folder> folders;
    std::uintmax_t total = 0;
    int skipped = 0;
    std::set<std::string> fonts;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path rel = fs::relative(it->path(), root, ec);
        if (BuildSystemFile(rel)) {
            ++skipped;
            continue;
        }
        const std::uintmax_t size = it->file_size(ec);
        Folder& f = folders[rel.has_parent_path() ? rel.begin()->string() : "."];
        f.bytes += size;
        ++f.files;
        total += size;
        if (FontFile(rel)) fonts.insert(rel.string());
    }
    if (ec) {
        std::fprintf(stderr, "asset_size: %s cannot be read whole: %s\n", root.c_str(), ec.message().c_str());
        return 2;
    }
    std::printf("built assets in %s (everything the game reads at run time)\n", root.c_str());
    for (const auto& [name, f] : folders) {
        std::printf("  %-10s %10ju bytes  %9s  %4d files\n", name.c_str(), f.bytes, Mb(f.bytes).c_str(), f.files);
    }
    if (skipped > 0) std::printf("  files of the build system in the folder, not counted: %d\n", skipped);
    if (fonts.empty()) {
        std::printf(
            "font: none shipped; the game draws with the system's Noto Sans CJK "
            "(Debian package fonts-noto-cjk), which is not counted\n");
    } else {
        for (const std::string& f : fonts) std::printf("font: %s shipped, counted above\n", f.c_str());
    }
    const bool within = total <= kLimit;
    std::printf("total %ju bytes = %s, limit %s: %s\n", total, Mb(total).c_str(), Mb(kLimit).c_str(),
                within ? "within" : "OVER");
    return within ? 0 : 1;
}
