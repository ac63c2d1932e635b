// The user's camera effects: stored per user in the host's real key-value
// store and applied to the RTC stand-in's AR module.
#include "app/meeting/model/config/ar_config_logic.h"

#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/tests/config_test_support.h"
#include "app/meeting/service/tests/meeting_world_fixture.h"
#include "app/meeting/state/conf_engine_base.h"

namespace {

using namespace meeting_testing;

class ArConfigLogicTest : public MeetingWorldTest {
 protected:
  ArConfigLogicTest() { ArConfigLogic::lastSettingApplied = false; }
  template <class T>
  T get(QCoro::Task<T>&& task) {
    // Starts the task, lets the test clock work off what it queued, and only then reads the
    // future. An exception thrown in the task comes out of f.get(), which PickPictureAsksTheHost
    // relies on.
    auto f = engine::toFuture(std::move(task));
    clock.runUntilIdle();
    return f.get();
  }
  void apply(bool isForIos) {
    host.rtcCalls.clear();
    run(ArConfigLogic::initLastSetting(isForIos));
    // Runs the clock once more after the awaited part, because the strengths are applied by work
    // that initLastSetting does not wait for.
    clock.runUntilIdle();
  }
  std::vector<std::string> effects() const {
    std::vector<std::string> out;
    // rfind(prefix, 0) == 0 means "starts with", so startAR and other calls are left out. The
    // recorded order is kept, and the order test depends on it.
    for (const auto& c : host.rtcCalls)
      if (c.rfind("setFaceDetect", 0) == 0 || c.rfind("setImageSeg", 0) == 0) out.push_back(c);
    return out;
  }
  PreferenceHost prefs;
};

TEST_F(ArConfigLogicTest, AFreshUserGetsTheDefaults) {
  EXPECT_FALSE(get(ArConfigLogic::getArBeautySwitch()));
  EXPECT_TRUE(get(ArConfigLogic::getArVideoMirrorSwitch()));
  // Never chosen is nullopt, which is distinct from the stored item VIRTUAL_BG_NONE.
  EXPECT_EQ(get(ArConfigLogic::getARVirtualBgSelectedItem()), std::nullopt);
  EXPECT_TRUE(get(ArConfigLogic::getARVirtualBgPicturePath()).empty());
  apply(true);
  // AR is started even though there is no effect to apply.
  EXPECT_EQ(rtcCount("startAR"), 1);
  EXPECT_TRUE(effects().empty());
  // Beauty on with nothing stored applies the four strengths at 0.3.
  get(ArConfigLogic::setArBeautySwitch(true));
  apply(false);
  const auto applied = effects();
  ASSERT_EQ(applied.size(), 4u);
  for (const auto& call : applied) EXPECT_NE(call.find("\"value\":0.3"), std::string::npos) << call;
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(ArConfigLogicTest, StoredStrengthsApplyOnlyWhatIsStoredAndLegal) {
  get(ArConfigLogic::setArBeautySwitch(true));
  get(ArConfigLogic::saveProgressToSharePref({{"smooth", 80}}));
  apply(false);
  // Only "smooth" is stored, so only one call goes out, with 80 scaled to 0.8. The other three
  // strengths do not fall back to 0.3 once something is stored.
  ASSERT_EQ(effects().size(), 1u);
  EXPECT_NE(effects()[0].find("\"filterTypeKey\":\"intensity_smooth\""), std::string::npos);
  EXPECT_NE(effects()[0].find("\"value\":0.8"), std::string::npos) << effects()[0];

  get(ArConfigLogic::saveProgressToSharePref({{"white", 120}, {"thin_face", 10}, {"odd", 5}}));
  logs.clear();
  apply(false);
  // Of the three new strengths only thin_face passes. The single call also shows that saving
  // replaces the earlier text: a merged "smooth" would have made a second one.
  ASSERT_EQ(effects().size(), 1u);
  EXPECT_NE(effects()[0].find("faceThin"), std::string::npos);
  EXPECT_TRUE(logged("setSkin:: progress value 120 is illegal!"));
  // The unknown name "odd" ends up as beautyTypeNone, so it is logged and skipped without stopping
  // the legal entry.
  EXPECT_TRUE(logged("setSkin:: ArFaceBeautyType ArFaceBeautyType.beautyTypeNone is illegal!"));
}

TEST_F(ArConfigLogicTest, StrengthsReachTheEngineInTheirStoredOrder) {
  struct Case {
    const char* stored;  // nullptr: never stored
    std::vector<std::string> keys;
  };
  // The never-stored case has to come first, since the later ones leave their text in the store.
  // The texts are written raw so that their names keep the order given here.
  const std::vector<Case> cases = {
      {nullptr, {"intensity_smooth", "intensity_white", "eyeScale", "faceThin"}},
      {R"({"white":40,"smooth":50})", {"intensity_white", "intensity_smooth"}},
      {R"({"thin_face":10,"scale_eye":20,"white":30})", {"faceThin", "eyeScale", "intensity_white"}},
  };
  get(ArConfigLogic::setArBeautySwitch(true));
  for (const auto& c : cases) {
    if (c.stored) {
      get(ZelkAppConfigStorage::setStringValueToUserSharePref("voip_ar_beauty_progress", c.stored));
    }
    apply(false);
    std::vector<std::string> keys;
    for (const auto& call : effects()) {
      const auto at = call.find("\"filterTypeKey\":\"");
      ASSERT_NE(at, std::string::npos) << call;
      // 17 is the length of the searched text, quotes and colon included. For
      // "filterTypeKey":"faceThin" the name starts right behind it and runs to the next quote,
      // giving faceThin.
      const auto from = at + 17;
      keys.push_back(call.substr(from, call.find('"', from) - from));
    }
    EXPECT_EQ(keys, c.keys) << (c.stored ? c.stored : "never stored");
  }
}

TEST_F(ArConfigLogicTest, ABrokenStrengthTextStillAppliesTheBackground) {
  get(ArConfigLogic::setArBeautySwitch(true));
  get(ZelkAppConfigStorage::setStringValueToUserSharePref("voip_ar_beauty_progress", "[1,2]"));
  get(ArConfigLogic::setARVirtualBgSelectedItem("VIRTUAL_BG_BLUR"));
  // Drops anything reported by the setup, so that the count of one below belongs to this apply().
  uncaught.clear();
  apply(false);
  // Blur is sent as a background with an empty image path.
  EXPECT_EQ(effects(), std::vector<std::string>{"setImageSeg {\"imagePath\":\"\"}"});
  // Nobody waits for the strengths: their reading's error is the engine's uncaught one.
  EXPECT_EQ(uncaught.size(), 1u);
}

TEST_F(ArConfigLogicTest, BackgroundsAndTheFirstPreviewOnly) {
  struct Case {
    const char* item;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"VIRTUAL_BG_BLUR", {"setImageSeg {\"imagePath\":\"\"}"}},
      {"VIRTUAL_BG_NONE", {}},
      {"/pics/beach.png", {"setImageSeg {\"imagePath\":\"/pics/beach.png\"}"}},
  };
  // The cases share one store, so VIRTUAL_BG_NONE, coming after blur, also shows that a new choice
  // replaces the old one.
  for (const auto& c : cases) {
    get(ArConfigLogic::setARVirtualBgSelectedItem(c.item));
    apply(false);
    EXPECT_EQ(effects(), c.expected) << c.item;
  }
  // The first preview start applies, the second does not; AR setup always does.
  ArConfigLogic::lastSettingApplied = false;
  apply(true);
  // The one effect is the beach picture left selected by the last case.
  EXPECT_EQ(effects().size(), 1u);
  apply(true);
  EXPECT_TRUE(effects().empty());
  apply(false);
  EXPECT_EQ(effects().size(), 1u);
}

TEST_F(ArConfigLogicTest, OwnPicturesArePerUserAndKeepTheirOrder) {
  get(ArConfigLogic::setARVirtualBgPicturePath({"/a.png", "/b.png"}));
  EXPECT_EQ(get(ArConfigLogic::getARVirtualBgPicturePath()),
            (std::vector<std::string>{"/a.png", "/b.png"}));
  // Looks into the store itself: the key ends in the user's id, which is what keeps the users
  // apart.
  EXPECT_EQ(prefs.store().get("ar_virtual_bg_upload_pic_path:" + std::to_string(kSelf)).has_value(),
            true);
  User other;
  other.imid = 777;
  // Changing the current user is enough to read under another key; the first user's pictures stay
  // stored but are not seen.
  directory.current_ = other;
  EXPECT_TRUE(get(ArConfigLogic::getARVirtualBgPicturePath()).empty());
  EXPECT_TRUE(get(ArConfigLogic::getArVideoMirrorSwitch()));
}

TEST_F(ArConfigLogicTest, PickPictureAsksTheHost) {
  try {
    get(ArConfigLogic::pickPicture());
    // Reached only if pickPicture returns although no host answer has been registered yet.
    ADD_FAILURE() << "no host answered";
  } catch (const HostChannelError& e) {
    EXPECT_EQ(e.code, "channel-error");
  }
  host.answer(kARSettingPickPicture, [](const EncodableValue&) -> std::optional<EncodableValue> {
    return EncodableValue(EncodableList{EncodableValue("/picked.jpg")});
  });
  EXPECT_EQ(get(ArConfigLogic::pickPicture()), "/picked.jpg");
}

}  // namespace

namespace {

// A settings window's changes as the main engine's dispatcher receives them.
TEST_F(ArConfigLogicTest, TheSettingsWindowsChangesReachTheEngineAndTheStore) {
  ConfEngineVoipMain main;
  // Sends a command and lets its work finish. An error in that work does not come back to the
  // caller but lands in uncaught.
  const auto send = [&](const std::string& command, const Json& params) {
    main.toFrontCommand(command, toEncodable(params));
    clock.runUntilIdle();
  };
  host.rtcCalls.clear();
  send("set_mirror", Json{{"on", false}});
  EXPECT_FALSE(get(ArConfigLogic::getArVideoMirrorSwitch()));
  send("set_beauty", Json{{"on", true}});
  EXPECT_TRUE(get(ArConfigLogic::getArBeautySwitch()));
  send("set_virtual_bg", Json{{"path", "/bg/beach.png"}});
  EXPECT_EQ(get(ArConfigLogic::getARVirtualBgSelectedItem()), "/bg/beach.png");
  // The list travels as JSON text inside the parameters, so it has to be parsed a second time.
  send("set_virtual_bg_picture_path", Json{{"picList", R"(["/bg/a.png","/bg/b.png"])"}});
  EXPECT_EQ(get(ArConfigLogic::getARVirtualBgPicturePath()),
            (std::vector<std::string>{"/bg/a.png", "/bg/b.png"}));
  send("set_noise_reduction", Json{{"enable", true}});
  EXPECT_TRUE(get(ZelkAppConfigStorage::getBoolValueFromUserSharePref("EnableNoiseReduction_v2",
                                                                        false)));
  // Noise reduction is both stored and passed to the RTC engine at once, unlike a value that waits
  // for the next start.
  EXPECT_EQ(rtcCount("audioSetEnhaceDenoiseStatus"), 1);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  // A picture list that is no list of texts is the sender's error and
  // keeps the stored one.
  send("set_virtual_bg_picture_path", Json{{"picList", R"({"a":1})"}});
  EXPECT_EQ(uncaught.size(), 1u);
  EXPECT_EQ(get(ArConfigLogic::getARVirtualBgPicturePath()).size(), 2u);
  // An empty background text is no setting: the store keeps the chosen one,
  // whether the window sends it empty or not at all.
  send("set_virtual_bg", Json{{"path", ""}});
  send("set_virtual_bg", Json::object());
  EXPECT_EQ(get(ArConfigLogic::getARVirtualBgSelectedItem()), "/bg/beach.png");
  // The setter itself turns the empty text down and reports it with false, so the rule also holds
  // for callers other than the window.
  EXPECT_FALSE(get(ArConfigLogic::setARVirtualBgSelectedItem("")));
  EXPECT_EQ(get(ArConfigLogic::getARVirtualBgSelectedItem()), "/bg/beach.png");
}

}  // namespace
