/*
 * Turns the command line into an Options value and fills in what was not given. ParseOptions walks
 * the arguments once, then makes the checks that involve several options, and last takes the
 * language from the environment and the folders from the Default functions. Bad input throws
 * std::invalid_argument with a message that names the option, so a caller gets either complete
 * options or an exception. Apart from the folder lookups nothing here touches the disk.
 */
#include "app/Options.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace app {

namespace {
// Accepts the text only if all of it is a number: from_chars stops at the first character it
// cannot use, so "12px" fails the end test, and an empty text, a leading space or a plus sign
// fails at once. The bounds passed in must fit an int, because the result is narrowed after the
// range check.
int ParseInt(const std::string& opt, const std::string& s, long long min, long long max) {
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v < min || v > max) {
        throw std::invalid_argument(opt + ": \"" + s + "\" is not a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max));
    }
    return static_cast<int>(v);
}

// Keeps empty parts, so n separators always give n + 1 parts. "1080x" becomes "1080" and "", which
// passes the count check in ParseOptions and is then refused by ParseInt.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        // When no separator is left, at is npos and the length is huge; substr cuts it at the end
        // of the text.
        out.push_back(s.substr(start, at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}
}  // namespace

// Written by hand, apart from the parser: an option added to or changed in ParseOptions has to be
// changed here too.
std::string UsageText() {
    return "Usage: nekonazo [options]\n"
           "       nekonazo --headless --script FILE [options]\n"
           "\n"
           "Player options:\n"
           "  --help                 show this text\n"
           "  --version              show the version\n"
           "  --data-dir DIR         folder for saved progress (default: the user's data folder)\n"
           "  --language NAME        device language: Japanese, English, French, ...\n"
           "  --window WxH           window size in pixels (at least 360x640)\n"
           "  --fullscreen           start full screen (F11 switches)\n"
           "  --mute                 no sound output\n"
           "  --renderer NAME        auto, gpu, software or gl (auto: the graphics card if there is one;\n"
           "                         gl: OpenGL ES 2, drawn as in a browser)\n"
           "  --scene NAME           start in the scene NAME (for example: gallery)\n"
           "\n"
           "Headless runner and tests:\n"
           "  --headless             run without a window, driven by a script\n"
           "  --script FILE          the script (- reads standard input)\n"
           "  --journal FILE         where the journal goes (- is standard output, the default)\n"
           "  --screen WxH           screen size in pixels (default 1080x1920)\n"
           "  --safe-area X,Y,W,H    safe area in pixels, origin bottom-left\n"
           "  --seed N               seed of the game's random numbers\n"
           "  --assets DIR           asset folder\n"
           "  --quit-after-frames N  quit after N frames\n"
           "  --quit-on-scene NAME   quit after the first frame of the scene NAME\n"
           "  --verbose              echo debug log lines to standard error\n";
}

// Options are taken from left to right, so a repeated one overwrites the earlier value.
Options ParseOptions(int argc, char** argv) {
    Options o;
    bool languageGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the argument it returns, so the loop does not read that as an option. It
        // must be called exactly once per value, and it takes the next argument even if that
        // starts with dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        auto size = [&](int& w, int& h) {
            const std::string v = value();
            const auto parts = Split(v, 'x');
            if (parts.size() != 2) throw std::invalid_argument(a + ": \"" + v + "\" is not WxH");
            w = ParseInt(a, parts[0], 1, 16384);
            h = ParseInt(a, parts[1], 1, 16384);
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--script") {
            o.script = value();
        } else if (a == "--journal") {
            o.journal = value();
        } else if (a == "--data-dir") {
            o.dataDir = value();
        } else if (a == "--assets") {
            o.assets = value();
        } else if (a == "--language") {
            o.language = value();
            // An empty name is refused here, though value() accepts one, as when a shell variable
            // in the call is unset.
            if (o.language.empty()) throw std::invalid_argument("--language needs a name");
            languageGiven = true;
        } else if (a == "--screen") {
            size(o.screenW, o.screenH);
        } else if (a == "--window") {
            size(o.windowW, o.windowH);
        } else if (a == "--safe-area") {
            const std::string v = value();
            const auto parts = Split(v, ',');
            // Four parts are needed before parts[0] to parts[3] may be read.
            if (parts.size() != 4) throw std::invalid_argument("--safe-area: \"" + v + "\" is not X,Y,W,H");
            engine::Rect r;
            r.x = static_cast<float>(ParseInt(a, parts[0], 0, 16384));
            r.y = static_cast<float>(ParseInt(a, parts[1], 0, 16384));
            // The origin may be 0, but width and height start at 1, so an empty area is refused.
            r.w = static_cast<float>(ParseInt(a, parts[2], 1, 16384));
            r.h = static_cast<float>(ParseInt(a, parts[3], 1, 16384));
            o.safeArea = r;
        } else if (a == "--seed") {
            const std::string v = value();
            // Parsed apart from ParseInt because a seed may use all 64 bits. The type is unsigned,
            // so a minus sign is refused too.
            uint64_t s = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
            if (ec != std::errc() || p != v.data() + v.size()) throw std::invalid_argument("--seed: \"" + v + "\" is not a whole number");
            o.seed = s;
        } else if (a == "--scene") {
            o.scene = value();
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--renderer") {
            o.renderer = value();
            if (o.renderer != "auto" && o.renderer != "gpu" && o.renderer != "software" && o.renderer != "gl") {
                throw std::invalid_argument("--renderer: \"" + o.renderer + "\" is not auto, gpu, software or gl");
            }
        } else if (a == "--quit-after-frames") {
            o.quitAfterFrames = ParseInt(a, value(), 0, 1'000'000'000);
        } else if (a == "--quit-on-scene") {
            o.quitOnScene = value();
        } else if (a == "--verbose") {
            o.verbose = true;
        } else {
            throw std::invalid_argument("unknown option \"" + a + "\" (see --help)");
        }
    }
    // Help and version are let through without a script, so "--headless --help" is no error.
    if (o.headless && o.script.empty() && !o.help && !o.version) throw std::invalid_argument("--headless needs --script FILE");
    // Checked after the loop because --screen may come after --safe-area. On a 1080 wide screen, x
    // 100 with width 1000 ends at 1100 and is refused.
    if (o.safeArea) {
        const engine::Rect& r = *o.safeArea;
        if (r.x + r.w > static_cast<float>(o.screenW) || r.y + r.h > static_cast<float>(o.screenH)) {
            throw std::invalid_argument("--safe-area lies outside the screen");
        }
    }
    // A language from the command line wins; LANG is read only without one, and an unset LANG
    // counts as empty, which gives English.
    if (!languageGiven) {
        const char* lang = std::getenv("LANG");
        o.language = LanguageFromLocale(lang != nullptr ? lang : "");
    }
    // An empty path means not given, so passing an empty value also selects the default.
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    if (o.assets.empty()) o.assets = DefaultAssetsDir();
    return o;
}

// Compares only the start of the locale, so country and encoding do not matter: "ja_JP.UTF-8"
// matches "ja" and gives Japanese.
std::string LanguageFromLocale(const std::string& locale) {
    struct Entry {
        const char* prefix;
        const char* name;
    };
    // The first match wins, so zh_TW and zh_HK must stand before zh. "zh_CN.UTF-8" passes both and
    // ends at ChineseSimplified.
    static const Entry kTable[] = {
        {"ja", "Japanese"},  {"en", "English"},  {"fr", "French"},     {"de", "German"},   {"es", "Spanish"},
        {"it", "Italian"},   {"pt", "Portuguese"}, {"ru", "Russian"},  {"ko", "Korean"},   {"zh_TW", "ChineseTraditional"},
        {"zh_HK", "ChineseTraditional"}, {"zh", "ChineseSimplified"}, {"nl", "Dutch"}, {"sv", "Swedish"},
        {"fi", "Finnish"},   {"da", "Danish"},   {"nb", "Norwegian"},  {"no", "Norwegian"}, {"pl", "Polish"},
        {"tr", "Turkish"},   {"th", "Thai"},     {"vi", "Vietnamese"}, {"id", "Indonesian"}, {"ar", "Arabic"},
        {"he", "Hebrew"},    {"el", "Greek"},    {"cs", "Czech"},      {"hu", "Hungarian"}, {"uk", "Ukrainian"},
    };
    for (const Entry& e : kTable) {
        // With position 0, rfind can match only at the very start, which makes this a prefix test.
        if (locale.rfind(e.prefix, 0) == 0) return e.name;
    }
    // Reached when no prefix fits. The plain C locales, "C.UTF-8" among them, mean English; any
    // other text gives Unknown.
    return locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0 ? "English" : "Unknown";
}

// Tries XDG_DATA_HOME, then HOME, then a folder relative to the working directory. The path is
// only put together here, not created.
std::filesystem::path DefaultDataDir() {
    // A relative XDG_DATA_HOME is ignored, as it would move the saves with the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "nekonazo";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "nekonazo";
    }
    return std::filesystem::path("nekonazo-data");
}

// Prefers the folder beside the program to the installed one. If neither exists it still returns
// the first, so the result need not be a folder.
std::filesystem::path AssetsDirFor(const std::filesystem::path& exe) {
    const std::filesystem::path beside = exe.parent_path() / "assets";
    // With an error code, is_directory answers false on a failure instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(beside, ec)) return beside;
    // Normalised as text, so any ".." steps in the joined path are folded away without looking at
    // the disk.
    const std::filesystem::path installed = (exe.parent_path() / NEKONAZO_INSTALLED_ASSETS).lexically_normal();
    if (std::filesystem::is_directory(installed, ec)) return installed;
    return beside;
}

std::filesystem::path DefaultAssetsDir() {
    std::error_code ec;
    // On Linux this link leads to the running program's file, so the assets are found whatever the
    // working directory is. If it cannot be read, a relative "assets" is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "assets";
    return AssetsDirFor(exe);
}

}  // namespace app
