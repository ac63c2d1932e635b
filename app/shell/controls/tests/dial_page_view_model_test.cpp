/*
 * Checks the dial page's model: the number typed so far, the key held down, and the message that
 * tells the opener of each added key. The fixture registers one counting listener, so a test can
 * match changes against notifications. Messages go out through the scripted host and are read back
 * after the clock has run until idle.
 */
#include "app/shell/controls/dial_page_view_model.h"

#include <gtest/gtest.h>

#include "app/services/tests/services_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

class DialPageViewModelTest : public ServicesTest {
 protected:
  DialPageViewModelTest() { model.addListener(counter); }
  // Runs the pending work first, since a key's message may still be queued when addKeyNum returns.
  // Each message must come without a type and with JSON parameters.
  std::vector<Json> sentToOpener() {
    clock.runUntilIdle();
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("call_float_page_parent_method")) {
      EXPECT_FALSE(m.msgType.has_value());
      out.push_back(Json::parse(*m.params));
    }
    return out;
  }
  DialPageViewModel model;
  int notified = 0;
  // Kept as a member because removeListener needs the same reference that was added.
  ListenerRef<void()> counter = makeListener<void()>([this] { ++notified; });
};

TEST_F(DialPageViewModelTest, DialledKeysAddUpAndEachGoesToTheOpener) {
  model.updateInputNum("0");
  for (const char* key : {"1", "2", "#"}) model.addKeyNum(key);
  EXPECT_EQ(model.inputKeyNum, "012#");
  // One notification for setting the number and one for each of the three keys. Only the added
  // keys are sent, so the opener gets three messages, not four.
  EXPECT_EQ(notified, 4);
  const auto sent = sentToOpener();
  ASSERT_EQ(sent.size(), 3u);
  const char* keys[] = {"1", "2", "#"};
  for (int i = 0; i < 3; ++i) {
    // Comparing the dumped text also fixes the order of the fields.
    EXPECT_EQ(sent[i].dump(),
              (Json{{"method", "on_dial_key_selected"}, {"param", {{"key", keys[i]}}}}).dump());
  }
}

TEST_F(DialPageViewModelTest, ReplacingTheNumberAndThePressedKeyNotify) {
  // The steps run on one model and build on each other: the number stays "123" while the pressed
  // key changes, and setting no number leaves an empty string.
  struct Step {
    std::function<void()> act;
    std::string inputKeyNum;
    std::optional<std::string> tapDownKey;
  } steps[] = {
      {[&] { model.updateInputNum("123"); }, "123", std::nullopt},
      {[&] { model.changeTapDownKey("5"); }, "123", "5"},
      {[&] { model.changeTapDownKey(std::nullopt); }, "123", std::nullopt},
      {[&] { model.updateInputNum(std::nullopt); }, "", std::nullopt},
  };
  int expected = 0;
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(model.inputKeyNum, s.inputKeyNum);
    EXPECT_EQ(model.tapDownKey, s.tapDownKey);
    EXPECT_EQ(notified, ++expected);
  }
  // Neither replacing the number nor marking a key as pressed tells the opener anything.
  EXPECT_TRUE(sentToOpener().empty());
  model.removeListener(counter);
  model.updateInputNum("7");
  EXPECT_EQ(notified, expected);
}

// Nobody waits for the key to reach the opener: the host's refusal is the engine's uncaught
// error, and the key stays dialled.
TEST_F(DialPageViewModelTest, AKeyTheHostRefusesIsStillDialledAndReported) {
  host.failHostEvent("call_float_page_parent_method", "no_parent");
  model.addKeyNum("3");
  clock.runUntilIdle();
  EXPECT_EQ(model.inputKeyNum, "3");
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("no_parent"), std::string::npos) << uncaught[0];
}

}  // namespace
