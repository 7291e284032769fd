#include "engine/platform/sdl/SdlPlatform.h"

#include "engine/platform/ShareAddress.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace engine {

namespace {

// Loads the sound module from the program's folder and opens the device;
// says why when there is no sound.
std::unique_ptr<AudioBackend> OpenSoundDevice() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path module = (ec ? std::filesystem::path() : exe.parent_path()) / kSoundModule;
    // The module stays loaded for the rest of the run: the backend's code is in it.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "nekonazo: no sound (%s)\n", ::dlerror());
        return nullptr;
    }
    auto open = reinterpret_cast<OpenSoundDeviceFn>(::dlsym(handle, kOpenSoundDevice));
    if (open == nullptr) {
        std::fprintf(stderr, "nekonazo: no sound (%s)\n", ::dlerror());
        return nullptr;
    }
    char why[256] = {};
    std::unique_ptr<AudioBackend> device(open(why, sizeof why));
    if (!device) std::fprintf(stderr, "nekonazo: no sound (%s)\n", why);
    return device;
}

}  // namespace

SdlPlatform::SdlPlatform(bool mute, bool echoLog, std::string sharePage)
    : audio_(mute, OpenSoundDevice), echoLog_(echoLog), sharePage_(std::move(sharePage)) {}

void SdlPlatform::Share(const std::string& text, const std::string& url) {
    OpenURL(ShareAddress(sharePage_, text, url));
}

void SdlPlatform::Log(std::string_view text) {
    if (echoLog_) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void SdlPlatform::Error(std::string_view text) {
    std::fprintf(stderr, "nekonazo: %.*s\n", static_cast<int>(text.size()), text.data());
}

void SdlPlatform::OpenURL(const std::string& url) {
    // Only web addresses are handed on; anything else could make the opener
    // run a local file.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0 && url.rfind("market://", 0) != 0) {
        Error("not opened (not a web address): " + url);
        return;
    }
    // Reap openers that have finished since the last call.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        Error("cannot open " + url + ": no xdg-open on this desktop");
        return;
    }
}

}  // namespace engine
