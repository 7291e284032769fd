// sheetpack: packs PNG pictures into one sprite sheet for the engine.
//
//   sheetpack --out DIR/NAME [--padding N] [--extrude N] [--max-size N] [--tight] A.png B.png ...
//
// Writes DIR/NAME.png and DIR/NAME.sheet.json. Each sprite is named after its
// file without extension. Exit status: 0 on success, 1 when an input is
// refused or the output cannot be written, 2 on a usage error.

#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pack.hpp"
#include "png.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

void Usage(std::ostream& out) {
    out << "usage: sheetpack --out DIR/NAME [options] PICTURE.png...\n"
           "\n"
           "Packs the pictures into DIR/NAME.png and writes the sheet index DIR/NAME.sheet.json.\n"
           "  --out DIR/NAME   where the sheet goes (folders are made as needed)\n"
           "  --padding N      transparent pixels between sprites and at the border (default 2)\n"
           "  --extrude N      rings of repeated edge pixels around each sprite (default 1)\n"
           "  --max-size N     largest side of the sheet, a power of two up to 4096 (default 4096)\n"
           "  --tight          crop the sheet to the sprites instead of a power-of-two size\n";
}

std::optional<int> ParseInt(const std::string& text, int lo, int hi) {
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
    return v;
}

int Run(const std::vector<std::string>& args) {
    sheetpack::Options options;
    std::string out;
    std::vector<std::string> inputs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                std::cerr << "sheetpack: " << arg << " needs " << what << "\n";
                return std::nullopt;
            }
            return args[++i];
        };
        auto number = [&](int lo, int hi, int& into) -> bool {
            const std::optional<std::string> text = value("a number");
            if (!text) return false;
            const std::optional<int> v = ParseInt(*text, lo, hi);
            if (!v) {
                std::cerr << "sheetpack: " << arg << " takes a whole number from " << lo << " to " << hi << ", not '"
                          << *text << "'\n";
                return false;
            }
            into = *v;
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            Usage(std::cout);
            return 0;
        } else if (arg == "--out") {
            const std::optional<std::string> v = value("a path");
            if (!v) return kExitUsage;
            out = *v;
        } else if (arg == "--padding") {
            if (!number(0, 64, options.padding)) return kExitUsage;
        } else if (arg == "--extrude") {
            if (!number(0, 16, options.extrude)) return kExitUsage;
        } else if (arg == "--max-size") {
            if (!number(1, 4096, options.maxSize)) return kExitUsage;
            if ((options.maxSize & (options.maxSize - 1)) != 0) {
                std::cerr << "sheetpack: --max-size must be a power of two, not " << options.maxSize << "\n";
                return kExitUsage;
            }
        } else if (arg == "--tight") {
            options.tight = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "sheetpack: unknown option '" << arg << "'\n";
            Usage(std::cerr);
            return kExitUsage;
        } else {
            inputs.push_back(arg);
        }
    }
    if (out.empty() || fs::path(out).filename().empty()) {
        std::cerr << "sheetpack: --out DIR/NAME is required\n";
        Usage(std::cerr);
        return kExitUsage;
    }
    if (inputs.empty()) {
        std::cerr << "sheetpack: no pictures given\n";
        Usage(std::cerr);
        return kExitUsage;
    }

    try {
        std::vector<sheetpack::Picture> pictures;
        pictures.reserve(inputs.size());
        for (const std::string& in : inputs) pictures.push_back(sheetpack::ReadPng(in));
        const sheetpack::Sheet sheet = sheetpack::Pack(std::move(pictures), options);

        const fs::path base(out);
        const std::string imageName = base.filename().string() + ".png";
        const fs::path imageFile = base.parent_path() / imageName;
        const fs::path indexFile = base.parent_path() / (base.filename().string() + ".sheet.json");
        const std::vector<std::uint8_t> png = sheetpack::EncodePng(sheet.width, sheet.height, sheet.rgba);
        const std::string index = sheetpack::IndexJson(sheet, imageName);
        sheetpack::WriteFileAtomically(imageFile, png.data(), png.size());
        sheetpack::WriteFileAtomically(indexFile, index.data(), index.size());
    } catch (const sheetpack::PackError& e) {
        std::cerr << "sheetpack: error: " << out << ": " << e.what() << "\n";
        return kExitError;
    } catch (const sheetpack::FileError& e) {
        std::cerr << "sheetpack: error: " << e.what() << "\n";
        return kExitError;
    } catch (const nlohmann::json::exception& e) {
        // A file name that is not UTF-8 cannot become a sprite name.
        std::cerr << "sheetpack: error: " << out << ": a sprite name cannot be written (" << e.what() << ")\n";
        return kExitError;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::cerr << "sheetpack: error: out of memory\n";
        return kExitError;
    } catch (const std::exception& e) {
        std::cerr << "sheetpack: error: " << e.what() << "\n";
        return kExitError;
    }
}
