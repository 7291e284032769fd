/*
 * Passes log lines, links and share requests to the page's JavaScript through small EM_JS
 * functions. Share falls back on OpenURL when the browser has no share of its own, and OpenURL
 * reports a refused address through Error, which also carries the audio's messages.
 */
#include "engine/platform/web/WebPlatform.h"

#include <emscripten.h>

#include "engine/platform/ShareAddress.h"

namespace engine {

namespace {

// The size travels with the pointer because a string_view need not end in a NUL.
EM_JS(void, nekonazo_console, (int error, const char* text, int size), {
    var line = UTF8ToString(text, size);
    if (error) {
        console.error(line);
    } else {
        console.log(line);
    }
});

EM_JS(void, nekonazo_open, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener");
});

// True when the browser's own share took the message.
EM_JS(int, nekonazo_share, (const char* text, const char* url), {
    if (typeof navigator === "undefined" || !navigator.share) return 0;
    navigator.share({text: UTF8ToString(text), url: UTF8ToString(url)}).catch(function() {});
    return 1;
});

bool WebAddress(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

}  // namespace

WebPlatform::WebPlatform(std::string dataFolder, std::string sharePage, bool echoLog)
    : storage_(std::move(dataFolder)),
      sharePage_(std::move(sharePage)),
      echoLog_(echoLog),
      audio_(out_, [this](std::string_view text) { Error(text); }) {
    out_.Listen(&audio_);
}

// Members are destroyed in reverse order, audio_ before out_, so the output drops its pointer
// first.
WebPlatform::~WebPlatform() { out_.Listen(nullptr); }

void WebPlatform::Log(std::string_view text) {
    if (echoLog_) nekonazo_console(0, text.data(), static_cast<int>(text.size()));
}

void WebPlatform::Error(std::string_view text) {
    const std::string line = "nekonazo: " + std::string(text);
    nekonazo_console(1, line.data(), static_cast<int>(line.size()));
}

void WebPlatform::OpenURL(const std::string& url) {
    // A store's own scheme (market://) has nothing to open it in a browser;
    // anything but a web address could run something of the machine's.
    if (!WebAddress(url)) {
        Error("not opened (not a web address): " + url);
        return;
    }
    nekonazo_open(url.c_str());
}

void WebPlatform::Share(const std::string& text, const std::string& url) {
    // Handing the message over is enough: a share the player then cancels does not open the page
    // too.
    if (nekonazo_share(text.c_str(), url.c_str()) != 0) return;
    OpenURL(ShareAddress(sharePage_, text, url));
}

}  // namespace engine
