#include "engine/platform/sdl/Fonts.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <dlfcn.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "engine/text/Utf8.h"

namespace engine {


namespace {
// SDL_ttf's set-up and FreeType's opening and closing of faces, which share
// one library object in the process, one thread at a time (two Fonts may
// load at once). Drawing with a face needs no lock.
std::mutex& LibraryMutex() {
    static std::mutex m;
    return m;
}
// Index of the Japanese face inside the collection files.
constexpr int kJapaneseFace = 0;
// The size the faces are opened at; each text sets its own.
constexpr int kOpeningSize = 32;
}  // namespace

// The functions of SDL_ttf the game uses, found in the library loaded by its
// name (NEKONAZO_SDL_TTF_SONAME, the name the build linked against).
struct Fonts::Library {
    void* handle = nullptr;
    decltype(&TTF_Init) init = nullptr;
    decltype(&TTF_WasInit) wasInit = nullptr;
    decltype(&TTF_OpenFontIndex) open = nullptr;
    decltype(&TTF_CloseFont) close = nullptr;
    decltype(&TTF_SetFontSize) setSize = nullptr;
    decltype(&TTF_FontHeight) height = nullptr;
    decltype(&TTF_SetFontWrappedAlign) setWrappedAlign = nullptr;
    decltype(&TTF_RenderUTF8_Blended_Wrapped) renderWrapped = nullptr;

    // False, with the reason, when the library or one of its functions is missing.
    bool Open(std::string& why) {
        handle = ::dlopen(NEKONAZO_SDL_TTF_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            why = std::string("cannot load the font library: ") + ::dlerror();
            return false;
        }
        return Find(init, "TTF_Init", why) && Find(wasInit, "TTF_WasInit", why) &&
               Find(open, "TTF_OpenFontIndex", why) && Find(close, "TTF_CloseFont", why) &&
               Find(setSize, "TTF_SetFontSize", why) && Find(height, "TTF_FontHeight", why) &&
               Find(setWrappedAlign, "TTF_SetFontWrappedAlign", why) &&
               Find(renderWrapped, "TTF_RenderUTF8_Blended_Wrapped", why);
    }
    template <typename Fn>
    bool Find(Fn& fn, const char* name, std::string& why) {
        fn = reinterpret_cast<Fn>(::dlsym(handle, name));
        if (fn == nullptr) why = std::string("the font library " NEKONAZO_SDL_TTF_SONAME " has no ") + name;
        return fn != nullptr;
    }
};

Fonts::Fonts() {
    const std::optional<SystemFontFiles> files = FindSystemFontFiles();
    if (files) {
        regular_.file = files->regular;
        bold_.file = files->bold;
    }
    if (regular_.file.empty()) {
        throw std::runtime_error("no Japanese font: install the package fonts-noto-cjk (NotoSansCJK-Regular.ttc)");
    }
    try {
        loader_ = std::thread([this] { Load(); });
    } catch (const std::system_error&) {
        // Without a thread, the first text loads it.
    }
}

Fonts::~Fonts() {
    if (loader_.joinable()) loader_.join();
    if (!library_) return;
    std::lock_guard<std::mutex> lock(LibraryMutex());
    for (Face* f : {&regular_, &bold_}) {
        if (f->font != nullptr) library_->close(static_cast<TTF_Font*>(f->font));
    }
    // The library stays loaded: SDL_ttf keeps FreeType set up for the run.
}

void Fonts::Load() {
    auto library = std::make_unique<Library>();
    std::string why;
    bool set = false;
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        set = library->Open(why) && (library->wasInit() != 0 || library->init() == 0);
    }
    if (!set) {
        if (why.empty()) why = std::string("font system: ") + SDL_GetError();
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = why;
        finished_ = true;
        ready_.notify_all();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        library_ = std::move(library);
    }
    // Each face is there for texts as soon as it is open: the regular one
    // first, which most texts use, while the bold one opens.
    for (Face* f : {&regular_, &bold_}) {
        void* font = nullptr;
        {
            std::lock_guard<std::mutex> lock(LibraryMutex());
            font = library_->open(f->file.c_str(), kOpeningSize, kJapaneseFace);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (font == nullptr) {
            error_ = "cannot open the font " + f->file.string() + ": " + SDL_GetError();
            break;
        }
        f->font = font;
        f->size = kOpeningSize;
        ++facesOpened_;
        ready_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    ready_.notify_all();
}

void Fonts::WaitFor(const Face& face) {
    if (loaded_) return;
    if (!loader_.joinable()) {
        // No loading thread: loading here.
        Load();
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return finished_ || face.font != nullptr; });
        if (!finished_) return;
    }
    // Everything is loaded (or failed): no more waiting.
    if (loader_.joinable()) loader_.join();
    loaded_ = true;
}

int Fonts::facesOpened() {
    WaitFor(bold_);
    if (loader_.joinable()) loader_.join();
    return facesOpened_;
}

void* Fonts::Sized(int pixelSize, bool bold) {
    Face& face = bold ? bold_ : regular_;
    WaitFor(face);
    if (face.font == nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        throw std::runtime_error(error_.empty() ? "the font is not loaded" : error_);
    }
    pixelSize = std::clamp(pixelSize, 4, 512);
    if (face.size != pixelSize && library_->setSize(static_cast<TTF_Font*>(face.font), pixelSize) != 0) {
        throw std::runtime_error(std::string("cannot size the font: ") + SDL_GetError());
    }
    face.size = pixelSize;
    return face.font;
}

Picture Fonts::Render(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap) {
    for (auto it = ahead_.begin(); it != ahead_.end(); ++it) {
        if (it->text == text && it->pixelSize == pixelSize && it->bold == bold && it->align == align &&
            it->wrap == wrap) {
            Picture picture = std::move(it->picture);
            ahead_.erase(it);
            ++aheadTaken_;
            return picture;
        }
    }
    return Draw(text, pixelSize, bold, align, wrap);
}

void Fonts::RenderAhead(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap) {
    // A few texts at most (the first screen's); the rest are drawn when asked.
    constexpr size_t kMostAhead = 8;
    if (ahead_.size() >= kMostAhead) return;
    try {
        Picture picture = Draw(text, pixelSize, bold, align, wrap);
        ahead_.push_back({std::string(text), pixelSize, bold, align, wrap, std::move(picture)});
    } catch (const std::runtime_error&) {
        // Render, when asked, says why.
    }
}

Picture Fonts::Draw(std::string_view text, int pixelSize, bool bold, TextAlign align, int wrap) {
    auto* font = static_cast<TTF_Font*>(Sized(pixelSize, bold));
    library_->setWrappedAlign(font, align == TextAlign::Right  ? TTF_WRAPPED_ALIGN_RIGHT
                                    : align == TextAlign::Left ? TTF_WRAPPED_ALIGN_LEFT
                                                               : TTF_WRAPPED_ALIGN_CENTER);
    // Strings may come from typing: the font code gets valid UTF-8 only.
    const std::string safe = Utf8Sanitized(text);
    SDL_Surface* s = library_->renderWrapped(font, safe.c_str(), SDL_Color{255, 255, 255, 255},
                                             static_cast<Uint32>(std::max(wrap, 1)));
    if (s == nullptr) return {};
    Picture out(s->w, s->h);
    if (out && SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32,
                                 out.pixels(), out.pitch()) != 0) {
        out = Picture();
    }
    SDL_FreeSurface(s);
    return out;
}

int Fonts::LineHeight(int pixelSize, bool bold) {
    try {
        auto* font = static_cast<TTF_Font*>(Sized(pixelSize, bold));
        return library_->height(font);
    } catch (const std::runtime_error&) {
        return 0;
    }
}

}  // namespace engine
