// sheetpack: packs PNG pictures into a sprite sheet for the engine.
//
//   sheetpack --out DIR/NAME [--padding N] [--extrude N] [--max-size N] [--tight] [--groups FILE] A.png B.png ...
//
// Writes the pages DIR/NAME.png (DIR/NAME.1.png, ... when there are more)
// and the index DIR/NAME.sheet.json, last. Each sprite is named after its
// file without extension. Exit status: 0 on success, 1 when an input is
// refused or the output cannot be written, 2 on a usage error.

#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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

// The defaults and limits quoted here are plain text, so a change to Options or to the ranges
// checked in Run has to be repeated by hand. Help that was asked for goes to standard output, help
// after a mistake to standard error.
void Usage(std::ostream& out) {
    out << "usage: sheetpack --out DIR/NAME [options] PICTURE.png...\n"
           "\n"
           "Packs the pictures into DIR/NAME.png (and DIR/NAME.1.png, ... when they take more than one\n"
           "page) and writes the sheet index DIR/NAME.sheet.json.\n"
           "  --out DIR/NAME   where the sheet goes (folders are made as needed)\n"
           "  --padding N      transparent pixels between sprites and at the border (default 2)\n"
           "  --extrude N      rings of repeated edge pixels around each sprite (default 1)\n"
           "  --max-size N     largest side of a page, a power of two up to 4096 (default 2048)\n"
           "  --tight          crop each page to its sprites instead of a power-of-two size\n"
           "  --groups FILE    which pictures share pages (JSON, see the README)\n";
}

// The whole text has to be the number: "12px" stops at the "p", so ptr is not end, and an empty
// text or one too large for an int comes back with an error code. Leading blanks and a plus sign
// are refused by from_chars as well.
std::optional<int> ParseInt(const std::string& text, int lo, int hi) {
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
    return v;
}

// Read in binary, so the bytes reach the JSON parser unchanged. A file that cannot be opened
// raises FileError, which Run turns into exit status 1.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw sheetpack::FileError(file.string() + ": cannot be opened");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw sheetpack::FileError(file.string() + ": cannot be read");
    return text;
}

// Pages NAME.N.png left from an earlier run that made more of them.
void RemoveStalePages(const fs::path& folder, const std::string& name, size_t pages) {
    // A folder that cannot be opened gives an empty loop, and a page that cannot be removed stays.
    // Neither error is reported, since the new sheet is already written by then.
    std::error_code ec;
    // An output such as "ui" has no folder part, and an empty path cannot be listed, so "." takes
    // its place.
    for (const auto& e : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        const std::string file = e.path().filename().string();
        const std::string prefix = name + ".";
        // At least one character must stand between the prefix and ".png". For the name "ui",
        // "ui.png" has 6 characters, no more than 3 + 4, so the first page is never a candidate;
        // "ui.1.png" has 8 and leaves the digits "1".
        if (file.size() <= prefix.size() + 4 || file.compare(0, prefix.size(), prefix) != 0 ||
            file.compare(file.size() - 4, 4, ".png") != 0) {
            continue;
        }
        const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - 4);
        const std::optional<int> n = ParseInt(digits, 1, 1 << 20);
        // Pages count from 0, so with 2 pages "ui.1.png" is still in use and "ui.2.png" goes.
        // Comparing the digits with the number written back keeps files that PageFileName could
        // not have made, such as "ui.01.png".
        if (n && static_cast<size_t>(*n) >= pages && std::to_string(*n) == digits) fs::remove(e.path(), ec);
    }
}

// Reads all arguments first, then does the work, and returns the exit status. Options and pictures
// may be mixed in any order; an option with a value that is given twice keeps the later one.
int Run(const std::vector<std::string>& args) {
    sheetpack::Options options;
    std::string out;
    std::string groups;
    std::vector<std::string> inputs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                std::cerr << "sheetpack: " << arg << " needs " << what << "\n";
                return std::nullopt;
            }
            // Moving i on keeps the loop from reading the value as an argument of its own. The
            // value is taken whatever it looks like, so "--out --tight" names a sheet "--tight".
            // arg stays bound to the option and still names it in later messages.
            return args[++i];
        };
        // Prints its own message on either failure and leaves `into` as it was, so the callers
        // only have to return the usage status.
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
            // A power of two shares no bit with the number below it: 1024 & 1023 is 0, while 1000
            // & 999 is 992. Zero would pass too, but the range above starts at 1.
            if ((options.maxSize & (options.maxSize - 1)) != 0) {
                std::cerr << "sheetpack: --max-size must be a power of two, not " << options.maxSize << "\n";
                return kExitUsage;
            }
        } else if (arg == "--groups") {
            const std::optional<std::string> v = value("a file");
            if (!v) return kExitUsage;
            groups = *v;
        } else if (arg == "--tight") {
            // A lone "-" is one character long and counts as a picture's path. A picture whose
            // name starts with a dash has to be given as "./-name.png".
            options.tight = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "sheetpack: unknown option '" << arg << "'\n";
            Usage(std::cerr);
            return kExitUsage;
        } else {
            inputs.push_back(arg);
        }
    }
    // A path that ends in a slash has a folder but no file name, which would leave the pages and
    // the index without a name.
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
        sheetpack::Grouping grouping;
        if (!groups.empty()) grouping = sheetpack::ParseGrouping(ReadText(groups), groups);
        std::vector<sheetpack::Picture> pictures;
        pictures.reserve(inputs.size());
        // Every picture is read and the whole packing done before the first page is written, so a
        // set that does not fit leaves the files of an earlier run alone.
        for (const std::string& in : inputs) pictures.push_back(sheetpack::ReadPng(in));
        const std::vector<sheetpack::Sheet> pages = sheetpack::PackPages(std::move(pictures), grouping, options);

        const fs::path base(out);
        const std::string name = base.filename().string();
        std::vector<std::string> imageNames;
        for (size_t i = 0; i < pages.size(); ++i) {
            // Names are collected in page order, because IndexJson pairs them with the pages by
            // position.
            imageNames.push_back(sheetpack::PageFileName(name, i));
            const std::vector<std::uint8_t> png = sheetpack::EncodePng(pages[i].width, pages[i].height, pages[i].rgba);
            sheetpack::WriteFileAtomically(base.parent_path() / imageNames.back(), png.data(), png.size());
        }
        // The index goes last: it is what the build knows as the output.
        const std::string index = sheetpack::IndexJson(pages, imageNames);
        sheetpack::WriteFileAtomically(base.parent_path() / (name + ".sheet.json"), index.data(), index.size());
        // Old pages go only after the new index is in place; until then the index from the earlier
        // run may still name them.
        RemoveStalePages(base.parent_path(), name, pages.size());
    } catch (const sheetpack::PackError& e) {
        // The packer's messages do not say which sheet was being made, so the output path is put
        // in front.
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
