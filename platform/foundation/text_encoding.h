#pragma once
// Conversions between UTF-8 and the other character sets the web view proxy
// meets in pages, through iconv.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// GB 18030 bytes of UTF-8 text; nullopt when the text is not valid UTF-8.
std::optional<std::string> utf8ToGb18030(std::string_view utf8);

}  // namespace foundation
