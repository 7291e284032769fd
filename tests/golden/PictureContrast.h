#pragma once
// The contrast of the words painted into the pictures (the <text> elements of
// the SVG sources under assets/images) against what lies behind them, as the
// WCAG reckons it (ContrastFigure.h).
//
// A picture is rendered as the build renders it (rsvg-convert at its own
// size, which is its size in pixels of the 1080 x 1920 reference screen), as
// it is and with its words restyled: filled white and filled black (both
// without an outline) and unfilled. What shows where a word is unfilled is
// what it is read against:
// - An outline that reaches at least one phone unit out of the glyphs is a
//   halo, the word's own ground: unfilled, the word keeps it, widened over
//   the whole glyph, so that the word is read against its halo also where
//   its strokes are thicker than the halo reaches into them.
// - A narrower outline is part of the letters (as the WCAG reads bordered
//   letters): it goes with the fill, and the word is read against what lies
//   behind both.
// - A word drawn more than once from a definition (<use>) is read in its
//   last drawing; the drawings under it (a halo, a shadow, an outline) stay
//   when that one goes, and are left out of the white and black pictures.
//
// The words of a picture are measured together where their glyphs keep
// apart. Every word is also filled in a colour of its own (a key), read back
// at each pixel from how the key picture stands between the black and the
// white one, so that a translucent cover over a word does not hide whose
// glyph a pixel is. Words whose glyphs come near each other are measured
// again in later rounds, apart.
//
// Where a picture is transparent behind a glyph, what shows there is the
// screen the picture is drawn on: the figure there is the worse of a white and
// a black ground, so a word brings its own ground or halo.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/golden/ContrastFigure.h"

extern char** environ;

namespace golden {

// ---------------------------------------------------------------------------
// The SVG source: a small reader of its elements, enough to find the <text>
// elements, their inherited font and transforms, and to restyle them.

struct SvgElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    int parent = -1;
    // Where the start tag's closing ">" or "/>" begins.
    size_t tagClose = 0;
    // Where the value of the element's own style attribute ends (before its
    // closing quote), if it has one.
    std::optional<size_t> styleEnd;
    // The character data of the element and its descendants.
    std::string characters;
};

struct SvgDocument {
    std::string source;
    std::vector<SvgElement> elements;
};

namespace svg_detail {

inline std::string DecodeEntities(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t end = s.find(';', i);
        if (end == std::string::npos) throw std::runtime_error("an unterminated character reference");
        const std::string name = s.substr(i + 1, end - i - 1);
        static const std::map<std::string, std::string> kNamed = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
        if (const auto it = kNamed.find(name); it != kNamed.end()) {
            out += it->second;
        } else if (!name.empty() && name[0] == '#') {
            const unsigned long cp = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                                         ? std::stoul(name.substr(2), nullptr, 16)
                                         : std::stoul(name.substr(1));
            // UTF-8.
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (cp >> 18));
                out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        } else {
            throw std::runtime_error("an unknown character reference &" + name + ";");
        }
        i = end;
    }
    return out;
}

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace svg_detail

// Reads the elements of an SVG source; throws std::runtime_error where it
// is not well formed.
inline SvgDocument ParseSvg(std::string source) {
    using svg_detail::IsSpace;
    SvgDocument doc;
    doc.source = std::move(source);
    const std::string& s = doc.source;
    std::vector<int> open;
    size_t i = 0;
    const auto skipTo = [&](const char* end) {
        const size_t at = s.find(end, i);
        if (at == std::string::npos) throw std::runtime_error(std::string("no ") + end + " after offset " + std::to_string(i));
        i = at + std::strlen(end);
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            const size_t next = s.find('<', i);
            const std::string chars = svg_detail::DecodeEntities(s.substr(i, next == std::string::npos ? std::string::npos : next - i));
            for (int e : open) doc.elements[static_cast<size_t>(e)].characters += chars;
            i = next == std::string::npos ? s.size() : next;
            continue;
        }
        if (s.compare(i, 4, "<!--") == 0) {
            skipTo("-->");
        } else if (s.compare(i, 9, "<![CDATA[") == 0) {
            const size_t start = i + 9;
            skipTo("]]>");
            const std::string chars = s.substr(start, i - 3 - start);
            for (int e : open) doc.elements[static_cast<size_t>(e)].characters += chars;
        } else if (s.compare(i, 2, "<?") == 0) {
            skipTo("?>");
        } else if (s.compare(i, 2, "<!") == 0) {
            skipTo(">");
        } else if (s.compare(i, 2, "</") == 0) {
            const size_t end = s.find('>', i);
            if (end == std::string::npos) throw std::runtime_error("an unterminated end tag");
            std::string name = s.substr(i + 2, end - i - 2);
            while (!name.empty() && IsSpace(name.back())) name.pop_back();
            if (open.empty() || doc.elements[static_cast<size_t>(open.back())].name != name) {
                throw std::runtime_error("</" + name + "> closes no open <" + name + ">");
            }
            open.pop_back();
            i = end + 1;
        } else {
            SvgElement e;
            e.parent = open.empty() ? -1 : open.back();
            size_t j = i + 1;
            while (j < s.size() && !IsSpace(s[j]) && s[j] != '>' && s[j] != '/') ++j;
            e.name = s.substr(i + 1, j - i - 1);
            bool selfClosing = false;
            for (;;) {
                while (j < s.size() && IsSpace(s[j])) ++j;
                if (j >= s.size()) throw std::runtime_error("an unterminated <" + e.name + ">");
                if (s[j] == '>') {
                    e.tagClose = j;
                    i = j + 1;
                    break;
                }
                if (s.compare(j, 2, "/>") == 0) {
                    e.tagClose = j;
                    selfClosing = true;
                    i = j + 2;
                    break;
                }
                const size_t eq = s.find('=', j);
                if (eq == std::string::npos) throw std::runtime_error("an attribute without a value in <" + e.name + ">");
                std::string key = s.substr(j, eq - j);
                while (!key.empty() && IsSpace(key.back())) key.pop_back();
                size_t q = eq + 1;
                while (q < s.size() && IsSpace(s[q])) ++q;
                if (q >= s.size() || (s[q] != '"' && s[q] != '\'')) {
                    throw std::runtime_error("an unquoted attribute " + key + " in <" + e.name + ">");
                }
                const size_t close = s.find(s[q], q + 1);
                if (close == std::string::npos) throw std::runtime_error("an unterminated attribute " + key);
                e.attributes[key] = svg_detail::DecodeEntities(s.substr(q + 1, close - q - 1));
                if (key == "style") e.styleEnd = close;
                j = close + 1;
            }
            doc.elements.push_back(std::move(e));
            if (!selfClosing) open.push_back(static_cast<int>(doc.elements.size()) - 1);
        }
    }
    if (!open.empty()) throw std::runtime_error("<" + doc.elements[static_cast<size_t>(open.back())].name + "> is never closed");
    if (doc.elements.empty() || doc.elements[0].name != "svg") throw std::runtime_error("no <svg> element");
    return doc;
}

// A property of an element as it is set on the element itself, in its style
// attribute or as a presentation attribute.
inline std::optional<std::string> OwnProperty(const SvgElement& e, const std::string& name) {
    if (const auto st = e.attributes.find("style"); st != e.attributes.end()) {
        std::istringstream decls(st->second);
        std::string decl;
        std::optional<std::string> found;
        while (std::getline(decls, decl, ';')) {
            const size_t colon = decl.find(':');
            if (colon == std::string::npos) continue;
            std::string key = decl.substr(0, colon);
            std::string value = decl.substr(colon + 1);
            const auto trim = [](std::string& t) {
                while (!t.empty() && svg_detail::IsSpace(t.front())) t.erase(t.begin());
                while (!t.empty() && svg_detail::IsSpace(t.back())) t.pop_back();
            };
            trim(key);
            trim(value);
            if (key == name) found = value;
        }
        if (found) return found;
    }
    if (const auto a = e.attributes.find(name); a != e.attributes.end()) return a->second;
    return std::nullopt;
}

// The ways an element is drawn: each a chain of elements from it up to the
// root, through the <use> elements that draw it where it lies in <defs>
// or a <symbol>. None for what is never drawn (unused definitions, clip
// paths, masks, patterns, markers).
inline std::vector<std::vector<int>> DrawnChains(const SvgDocument& doc, int element, int depth = 0) {
    if (depth > 16) throw std::runtime_error("<use> elements nest too deep");
    std::vector<std::vector<int>> out;
    std::vector<int> chain;
    for (int e = element; e >= 0; e = doc.elements[static_cast<size_t>(e)].parent) {
        const SvgElement& el = doc.elements[static_cast<size_t>(e)];
        if (el.name == "clipPath" || el.name == "mask" || el.name == "pattern" || el.name == "marker") return {};
        chain.push_back(e);
        if (el.name == "defs" || el.name == "symbol") {
            // Drawn only where a <use> names it or one of its ancestors
            // below the definitions.
            for (size_t c = 0; c + 1 < chain.size(); ++c) {
                const auto id = doc.elements[static_cast<size_t>(chain[c])].attributes.find("id");
                if (id == doc.elements[static_cast<size_t>(chain[c])].attributes.end()) continue;
                for (size_t u = 0; u < doc.elements.size(); ++u) {
                    const SvgElement& use = doc.elements[u];
                    if (use.name != "use") continue;
                    auto href = use.attributes.find("href");
                    if (href == use.attributes.end()) href = use.attributes.find("xlink:href");
                    if (href == use.attributes.end() || href->second != "#" + id->second) continue;
                    for (std::vector<int> up : DrawnChains(doc, static_cast<int>(u), depth + 1)) {
                        std::vector<int> whole(chain.begin(), chain.begin() + static_cast<long>(c) + 1);
                        whole.insert(whole.end(), up.begin(), up.end());
                        out.push_back(std::move(whole));
                    }
                }
            }
            return out;
        }
    }
    out.push_back(std::move(chain));
    return out;
}

// The property as a chain inherits it.
inline std::optional<std::string> InheritedProperty(const SvgDocument& doc, const std::vector<int>& chain, const std::string& name) {
    for (int e : chain) {
        if (auto v = OwnProperty(doc.elements[static_cast<size_t>(e)], name)) return v;
    }
    return std::nullopt;
}

namespace svg_detail {

// A length in user units: a number, optionally in px.
inline double Length(const std::string& text, const std::string& what) {
    size_t used = 0;
    double v = 0.0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        throw std::runtime_error(what + " \"" + text + "\" is no length");
    }
    std::string unit = text.substr(used);
    while (!unit.empty() && IsSpace(unit.back())) unit.pop_back();
    if (!unit.empty() && unit != "px") throw std::runtime_error(what + " \"" + text + "\" is in a unit this test does not reckon");
    return v;
}

// The linear part (a b c d of matrix(a b c d e f)) of a transform.
struct Linear {
    double a = 1, b = 0, c = 0, d = 1;
    Linear Then(const Linear& m) const {  // this * m
        return {a * m.a + c * m.b, b * m.a + d * m.b, a * m.c + c * m.d, b * m.c + d * m.d};
    }
    double Scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

inline Linear ParseTransform(const std::string& t) {
    Linear out;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (IsSpace(t[i]) || t[i] == ',')) ++i;
        if (i >= t.size()) break;
        const size_t open = t.find('(', i);
        const size_t close = open == std::string::npos ? open : t.find(')', open);
        if (close == std::string::npos) throw std::runtime_error("a transform \"" + t + "\" not understood");
        std::string name = t.substr(i, open - i);
        while (!name.empty() && IsSpace(name.back())) name.pop_back();
        std::vector<double> args;
        std::string list = t.substr(open + 1, close - open - 1);
        for (char& ch : list) {
            if (ch == ',') ch = ' ';
        }
        std::istringstream in(list);
        double v = 0;
        while (in >> v) args.push_back(v);
        const double pi = std::acos(-1.0);
        Linear m;
        if (name == "matrix" && args.size() == 6) {
            m = {args[0], args[1], args[2], args[3]};
        } else if (name == "translate" && !args.empty()) {
        } else if (name == "scale" && !args.empty()) {
            m = {args[0], 0, 0, args.size() > 1 ? args[1] : args[0]};
        } else if (name == "rotate" && !args.empty()) {
            const double r = args[0] * pi / 180.0;
            m = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r)};
        } else if (name == "skewX" && args.size() == 1) {
            m = {1, 0, std::tan(args[0] * pi / 180.0), 1};
        } else if (name == "skewY" && args.size() == 1) {
            m = {1, std::tan(args[0] * pi / 180.0), 0, 1};
        } else {
            throw std::runtime_error("a transform \"" + t + "\" not understood");
        }
        out = out.Then(m);
        i = close + 1;
    }
    return out;
}

// The scale from a chain's user units to the picture's pixels.
inline double ChainScale(const SvgDocument& doc, const std::vector<int>& chain) {
    Linear m;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const SvgElement& e = doc.elements[static_cast<size_t>(*it)];
        if (e.name == "svg") {
            const auto vb = e.attributes.find("viewBox");
            const auto w = e.attributes.find("width");
            const auto h = e.attributes.find("height");
            if (vb != e.attributes.end() && w != e.attributes.end() && h != e.attributes.end()) {
                std::string list = vb->second;
                for (char& ch : list) {
                    if (ch == ',') ch = ' ';
                }
                std::istringstream in(list);
                double x = 0, y = 0, vw = 0, vh = 0;
                in >> x >> y >> vw >> vh;
                if (vw <= 0 || vh <= 0) throw std::runtime_error("a viewBox \"" + vb->second + "\" not understood");
                // preserveAspectRatio's default: the smaller scale on both axes.
                const double k = std::min(Length(w->second, "width") / vw, Length(h->second, "height") / vh);
                m = m.Then({k, 0, 0, k});
            }
        }
        if (const auto t = e.attributes.find("transform"); t != e.attributes.end()) m = m.Then(ParseTransform(t->second));
    }
    return m.Scale();
}

}  // namespace svg_detail

// An outline reaching at least this far out of the glyphs (one phone unit)
// is a halo, the ground the word is read against; a narrower one is part of
// the letters (WCAG's reading of bordered letters), and the word is read
// against what lies behind the pair.
inline constexpr double kHaloReach = 3.0;

// A word painted into a picture.
struct PictureWord {
    // The index of its <text> element among the document's elements.
    int element = -1;
    std::string words;
    // Its font size in user units, in pixels of the picture (the reference
    // screen) and in phone units.
    double userSize = 0.0;
    double pixelSize = 0.0;
    double units = 0.0;
    bool bold = false;
    bool large = false;
    // How far its outline reaches out of the glyphs, in pixels (the widest
    // where it is drawn more than once), 0 without one.
    double outlineReach = 0.0;
    bool halo() const { return outlineReach >= kHaloReach; }
    // Drawn at all.
    bool drawn = false;
    // A word drawn more than once from its definition is read in its last
    // drawing, over the others (its halo, shadow or outline): the <use>
    // element of that drawing and those of the others; -1 and none for a
    // word drawn once.
    int topUse = -1;
    std::vector<int> underUses;
    // Glyph pixels measured; 0 when nothing of it shows.
    int glyphPixels = 0;
    double ratio = 0.0;
    double median = 0.0;
    // The share of its glyph pixels behind which the picture is (partly)
    // transparent, where the screen's ground shows.
    double onScreenGround = 0.0;
    double required() const { return RequiredRatio(large); }
    bool shows() const { return glyphPixels > 0; }
    bool passes() const { return shows() && ratio >= required(); }
};

// The words of a document, with their sizes on the reference screen.
inline std::vector<PictureWord> FindWords(const SvgDocument& doc) {
    using namespace svg_detail;
    std::vector<PictureWord> out;
    for (size_t i = 0; i < doc.elements.size(); ++i) {
        if (doc.elements[i].name != "text") continue;
        PictureWord word;
        word.element = static_cast<int>(i);
        word.words = doc.elements[i].characters;
        std::vector<std::vector<int>> chains = DrawnChains(doc, word.element);
        word.drawn = !chains.empty();
        // In the order they are painted: by their <use> elements, the
        // outermost first.
        const auto uses = [&](const std::vector<int>& chain) {
            std::vector<int> u;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                if (doc.elements[static_cast<size_t>(*it)].name == "use") u.push_back(*it);
            }
            return u;
        };
        std::sort(chains.begin(), chains.end(), [&](const auto& a, const auto& b) { return uses(a) < uses(b); });
        if (chains.size() > 1) {
            word.topUse = uses(chains.back()).front();
            for (size_t c = 0; c + 1 < chains.size(); ++c) {
                const int outer = uses(chains[c]).front();
                if (outer == word.topUse) {
                    throw std::runtime_error("\"" + word.words + "\" is drawn more than once through one <use>, which this test does not reckon");
                }
                if (std::find(word.underUses.begin(), word.underUses.end(), outer) == word.underUses.end()) {
                    word.underUses.push_back(outer);
                }
            }
        }
        for (size_t c = 0; c < chains.size(); ++c) {
            const std::vector<int>& chain = chains[c];
            const double scale = ChainScale(doc, chain);
            const std::string stroke = InheritedProperty(doc, chain, "stroke").value_or("none");
            if (stroke != "none" && stroke != "transparent") {
                const std::optional<std::string> width = InheritedProperty(doc, chain, "stroke-width");
                word.outlineReach = std::max(word.outlineReach, (width ? Length(*width, "stroke-width") : 1.0) * scale / 2.0);
            }
            // The size of the drawing that is read.
            if (c + 1 < chains.size()) continue;
            const std::optional<std::string> size = InheritedProperty(doc, chain, "font-size");
            word.userSize = size ? Length(*size, "font-size") : 16.0;
            word.pixelSize = word.userSize * scale;
            const std::string weight = InheritedProperty(doc, chain, "font-weight").value_or("normal");
            word.bold = weight == "bold" || weight == "bolder" || std::atoi(weight.c_str()) >= 700;
        }
        word.units = PhoneUnits(word.pixelSize, 1080.0);
        word.large = IsLargeText(word.units, word.bold);
        out.push_back(std::move(word));
    }
    return out;
}

// The source with the given elements restyled: each gets `style` declared
// last in its own style, where it wins over its attributes and what it
// inherits.
inline std::string Restyled(const SvgDocument& doc, std::vector<std::pair<int, std::string>> styles) {
    struct Edit {
        size_t at;
        std::string text;
    };
    std::vector<Edit> edits;
    for (const auto& [element, style] : styles) {
        const SvgElement& e = doc.elements[static_cast<size_t>(element)];
        if (e.styleEnd) {
            edits.push_back({*e.styleEnd, ";" + style});
        } else {
            edits.push_back({e.tagClose, " style=\"" + style + "\""});
        }
    }
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    std::string out = doc.source;
    for (const Edit& e : edits) out.insert(e.at, e.text);
    return out;
}

// ---------------------------------------------------------------------------
// Rendering.

// Decodes a PNG file into straight-alpha RGBA; defined with the stb decoder
// in one test source.
Picture ReadPngPicture(const std::filesystem::path& file);

// Renders an SVG source with rsvg-convert, as the build does, through files
// in `dir` named after `stem`.
inline Picture RenderSvg(const std::string& rsvg, const std::string& source, const std::filesystem::path& dir,
                         const std::string& stem) {
    const std::filesystem::path in = dir / (stem + ".svg");
    const std::filesystem::path out = dir / (stem + ".png");
    const std::filesystem::path err = dir / (stem + ".err");
    {
        std::ofstream f(in, std::ios::binary);
        f << source;
        if (!f) throw std::runtime_error(in.string() + ": cannot be written");
    }
    std::vector<std::string> args = {rsvg, "--format", "png", "--output", out.string(), in.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions{};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, rsvg.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(rsvg + " cannot be started: " + std::strerror(spawned));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream e(err);
        std::stringstream said;
        said << e.rdbuf();
        throw std::runtime_error(rsvg + " failed on " + stem + ": " + said.str());
    }
    return ReadPngPicture(out);
}

// Runs `jobs` on as many threads as the machine has.
inline void RunParallel(const std::vector<std::function<void()>>& jobs) {
    std::atomic<size_t> next{0};
    std::vector<std::string> errors(jobs.size());
    const size_t threads = std::max<size_t>(1, std::min<size_t>(std::thread::hardware_concurrency(), jobs.size()));
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) {
        pool.emplace_back([&]() {
            for (size_t i = next++; i < jobs.size(); i = next++) {
                try {
                    jobs[i]();
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            }
        });
    }
    for (std::thread& t : pool) t.join();
    for (const std::string& e : errors) {
        if (!e.empty()) throw std::runtime_error(e);
    }
}

// ---------------------------------------------------------------------------
// Measuring.

namespace svg_detail {

// Premultiplied channel c of a straight-alpha pixel, 0..255.
inline double Premultiplied(const uint8_t* p, int c) { return p[c] * (p[3] / 255.0); }

inline int PremultipliedSpread(const uint8_t* white, const uint8_t* black) {
    int most = 0;
    for (int c = 0; c < 3; ++c) {
        most = std::max(most, static_cast<int>(std::lround(std::fabs(Premultiplied(white, c) - Premultiplied(black, c)))));
    }
    return most;
}

// The contrast of a glyph pixel against what is behind it, on the worse of
// a white and a black ground where the picture lets the ground through.
inline double RatioOnGround(const uint8_t* word, const uint8_t* behind) {
    double worst = 1e9;
    for (const double ground : {0.0, 255.0}) {
        double t[3];
        double g[3];
        for (int c = 0; c < 3; ++c) {
            t[c] = Premultiplied(word, c) + ground * (1.0 - word[3] / 255.0);
            g[c] = Premultiplied(behind, c) + ground * (1.0 - behind[3] / 255.0);
        }
        worst = std::min(worst, ContrastRatio(Luminance(t[0], t[1], t[2]), Luminance(g[0], g[1], g[2])));
    }
    return worst;
}

// Key colours: the levels 0, 51 ... 255 on each channel.
inline constexpr int kKeyLevels = 6;
inline constexpr int kKeyStep = 255 / (kKeyLevels - 1);

inline std::string KeyColour(size_t k) {
    char buf[8];
    const int r = static_cast<int>(k % kKeyLevels) * kKeyStep;
    const int g = static_cast<int>(k / kKeyLevels % kKeyLevels) * kKeyStep;
    const int b = static_cast<int>(k / (kKeyLevels * kKeyLevels)) * kKeyStep;
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
    return buf;
}

// The key a pixel of the key picture shows, read against the white and the
// black picture; -1 where it is no clear key.
inline int ReadKey(const uint8_t* key, const uint8_t* white, const uint8_t* black, size_t keys) {
    int level[3];
    for (int c = 0; c < 3; ++c) {
        const double span = Premultiplied(white, c) - Premultiplied(black, c);
        if (span < kShowsFrom) return -1;
        const double v = 255.0 * (Premultiplied(key, c) - Premultiplied(black, c)) / span;
        const double l = v / kKeyStep;
        level[c] = static_cast<int>(std::lround(l));
        if (std::fabs(l - level[c]) > 0.35 || level[c] < 0 || level[c] >= kKeyLevels) return -1;
    }
    const size_t k = static_cast<size_t>(level[0] + level[1] * kKeyLevels + level[2] * kKeyLevels * kKeyLevels);
    return k < keys ? static_cast<int>(k) : -1;
}

}  // namespace svg_detail

// A word unfilled: its halo (an outline wide enough to be its ground)
// widened over the whole glyph, a narrower outline gone with the fill.
inline std::string UnfilledStyle(const PictureWord& word) {
    if (!word.halo()) return "fill:none;stroke:none";
    // A halo widened over the whole glyph: wider than any stroke of a glyph
    // at its size.
    std::ostringstream s;
    s << "fill:none;stroke-width:" << word.userSize;
    return s.str();
}

struct PictureReport {
    std::string file;
    std::vector<PictureWord> words;
};

// Measures the words of the SVG files given (paths), rendering in `dir`.
inline std::vector<PictureReport> MeasurePictures(const std::string& rsvg, const std::vector<std::filesystem::path>& files,
                                                  const std::filesystem::path& dir) {
    using namespace svg_detail;
    // A round: words restyled together, and the pictures of them in their
    // key, white, black and unfilled.
    struct Round {
        std::vector<size_t> members;
        std::array<Picture, 4> pictures;
    };
    struct File {
        SvgDocument doc;
        std::vector<PictureWord> words;
        Picture seen;
        std::vector<Round> rounds;
        // Each word's glyph candidates in the first round, and their box
        // with a margin.
        std::vector<std::vector<Candidate>> first;
        std::vector<Box> boxes;
    };
    std::vector<File> work(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
        std::ifstream in(files[f], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) throw std::runtime_error(files[f].string() + ": cannot be read");
        try {
            work[f].doc = ParseSvg(text.str());
            work[f].words = FindWords(work[f].doc);
        } catch (const std::exception& e) {
            throw std::runtime_error(files[f].string() + ": " + e.what());
        }
    }

    // The source with the words of `members` drawn in their own colour (the
    // key), white, black or unfilled.
    enum Variant { kKey, kWhite, kBlack, kUnfilled };
    const auto styled = [&](const File& file, const std::vector<size_t>& members, int variant) {
        std::set<std::pair<int, std::string>> edits;
        for (size_t m : members) {
            const PictureWord& word = file.words[m];
            if (variant == kUnfilled) {
                // A word drawn more than once goes in its last drawing, over
                // the others.
                if (word.topUse >= 0) {
                    edits.insert({word.topUse, "display:none"});
                } else {
                    edits.insert({word.element, UnfilledStyle(word)});
                }
                continue;
            }
            const std::string fill = variant == kKey ? KeyColour(m) : variant == kWhite ? "#FFFFFF" : "#000000";
            edits.insert({word.element, "fill:" + fill + ";fill-opacity:1;stroke:none"});
            for (int u : word.underUses) edits.insert({u, "display:none"});
        }
        return Restyled(file.doc, {edits.begin(), edits.end()});
    };
    const auto renderRounds = [&](size_t from) {
        std::vector<std::function<void()>> jobs;
        for (size_t f = 0; f < work.size(); ++f) {
            File& file = work[f];
            if (from == 0 && !file.words.empty()) {
                jobs.push_back([&, f]() { file.seen = RenderSvg(rsvg, file.doc.source, dir, std::to_string(f) + "-seen"); });
            }
            for (size_t r = from; r < file.rounds.size(); ++r) {
                for (int v = kKey; v <= kUnfilled; ++v) {
                    const std::string stem = std::to_string(f) + "-" + std::to_string(r) + "-" + std::to_string(v);
                    jobs.push_back([&, f, r, v, stem]() {
                        file.rounds[r].pictures[static_cast<size_t>(v)] =
                            RenderSvg(rsvg, styled(file, file.rounds[r].members, v), dir, stem);
                    });
                }
            }
        }
        RunParallel(jobs);
    };
    // The glyph candidates of each member of a round, told apart by the key.
    const auto candidatesOf = [&](const File& file, const Round& round) {
        const auto& [key, white, black, unfilled] = round.pictures;
        std::vector<std::vector<Candidate>> out(file.words.size());
        for (const Picture* p : {&key, &white, &black, &unfilled}) {
            if (p->w != file.seen.w || p->h != file.seen.h) throw std::runtime_error("the restyled pictures differ in size");
        }
        for (int y = 0; y < white.h; ++y) {
            for (int x = 0; x < white.w; ++x) {
                const int spread = PremultipliedSpread(white.At(x, y), black.At(x, y));
                if (spread < kShowsFrom) continue;
                const int k = ReadKey(key.At(x, y), white.At(x, y), black.At(x, y), file.words.size());
                if (k >= 0 && std::find(round.members.begin(), round.members.end(), static_cast<size_t>(k)) != round.members.end()) {
                    out[static_cast<size_t>(k)].push_back({x, y, spread});
                }
            }
        }
        return out;
    };
    const auto measure = [](PictureWord& word, const std::vector<Candidate>& candidates, const Picture& seen, const Picture& behind) {
        int throughGround = 0;
        const GlyphFigure g = FigureOf(candidates, [&](int x, int y) {
            const uint8_t* b = behind.At(x, y);
            throughGround += b[3] < 250 ? 1 : 0;
            return RatioOnGround(seen.At(x, y), b);
        });
        word.glyphPixels = g.glyphPixels;
        word.ratio = g.ratio;
        word.median = g.median;
        word.onScreenGround = g.glyphPixels > 0 ? static_cast<double>(throughGround) / g.glyphPixels : 0.0;
    };

    // The first round: every word of a picture at once.
    for (File& file : work) {
        if (file.words.empty()) continue;
        Round all;
        for (size_t i = 0; i < file.words.size(); ++i) all.members.push_back(i);
        file.rounds.push_back(std::move(all));
    }
    renderRounds(0);

    for (File& file : work) {
        if (file.words.empty()) continue;
        const size_t n = file.words.size();
        file.first = candidatesOf(file, file.rounds[0]);
        file.boxes.assign(n, Box{});
        for (size_t i = 0; i < n; ++i) {
            if (file.first[i].empty()) continue;
            Box b{file.seen.w, file.seen.h, 0, 0};
            for (const Candidate& c : file.first[i]) {
                b = {std::min(b.x0, c.x), std::min(b.y0, c.y), std::max(b.x1, c.x + 1), std::max(b.y1, c.y + 1)};
            }
            // Soft edges, and a halo widened half the font size out of the
            // glyphs when the word is unfilled.
            const PictureWord& word = file.words[i];
            const bool widened = word.halo() && word.topUse < 0;
            const int margin = 2 + static_cast<int>(std::ceil(widened ? word.pixelSize / 2 : word.pixelSize / 10));
            file.boxes[i] = {b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin};
        }
        // Words that go together: those drawn through the same <use>.
        std::vector<std::vector<size_t>> units;
        std::map<int, size_t> unitOfUse;
        for (size_t i = 0; i < n; ++i) {
            const int use = file.words[i].topUse;
            if (use >= 0 && unitOfUse.count(use) != 0) {
                units[unitOfUse[use]].push_back(i);
                continue;
            }
            if (use >= 0) unitOfUse[use] = units.size();
            units.push_back({i});
        }
        const auto shows = [&](const std::vector<size_t>& unit) {
            return std::all_of(unit.begin(), unit.end(), [&](size_t i) { return !file.first[i].empty(); });
        };
        const auto meet = [&](const std::vector<size_t>& a, const std::vector<size_t>& b) {
            for (size_t i : a) {
                for (size_t j : b) {
                    if (!file.first[i].empty() && !file.first[j].empty() && file.boxes[i].Meets(file.boxes[j])) return true;
                }
            }
            return false;
        };
        // A word measured with the others is right where no other word's
        // glyphs come near its own; the rest are measured again in rounds
        // of words that keep apart, and a word that did not show among the
        // others alone.
        std::vector<std::vector<size_t>> again;
        for (size_t u = 0; u < units.size(); ++u) {
            bool apart = shows(units[u]);
            for (size_t v = 0; v < units.size() && apart; ++v) {
                if (v != u && meet(units[u], units[v])) apart = false;
            }
            if (apart) {
                for (size_t i : units[u]) measure(file.words[i], file.first[i], file.seen, file.rounds[0].pictures[kUnfilled]);
            } else {
                again.push_back(units[u]);
            }
        }
        std::vector<std::vector<std::vector<size_t>>> packed;
        for (const auto& unit : again) {
            bool placed = false;
            for (auto& round : packed) {
                if (!shows(unit) || !shows(round.front())) continue;
                if (std::none_of(round.begin(), round.end(), [&](const auto& other) { return meet(unit, other); })) {
                    round.push_back(unit);
                    placed = true;
                    break;
                }
            }
            if (!placed) packed.push_back({unit});
        }
        for (const auto& round : packed) {
            Round r;
            for (const auto& unit : round) r.members.insert(r.members.end(), unit.begin(), unit.end());
            file.rounds.push_back(std::move(r));
        }
    }
    renderRounds(1);

    std::vector<PictureReport> out;
    for (size_t f = 0; f < work.size(); ++f) {
        File& file = work[f];
        for (size_t r = 1; r < file.rounds.size(); ++r) {
            const std::vector<std::vector<Candidate>> candidates = candidatesOf(file, file.rounds[r]);
            for (size_t i : file.rounds[r].members) {
                measure(file.words[i], candidates[i], file.seen, file.rounds[r].pictures[kUnfilled]);
            }
        }
        out.push_back({files[f].string(), std::move(file.words)});
    }
    return out;
}

}  // namespace golden
