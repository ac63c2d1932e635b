#pragma once
// Which AI-minutes items the bar shows in its one row and how wide each is:
// everything at full width when it fits, the long older texts shortened
// when only that makes it fit, and otherwise the older segments folded into
// the More button, the newest segment losing its last items when even it
// is too wide. Writes the items' view-only widths (showWidth, fullWidth).
#include <functional>
#include <string>
#include <vector>

#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"
#include "app/meeting/service/zelk_meeting_aigc_service.h"

struct AigcBarCell {
  enum class Kind { space, more, text, icon, gap };
  Kind kind = Kind::space;
  double width = 0;
  AigcContentPtr item;     // text and icon
  bool latest = false;     // text
  AigcGroups groups;       // more: the folded segments
};

class ConfAigcBarLayout {
 public:
  static constexpr double kEdge = 18;
  static constexpr double kClose = 72;
  static constexpr double kLeading = 24;
  static constexpr double kRightPanel = 332;
  static constexpr double kGap = 12;
  static constexpr double kIcon = 24;
  static constexpr double kTextPadding = 24;
  static constexpr double kCompact = 131;
  static constexpr double kMaximum = 235;
  static constexpr double kMore = 54;
  static constexpr double kTrim = 36;
  static constexpr double kMeasureMax = 240;

  // The one-line width of a text at 13 points.
  using Measure = std::function<double(const std::string& text)>;

  static bool isTextItem(const QeBMConfAIGCContentBase& item);
  // The room for items in a window `windowWidth` wide (already less the edge).
  static double available(double windowWidth, bool rightPanelOpen);
  // The row for `list` in `available`; every width is finite and not negative.
  static std::vector<AigcBarCell> layout(const AigcContentList& list, double available,
                                         const Measure& measure);
  // The app's text measure.
  static double measureText(const std::string& text);
};
