#pragma once
// The seam between the engine and what it runs on. One implementation per
// backend: the headless one (tests, automation) and the SDL2 window.

#include <string>
#include <string_view>

namespace engine {

class AudioBackend;

class Platform {
public:
    virtual ~Platform() = default;
    // Where debug log lines go besides the trace.
    virtual void Log(std::string_view text) = 0;
    // Where a problem goes that whoever runs the game must hear of (saved
    // data that cannot be read or written, a file missing from the
    // installation, an address that cannot be opened). Unless a backend says
    // otherwise, it goes where debug lines go.
    virtual void Error(std::string_view text) { Log(text); }
    // Where it goes that the saved progress was found damaged and set aside:
    // the player's progress is gone from their point of view, so this is said
    // even where errors are otherwise kept quiet. Unless a backend says
    // otherwise, it goes where errors go.
    virtual void DataLost(std::string_view text) { Error(text); }
    // Hands an address to the system's opener.
    virtual void OpenURL(const std::string& url) = 0;
    virtual AudioBackend& audio() = 0;
};

}  // namespace engine
