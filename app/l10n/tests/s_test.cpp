/*
 * Checks the accessor that views read their texts from, along with the window texts, the delegate
 * and the scope built around it. S::load sets the service's current locale and makes the accessor
 * that S::current returns; a fresh S() reads through the same service, so it follows the load too.
 * This state is shared by the whole process, so several loops reset it between cases. A text comes
 * from the table of the language, or from the default in the accessor when no table answers.
 */
#include "app/l10n/s.h"

#include <gtest/gtest.h>

#include <QObject>
#include <string>
#include <vector>

#include "app/l10n/app_localization_delegate.h"
#include "app/l10n/current_locale.h"
#include "app/l10n/localization_scope.h"
#include "app/l10n/message_service.h"
#include "app/l10n/window_text.h"

namespace {

class L10nAccessor : public ::testing::Test {
 protected:
  void SetUp() override { resetEngine(); }
  void TearDown() override { resetEngine(); }
  // Both parts have to go: the service holds the tables and the locale, while S remembers whether
  // an accessor was loaded. Clearing just the service would leave S::current answering after a
  // reset.
  static void resetEngine() {
    MessageService::instance().reset();
    S::resetForTest();
  }
};

// Script and country are absent here, which is not the same as a country that is present but
// empty; the load test below covers both.
Locale lang(const char* code) { return Locale{code, {}, {}}; }

TEST_F(L10nAccessor, CurrentBeforeLoadThrows) {
  EXPECT_THROW(S::current(), AccessorNotLoadedError);
  // A fresh accessor still answers, with the English defaults.
  EXPECT_EQ(S().conf_toolbar_record(), "Record");
  // Arguments are put into the default text too, without any table: 1 and 5 give "Started 1h5m".
  EXPECT_EQ(S().meeting_reminder_started_hour_min(1, 5), "Started 1h5m");
}

TEST_F(L10nAccessor, LoadChoosesTheTableOfTheLanguage) {
  struct Case {
    Locale locale;
    std::string name;
    std::string record;
  };
  // The name is built from the parts that are filled: "zh", "Hans" and "CN" give "zh_Hans_CN", and
  // an empty country adds no trailing underscore. "fr" still becomes the current locale although
  // it has no table.
  const std::vector<Case> cases = {
      {lang("zh"), "zh", "录制"},
      {lang("en"), "en", "Record"},
      {Locale{"zh", {}, "CN"}, "zh_CN", "录制"},
      {Locale{"zh", {}, "TW"}, "zh_TW", "录制"},
      {Locale{"zh", "Hans", "CN"}, "zh_Hans_CN", "录制"},
      {Locale{"en", {}, "US"}, "en_US", "Record"},
      {Locale{"zh", {}, ""}, "zh", "录制"},  // a present but empty country code
      {Locale{"en", {}, ""}, "en", "Record"},
      {Locale{"zh-cn", {}, {}}, "zh_CN", "录制"},
      {lang("fr"), "fr", "Record"},  // no table: the default texts
  };
  for (const auto& c : cases) {
    // Without this, a table registered by an earlier case could answer for a later one and hide a
    // failed load.
    resetEngine();
    S s = S::load(c.locale);
    EXPECT_EQ(MessageService::instance().currentLocale(), c.name) << c.locale.toString();
    EXPECT_EQ(s.conf_toolbar_record(), c.record) << c.locale.toString();
    // The returned accessor, the current one and a fresh one must agree, since views may read
    // through any of them.
    EXPECT_EQ(S::current().conf_toolbar_record(), c.record);
    EXPECT_EQ(S().conf_toolbar_record(), c.record);
  }
}

// Loading a language again must switch back to it, even though its table is already registered.
TEST_F(L10nAccessor, LastLoadWins) {
  S::load(lang("en"));
  S::load(lang("zh"));
  EXPECT_EQ(S::current().common_cancel(), "取消");
  S::load(lang("en"));
  EXPECT_EQ(S::current().common_cancel(), "Cancel");
}

TEST_F(L10nAccessor, FixedTextsInBothLanguages) {
  struct Case {
    // A pointer to a const member lets one table of cases name the accessor method to call.
    std::string (S::*member)() const;
    std::string zh;
    std::string en;
  };
  // Texts are compared to the letter: blanks at the ends, the markup entity, an unfilled %s and
  // the difference between a real line break and a backslash followed by n all count. A text may
  // also be the same in both languages.
  const std::vector<Case> cases = {
      {&S::conf_member_list_loading, "正在识别会议室内参会人，请稍后查看", ""},
      {&S::conf_leaved, "离开了", "leaved "},
      {&S::plugin_screen_before, "输入投屏码",
       "Please input the projection code\\nClick the button to start the wireless projection"},
      {&S::declined_reply_send_msg, "已拒绝通话，发消息给 %s", "Reject and send message to %s"},
      {&S::count_down_days, "天", "days&#160;"},
      {&S::dynamic_card_load_timeout, "服务超时，请重试", "服务超时，请重试"},
      {&S::at_selector_multiselect_shotcut, "(⌘↩)", "(⌘↩)"},
      {&S::Mute, "静音", "Mute"},
      {&S::delete_, "删除", "Delete"},
      {&S::conf_aigc_ai_insights, " 「AI洞察」", " 「AI Insights」"},
      {&S::RiravaDoru_used_tips, "会议室正在投屏/共享屏幕，是否替换对方屏幕",
       "The meeting room is sharing screen, do you want to\n        replace the other party's "
       "screen?"},
      {&S::warning_other_client_incall_join, "你正在另一个通话中，接听新的通话将挂断当前通话，是否继续？",
       "You are currently in another phone call，\nAccepting this new call\n will cause you to hang "
       "up on the current call. Proceed?"},
  };
  for (const auto& c : cases) {
    S::load(lang("zh"));
    // The Chinese text is taken before English is loaded, because the next load changes what the
    // accessor reads.
    const std::string zh = (S::current().*c.member)();
    S::load(lang("en"));
    const std::string en = (S::current().*c.member)();
    EXPECT_EQ(zh, c.zh);
    EXPECT_EQ(en, c.en);
    // With the tables gone, the same member must give the text written in its own code, which has
    // to equal the English table's entry.
    resetEngine();
    EXPECT_EQ((S().*c.member)(), c.en) << "default text";
  }
}

TEST_F(L10nAccessor, MessagesWithArguments) {
  struct Case {
    // Lambdas without captures convert to plain function pointers, so calls with different numbers
    // and types of arguments fit in one table.
    std::string (*call)(const S&);
    std::string zh;
    std::string en;
  };
  // Numbers are written without grouping, so 12345 stays "12345", and 0 gets no special wording.
  // One argument may be used more than once: "Ann" appears twice in the text about the last
  // person.
  const std::vector<Case> cases = {
      {[](const S& s) { return s.meeting_reminder_start_after_hour_min(1, 5); }, "1小时5分钟后开始",
       "Start in 1h5m"},
      {[](const S& s) { return s.meeting_reminder_started_hour_min(1, 5); }, "已开始1小时5分钟",
       "Started 1h5m"},
      {[](const S& s) { return s.video_conf_remove_last_person_tips("Ann"); },
       "移出Ann后通话将结束，确定将Ann移出通话？",
       "After moving out Ann the call will end. Confirm to move Ann out of the call?"},
      {[](const S& s) { return s.conf_search_placeholder("command+F"); }, "搜索或邀请(command+F)",
       "Search or invite (command+F)"},
      {[](const S& s) { return s.idle_hungup_toast("30", "5"); },
       "会中已超过30分钟无人发言，5分钟后将自动结束会议",
       "Detected no rodezi for over 30 minutes, and the \nmeeting will automatically end in 5 "
       "minutes"},
      {[](const S& s) { return s.wireless_max_count(0); }, "最多支持连接0个投屏设备",
       "Connect up to 0 projection devices"},
      {[](const S& s) { return s.conf_chat_new_message(12345); }, "12345条新消息",
       "12345 new messages"},
      {[](const S& s) { return s.conf_video_trans_be_admin_others("Bo"); }, "Bo 已被设置为主持人",
       "Bo has been set as the conference host"},
      {[](const S& s) { return s.video_conf_remote_cancelall_with_name("Bo"); }, "Bo 结束了通话",
       "Cancelled by Bo"},
      {[](const S& s) { return s.Until("18:00"); }, "持续至18:00", "Until 18:00"},
      {[](const S& s) { return s.conf_joined_list("7"); }, "已入会（7）", "Joined（7）"},
      // Text arguments are inserted unchanged, markup and line breaks included; empty ones too.
      {[](const S& s) { return s.xxx_initiated_meeting("<em>\"A\"\n"); }, "<em>\"A\"\n发起的会议",
       "<em>\"A\"\n initiated meeting"},
      {[](const S& s) { return s.video_list_send_to(""); }, "发送给 ", "Send to "},
  };
  for (const auto& c : cases) {
    S::load(lang("zh"));
    EXPECT_EQ(c.call(S::current()), c.zh);
    S::load(lang("en"));
    EXPECT_EQ(c.call(S::current()), c.en);
    resetEngine();
    EXPECT_EQ(c.call(S()), c.en) << "default text";
  }
}

// Both languages receive the arguments in the same order, and the template decides where each
// goes: "budget" comes first, yet Chinese puts "Group A" ahead of it.
TEST_F(L10nAccessor, TableTemplatesMayReorderArguments) {
  const MessageArg args[] = {std::string("budget"), std::string("Group A")};
  EXPECT_EQ(chineseMessages().find("search_more_in_xx")->evaluate(args),
            "在 Group A 中搜索\"<em>budget</em>\"");
  EXPECT_EQ(englishMessages().find("search_more_in_xx")->evaluate(args),
            "Search \"<em>budget</em>\" in Group A");
  const MessageArg two[] = {std::string("Spk"), std::string("Mic")};
  EXPECT_EQ(chineseMessages().find("voip_speaker_xx_mic_xx")->evaluate(two),
            "扬声器设备为 Spk\n麦克风设备为 Mic");
  // A template that needs two arguments must refuse a list of one by throwing, instead of giving a
  // text with a gap.
  const MessageArg wrong[] = {std::string("only one")};
  EXPECT_THROW(chineseMessages().find("search_more_in_xx")->evaluate(wrong), MessageArgumentError);
}

// Chinese lacks this key, and the English table is not asked in its place: the caller's default
// comes back until English itself is loaded.
TEST_F(L10nAccessor, EnglishOnlyKeysFallBackUnderChinese) {
  S::load(lang("zh"));
  EXPECT_EQ(MessageService::instance().message("caller default", "voip_connected", {}),
            "caller default");
  S::load(lang("en"));
  EXPECT_EQ(MessageService::instance().message("caller default", "voip_connected", {}),
            "Connected");
}

TEST_F(L10nAccessor, WindowTextsFollowTheLocaleFromTheirOwnTables) {
  struct Case {
    const char* locale;  // null: before the first load
    const char* add;     // a window text that the accessor reads
    const char* linked;  // a window text with an argument, read by key
    const char* failed;  // a key of the catalogue, read by key
  };
  // "fr" and the case before any load expect the same English, since neither has a table for its
  // language.
  const std::vector<Case> cases = {
      {nullptr, "Add", "You are linked to the meeting room R1. Closing the window unlinks it. "
                       "Close anyway?", "Delete failed"},
      {"zh", "添加", "你已关联R1会议室，关闭窗口将会退出关联，继续关闭？", "删除失败"},
      {"en", "Add", "You are linked to the meeting room R1. Closing the window unlinks it. "
                    "Close anyway?", "Delete failed"},
      {"fr", "Add", "You are linked to the meeting room R1. Closing the window unlinks it. "
                    "Close anyway?", "Delete failed"},
  };
  for (const auto& c : cases) {
    resetEngine();
    if (c.locale) S::load(lang(c.locale));
    const std::string name = c.locale ? c.locale : "none";
    EXPECT_EQ(WindowTexts().card_files_add(), c.add) << name;
    // The default already has R1 in place, because it is returned whole when no table answers. The
    // separate argument fills the templates of the Chinese and English tables.
    EXPECT_EQ(windowText("smart_device_close_unlinks_ask",
                         "You are linked to the meeting room R1. Closing the window unlinks it. "
                         "Close anyway?",
                         {std::string("R1")}),
              c.linked)
        << name;
    EXPECT_EQ(windowText("Delete_Failed", "Delete failed"), c.failed) << name;
    // Window texts are no entries of the locale tables.
    EXPECT_EQ(MessageService::instance().message("caller default", "card_files_add", {}),
              "caller default")
        << name;
  }
}

// Just the language code is compared, and with case: "en" with script "Latn" and country "GB" is
// accepted, "EN" is not. The order of the supported locales is checked as well, English first.
TEST_F(L10nAccessor, DelegateSupportsEnglishAndChinese) {
  AppLocalizationDelegate delegate;
  const std::vector<std::pair<Locale, bool>> cases = {
      {lang("en"), true},  {lang("zh"), true},         {Locale{"zh", {}, "TW"}, true},
      {lang("fr"), false}, {Locale{"en", "Latn", "GB"}, true}, {lang("EN"), false},
      {lang(""), false},
  };
  for (const auto& [locale, want] : cases) {
    EXPECT_EQ(delegate.isSupported(locale), want) << locale.toString();
  }
  EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));
  ASSERT_EQ(AppLocalizationDelegate::supportedLocales().size(), 2u);
  EXPECT_EQ(AppLocalizationDelegate::supportedLocales()[0].languageCode, "en");
  EXPECT_EQ(AppLocalizationDelegate::supportedLocales()[1].languageCode, "zh");
  // The delegate hands back the loaded accessor, so its result can be read without going through
  // S::current.
  EXPECT_EQ(delegate.load(lang("zh")).common_ok(), "确定");
}

// The scope is found by walking up the parents from the object that asks, the object it was put on
// included. An object outside that tree has none: maybeOf gives an empty value and of throws.
TEST_F(L10nAccessor, ScopeServesTheViewsBelowIt) {
  QObject root;
  QObject child(&root);
  QObject grandChild(&child);
  QObject outside;
  EXPECT_FALSE(S::maybeOf(&grandChild).has_value());
  EXPECT_THROW(S::of(&grandChild), NoLocalizationScopeError);

  // The lookup happens at the time of asking, so the same grandchild that had no scope above finds
  // one now.
  new LocalizationScope(&root, lang("zh"));
  EXPECT_EQ(S::of(&grandChild).common_cancel(), "取消");
  EXPECT_EQ(S::of(&root).common_cancel(), "取消");
  EXPECT_FALSE(S::maybeOf(&outside).has_value());
  // Making a scope also loads its locale for the whole process, so code without a view gets
  // Chinese too.
  EXPECT_EQ(S::current().common_cancel(), "取消");

  // A refused locale loads nothing, so the scope has no accessor.
  QObject french;
  new LocalizationScope(&french, lang("fr"));
  EXPECT_THROW(S::of(&french), NoLocalizationScopeError);
  // The refused "fr" must leave the earlier load in force, not just leave its own scope empty.
  EXPECT_EQ(MessageService::instance().currentLocale(), "zh");
}

// Telling listeners about a language and loading its texts are separate steps: setLanguage does
// the first, and texts keep their language until S::load runs.
TEST_F(L10nAccessor, LanguageSignalsDoNotChangeTexts) {
  S::load(lang("zh"));
  int told = 0;
  const auto id = CurrentLocale::instance().addListener([&] { ++told; });
  CurrentLocale::instance().setLanguage("en");
  EXPECT_EQ(told, 1);
  EXPECT_EQ(S::current().common_cancel(), "取消");
  // The listener holds a reference to the local counter, so it has to be removed before the test
  // returns.
  CurrentLocale::instance().removeListener(id);
  CurrentLocale::instance().setLanguage("en");
  EXPECT_EQ(told, 1);
  [[maybe_unused]] ChangeLocaleEvent event;
  EXPECT_EQ(S::current().common_cancel(), "取消");
}

}  // namespace
