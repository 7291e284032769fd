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

// Encodes RGBA pixels as a PNG; the same pixels always give the same bytes.
std::vector<std::uint8_t> EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba);

// Writes the bytes to the file through a temporary file beside it, so that a
// failed run leaves no half-written output. Throws FileError.
void WriteFileAtomically(const std::filesystem::path& file, const void* data, size_t size);

}  // namespace sheetpack
