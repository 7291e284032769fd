/*
 * Turns the lines a program printed, and its journal, into figures per scene. ScenesEntered gives
 * the loads and ParseDecodedLine reads one printed line; SummarisePictures joins the two by scene
 * name and keeps the entries of the line with the largest total, from which LargestEntries prints.
 * A line that starts right but reads wrong is recorded with its reason and does not stop the pass.
 * Nothing is kept between calls, and both streams are read on to their end, so a stream serves one
 * pass.
 */
#include "bench/decoded_pictures.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <nlohmann/json.hpp>

namespace bench {

namespace {

constexpr std::string_view kPrefix = "decoded pictures after ";
constexpr std::string_view kScaledName = "scaled copies";
constexpr std::string_view kKiB = " KiB";

ParsedLine Malformed(std::string why) {
    ParsedLine p;
    p.kind = LineKind::Malformed;
    p.why = std::move(why);
    return p;
}

// A whole number of digits only, all of `text`.
bool ReadCount(std::string_view text, long& out) {
    // The first character is checked here because from_chars would take a leading minus sign for a
    // signed type.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, out);
    // Stopping short of `end` turns away text such as "12a"; a number too large for a long comes
    // back as an error code and fails too.
    return ec == std::errc() && p == end;
}

// "N KiB" at the end of `text`: the number, and what stands before it.
bool ReadKiBAtEnd(std::string_view text, long& kib, std::string_view& before) {
    if (text.size() <= kKiB.size() || text.substr(text.size() - kKiB.size()) != kKiB) return false;
    text.remove_suffix(kKiB.size());
    // Splitting at the last space keeps names that hold spaces: "scaled copies 12 KiB" gives 12
    // and "scaled copies". With no space, as in "12 KiB", the name is empty, and ParseDecodedLine
    // turns that down for want of a '#'.
    const size_t space = text.rfind(' ');
    const std::string_view number = space == std::string_view::npos ? text : text.substr(space + 1);
    if (!ReadCount(number, kib)) return false;
    before = space == std::string_view::npos ? std::string_view{} : text.substr(0, space);
    return true;
}

bool HasSpace(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

ParsedLine ParseDecodedLine(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // A default ParsedLine is of kind Other, so unrelated output is passed over without a
    // complaint. From here on every failure is Malformed.
    if (text.substr(0, kPrefix.size()) != kPrefix) return {};
    text.remove_prefix(kPrefix.size());

    const size_t colon = text.find(": ");
    if (colon == std::string_view::npos) return Malformed("no \": \" after the scene");
    const std::string_view scene = text.substr(0, colon);
    if (scene.empty() || HasSpace(scene)) return Malformed("no scene name");
    text.remove_prefix(colon + 2);

    const size_t open = text.find(" KiB (");
    if (open == std::string_view::npos) return Malformed("no \"TOTAL KiB (\"");
    long total = 0;
    if (!ReadCount(text.substr(0, open), total)) return Malformed("the total is not a whole number");
    text.remove_prefix(open + 6);
    if (text.empty() || text.back() != ')') return Malformed("the entries do not end with \")\"");
    text.remove_suffix(1);

    ParsedLine p;
    p.kind = LineKind::Decoded;
    p.line.scene = std::string(scene);
    p.line.totalKib = total;
    long sum = 0;
    // With nothing between the brackets the loop does not run, and only a total of 0 then passes
    // the sum check.
    while (!text.empty()) {
        const size_t comma = text.find(", ");
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 2);
        // Without this check a trailing ", " would leave `text` empty and end the loop as if the
        // list were complete.
        if (comma != std::string_view::npos && text.empty()) return Malformed("an empty entry at the end");
        // Looks at the entry before this one: the scaled copies may only come last, which also
        // rules out a second such entry.
        if (!p.line.entries.empty() && p.line.entries.back().scaledCopies) {
            return Malformed("an entry after the scaled copies");
        }
        DecodedEntry e;
        std::string_view name;
        if (!ReadKiBAtEnd(item, e.kib, name)) return Malformed("entry \"" + std::string(item) + "\" is not NAME N KiB");
        if (name == kScaledName) {
            e.scaledCopies = true;
        } else {
            const size_t hash = name.rfind('#');
            long page = 0;
            // A '#' in first place means an empty sheet name. The page is read only to check it;
            // the entry keeps the whole "SHEET#PAGE" as its name.
            if (hash == std::string_view::npos || hash == 0 || !ReadCount(name.substr(hash + 1), page)) {
                return Malformed("entry \"" + std::string(item) + "\" names no SHEET#PAGE");
            }
        }
        e.name = std::string(name);
        sum += e.kib;
        p.line.entries.push_back(std::move(e));
    }
    // Three entries of 1.4 KiB each print as 1 and sum to 3, while their total of 4.2 prints as 4;
    // a slack of 3 accepts totals from 0 to 6.
    const long slack = static_cast<long>(p.line.entries.size());
    if (total < sum - slack || total > sum + slack) {
        return Malformed("the total " + std::to_string(total) + " KiB is not the sum of the entries, " +
                         std::to_string(sum) + " KiB");
    }
    return p;
}

std::vector<std::string> ScenesEntered(std::istream& journal) {
    std::vector<std::string> scenes;
    std::string line;
    while (std::getline(journal, line)) {
        // Most events are not scene events: a look before parsing.
        if (line.find("\"scene\"") == std::string::npos) continue;
        // The `false` turns exceptions off: a broken line gives a discarded value, which is not an
        // object and is skipped below.
        const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        if (!event.is_object()) continue;
        const auto ev = event.find("ev");
        const auto name = event.find("name");
        if (ev == event.end() || name == event.end() || !ev->is_string() || !name->is_string()) continue;
        if (*ev == "scene") scenes.push_back(name->get<std::string>());
    }
    return scenes;
}

RoadPictures SummarisePictures(const std::vector<std::string>& scenesEntered, std::istream& output) {
    RoadPictures road;
    std::map<std::string, size_t> index;
    // Finds a scene's figures or adds them at the end. The map holds positions, not pointers,
    // because growing the vector can move its elements; for the same reason a returned reference
    // holds only until the next new scene is added.
    auto figuresOf = [&](const std::string& scene) -> SceneFigures& {
        const auto [it, added] = index.try_emplace(scene, road.scenes.size());
        if (added) {
            road.scenes.emplace_back();
            road.scenes.back().scene = scene;
        }
        return road.scenes[it->second];
    };
    for (const std::string& scene : scenesEntered) ++figuresOf(scene).entered;
    std::string text;
    while (std::getline(output, text)) {
        ParsedLine p = ParseDecodedLine(text);
        if (p.kind == LineKind::Other) continue;
        if (p.kind == LineKind::Malformed) {
            road.malformed.emplace_back(text, p.why);
            continue;
        }
        ++road.decodedLines;
        SceneFigures& f = figuresOf(p.line.scene);
        ++f.lines;
        // Starting from -1 lets a total of 0 count as the first line. Of equal totals the earlier
        // line stays.
        if (p.line.totalKib > f.maxKib) {
            f.maxKib = p.line.totalKib;
            f.largest = std::move(p.line.entries);
            // Entries of equal size keep their printed order. The scaled copies are sorted among
            // the rest, so they need not be last any more.
            std::stable_sort(f.largest.begin(), f.largest.end(),
                             [](const DecodedEntry& a, const DecodedEntry& b) { return a.kib > b.kib; });
        }
    }
    return road;
}

std::string LargestEntries(const SceneFigures& figures, size_t count) {
    std::string out;
    for (size_t i = 0; i < figures.largest.size() && i < count; ++i) {
        if (!out.empty()) out += ", ";
        out += figures.largest[i].name + " " + std::to_string(figures.largest[i].kib);
    }
    return out;
}

}  // namespace bench
