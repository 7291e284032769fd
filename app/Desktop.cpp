#include "app/Desktop.h"

#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace app {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// A window id read from a property may name a window that is gone: the
// request then fails, which must not end the program.
bool failed = false;
int NoteFailure(Display*, XErrorEvent*) {
    failed = true;
    return 0;
}

// The single value of a property of `type` on `w`, or false.
bool ReadOne(Display* d, ::Window w, Atom property, Atom type, unsigned long& out) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(d, w, property, 0, 1, False, type, &actualType, &format, &count, &left, &data);
    const bool ok = rc == Success && actualType == type && format == 32 && count == 1 && data != nullptr;
    if (ok) out = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return ok;
}

// A running manager names a child window of its own on the root window, and
// names it again on that window (a stale name from a manager that has gone
// does not), and lists the window states it supports on the root window.
bool ManagerDoesFullScreen(Display* d, ::Window root) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    unsigned long child = 0;
    unsigned long again = 0;
    if (!ReadOne(d, root, check, XA_WINDOW, child)) return false;
    if (!ReadOne(d, static_cast<::Window>(child), check, XA_WINDOW, again) || again != child) return false;
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    const Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, root, supported, 0, 4096, False, XA_ATOM, &actualType, &format, &count, &left, &data) ==
            Success &&
        actualType == XA_ATOM && format == 32 && data != nullptr) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullscreen;
    }
    if (data != nullptr) XFree(data);
    return found;
}

}  // namespace
#endif

bool DesktopDoesFullScreen(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        Display* d = info.info.x11.display;
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, info.info.x11.window, &attributes);
        const ::Window root = attributes.root != 0 ? attributes.root : DefaultRootWindow(d);
        XSync(d, False);
        failed = false;
        int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(NoteFailure);
        const bool does = ManagerDoesFullScreen(d, root);
        XSync(d, False);
        XSetErrorHandler(before);
        return does && !failed;
    }
#endif
    return true;
}

}  // namespace app
