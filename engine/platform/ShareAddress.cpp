/*
 * Builds a share address by appending the encoded message and link to the page, which is taken as
 * it stands and so should bring no query of its own.
 */
#include "engine/platform/ShareAddress.h"

namespace engine {

std::string PercentEncode(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High four bits first, then the low four: a space (0x20) gives %20.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string ShareAddress(std::string_view page, std::string_view text, std::string_view url) {
    std::string out(page);
    out += "?text=";
    out += PercentEncode(text);
    out += "&url=";
    out += PercentEncode(url);
    return out;
}

}  // namespace engine
