// nekonazo: the program. `--headless --script FILE` runs the game without a
// window, driven by a script; without it, the game opens its window.

#include <iostream>

#include "app/Headless.h"
#include "app/Options.h"
#ifndef NEKONAZO_HEADLESS_ONLY
#include "app/Window.h"
#endif

int main(int argc, char** argv) {
    app::Options options;
    try {
        options = app::ParseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "nekonazo: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << app::UsageText();
        return 0;
    }
    if (options.version) {
        std::cout << "nekonazo " << NEKONAZO_VERSION << "\n";
        return 0;
    }
    if (options.headless) return app::RunHeadless(options, std::cerr);
#ifdef NEKONAZO_HEADLESS_ONLY
    std::cerr << "nekonazo: this build runs headless only: --headless --script FILE\n";
    return 2;
#else
    return app::RunWindow(options, std::cerr);
#endif
}
