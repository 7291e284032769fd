#pragma once
// The seam between the engine and the system it runs on: what the engine
// asks of it whatever the face (log, errors, addresses, sharing, sound, the
// durability of saved data). One implementation per backend: the headless
// one (tests, automation), the SDL2 window's and the browser's. What the
// frame loop asks of a face each frame is its Backend
// (engine/platform/Backend.h).

#include <string>
#include <string_view>

namespace engine {

class AudioBackend;
class Durability;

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
    // Hands a message and its link to the system's sharing; nothing comes
    // back. Where there is none (headless), nothing happens.
    virtual void Share(const std::string& text, const std::string& url) {
        (void)text;
        (void)url;
    }
    virtual AudioBackend& audio() = 0;
    // What makes the preference store's writes in the data folder last
    // beyond its own file calls (engine/prefs/Durability.h); null where
    // those calls do it (a flushed file and renames on a desktop's disk).
    virtual Durability* durability() { return nullptr; }
};

}  // namespace engine
