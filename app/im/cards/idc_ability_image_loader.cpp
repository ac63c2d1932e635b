#include "app/im/cards/idc_ability_image_loader.h"

#include <vector>

#include "app/im/cards/idc_ability_num_color_parser.h"

namespace {

// Exactly four comma-separated numbers, else `fallback`.
IDCAbilityImageLoader::Radii radii(const std::optional<std::string>& text,
                                   const IDCAbilityImageLoader::Radii& fallback) {
  if (!text || text->empty()) return fallback;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text->find(',', start);
    parts.push_back(text->substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4) return fallback;
  IDCAbilityImageLoader::Radii out{};
  for (size_t i = 0; i < 4; ++i) out[i] = IDCAbilityNumColorParser::parseDouble(parts[i]);
  return out;
}

}  // namespace

IDCAbilityImageLoader::Radii IDCAbilityImageLoader::parseBorderRadius(
    const std::optional<std::string>& text) {
  return radii(text, DCStyle::DEFAULT_IMAGE_BORDER_RADIUS_NON);
}

IDCAbilityImageLoader::Radii IDCAbilityImageLoader::parseCornerRadius(
    const std::optional<std::string>& text) {
  return radii(text, DCStyle::DEFAULT_IMAGE_CORNER_RADIUS_NON);
}

std::pair<std::string, std::string> IDCAbilityImageLoader::parseBoxShadow(
    const std::optional<std::string>& text) {
  const auto [offset, colour] = DCStyle::DEFAULT_BOX_SHADOW;
  if (!text || text->empty()) return {offset, colour};
  const auto comma = text->find(',');
  if (comma == std::string::npos) return {*text, colour};
  const auto second = text->find(',', comma + 1);
  return {text->substr(0, comma),
          text->substr(comma + 1, second == std::string::npos ? second : second - comma - 1)};
}
