// The PNG reader on fuzzed bytes.
//
// An empty picture with a reason is a clean refusal. A picture it returns
// has a positive size within INT_MAX bytes and every one of its bytes can be
// read (AddressSanitizer watches the read). Nothing may escape the reader.

#include <cstdint>
#include <limits>
#include <string>

#include "engine/render/Picture.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const engine::Picture p = engine::DecodePng(data, size, &why);
    if (!p) {
        if (why.empty()) fuzz::Finding("a refusal without a reason");
        return 0;
    }
    if (p.width() <= 0 || p.height() <= 0 || p.bytes() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        fuzz::Finding("a picture of an impossible size");
    }
    volatile uint8_t seen = 0;
    for (size_t i = 0; i < p.bytes(); i += 61) seen = seen ^ p.pixels()[i];
    seen = seen ^ p.pixels()[p.bytes() - 1];
    return 0;
}
