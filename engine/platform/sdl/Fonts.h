#pragma once
// The fonts of the game: one regular and one bold Japanese face (Noto Sans
// CJK JP from the system's fonts), drawn with SDL_ttf.
//
// SDL_ttf and what it brings (FreeType, HarfBuzz, GLib) take a few
// milliseconds to load and the faces as long again to open: the program is
// not linked with it. A Fonts loads the library by its name and opens both
// faces on a thread of its own, begun when it is made, the regular face
// first; a text waits until its face is open. FreeType allows a face to be
// used while another one of the same library is opened on another thread.
//
// Each face is opened once and set to the size asked for (a face opened per
// size holds its tables again, and a text scaled by a tween asks for a new
// size every frame).

#include <filesystem>
#include <memory>
#include <string>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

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
    // Keeps the picture for the first Render of the same text and arguments.
    void RenderAhead(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap) override;
    // Texts drawn ahead that Render has handed out.
    int aheadTaken() const { return aheadTaken_; }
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
    // Waits until the face is open, then sizes it. Throws when it cannot be.
    void* Sized(int pixelSize, bool bold);
    // Loads the library and opens the faces (the loading thread's work).
    void Load();
    // Until `face` is open or loading has ended, on the loading thread or,
    // without one, by loading here.
    void WaitFor(const Face& face);

    // A text drawn ahead (RenderAhead), until Render asks for it.
    struct Ahead {
        std::string text;
        int pixelSize = 0;
        bool bold = false;
        TextAlign align = TextAlign::Centre;
        int wrap = 0;
        Picture picture;
    };
    Picture Draw(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap);

    Face regular_;
    Face bold_;
    std::vector<Ahead> ahead_;
    int aheadTaken_ = 0;
    std::unique_ptr<Library> library_;
    // What the loading thread sets, under mutex_: a face's font, error_,
    // facesOpened_ and finished_ (library_ once, before the first face).
    std::mutex mutex_;
    std::condition_variable ready_;
    std::string error_;
    int facesOpened_ = 0;
    bool finished_ = false;
    std::thread loader_;
    // Loading has ended and the thread is joined: nothing to wait for.
    bool loaded_ = false;
};

}  // namespace engine
