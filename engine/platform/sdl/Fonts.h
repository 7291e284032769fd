#pragma once
// The fonts of the game: one regular and one bold Japanese face (Noto Sans
// CJK JP from the system's fonts), drawn with SDL_ttf.
//
// SDL_ttf and what it brings (FreeType, HarfBuzz, GLib) take a few
// milliseconds to load and the faces as long again to open: the program is
// not linked with it. A Fonts loads the library by its name and opens both
// faces on a thread of its own, begun when it is made; the first text drawn
// waits for that thread if it has not finished.
//
// Each face is opened once and set to the size asked for (a face opened per
// size holds its tables again, and a text scaled by a tween asks for a new
// size every frame).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "engine/render/TextRaster.h"

namespace engine {

class Fonts final : public TextRaster {
public:
    // Finds the faces among the system's fonts and begins loading; throws
    // std::runtime_error naming what it looked for when no face is there.
    Fonts();
    ~Fonts() override;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // SDL_ttf's blended rendering, as RGBA. Also throws when the font
    // library cannot be loaded.
    Picture Render(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap) override;
    int LineHeight(int pixelSize, bool bold) override;
    // How many times a face file was opened (each face once, whatever the sizes).
    // Waits for the loading thread.
    int facesOpened();

private:
    struct Library;
    struct Face {
        std::filesystem::path file;
        void* font = nullptr;
        int size = 0;
    };
    // Waits for the loading thread, then the face at that size.
    void* Sized(int pixelSize, bool bold);
    // Loads the library and opens the faces (the loading thread's work).
    void Load();
    // Until Load has run, on the loading thread or, without one, here.
    void Wait();

    Face regular_;
    Face bold_;
    std::unique_ptr<Library> library_;
    std::string error_;
    int facesOpened_ = 0;
    std::thread loader_;
    bool loaded_ = false;
};

}  // namespace engine
