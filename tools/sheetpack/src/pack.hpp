#pragma once
// Packing pictures into one sprite sheet: where each picture goes, the sheet
// image with padding and edge extrusion, and the sheet index the engine reads.

#include <cstdint>
#include <stdexcept>
#include <string>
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
    // Largest side of the sheet; a power of two.
    int maxSize = 4096;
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
};

struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // In the order of the sprite names.
    std::vector<Placement> sprites;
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

// The sheet index: {"image", "width", "height", "sprites": [{"name", "x",
// "y", "w", "h"}]}, ending with a newline.
std::string IndexJson(const Sheet& sheet, const std::string& imageFileName);

}  // namespace sheetpack
