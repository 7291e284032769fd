#pragma once
// The address of a page that posts a message: where a face without a
// system share of its own (a desktop, a browser without one) sends it.

#include <string>
#include <string_view>

namespace engine {

// Percent-encodes every byte but the unreserved ones, for a query value.
std::string PercentEncode(std::string_view text);

// `page` with the message and its link as its "text" and "url" values.
std::string ShareAddress(std::string_view page, std::string_view text, std::string_view url);

}  // namespace engine
