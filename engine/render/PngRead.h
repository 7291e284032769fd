#pragma once
// The PNG reader behind DecodePng (engine/render/Picture.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// The RGBA pixels of the PNG file in `data`: on success `pixels` holds
// width * height * 4 bytes allocated with malloc, rows top to bottom. False,
// with the reason in `why` (if given) beginning "not a PNG picture it can
// read", when the bytes are not a PNG file it can read whole.
bool ReadPngPixels(const uint8_t* data, size_t size, uint8_t*& pixels, int& width, int& height, std::string* why);

}  // namespace engine
