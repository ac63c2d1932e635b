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
#include "app/im/richtext/rich_text.h"

class DCEmbeddedView;
struct DesktopHoverContainer;
struct DesktopHoverWidget;
class DCScrollPosition;
class DCTextSelectionArea;
class QRectF;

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

// How a button looks in one interaction state.
struct DCStateLook {
  DCDecoration decoration;
  uint32_t color = 0;
};

struct DCViewNode {
  // "column", "row", "wrap", "line", "progress_bar", "scroll", or an element's own kind.
  std::string kind;
  std::string key;
  std::vector<std::shared_ptr<DCViewNode>> children;

  // Layout of a container.
  std::string mainAxis = "start";  // start, center, end, between
  // start, center, end (columns only), baseline (rows only: the children's
  // first alphabetic baselines in line)
  std::string crossAxis = "start";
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
  // The shared hover frame round this view (desktop_hover_widget.h): while
  // the pointer is over it the card view asks the host for its tooltip and
  // draws its frame, and after every layout it reports where the view is.
  std::shared_ptr<const DesktopHoverWidget> hoverWidget;
  // The shared 24 x 24 hover box this view is (desktop_hover_container.h):
  // its highlight, and its tooltip above it, while the pointer is over it.
  std::shared_ptr<const DesktopHoverContainer> hoverContainer;
  // A tip the card view shows itself while the pointer is over the view:
  // above it, 10 px away, on a dark box with round corners, at once.
  std::string tooltip;
  // The label's own hover colour (its hover-tip label), over the view's
  // corners while the pointer is over it.
  std::string hoverBackground;
  bool hoverEvents = false;
  std::string hoverKey;

  std::function<void()> onTap;
  // A tap area with feedback: while a press that may end as its tap holds,
  // the card view shades the view's box under its children.
  bool pressFeedback = false;
  // The view and its texts take no taps or hovers of their own: what lies
  // round them takes them (the text of a clickable label).
  bool ignoresPointer = false;
  // A control the keyboard reaches: Tab and Shift+Tab move the focus to it,
  // Enter and Space tap it, and it shows its highlight look (a ring when it
  // has none) while it holds the focus.
  bool focusable = false;
  // Pointer entering and leaving the view (hover events).
  std::function<void()> onHoverEnter;
  std::function<void()> onHoverExit;
  bool pointerCursor = false;
  // The view's own cursor (the click cursor with `pointerCursor`, else the
  // arrow) stands over what holds it, with or without a tap (a disabled button).
  bool ownCursor = false;

  // The text-selection area round a card: "" none, "merged" (its menu is
  // the host's, asked for with the selected text), "standard" (the standard
  // menu), "no_menu" (an empty menu). Its key is fresh at every build.
  std::string selectionArea;
  // The texts under this view can be selected with the mouse; the area
  // hears of it (the card markdown's selection).
  std::shared_ptr<DCTextSelectionArea> textSelection;
  // Texts under this view are left out of selections (list markers).
  bool excludeFromSelection = false;
  // A 24 x 30 fade to white, 38 from the right edge, over the card's end.
  bool rightFade = false;

  // Line colour, progress fill and texts of the simple elements.
  std::optional<uint32_t> color;
  double fraction = 0;
  std::string text;

  // Buttons: one centred, elided line of `text` in `fontSize`; the look
  // while hovered or pressed (`decoration` and `color` hold the resting one).
  double fontSize = 14;
  std::optional<DCStateLook> highlightLook;
  // A button that fills the width it is given.
  bool fillsAvailableWidth = false;

  // Images: a file drawn "cover", "contain" or "fill_width_top" (scaled to
  // the width, aligned to the top centre); tinted over its opaque pixels.
  std::string imagePath;
  std::string imageFit;
  std::optional<uint32_t> tint;
  // A disabled element's icon is drawn faded.
  double opacity = 1;
  // A network image: sized at layout from the width offered, its ratio
  // (0: none given) and its share of the width (-1: none); a placeholder
  // takes the whole width, 120 high.
  std::string imageUrl;
  double imageRatio = 0;
  int64_t imageWidthPercent = -1;
  bool imagePlaceholder = false;
  // The ratio comes from the first picture (and is kept for the address).
  bool imageMeasure = false;
  // A network picture at its own size, scaled down (proportions kept) to the
  // width offered and `maxWidth` / `maxHeight`; nothing while it loads.
  bool imageOwnSize = false;
  std::string imageAuth;
  // What a network image that cannot be loaded shows instead (contained);
  // none: the error picture on its grey.
  std::string imageErrorPath;

  // Size limits: the box is at most `maxWidth` wide and at least `minHeight` high.
  std::optional<double> maxWidth;
  std::optional<double> minHeight;
  // ... and at least `minWidth` wide, at most `maxHeight` high.
  std::optional<double> minWidth;
  std::optional<double> maxHeight;
  // In a row: takes the row's whole height (separator lines).
  bool stretchCross = false;
  // A view laid over the top right corner of this one (a red dot), its
  // right margin from the right edge.
  std::shared_ptr<DCViewNode> overlayChild;

  // The children show only inside the view's box, less `clipBottomInset`
  // at its bottom, with corners of this radius.
  std::optional<double> clipRadius;
  double clipBottomInset = 0;

  // A scrolled area ("scroll"): its one child is laid out free along the
  // axes that have a position (it should bring its own size there), shown
  // moved by the positions and clipped to the area's box inside its border.
  // Without positions the area only clips. With `scrollBars` the area draws
  // a thumb along each axis that has more content than room.
  std::shared_ptr<DCScrollPosition> scrollX, scrollY;
  bool scrollBars = false;
  // The wheel's vertical steps move `scrollX` (a horizontal list).
  bool wheelSideways = false;
  // A horizontal thumb of its own size and colour, in a strip `reserve` high
  // under the viewport, `bottomGap` above the strip's bottom; none while the
  // viewport is not wider than the thumb or nothing is left to scroll.
  struct FixedThumb {
    double length = 0, thickness = 0, radius = 0;
    uint32_t color = 0;
    double reserve = 0, bottomGap = 0;
    bool visible = true;
  };
  std::optional<FixedThumb> fixedThumb;
  // The child takes its own width, cut off at the area's edge, without scrolling.
  bool freeWidth = false;

  // A stack ("stack"): the first child gives the box; each later child lies
  // over it at the edge its `stackAlign` names ("left", "right": its own
  // width, the whole height unless it has a height of its own, which it
  // keeps from the top, past its top margin).
  std::string stackAlign;

  // Runs after every layout of the card, with the view's box in its window.
  // Children run before their parents, so a view may replace its own
  // subtree from what its children measured; it returns true then, and the
  // card is laid out again.
  std::function<bool(const QRectF& inWindow)> onLaidOut;

  // A real widget ("embedded") shown in the box this view gets.
  std::shared_ptr<DCEmbeddedView> embedded;

  // Texts ("richtext"): fixed pieces, or a live text asked at each layout.
  std::shared_ptr<DCRichText> richText;
  std::shared_ptr<DCLiveText> live;
  // The text as it is at `width` (empty without either).
  DCRichText textAt(double width) const {
    if (live) return live->content(width);
    return richText ? *richText : DCRichText{};
  }
};

using DCViewPtr = std::shared_ptr<DCViewNode>;
