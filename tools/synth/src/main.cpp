// synth: renders a JSON sound source to a 16-bit PCM WAV file.
//
//   synth [--verbose] SOURCE.json OUT.wav
//   synth --check SOURCE.json
//
// Exit status: 0 on success, 1 when the source is refused or the output
// cannot be written, 2 on a usage error.

#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "render.hpp"
#include "source.hpp"
#include "wav.hpp"

namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

// The stream is a parameter because --help prints to standard output, while a usage error prints
// the same text to standard error.
void usage(std::ostream& out) {
    out << "usage: synth [--verbose] SOURCE.json OUT.wav\n"
           "       synth --check SOURCE.json\n"
           "\n"
           "Renders a sound source to a 16-bit PCM WAV file.\n"
           "  --check    validate SOURCE.json and render it without writing anything\n"
           "  --verbose  print length, rate and peak level of the result\n";
}

// The field prefix is left out when the error has none, so a message reads "source: field: text"
// or just "source: text".
void report(const std::string& source, const synth::SourceError& e) {
    std::cerr << "synth: error: " << source << ": ";
    if (!e.field().empty()) {
        std::cerr << e.field() << ": ";
    }
    std::cerr << e.what() << "\n";
}

// Returns the exit status for main. Options and file names may come in any order; --help returns 0
// as soon as it is reached, unless an unknown option stood before it.
int run(const std::vector<std::string>& args) {
    bool check = false;
    bool verbose = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (arg == "--check") {
            check = true;
        } else if (arg == "--verbose" || arg == "-v") {
            verbose = true;
        } else if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "synth: unknown option '" << arg << "'\n";
            usage(std::cerr);
            return kExitUsage;
        } else {
            // A lone "-" also lands here as a file name, because the option test needs more than
            // one character.
            files.push_back(arg);
        }
    }
    // This count is what makes files[0], and files[1] when not checking, valid below.
    if (files.size() != (check ? 1u : 2u)) {
        usage(std::cerr);
        return kExitUsage;
    }
    const std::string& source = files[0];
    try {
        const synth::Score score = synth::load_source(source);
        // Rendering runs under --check too, so faults found only then, such as a mix that would
        // clip, are reported as well.
        const synth::Rendered result = synth::render(score);
        if (!check) {
            synth::write_wav(files[1], result.samples, score.rate, score.channels);
        }
        if (verbose || check) {
            // A frame holds one sample per channel, so the channel count plays no part: 44100
            // frames at 22050 Hz last 2.000 s.
            const double seconds = static_cast<double>(result.frames) / static_cast<double>(score.rate);
            std::printf("%s: %.3f s, %zu frames, %d Hz %s, peak %.3f%s\n", source.c_str(), seconds, result.frames,
                        score.rate, score.channels == 2 ? "stereo" : "mono", result.peak,
                        score.loop ? ", loop" : "");
        }
    } catch (const synth::SourceError& e) {
        report(source, e);
        return kExitError;
    } catch (const std::bad_alloc&) {
        // This handler must stand before the one for std::exception, which is a base of bad_alloc
        // and would catch it first.
        std::cerr << "synth: error: " << source << ": out of memory while rendering\n";
        return kExitError;
    } catch (const std::exception& e) {
        std::cerr << "synth: error: " << source << ": " << e.what() << "\n";
        return kExitError;
    }
    return 0;
}

}

int main(int argc, char** argv) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program name.
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return run(args);
}
