#pragma once
// Draws the engine's scene with an SDL renderer: the window's and, offscreen
// on a software renderer, the pictures of `shot`. One drawing code for both.
//
// What is drawn, in order of (sorting order, walk order): images (a sprite,
// or a solid rectangle of their colour), texts (Japanese font, wrapped in
// their rectangle, aligned), text-entry fields (text, placeholder, caret and
// the composition of an input method while it is being typed), sprite
// renderers (a sprite, or a solid rectangle of their size without one).

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/Resources.h"
#include "engine/ui/Ui.h"

namespace engine {

// The fonts of the game: one regular and one bold face, opened per size.
class Fonts {
public:
    // Finds the Japanese faces (Noto Sans CJK JP) among the system's fonts;
    // throws std::runtime_error naming what it looked for when none is there.
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    TTF_Font* Get(int pixelSize, bool bold);

private:
    std::filesystem::path regular_;
    std::filesystem::path bold_;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
};

// What an input method is composing in the focused field, shown until it is
// committed.
struct Composition {
    std::string text;
    int cursor = 0;
};

class Renderer {
public:
    Renderer(SDL_Renderer* renderer, Fonts& fonts);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the scene into `viewport` (target pixels, origin top-left), whose
    // size is the engine's screen size; the rest of the target is black.
    void Draw(const Engine& engine, SDL_Rect viewport, const Composition* composition = nullptr);
    // Screen rectangle (origin top-left, viewport space) of the focused field's
    // text area, for placing an input method's candidate window.
    SDL_Rect focusRect() const { return focusRect_; }

    SDL_Renderer* sdl() const { return renderer_; }
    // A filled rectangle and a line of text in target pixels, for overlays.
    void FillRect(SDL_Rect r, Color c);
    void DrawLabel(const std::string& text, int pixelSize, SDL_Rect box, Color c, bool bold = false);

private:
    struct Item {
        int order = 0;
        int walk = 0;
        const Component* component = nullptr;
        // Target-space clip of the scroll views around it; w < 0: none.
        SDL_Rect clip{0, 0, -1, -1};
    };
    struct TextEntry {
        std::string text;
        int pixelSize = 0;
        int wrap = 0;
        bool bold = false;
        std::string align;
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
        uint64_t used = 0;
    };

    void Collect(const GameObject& o, int& walk, SDL_Rect clip);
    void DrawImage(const Image& image);
    void DrawSprite(const Sprite* sprite, Rect screen, float rotation, Color color, bool preserveAspect);
    void DrawText(const Text& text);
    void DrawField(const InputField& field, const Composition* composition);
    void DrawSpriteRenderer(const SpriteRenderer& sr);
    SDL_Texture* SheetTexture(const SpriteSheet& sheet);
    TextEntry* TextTexture(const void* key, const std::string& text, int pixelSize, int wrap, bool bold,
                           const std::string& align);
    SDL_Rect ToTarget(Rect screen) const;
    float CanvasScale(const GameObject& o) const;
    void Purge();

    SDL_Renderer* renderer_;
    Fonts& fonts_;
    const Engine* engine_ = nullptr;
    SDL_Rect viewport_{};
    std::vector<Item> items_;
    std::unordered_map<const SpriteSheet*, SDL_Texture*> sheets_;
    std::unordered_map<const void*, TextEntry> texts_;
    SDL_Texture* white_ = nullptr;
    SDL_Rect focusRect_{};
    uint64_t drawCount_ = 0;
};

// Renders the current frame offscreen and writes it to a PNG file; throws
// std::runtime_error when the file cannot be written.
// `overlay`, when given, draws over the scene (the platform's own layers).
void SavePicture(const Engine& engine, Fonts& fonts, const std::filesystem::path& file,
                 const std::function<void(Renderer&, SDL_Rect)>& overlay = nullptr);

}  // namespace engine
