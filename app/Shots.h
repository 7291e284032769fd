#pragma once
// The pictures of the runner's `shot`: the current frame drawn offscreen by
// the window's drawing code, with the stand-in ads over it. A build without
// that code (the web's headless runner) has none.

#include <functional>
#include <string>

namespace app {

class Session;

// What writes the frame of `session` as a PNG file; empty where the build
// draws nothing. The fonts are opened at the first picture.
std::function<void(const std::string& file)> MakeShots(Session& session);

}  // namespace app
