#include "png.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

// The implementations of the stb headers live in this file only; they are
// third-party code, so their warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace sheetpack {

namespace fs = std::filesystem;

Picture ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FileError(file.string() + ": cannot be opened");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FileError(file.string() + ": cannot be read");
    if (bytes.empty()) throw FileError(file.string() + ": is empty");
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        throw FileError(file.string() + ": is not a readable PNG picture (" + stbi_failure_reason() + ")");
    }
    Picture p;
    p.name = file.stem().string();
    p.source = file.string();
    p.w = w;
    p.h = h;
    p.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    stbi_image_free(pixels);
    return p;
}

std::vector<std::uint8_t> EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> out;
    // Strongest deflate level of the encoder; the filter is chosen per row
    // from the pixels, so the bytes follow from the pixels alone.
    stbi_write_png_compression_level = 9;
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes->insert(bytes->end(), from, from + size);
    };
    if (!stbi_write_png_to_func(append, &out, w, h, 4, rgba.data(), w * 4)) {
        throw FileError("the sheet picture (" + std::to_string(w) + "x" + std::to_string(h) + ") cannot be encoded");
    }
    return out;
}

void WriteFileAtomically(const fs::path& file, const void* data, size_t size) {
    std::error_code ec;
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) throw FileError(file.parent_path().string() + ": cannot be made (" + ec.message() + ")");
    }
    const fs::path temp = fs::path(file.string() + ".part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw FileError(temp.string() + ": cannot be written");
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            throw FileError(temp.string() + ": cannot be written");
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        const std::string why = ec.message();
        fs::remove(temp, ec);
        throw FileError(file.string() + ": cannot be written (" + why + ")");
    }
}

}  // namespace sheetpack
