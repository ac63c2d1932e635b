/*
 * Fits the tool bar's buttons to a width by dropping those of lowest rank until the rest have
 * room, then sets where the middle group lies. The two layout methods trim the button lists in
 * place, so each run needs the full lists filled in beforehand. With the panel closed the middle
 * group gives way first and the right group after it; with the panel open only the middle group is
 * trimmed. moreMenuGroups then reads the trimmed lists, so it must come after a layout run.
 */
#include "app/meeting/bars/conf_tool_bar_layout.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Dropped first to last; every other button ranks at its index plus 100.
constexpr std::array kDropOrder = {ConfButton::coding, ConfButton::interview, ConfButton::chat,
                                   ConfButton::face,   ConfButton::record,    ConfButton::note,
                                   ConfButton::summary, ConfButton::member};

bool holds(const std::vector<ConfButton>& list, ConfButton button) {
  return std::find(list.begin(), list.end(), button) != list.end();
}

}  // namespace

int ConfToolBarLayout::_orderIndex(ConfButton button) {
  const auto it = std::find(kDropOrder.begin(), kDropOrder.end(), button);
  // Coding ranks 0 and Members 7; the offset of 100 below keeps every unlisted button behind
  // these.
  if (it != kDropOrder.end()) return static_cast<int>(it - kDropOrder.begin());
  return static_cast<int>(button) + 100;
}

ConfButton ConfToolBarLayout::_nextButton(const std::vector<ConfButton>& list) {
  if (list.empty()) throw std::invalid_argument("no button left to drop");
  return *std::min_element(list.begin(), list.end(), [](ConfButton a, ConfButton b) {
    return _orderIndex(a) < _orderIndex(b);
  });
}

double ConfToolBarLayout::_buttonsWidth(const std::vector<ConfButton>& list) {
  const double width = static_cast<double>(list.size()) * kCell;
  // Six buttons with aigc among them take 6 * 66 - 12 = 384, and 396 without it.
  return holds(list, ConfButton::aigc) ? width - (kCell - kAigcCell) : width;
}

void ConfToolBarLayout::removeFirst(std::vector<ConfButton>& list, ConfButton button) {
  const auto it = std::find(list.begin(), list.end(), button);
  if (it != list.end()) list.erase(it);
}

void ConfToolBarLayout::layoutWithPanelClose(double width) {
  double right = _rightButtonsWidth() + kRightGap;
  double middle = _middleButtonsWidth();
  // Centred if half the spare width holds the right group. With a middle of 396 and two right
  // buttons (132 + 15 = 147), that needs a width of 690 or more.
  if ((width - middle) / 2 >= right) {
    middleWidth = middle;
    middleRight = (width - middle) / 2;
    return;
  }
  while (width - middle - right < kLeftArea) {
    if (middleButtons.size() <= kMinMiddleButtons) break;
    removeFirst(middleButtons, _nextMiddleButton());
    middle = _middleButtonsWidth();
  }
  if (width - middle - right >= kLeftArea) {
    middleWidth = middle;
    middleRight = right;
    return;
  }
  // Six middle buttons and still too little room: the right group gives way.
  const double room = width - kLeftArea - middle;
  // Room stays fixed while the right group shrinks. At width 550 with a middle of 396, room is 88:
  // two right buttons need 147, so one goes and the other needs 81.
  while (room < right && !rightButtons.empty()) {
    removeFirst(rightButtons, _nextButton(rightButtons));
    right = _rightButtonsWidth() + kRightGap;
  }
  middleWidth = middle;
  middleRight = std::max(0.0, room);
  if (!holds(rightButtons, ConfButton::member)) {
    removeFirst(middleButtons, _nextMiddleButton());
    // The clamp keeps the insertion inside a list shorter than three.
    const size_t at = std::min(kInviterPosition, middleButtons.size());
    middleButtons.insert(middleButtons.begin() + static_cast<std::ptrdiff_t>(at), ConfButton::inviter);
  }
}

void ConfToolBarLayout::layoutWithPanelOpen(double width) {
  double middle = _middleButtonsWidth();
  double room = width - kPanelWidth - middle;
  // With a middle of 396, width 900 leaves room 172, so the group is centred with 86 on each side
  // and middleRight is 418. Width 800 leaves 72: too little to centre, so the next case keeps 66
  // at the left and middleRight is 338.
  if (room / 2 >= kLeftArea) {
    middleWidth = middle;
    middleRight = kPanelWidth + room / 2;
    return;
  }
  if (room >= kLeftArea) {
    middleWidth = middle;
    middleRight = width - kLeftArea - middle;
    return;
  }
  while (room < kLeftArea && middleButtons.size() > kMinMiddleButtons) {
    removeFirst(middleButtons, _nextMiddleButton());
    middle = _middleButtonsWidth();
    room = width - middle - kPanelWidth;
  }
  middleWidth = middle;
  // The group now sits directly against the panel, even if six buttons still leave less than the
  // left area.
  middleRight = kPanelWidth;
}

bool ConfToolBarLayout::onBar(ConfButton button) const {
  return holds(middleButtons, button) || holds(rightButtons, button);
}

std::vector<std::vector<ConfButton>> ConfToolBarLayout::moreMenuGroups(
    const std::vector<std::vector<ConfButton>>& candidates) const {
  std::vector<std::vector<ConfButton>> groups;
  for (const auto& candidate : candidates) {
    std::vector<ConfButton> group;
    for (ConfButton button : candidate)
      if (!onBar(button)) group.push_back(button);
    if (!group.empty()) groups.push_back(std::move(group));
  }
  return groups;
}
