#include "app/im/cards/idc_ability_image_loader.h"

#include <vector>

#include "app/im/cards/idc_ability_num_color_parser.h"

IDCAbilityImageLoader::Radii IDCAbilityImageLoader::parseBorderRadius(
    const std::optional<std::string>& text) {
  if (!text || text->empty()) return DEFAULT_IMAGE_BORDER_RADIUS_NON;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text->find(',', start);
    parts.push_back(text->substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4) return DEFAULT_IMAGE_BORDER_RADIUS_NON;
  Radii radii{};
  for (size_t i = 0; i < 4; ++i) radii[i] = IDCAbilityNumColorParser::parseDouble(parts[i]);
  return radii;
}

IDCAbilityImageLoader::Radii IDCAbilityImageLoader::parseCornerRadius(
    const std::optional<std::string>& text) {
  return parseBorderRadius(text);
}

std::pair<std::string, std::string> IDCAbilityImageLoader::parseBoxShadow(
    const std::optional<std::string>& text) {
  if (!text || text->empty()) return {"0", "#FFFFFF"};
  const auto comma = text->find(',');
  if (comma == std::string::npos) return {*text, "#FFFFFF"};
  const auto second = text->find(',', comma + 1);
  return {text->substr(0, comma),
          text->substr(comma + 1, second == std::string::npos ? second : second - comma - 1)};
}
