#pragma once
// The card engine's fixed looks: the colours of links and mentions, and the
// shadow and radii an element gets when its attribute says nothing.
#include <array>
#include <cstdint>

struct DCStyle {
  static constexpr uint32_t DEFAULT_LINK_COLOR = 0xFF3377FF;
  static constexpr uint32_t HIGHLIGHT_AT_ME = 0xFF5CCA6E;
  static constexpr uint32_t HIGHLIGHT_AT_OTHER_FOR_MAC = 0xFF3372B3;
  static constexpr uint32_t HIGHLIGHT_AT_NOT_IN_GROUP = 0xFF1C1D1F;
  // Vertical offset and colour, as the texts an attribute would carry.
  static constexpr const char* DEFAULT_BOX_SHADOW[2] = {"0", "#FFFFFF"};
  static constexpr std::array<double, 4> DEFAULT_IMAGE_CORNER_RADIUS_NON{0, 0, 0, 0};
  static constexpr std::array<double, 4> DEFAULT_IMAGE_BORDER_RADIUS_NON{0, 0, 0, 0};
};
