/*
 * Maps resource paths to files under the asset folder and keeps the sheets and clips it has read.
 * A sheet goes from LoadSheet through ParseSheet and the JSON reader to SheetOf, which checks the
 * index and builds the sheet; ParseSheetText joins the same way for text already in memory.
 * LoadSheet and LoadClip look in their maps first and store only what was read without a fault, so
 * a path that failed is tried again at the next call.
 */
#include "engine/scene/Resources.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/scene/Registry.h"

namespace engine {

namespace fs = std::filesystem;

Resources::Resources(Engine& engine, fs::path root) : engine_(engine), root_(std::move(root)) {}

// The extension is appended as text, so a dot in the path stays: "v1.2" becomes "v1.2.json".
// Whether the file exists is left to the caller.
fs::path Resources::TemplateFile(const std::string& path) const { return root_ / (path + ".json"); }
fs::path Resources::SceneFile(const std::string& name) const { return root_ / "Scenes" / (name + ".json"); }

namespace {

// Builds a sheet from its parsed index or throws at the first fault, so no half-built sheet gets
// out. Pages are read before sprites, because a sprite's page number and rectangle are checked
// against them.
std::unique_ptr<SpriteSheet> SheetOf(const std::string& path, const nlohmann::json& j, const fs::path& folder) {
    const std::string fileName = path + ".sheet.json";
    if (!j.is_object()) throw SceneError(fileName, "", "", "must hold an object");
    auto sheet = std::make_unique<SpriteSheet>();
    sheet->path = path;
    // The declared return type matters: without it the lambda would return a copy of the JSON
    // value.
    auto need = [&](const nlohmann::json& obj, const char* key, const std::string& slice) -> const nlohmann::json& {
        if (!obj.contains(key)) throw SceneError(fileName, slice, key, "is missing");
        return obj[key];
    };
    // Every number is an int from `lo` up; sums of them are checked wider.
    auto whole = [&](const nlohmann::json& obj, const char* key, const std::string& slice, int lo) {
        const nlohmann::json& v = need(obj, key, slice);
        const std::optional<int64_t> n = WholeNumber(v, lo, INT32_MAX);
        if (!n) {
            throw SceneError(fileName, slice, key,
                             "must be a whole number from " + std::to_string(lo) + " to 2147483647, found " + Preview(v));
        }
        return static_cast<int>(*n);
    };
    // One image, or pages: never both.
    auto page = [&](const nlohmann::json& obj, const std::string& where) {
        const nlohmann::json& image = need(obj, "image", where);
        if (!image.is_string()) throw SceneError(fileName, where, "image", "must be a file name");
        sheet->pages.push_back({folder / image.get<std::string>(), whole(obj, "width", where, 1),
                                whole(obj, "height", where, 1)});
    };
    if (j.contains("pages")) {
        for (const char* key : {"image", "width", "height"}) {
            if (j.contains(key)) throw SceneError(fileName, "", key, "cannot stand beside \"pages\"");
        }
        const nlohmann::json& pages = j["pages"];
        // An empty list is refused here, so page 0, which a sprite without "page" gets, can be
        // looked up below.
        if (!pages.is_array() || pages.empty()) throw SceneError(fileName, "", "pages", "must be a list of pages");
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::string where = "pages[" + std::to_string(i) + "]";
            if (!pages[i].is_object()) throw SceneError(fileName, where, "", "must be an object");
            page(pages[i], where);
        }
    } else {
        page(j, "");
    }
    const nlohmann::json& sprites = need(j, "sprites", "");
    if (!sprites.is_array()) throw SceneError(fileName, "", "sprites", "must be an array");
    std::set<std::string> seen;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const nlohmann::json& s = sprites[i];
        const std::string where = "sprites[" + std::to_string(i) + "]";
        if (!s.is_object()) throw SceneError(fileName, where, "", "must be an object");
        const nlohmann::json& name = need(s, "name", where);
        if (!name.is_string() || name.get<std::string>().empty()) throw SceneError(fileName, where, "name", "must be a name");
        auto sp = std::make_unique<Sprite>();
        // The key of a sprite is its name without folder part or extension.
        std::string key = name.get<std::string>();
        if (auto slash = key.find_last_of('/'); slash != std::string::npos) key = key.substr(slash + 1);
        // "icons/star.png" gives "star" and "a.b.png" gives "a.b". A dot in first place starts no
        // extension, so ".star" stays whole.
        if (auto dot = key.find_last_of('.'); dot != std::string::npos && dot > 0) key = key.substr(0, dot);
        // A plain pointer back to the owner. It stays good when the sheet is handed on, since
        // moving the unique_ptr does not move the sheet itself.
        sp->sheet = sheet.get();
        sp->name = key;
        if (s.contains("page")) {
            const std::optional<int64_t> n = WholeNumber(s["page"], 0, static_cast<int64_t>(sheet->pages.size()) - 1);
            if (!n) {
                throw SceneError(fileName, key, "page",
                                 "must be a page of the sheet, from 0 to " + std::to_string(sheet->pages.size() - 1) +
                                     ", found " + Preview(s["page"]));
            }
            sp->page = static_cast<int>(*n);
        }
        // A corner may be at 0 but a side is at least 1, so an empty sprite is refused.
        sp->x = whole(s, "x", key, 0);
        sp->y = whole(s, "y", key, 0);
        sp->w = whole(s, "w", key, 1);
        sp->h = whole(s, "h", key, 1);
        if (s.contains("opaque")) {
            if (!s["opaque"].is_boolean()) {
                throw SceneError(fileName, key, "opaque", "must be true or false, found " + Preview(s["opaque"]));
            }
            sp->opaque = s["opaque"].get<bool>();
        }
        const SheetPage& on = sheet->pages[static_cast<size_t>(sp->page)];
        // The sums are made in 64 bits because x and w may each be as large as an int holds. On a
        // page 64 wide, x 48 with w 16 ends at 64 and fits; x 49 ends at 65 and is refused.
        if (int64_t{sp->x} + sp->w > on.width || int64_t{sp->y} + sp->h > on.height) {
            throw SceneError(fileName, key, "x/y/w/h",
                             sheet->pages.size() == 1 ? "lies outside the sheet image"
                                                      : "lies outside its page image (" + std::to_string(sp->page) + ")");
        }
        // Compared after the name was cut, so "a/star.png" and "b/star.png" clash, on different
        // pages too. References find a sprite by this key alone.
        if (!seen.insert(key).second) throw SceneError(fileName, key, "name", "is given twice");
        sheet->sprites.push_back(std::move(sp));
    }
    return sheet;
}

}  // namespace

std::unique_ptr<SpriteSheet> Resources::ParseSheet(const std::string& path, const fs::path& file) {
    return SheetOf(path, ReadDataFile(file, path + ".sheet.json"), file.parent_path());
}

std::unique_ptr<SpriteSheet> Resources::ParseSheetText(const std::string& path, std::string_view text,
                                                       const fs::path& folder) {
    return SheetOf(path, ParseDataText(text, path + ".sheet.json"), folder);
}

const SpriteSheet* Resources::LoadSheet(const std::string& path) {
    if (auto it = sheets_.find(path); it != sheets_.end()) return it->second.get();
    const fs::path file = root_ / (path + ".sheet.json");
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        engine_.LogError("Resources: no sprite sheet at " + Quoted(path));
        return nullptr;
    }
    auto sheet = ParseSheet(path, file);
    const SpriteSheet* ptr = sheet.get();
    sheets_[path] = std::move(sheet);
    return ptr;
}

std::shared_ptr<const AudioClip> Resources::LoadClip(const std::string& path) {
    if (auto it = clips_.find(path); it != clips_.end()) return it->second;
    auto clip = std::make_shared<AudioClip>();
    // With no slash in the path, npos + 1 wraps to 0 and the whole path is the name.
    clip->name = path.substr(path.find_last_of('/') + 1);
    // The build encodes sounds as Ogg Vorbis and keeps a few short ones as
    // WAV; the Ogg file comes first where both lie.
    std::error_code ec;
    fs::path file = root_ / (path + ".ogg");
    if (!fs::exists(file, ec)) file = root_ / (path + ".wav");
    if (!fs::exists(file, ec)) {
        engine_.LogError("Resources: no audio clip at " + Quoted(path));
        return nullptr;
    }
    // An empty string from ReadClipInfo means that the clip can be used; otherwise it holds the
    // reason for the log line.
    if (const std::string problem = ReadClipInfo(file, *clip); !problem.empty()) {
        engine_.LogError("Resources: the audio clip " + Quoted(path) + " cannot be used: " + file.string() + " " +
                         problem);
        return nullptr;
    }
    clips_[path] = clip;
    return clip;
}

}  // namespace engine
