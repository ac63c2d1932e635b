#pragma once
// What an element build gives: a description of the view with the size,
// margins, flex share, decoration and handlers that the element's rules
// decide. The card view paints this tree; tests read it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/idc_ability_image_loader.h"
#include "app/im/cards/idc_ability_num_color_parser.h"

struct DCMargins {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool isZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  bool operator==(const DCMargins&) const = default;
};

enum class DCFlexFit { none, loose, tight };

struct DCDecoration {
  std::optional<uint32_t> fill;
  std::optional<ColorGradient> gradient;
  std::optional<IDCAbilityImageLoader::Radii>
      radius;  // top left, top right, bottom right, bottom left
  std::optional<uint32_t> borderColor;
  double borderWidth = 1;
  std::optional<uint32_t> shadowColor;
  double shadowOffset = 0;
};

struct DCViewNode {
  // "column", "row", "wrap", "line", "progress_bar", or an element's own kind.
  std::string kind;
  std::string key;
  std::vector<std::shared_ptr<DCViewNode>> children;

  // Layout of a container.
  std::string mainAxis = "start";   // start, center, end, between
  std::string crossAxis = "start";  // start, center
  double rowGap = 0, columnGap = 0;
  bool fillsWidth = false;

  // Hidden views stay in the tree without size, painting or input.
  bool hidden = false;
  std::optional<double> width, height;
  DCMargins margins;
  DCFlexFit flexFit = DCFlexFit::none;
  int64_t flexShare = 0;

  std::optional<DCDecoration> decoration;
  std::shared_ptr<DCViewNode> background;
  bool hoverTip = false;
  std::string tipText;
  std::string hoverBackground;
  bool hoverEvents = false;
  std::string hoverKey;

  std::function<void()> onTap;
  // Pointer entering and leaving the view (hover events).
  std::function<void()> onHoverEnter;
  std::function<void()> onHoverExit;
  bool pointerCursor = false;

  // Line colour, progress fill and texts of the simple elements.
  std::optional<uint32_t> color;
  double fraction = 0;
  std::string text;
};

using DCViewPtr = std::shared_ptr<DCViewNode>;
