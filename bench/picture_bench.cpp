// Decoding the sheet pages of the first screen and of the largest interface
// page: the engine's PNG reader (engine/render/PngRead.cpp) beside stb_image
// on the same bytes, in the same run. Each iteration decodes the whole file
// from memory into a fresh picture (the page faults of its pixels included,
// as when the game decodes a page); the file is read once, before timing.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include "engine/render/Picture.h"

namespace {

const char* const kPages[] = {"Title_Texture.png", "Title_Texture.1.png", "GameUI_Texture.7.png", "Map_Texture.png"};

std::vector<uint8_t> Bytes(const std::string& name) {
    std::ifstream in(std::string(NEKONAZO_ASSETS) + "/Images/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_EngineReader(benchmark::State& state) {
    const std::vector<uint8_t> file = Bytes(kPages[state.range(0)]);
    state.SetLabel(kPages[state.range(0)]);
    for (auto _ : state) {
        engine::Picture p = engine::DecodePng(file.data(), file.size());
        if (!p) state.SkipWithError("does not decode");
        benchmark::DoNotOptimize(p.pixels());
    }
}

void BM_StbImage(benchmark::State& state) {
    const std::vector<uint8_t> file = Bytes(kPages[state.range(0)]);
    state.SetLabel(kPages[state.range(0)]);
    for (auto _ : state) {
        int w = 0, h = 0, c = 0;
        uint8_t* p = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &c, 4);
        if (p == nullptr) state.SkipWithError("does not decode");
        benchmark::DoNotOptimize(p);
        stbi_image_free(p);
    }
}

BENCHMARK(BM_EngineReader)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbImage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
