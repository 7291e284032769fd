#pragma once
// Reading and writing PNG files as straight RGBA, 8 bits a channel.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "pack.hpp"

namespace sheetpack {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a PNG file of any colour type as RGBA; the name is the file name
// without folder part and extension. Throws FileError naming the file.
Picture ReadPng(const std::filesystem::path& file);

// A picture encoded as a PNG, and how.
struct EncodedPng {
    std::vector<std::uint8_t> bytes;
    // Entries of the palette, or 0 for a truecolour picture with alpha.
    int paletteSize = 0;
    // The most that any drawn pixel's channel (0 to 255) can differ from
    // what the source pixels would draw; 0 when every pixel that can be
    // drawn is kept as it is.
    int bound = 0;
};

// Encodes straight RGBA pixels as a small PNG; the same pixels always give
// the same bytes. A picture whose drawn pixels a palette of at most 256
// colours can hold within kLargestPaletteBound is written with that palette
// (the smallest bound that serves, exact where the picture has so few
// colours); any other as truecolour with alpha, losslessly. The palette keeps
//   - the alpha of every fully transparent and every fully opaque pixel,
//   - the colour of every flat area exactly: a colour with at least
//     kFlatAreaPixels pixels whose four neighbours have the same colour,
//   - every other pixel within the bound as drawn: over any background,
//     with or without filtering between neighbours (see DrawnDifference).
// Fully transparent pixels with no visible neighbour are never sampled by
// drawing and take the nearest palette colour.
// A palette always holds a partly transparent colour: decoders give such a
// picture as RGBA, as they do the truecolour one.
EncodedPng EncodePicture(int w, int h, const std::vector<std::uint8_t>& rgba);

// The bytes of EncodePicture.
std::vector<std::uint8_t> EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba);

constexpr int kLargestPaletteBound = 8;
constexpr int kFlatAreaPixels = 16;

// How much drawing a pixel of straight RGBA colour `to` in place of `from`
// can change a drawn channel (0 to 255), over any background and under
// linear filtering with any neighbours: the alpha difference, and the
// colour difference weighted by how much of it filtering can show (all of
// it for an opaque pixel, a quarter for a transparent one next to an
// opaque neighbour). Colours are 0xAABBGGRR.
int DrawnDifference(std::uint32_t from, std::uint32_t to);

// Writes the bytes to the file through a temporary file beside it, so that a
// failed run leaves no half-written output. Throws FileError.
void WriteFileAtomically(const std::filesystem::path& file, const void* data, size_t size);

}  // namespace sheetpack
