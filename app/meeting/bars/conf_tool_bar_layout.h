#pragma once
// Which tool-bar buttons fit a bar of a given width and where the middle
// group goes. Buttons leave the middle and right groups in a fixed order
// and are then reached through the More menu.
#include <vector>

#include "app/meeting/state/conf_front_engine_type.h"

class ConfToolBarLayout {
 public:
  static constexpr double kCell = 66;
  // The AI Insights button's cell is narrower.
  static constexpr double kAigcCell = 54;
  // Between the right group and the middle group.
  static constexpr double kRightGap = 15;
  // Taken by an open right panel.
  static constexpr double kPanelWidth = 332;
  // Kept free at the bar's left edge for the left group.
  static constexpr double kLeftArea = 66;
  // The middle group is never trimmed below this many buttons.
  static constexpr size_t kMinMiddleButtons = 6;
  // Where `inviter` takes the place of Members in the middle group.
  static constexpr size_t kInviterPosition = 3;

  std::vector<ConfButton> middleButtons;
  std::vector<ConfButton> rightButtons;
  // From the bar's right edge to the middle group's right edge.
  double middleRight = 0;
  double middleWidth = 0;

  // Both start from the full groups in middleButtons and rightButtons.
  void layoutWithPanelClose(double width);
  void layoutWithPanelOpen(double width);

  // Lower ranks are dropped first.
  static int _orderIndex(ConfButton button);
  // The button of `list` dropped first; `list` must not be empty.
  static ConfButton _nextButton(const std::vector<ConfButton>& list);
  ConfButton _nextMiddleButton() const { return _nextButton(middleButtons); }
  static double _buttonsWidth(const std::vector<ConfButton>& list);
  double _middleButtonsWidth() const { return _buttonsWidth(middleButtons); }
  double _rightButtonsWidth() const { return _buttonsWidth(rightButtons); }

  // The More menu's groups without the buttons the bar still shows; groups
  // left empty are dropped.
  std::vector<std::vector<ConfButton>> moreMenuGroups(
      const std::vector<std::vector<ConfButton>>& candidates) const;

 private:
  static void removeFirst(std::vector<ConfButton>& list, ConfButton button);
  bool onBar(ConfButton button) const;
};
