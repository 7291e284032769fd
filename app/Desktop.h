#pragma once
// What the desktop around the window does for it. Kept apart from the window
// code: the display system's headers define names that clash with the game's.

#include <SDL2/SDL.h>

namespace app {

// True when something on the desktop turns a window full screen when asked:
// an X11 window manager that names full screen among what it supports, or a
// display system other than X11 (its compositor does it). Without one (a bare
// X server), asking SDL for full screen changes nothing on the display while
// SDL takes the window for the whole screen; the window then covers the
// screen by being moved and sized itself.
bool DesktopDoesFullScreen(SDL_Window* window);

}  // namespace app
