#pragma once
// Text drawn with stb_truetype from a regular and a bold face, in files or
// in memory: the text of a build without SDL_ttf (the web build).
//
// Lines are laid out as the desktop's fonts (SDL_ttf with HarfBuzz) lay
// them out, so that a text breaks at the same places and takes the same
// picture size on every face of the game:
// - the sizes and metrics are FreeType's for a face set to `pixelSize` pixels
//   an em: a line is ceil((ascender - descender) * scale) high, lines are
//   ceil(line gap height * scale) apart (the `hhea` table's values);
// - a glyph advances by its `hmtx` width rounded to whole pixels (FreeType's
//   hinted advance), plus the pair kerning of the font (`kern` or GPOS);
// - a line is as wide as the farther of its ink and its advances; a text
//   breaks after the last space, tab or line end that fits within `wrap`,
//   or, with none (Japanese), after the last character that fits; a line
//   end always breaks; a character the face lacks takes its .notdef glyph;
// - the picture is `wrap` wide, except a single left-aligned line, which is
//   as wide as it is (at most `wrap`); each line is aligned in it.
// Glyphs are drawn without hinting: their ink may differ from the desktop's
// by a pixel at an edge.
//
// A face is read and checked the first time it is needed; a file that is
// not a font this reader can read is refused then, with an error naming it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/TextRaster.h"

namespace engine {

// Where a face comes from: a file, or bytes already in memory (`name` is
// what errors call it).
struct FontSource {
    std::filesystem::path file;
    std::vector<uint8_t> bytes;
    std::string name;

    static FontSource File(std::filesystem::path f);
    static FontSource Memory(std::vector<uint8_t> b, std::string name);
};

class StbText final : public TextRaster {
public:
    StbText(FontSource regular, FontSource bold);
    ~StbText() override;
    StbText(const StbText&) = delete;
    StbText& operator=(const StbText&) = delete;

    Picture Render(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap) override;
    int LineHeight(int pixelSize, bool bold) override;

    // Whether the face has a glyph of its own for `cp` (not .notdef); throws
    // as Render does when the face cannot be opened.
    bool HasGlyph(char32_t cp, bool bold);

    // Where the lines of `text` begin and end (code point indexes into the
    // text as decoded, the line end itself left out), as Render breaks them.
    struct Line {
        size_t begin = 0;
        size_t end = 0;
    };
    std::vector<Line> Lines(std::string_view text, int pixelSize, bool bold, int wrap);

private:
    struct Face;
    Face& Opened(bool bold);

    std::unique_ptr<Face> regular_;
    std::unique_ptr<Face> bold_;
};

}  // namespace engine
