// The tool bar's fitting: which buttons a width keeps, where the middle
// group goes, and which dropped buttons the More menu lists.
#include "app/meeting/bars/conf_tool_bar_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using B = ConfButton;
using Buttons = std::vector<ConfButton>;

const Buttons kAllMiddle = {B::microphone, B::camera,    B::share,  B::record, B::chat,
                            B::face,       B::interview, B::coding, B::more,   B::hangup};
const Buttons kAllRight = {B::member, B::summary, B::note};
// The More menu's candidates with every optional entry offered.
const std::vector<Buttons> kMoreCandidates = {
    {B::coding, B::interview},
    {B::member, B::summary, B::note},
    {B::chat, B::face, B::camera, B::share, B::record},
    {B::barrage, B::subtitles, B::timepiece, B::session, B::dial},
    {B::setting},
};

ConfToolBarLayout fitted(double width, bool panelOpen, Buttons middle = kAllMiddle,
                         Buttons right = kAllRight) {
  ConfToolBarLayout layout;
  layout.middleButtons = std::move(middle);
  layout.rightButtons = std::move(right);
  if (panelOpen)
    layout.layoutWithPanelOpen(width);
  else
    layout.layoutWithPanelClose(width);
  return layout;
}

Buttons without(Buttons list, B button) {
  std::erase(list, button);
  return list;
}

TEST(ConfToolBarLayoutTest, TheFittingTable) {
  const Buttons six = {B::microphone, B::camera, B::share, B::record, B::more, B::hangup};
  struct Case {
    const char* name;
    double width;
    bool panelOpen;
    Buttons middle;  // the full group given
    Buttons keptMiddle;
    Buttons keptRight;
    double middleRight;
  };
  const Case cases[] = {
      // (1440 − 660) / 2 = 390 ≥ 198 + 15: centred.
      {"wide", 1440, false, kAllMiddle, kAllMiddle, kAllRight, 390},
      // Too narrow to centre, 1000 − 660 − 213 ≥ 66: moved, nothing dropped.
      {"slightly narrow", 1000, false, kAllMiddle, kAllMiddle, kAllRight, 213},
      // coding, then interview, then chat leave; 800 − 462 − 213 ≥ 66.
      {"narrower", 800, false, kAllMiddle,
       {B::microphone, B::camera, B::share, B::record, B::face, B::more, B::hangup}, kAllRight,
       213},
      // Six kept; the right group loses note, summary and member; inviter comes.
      {"very narrow", 500, false, kAllMiddle,
       {B::microphone, B::camera, B::share, B::inviter, B::more, B::hangup}, {}, 38},
      // Without record the sixth kept button is face.
      {"without record", 700, false, without(kAllMiddle, B::record),
       {B::microphone, B::camera, B::share, B::face, B::more, B::hangup}, kAllRight, 213},
      // Not even an empty right group fits: clamped at 0.
      {"clamped", 300, false, kAllMiddle,
       {B::microphone, B::camera, B::share, B::inviter, B::more, B::hangup}, {}, 0},
      // A panel open: centred left of it, 332 + (1440 − 332 − 660) / 2.
      {"panel open, wide", 1440, true, kAllMiddle, kAllMiddle, kAllRight, 556},
      // Room for the left area only: the group starts 66 from the left.
      {"panel open, 66 to spare", 1100, true, kAllMiddle, kAllMiddle, kAllRight, 1100 - 66 - 660},
      {"panel open, narrow", 900, true, kAllMiddle,
       {B::microphone, B::camera, B::share, B::record, B::face, B::more, B::hangup}, kAllRight,
       332},
      // The right group is never trimmed and the group never enters the panel.
      {"panel open, very narrow", 500, true, kAllMiddle, six, kAllRight, 332},
  };
  for (const Case& c : cases) {
    const ConfToolBarLayout layout = fitted(c.width, c.panelOpen, c.middle);
    EXPECT_EQ(layout.middleButtons, c.keptMiddle) << c.name;
    EXPECT_EQ(layout.rightButtons, c.keptRight) << c.name;
    EXPECT_DOUBLE_EQ(layout.middleRight, c.middleRight) << c.name;
    EXPECT_DOUBLE_EQ(layout.middleWidth, 66.0 * c.keptMiddle.size()) << c.name;
  }
}

TEST(ConfToolBarLayoutTest, TheMoreMenuListsExactlyTheDroppedButtons) {
  struct Case {
    double width;
    std::vector<Buttons> groups;
  };
  const Case cases[] = {
      {1440,
       {{B::barrage, B::subtitles, B::timepiece, B::session, B::dial}, {B::setting}}},
      {800,
       {{B::coding, B::interview},
        {B::chat},
        {B::barrage, B::subtitles, B::timepiece, B::session, B::dial},
        {B::setting}}},
      {500,
       {{B::coding, B::interview},
        {B::member, B::summary, B::note},
        {B::chat, B::face, B::record},
        {B::barrage, B::subtitles, B::timepiece, B::session, B::dial},
        {B::setting}}},
  };
  for (const Case& c : cases) {
    const ConfToolBarLayout layout = fitted(c.width, false);
    const auto groups = layout.moreMenuGroups(kMoreCandidates);
    EXPECT_EQ(groups, c.groups) << c.width;
    // Every button of the bar is either on it or in the menu, never both.
    for (B button : kAllMiddle) {
      if (button == B::more || button == B::hangup || button == B::microphone) continue;
      bool listed = false;
      for (const auto& g : groups) listed = listed || std::count(g.begin(), g.end(), button) > 0;
      const bool shown = std::count(layout.middleButtons.begin(), layout.middleButtons.end(), button) > 0;
      EXPECT_NE(listed, shown) << c.width << " " << static_cast<int>(button);
    }
  }
}

TEST(ConfToolBarLayoutTest, RanksAndWidths) {
  EXPECT_EQ(ConfToolBarLayout::_orderIndex(B::coding), 0);
  EXPECT_EQ(ConfToolBarLayout::_orderIndex(B::member), 7);
  EXPECT_EQ(ConfToolBarLayout::_orderIndex(B::microphone), 100);
  EXPECT_EQ(ConfToolBarLayout::_orderIndex(B::inviter), 127);
  EXPECT_EQ(ConfToolBarLayout::_nextButton({B::hangup, B::record, B::chat}), B::chat);
  EXPECT_THROW(ConfToolBarLayout::_nextButton({}), std::invalid_argument);
  EXPECT_DOUBLE_EQ(ConfToolBarLayout::_buttonsWidth({B::aigc, B::member}), 120);
  EXPECT_DOUBLE_EQ(ConfToolBarLayout::_buttonsWidth({}), 0);
  // The first occurrence alone leaves.
  ConfToolBarLayout layout;
  layout.middleButtons = {B::chat, B::microphone, B::camera, B::share, B::chat, B::face, B::more,
                          B::hangup};
  layout.rightButtons = {};
  layout.layoutWithPanelClose(66.0 * 7 + 15 + 66);
  EXPECT_EQ(layout.middleButtons,
            (Buttons{B::microphone, B::camera, B::share, B::chat, B::face, B::more, B::hangup}));
}

}  // namespace
