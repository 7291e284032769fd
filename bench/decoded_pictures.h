#pragma once
// Reading what the window says of its decoded pictures. With --verbose, after
// a scene's first frame is drawn, the window writes one line to standard
// error:
//
//   decoded pictures after SCENE: TOTAL KiB (SHEET#PAGE KIB KiB, ..., scaled copies N KiB)
//
// TOTAL is the pixel memory the renderer holds then: every decoded sheet
// page, and the scaled-copy cache as the entry "scaled copies N KiB" (last).
// The window road benchmark (bench/window_road.cpp) reads these lines and the
// journal's scene events into a table per scene.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct DecodedEntry {
    // "Images/Title_Texture#0", or "scaled copies".
    std::string name;
    long kib = 0;
    bool scaledCopies = false;
};

struct DecodedLine {
    std::string scene;
    long totalKib = 0;
    std::vector<DecodedEntry> entries;
};

enum class LineKind {
    // Not a decoded-picture line.
    Other,
    Decoded,
    // Begins as one but does not read as one: `why` says where.
    Malformed,
};

struct ParsedLine {
    LineKind kind = LineKind::Other;
    DecodedLine line;
    std::string why;
};

// One line of the window's output (a trailing "\r" is ignored). The total
// must be the sum of the entries, within one KiB an entry (each is rounded).
ParsedLine ParseDecodedLine(std::string_view text);

// The scenes loaded, in order, from the journal's scene events
// ({"f":N,"ev":"scene","name":"SCENE"}, one JSON object a line); lines that
// are not JSON objects are skipped.
std::vector<std::string> ScenesEntered(std::istream& journal);

struct SceneFigures {
    std::string scene;
    // Loads of the scene (journal), and decoded-picture lines written for it.
    int entered = 0;
    int lines = 0;
    // The largest total written for the scene and the entries of that line,
    // largest first; -1 when no line was written for it.
    long maxKib = -1;
    std::vector<DecodedEntry> largest;
};

struct RoadPictures {
    // In the order first entered (scenes with lines but no load last).
    std::vector<SceneFigures> scenes;
    int decodedLines = 0;
    // Lines that began as decoded-picture lines but did not read as one:
    // the line, then why.
    std::vector<std::pair<std::string, std::string>> malformed;
};

RoadPictures SummarisePictures(const std::vector<std::string>& scenesEntered, std::istream& output);

// The first `count` entries of `figures.largest` as "NAME KIB, NAME KIB".
std::string LargestEntries(const SceneFigures& figures, size_t count);

}  // namespace bench
