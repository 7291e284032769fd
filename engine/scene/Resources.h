#pragma once
// Resources by path inside the asset folder: sprite sheets, audio clips and
// object templates. A missing resource yields none and one log line; a
// malformed sheet or template is refused with a SceneError, a damaged audio
// clip yields none and a log line naming the file and its fault.
//
// Files on disk, for a resource path P:
//   sprite sheet     P.sheet.json (slice index) beside its page images
//   audio clip       P.ogg (Ogg Vorbis) or else P.wav (PCM)
//   object template  P.json
//   scene NAME       Scenes/NAME.json

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Engine;
struct AudioClip;
struct SpriteSheet;

struct Sprite {
    const SpriteSheet* sheet = nullptr;
    std::string name;
    // The page of the sheet that holds it (an index into sheet->pages).
    int page = 0;
    // Pixel rectangle in the page image, origin top-left.
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // Every pixel of it is fully opaque (the index's "opaque": true): drawn
    // at full strength it covers what lies under it, blended or not.
    bool opaque = false;
};

// One image of a sheet. Only its file is known here: the renderer decodes
// its pixels when a sprite of it is first drawn.
struct SheetPage {
    std::filesystem::path image;
    int width = 0;
    int height = 0;
};

// An index either names one image ({"image", "width", "height", "sprites"})
// or several pages ({"pages": [{"image", "width", "height"}...], "sprites"},
// each sprite with its "page", 0 when left out); images lie beside the index.
struct SpriteSheet {
    std::string path;
    // At least one.
    std::vector<SheetPage> pages;
    std::vector<std::unique_ptr<Sprite>> sprites;
};

class Resources {
public:
    Resources(Engine& engine, std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // Every sheet's index stays loaded for the run once it has been asked
    // for (its pixels are the renderer's, held while they are drawn).
    const SpriteSheet* LoadSheet(const std::string& path);
    std::shared_ptr<const AudioClip> LoadClip(const std::string& path);
    std::filesystem::path TemplateFile(const std::string& path) const;
    std::filesystem::path SceneFile(const std::string& name) const;

    // Parses a sheet index; throws SceneError naming the file, slice (or
    // page) and field.
    static std::unique_ptr<SpriteSheet> ParseSheet(const std::string& path, const std::filesystem::path& file);
    // The same for the text of an index whose image lies in `folder`.
    static std::unique_ptr<SpriteSheet> ParseSheetText(const std::string& path, std::string_view text,
                                                       const std::filesystem::path& folder);

private:
    Engine& engine_;
    std::filesystem::path root_;
    std::map<std::string, std::unique_ptr<SpriteSheet>> sheets_;
    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
};

}  // namespace engine
