#pragma once
// Packing pictures into a sprite sheet of one or more pages: where each
// picture goes, the page images with padding and edge extrusion, and the
// sheet index the engine reads.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sheetpack {

// A picture in straight (not premultiplied) RGBA, 8 bits a channel, rows top
// to bottom.
struct Picture {
    // Sprite name: the file name without folder part and extension.
    std::string name;
    // Where the picture came from, for messages.
    std::string source;
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgba;
};

struct Options {
    // Fully transparent pixels between two sprites' extruded edges and
    // between a sprite and the border of the sheet.
    int padding = 2;
    // Rings of copied edge pixels around each sprite, so that filtering at
    // the sprite's border samples its own colours and not its neighbours'.
    int extrude = 1;
    // Largest side of a page; a power of two.
    int maxSize = 2048;
    // Crop the sheet to what the sprites use instead of keeping a
    // power-of-two size.
    bool tight = false;
};

struct Placement {
    std::string name;
    // Rectangle of the sprite's own pixels in the sheet, origin top-left;
    // the extrusion lies outside it.
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // Every pixel of it is fully opaque: it may be drawn without blending.
    bool opaque = false;
};

// One page: an image and the sprites on it.
struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // In the order of the sprite names.
    std::vector<Placement> sprites;
};

// Which pictures share pages, so that a screen needs few of them: the
// pictures of a group go onto pages of their own (as few as hold them), in
// the order the groups are declared; the pictures named in no group follow.
struct Group {
    std::string name;
    std::vector<std::string> sprites;
};

struct Grouping {
    // The file it was read from, for messages.
    std::string file;
    std::vector<Group> groups;
    // The pictures named in no group: together on shared pages, or each on
    // a page of its own.
    bool othersApart = false;
};

// A refusal to pack: the message says what and why.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gives every fully transparent pixel the colour of its nearest visible
// neighbours, keeping its alpha at zero, so that filtering across the
// outline of a shape does not darken it.
void BleedColour(Picture& picture);

// Packs the pictures into one sheet. The result depends only on the
// pictures and options, not on the order they are given in. Throws PackError
// when names are missing, unusable or given twice, or when the pictures do
// not fit into maxSize x maxSize.
Sheet Pack(std::vector<Picture> pictures, const Options& options);

// Reads a grouping file (pages.json in a sheet folder):
//   {"groups": [{"name": "title", "sprites": ["Logo", ...]}, ...],
//    "others": "together" | "apart"}
// Both keys may be left out ("others" defaults to "together"). Throws
// PackError naming the file and the field for anything else.
Grouping ParseGrouping(std::string_view text, const std::string& file);

// Packs the pictures onto pages of at most maxSize x maxSize as `grouping`
// says. A group that does not fit on one page is spread over several. The
// result depends only on the pictures, the grouping and the options, not on
// the order the pictures are given in. Throws PackError as Pack does, and
// when the grouping names a picture that is not there or twice.
std::vector<Sheet> PackPages(std::vector<Picture> pictures, const Grouping& grouping, const Options& options);

// The file name of page `index` of the sheet `name`: NAME.png for the first,
// NAME.1.png, NAME.2.png... for the others.
std::string PageFileName(const std::string& name, size_t index);

// The sheet index, ending with a newline. One page: {"image", "width",
// "height", "sprites": [{"name", "x", "y", "w", "h"}]}. More: {"pages":
// [{"image", "width", "height"}...], "sprites": [{"name", "page", "x", "y",
// "w", "h"}]}, the sprites in the order of their names.
std::string IndexJson(const std::vector<Sheet>& pages, const std::vector<std::string>& imageFileNames);

}  // namespace sheetpack
