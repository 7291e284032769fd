#pragma once
// What turns a text into a picture: the desktop's fonts (SDL_ttf) or a
// rasteriser of its own where there is no such library. The renderer keeps
// the pictures it gets per text and draws them tinted.

#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/render/Picture.h"

namespace engine {

enum class TextAlign { Left, Centre, Right };

class TextRaster {
public:
    virtual ~TextRaster() = default;
    // `text` (UTF-8; invalid sequences replaced) drawn white on transparent at `pixelSize`, broken into lines
    // at most `wrap` pixels wide, the lines aligned. An empty Picture when there is nothing to draw. Throws
    // std::runtime_error when a face cannot be opened, saying which and why.
    //
    // Pixels are straight (not premultiplied) RGBA: rgb is 255 wherever
    // alpha is above 0.
    virtual Picture Render(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap) = 0;
    // Height of a line at `pixelSize`, 0 if the faces cannot be opened.
    virtual int LineHeight(int pixelSize, bool bold) = 0;
    // A text Render is soon to be asked for with these very arguments, drawn
    // now (while there is time, e.g. on a thread while the window opens) so
    // that the call finds it ready. Never at the same time as another call.
    // Where there is nothing to gain, nothing happens.
    virtual void RenderAhead(std::string_view /*text*/, int /*pixelSize*/, bool /*bold*/, TextAlign /*align*/,
                             int /*wrap*/) {}
};

// The game's faces among the machine's fonts (Noto Sans CJK JP, regular and
// bold, where Debian puts them), for the desktop's fonts and the stb_truetype
// text alike; none when they are not installed.
struct SystemFontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;
};
std::optional<SystemFontFiles> FindSystemFontFiles();

}  // namespace engine
