/*
 * Checks how a locale name leads to a table and a key to a text. The name functions are static and
 * need no state. The other tests mostly go through the one shared service: initializeMessages or
 * registerFinder registers a table, setCurrentLocale names the language, and message looks the key
 * up, giving the default text when the name or the key leads nowhere. Registering and choosing the
 * locale can come in either order, and a table stays registered when the locale changes.
 */
#include "app/l10n/message_service.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/l10n/messages_all.h"

namespace {

// The service is a single instance for the whole process, so tables and the current locale would
// leak from one test into the next. Resetting on both sides also protects tests that run after
// this fixture.
class L10nMessageService : public ::testing::Test {
 protected:
  void SetUp() override { MessageService::instance().reset(); }
  void TearDown() override { MessageService::instance().reset(); }
  MessageService& service = MessageService::instance();
};

// Only the first sign is turned into an underscore, and the rest is put in upper case only when it
// is short: "en-us" gives "en_US", while "zh-Hans-CN" gives "zh_Hans-CN". "zh-c" has four
// characters, so even its hyphen stays.
TEST(L10nLocaleNames, CanonicalizedLocale) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"zh", "zh"},
      {"en", "en"},
      {"zh_CN", "zh_CN"},
      {"zh-cn", "zh_CN"},
      {"zh_cn", "zh_CN"},
      {"en-us", "en_US"},
      {"fil-ph", "fil_PH"},
      {"zh_Hans_CN", "zh_Hans_CN"},  // the part after the sign is long: left as it is
      {"zh-Hans-CN", "zh_Hans-CN"},
      {"zh_hant", "zh_hant"},
      {"zh_", "zh_"},                // not longer than four characters
      {"zh-c", "zh-c"},
      {"english", "english"},        // no sign at the third or fourth place
      {"", ""},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(MessageService::canonicalizedLocale(in), want) << in;
  }
}

// The part before a sign at the third or fourth place is returned in lower case, so "EN-gb" gives
// "en". A name without such a part gives no value instead of the name itself, except for a plain
// two-letter code.
TEST(L10nLocaleNames, ShortLocale) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"zh", "zh"},        {"ZH", "zh"},         {"zh_CN", "zh"},     {"zh-TW", "zh"},
      {"en_US", "en"},     {"fil_PH", "fil"},    {"zh_Hans_CN", "zh"}, {"EN-gb", "en"},
      {"e", std::nullopt}, {"english", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(MessageService::shortLocale(in), want) << in;
  }
}

TEST(L10nLocaleNames, VerifiedLocaleTriesFormsInOrder) {
  std::vector<std::string> tried;
  // The predicate refuses every form, so the whole search is recorded: the name as given, its
  // canonical form, its language part and last the literal word "fallback".
  auto none = MessageService::verifiedLocale("zh-tw", [&](std::string_view form) {
    tried.emplace_back(form);
    return false;
  });
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(tried, (std::vector<std::string>{"zh-tw", "zh_TW", "zh", "fallback"}));

  auto isEnOrZh = [](std::string_view f) { return f == "en" || f == "zh"; };
  // "zh_Hans_CN" is already canonical and is refused in that form, so the answer comes from its
  // language part, "zh".
  EXPECT_EQ(MessageService::verifiedLocale("zh_Hans_CN", isEnOrZh), "zh");
  EXPECT_EQ(MessageService::verifiedLocale("EN_us", isEnOrZh), "en");
  EXPECT_EQ(MessageService::verifiedLocale("fr", isEnOrZh), std::nullopt);
  // A deprecated language code is tried with its replacement.
  auto isHebrew = [](std::string_view f) { return f == "he_IL"; };
  EXPECT_EQ(MessageService::verifiedLocale("iw_IL", isHebrew), "he_IL");
}

// With no table registered at all, the service must still answer, so that texts can be read before
// any setup.
TEST_F(L10nMessageService, NoRegistryGivesTheDefaultText) {
  service.setCurrentLocale("zh");
  EXPECT_EQ(service.message("Record", "conf_toolbar_record", {}), "Record");
}

TEST_F(L10nMessageService, UnknownLocaleGivesTheDefaultText) {
  // A registered Chinese table is not lent to another language: "fr" finds nothing under any of
  // its forms.
  ASSERT_TRUE(initializeMessages("zh"));
  service.setCurrentLocale("fr");
  EXPECT_EQ(service.message("Record", "conf_toolbar_record", {}), "Record");
  EXPECT_FALSE(initializeMessages("fr"));
}

// Registering "zh_CN" serves all of Chinese, because the table is kept under "zh" and "zh_TW" or
// "zh-tw" reach it through their language part.
TEST_F(L10nMessageService, RegisteredLocaleAnswersByLanguagePart) {
  ASSERT_TRUE(initializeMessages("zh_CN"));
  for (const char* name : {"zh", "zh_CN", "zh_TW", "zh-tw"}) {
    service.setCurrentLocale(name);
    EXPECT_EQ(service.message("Record", "conf_toolbar_record", {}), "录制") << name;
  }
  service.setCurrentLocale("en_US");  // English was never registered
  EXPECT_EQ(service.message("default", "conf_toolbar_record", {}), "default");
}

TEST_F(L10nMessageService, MissingEntryFallsBackToTheDefault) {
  ASSERT_TRUE(initializeMessages("zh"));
  service.setCurrentLocale("zh");
  // English-only keys and keys the catalogue doesn't have.
  EXPECT_EQ(service.message("the default", "voip_connected", {}), "the default");
  EXPECT_EQ(service.message("the default", "no_such_key", {}), "the default");
  // Keys are compared with case: "Mute" is a key, "mute" is not.
  EXPECT_EQ(service.message("x", "Mute", {}), "静音");
  EXPECT_EQ(service.message("x", "mute", {}), "x");
}

// With an empty key the default text itself is looked up: "Mute" is also a key, so Chinese answers
// with its translation, while "not a key" finds no entry and comes back unchanged.
TEST_F(L10nMessageService, EmptyKeyStandsForTheDefaultText) {
  ASSERT_TRUE(initializeMessages("en"));
  service.setCurrentLocale("en");
  EXPECT_EQ(service.message("Mute", "", {}), "Mute");
  EXPECT_EQ(service.message("not a key", "", {}), "not a key");
  ASSERT_TRUE(initializeMessages("zh"));
  service.setCurrentLocale("zh");
  EXPECT_EQ(service.message("Mute", "", {}), "静音");
}

// The defaults differ from the table texts on purpose: "video call" with the key video_conference
// must give "Conference", which shows that the default plays no part once the key is found.
TEST_F(L10nMessageService, KeyDecidesNotTheDefaultText) {
  ASSERT_TRUE(initializeMessages("en"));
  service.setCurrentLocale("en");
  EXPECT_EQ(service.message("video call", "video_conference", {}), "Conference");
  EXPECT_EQ(service.message("Location", "voip_conf_location", {}), "Location:");
  EXPECT_EQ(service.message("x", "voip_connected", {}), "Connected");
}

TEST_F(L10nMessageService, RegisterKeepsTheFirstTableAndBothNames) {
  service.createRegistry();
  int asked = 0;
  // The finder counts its calls, which shows that the second registration of the same name is
  // answered from the table already held.
  auto finder = [&](std::string_view name) -> const MessageLookup* {
    ++asked;
    EXPECT_EQ(name, "zh_CN");  // asked with the canonical form
    return findExact("zh");
  };
  service.registerFinder("zh-cn", finder);
  service.registerFinder("zh-cn", finder);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(service.tableFor("zh-cn"), findExact("zh"));
  EXPECT_EQ(service.tableFor("zh_CN"), findExact("zh"));
}

TEST_F(L10nMessageService, LookupFollowsLocaleChanges) {
  ASSERT_TRUE(initializeMessages("en"));
  service.setCurrentLocale("zh");
  EXPECT_EQ(service.message("Mute", "Mute", {}), "Mute");  // Chinese not registered yet
  ASSERT_TRUE(initializeMessages("zh"));
  EXPECT_EQ(service.message("Mute", "Mute", {}), "静音");  // the remembered miss is forgotten
  // The English table registered at the start is still there after Chinese was added, and "en_GB"
  // reaches it by its language part.
  service.setCurrentLocale("en_GB");
  EXPECT_EQ(service.message("x", "Mute", {}), "Mute");
}

// Addresses are compared, not contents, as the rest of the code may hold pointers to these tables.
// findExact takes a supported name letter for letter, while findGeneratedMessagesFor also tries
// the derived forms, so "zh_TW" finds Chinese.
TEST(L10nMessagesAll, FindExactIsExact) {
  EXPECT_EQ(findExact("en"), &englishMessages());
  EXPECT_EQ(findExact("zh"), &chineseMessages());
  for (const char* name : {"EN", "zh_CN", "", "fallback", "Zh"}) {
    EXPECT_EQ(findExact(name), nullptr) << name;
    EXPECT_FALSE(messagesExistFor(name)) << name;
  }
  EXPECT_EQ(findGeneratedMessagesFor("zh_TW"), &chineseMessages());
  EXPECT_EQ(findGeneratedMessagesFor("en-GB"), &englishMessages());
  EXPECT_EQ(findGeneratedMessagesFor("fr_FR"), nullptr);
  EXPECT_EQ(&englishMessages(), &englishMessages());  // made once
  EXPECT_EQ(englishMessages().localeName(), "en");
  EXPECT_EQ(chineseMessages().localeName(), "zh");
}

// The name is checked before the registry is made, so a refused one leaves the service untouched.
// An accepted "zh_CN" is stored under "zh".
TEST_F(L10nMessageService, InitializeRegistersUnderTheSupportedName) {
  EXPECT_FALSE(service.hasRegistry());
  EXPECT_FALSE(initializeMessages("fr"));
  EXPECT_FALSE(service.hasRegistry());  // a refused name registers nothing
  ASSERT_TRUE(initializeMessages("zh_CN"));
  EXPECT_TRUE(service.hasRegistry());
  EXPECT_EQ(service.tableFor("zh"), &chineseMessages());
  EXPECT_EQ(service.tableFor("en"), nullptr);
}

}  // namespace
