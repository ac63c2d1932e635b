/*
 * Holds the compiled English and Chinese tables against the catalogue file, read at run time.
 * catalogue() parses the file once and shares its rows between the tests, while readTsv also reads
 * the window texts and the quoted texts. Other tests compare the tables with literals written
 * here, so a wrong text that stands alike in the file and the tables still shows.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/l10n/message_lookup.h"

namespace {

// The seven columns in file order. The two texts are stored unescaped, the others as they stand in
// the file.
struct Row {
  std::string key, kind, tables, accessor, args, en, zh;
};

// A backslash before n or t gives a line break or a tab; before another character it gives that
// character. A backslash at the very end stays.
std::string unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      // Taking the second character here keeps it from starting an escape of its own: two
      // backslashes and an n give one backslash and the letter n, not a line break.
      const char n = s[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::vector<std::string>> readTsv(const std::string& path) {
  std::ifstream in(path);
  // The failure is recorded but reading goes on, so a missing file gives no rows.
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // getline yields no field after a closing tab: "a", tab, "b", tab gives two columns, and this
    // adds the empty third. English-only rows end this way, since their Chinese text is empty.
    if (!line.empty() && line.back() == '\t') cols.emplace_back();
    rows.push_back(cols);
  }
  return rows;
}

const std::vector<Row>& catalogue() {
  // Runs on the first call only, so a row of the wrong width is reported in whichever test asks
  // first.
  static const std::vector<Row> rows = [] {
    std::vector<Row> out;
    for (auto& c : readTsv(VELACORD_CATALOGUE)) {
      EXPECT_EQ(c.size(), 7u) << (c.empty() ? "" : c[0]);
      // The expectation above doesn't stop the function; without the resize a short row would be
      // read past its end.
      c.resize(7);
      out.push_back({c[0], c[1], c[2], c[3], c[4], unescape(c[5]), unescape(c[6])});
    }
    return out;
  }();
  return rows;
}

// The fixed text of a key in a table, or "<none>".
std::string textOf(const MessageLookup& table, const std::string& key) {
  const Message* m = table.find(key);
  if (!m) return "<none>";
  // Templates are only marked, since evaluating one needs its arguments. The markers also keep a
  // missing key apart from a text that is really empty, such as the English of
  // "meeting_template_timer_op_prefix".
  return m->isFunction() ? "<function>" : m->evaluate({});
}

TEST(L10nCatalogue, SizesOfTheTables) {
  // The English count takes every row and the Chinese one only rows marked "both", so the numbers
  // must agree: 1757 less 5 English-only keys is 1752.
  int en = 0, zh = 0, funcs = 0, enOnly = 0, accessorTexts = 0, accessorFuncs = 0;
  for (const auto& r : catalogue()) {
    ++en;
    if (r.tables == "both") ++zh;
    if (r.tables == "en") ++enOnly;
    if (r.kind == "func") ++funcs;
    // The conditional yields one of the two counters itself, and the increment acts on that one.
    if (r.accessor == "S") ++(r.kind == "func" ? accessorFuncs : accessorTexts);
  }
  EXPECT_EQ(en, 1757);
  EXPECT_EQ(zh, 1752);
  EXPECT_EQ(funcs, 96);
  EXPECT_EQ(enOnly, 5);
  EXPECT_EQ(accessorTexts, 735);
  EXPECT_EQ(accessorFuncs, 56);
  // The locale tables hold the catalogue and nothing else; the texts the windows need beyond it
  // have tables of their own, in both languages.
  EXPECT_EQ(englishMessages().messages().size(), 1757u);
  EXPECT_EQ(chineseMessages().messages().size(), 1752u);
  // The window tables are reached through the locale table of the same language.
  const MessageLookup& englishWindows = windowTextsOf(englishMessages());
  const MessageLookup& chineseWindows = windowTextsOf(chineseMessages());
  EXPECT_EQ(englishWindows.localeName(), "en");
  EXPECT_EQ(chineseWindows.localeName(), "zh");
  std::size_t added = 0;
  for (const auto& c : readTsv(VELACORD_WINDOW_TEXTS)) {
    ++added;
    EXPECT_EQ(c.size(), 7u);
    // A short row is already reported; going on would read columns 5 and 6 out of range.
    if (c.size() < 7) continue;
    EXPECT_EQ(c[2], "both") << c[0];
    // A window key must not be in either catalogue table.
    EXPECT_EQ(englishMessages().find(c[0]), nullptr) << c[0];
    EXPECT_EQ(chineseMessages().find(c[0]), nullptr) << c[0];
    // Asserted rather than expected, because the lines below dereference the result.
    ASSERT_NE(englishWindows.find(c[0]), nullptr) << c[0];
    ASSERT_NE(chineseWindows.find(c[0]), nullptr) << c[0];
    EXPECT_EQ(englishWindows.find(c[0])->source(), unescape(c[5])) << c[0];
    EXPECT_EQ(chineseWindows.find(c[0])->source(), unescape(c[6])) << c[0];
  }
  EXPECT_GT(added, 0u);
  // The loop shows that each row is in the tables; equal sizes show that the tables hold no
  // further keys.
  EXPECT_EQ(englishWindows.messages().size(), added);
  EXPECT_EQ(chineseWindows.messages().size(), added);
}

TEST(L10nCatalogue, EveryKeyHasItsTexts) {
  const std::set<std::string> emptyInEnglish = {"conf_aigc_AI", "conf_member_list_loading",
                                                "meeting_room_participants",
                                                "meeting_template_timer_op_prefix"};
  const std::set<std::string> englishOnly = {
      "camera_control_can_not_use_tips", "smart_device_manager_unlock_meeting_failed",
      "voip_connected", "white_board_allow_other", "white_board_allow_other_modify_all"};
  // Collected over all rows and compared as whole sets at the end, so a key that joins either
  // exception list fails the test just as one that leaves it does.
  std::set<std::string> seenEnglishOnly, seenEmpty, lowerKeys;
  for (const auto& r : catalogue()) {
    // insert reports false for a key already there in lower case, so "Mute" and "mute" collide
    // here.
    EXPECT_TRUE(lowerKeys.insert([&] {
      std::string k = r.key;
      // tolower is undefined for a negative char, hence the cast to unsigned first.
      for (auto& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return k;
    }()).second) << "keys differing only in case: " << r.key;
    if (r.en.empty()) seenEmpty.insert(r.key);
    if (r.tables == "en") {
      seenEnglishOnly.insert(r.key);
      EXPECT_TRUE(r.zh.empty()) << r.key;
      EXPECT_EQ(chineseMessages().find(r.key), nullptr) << r.key;
    } else {
      EXPECT_FALSE(r.zh.empty()) << "no Chinese text: " << r.key;
      ASSERT_NE(chineseMessages().find(r.key), nullptr) << r.key;
    }
    EXPECT_EQ(r.en.find("@@"), std::string::npos) << r.key;
    EXPECT_EQ(r.zh.find("@@"), std::string::npos) << r.key;
  }
  EXPECT_EQ(seenEnglishOnly, englishOnly);
  EXPECT_EQ(seenEmpty, emptyInEnglish);
}

TEST(L10nCatalogue, CompiledTablesHoldTheCatalogue) {
  for (const auto& r : catalogue()) {
    const Message* en = englishMessages().find(r.key);
    ASSERT_NE(en, nullptr) << r.key;
    EXPECT_EQ(en->isFunction(), r.kind == "func") << r.key;
    // For a function, source gives the template with its placeholders, so it can be compared with
    // the row directly.
    EXPECT_EQ(en->source(), r.en) << r.key;
    // English-only keys have no Chinese message and are passed over here; EveryKeyHasItsTexts
    // checks that they are absent.
    if (const Message* zh = chineseMessages().find(r.key)) {
      EXPECT_EQ(zh->isFunction(), r.kind == "func") << r.key;
      EXPECT_EQ(zh->source(), r.zh) << r.key;
      // Callers pass the same arguments whatever the language, so both messages must take equally
      // many.
      EXPECT_EQ(zh->argCount(), en->argCount()) << r.key;
    }
  }
}

// Texts quoted for their keys wherever the client's behaviour is described: key, language, text.
TEST(L10nCatalogue, QuotedTexts) {
  const auto rows = readTsv(std::string(VELACORD_TEST_DATA) + "/quoted_texts.tsv");
  // Without a lower bound, an empty or cut-off file would let the loop pass having compared little
  // or nothing.
  ASSERT_GT(rows.size(), 500u);
  // Each row is copied because resize changes it; a row that lacks its text is then compared as
  // empty.
  for (auto c : rows) {
    c.resize(3);
    const auto& table = c[1] == "zh" ? chineseMessages() : englishMessages();
    EXPECT_EQ(textOf(table, c[0]), unescape(c[2])) << c[0] << " " << c[1];
  }
}

TEST(L10nCatalogue, TextsComeBackExactlyAsStored) {
  struct Case {
    const char* key;
    const char* zh;
    const char* en;
  };
  // Blanks at either end, line breaks, a backslash and an empty text must all survive the way into
  // the tables. "%02d" is no placeholder of the catalogue and comes back as it is.
  const Case cases[] = {
      {"new_messages", "条新消息", " new messages"},
      {"meeting_template_timer_op_prefix", "由 ", ""},
      {"video_meeting_copy_des", "\n描述：\n", "\nDescription:\n"},
      {"year_month", "yyyy年MM月", "yyyy-MM"},
      {"group_manage_control_tips", "开启后，群聊成员可修改群聊名称、公告、头像、邀请他人入群",
       "Turn on,members can edit group’s name\\group icon\\bulletin and add members"},
      {"roam_msg_search_no_one_year_msg", "，<em>你还可以搜索三年内的</em>",
       "<em>.Click here to search more messages in three years.</em>"},
      {"conf_howling_supressing_toast",
       "您可能与会议室设备在同一场会议，已将您的「麦克风」关闭、「扬\n声器音量」调节到20%",
       "You&Conference-Equipment may be in the same meeting, the \ncomputer microphone has been "
       "turned off, speaker volume has \nbeen adjusted to 20%"},
      {"search_Members", "人", "人"},
      {"conf_smart_record_hours_and_minutes_and_seconds", "%02d:%02d:%02d", "%02d:%02d:%02d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textOf(chineseMessages(), c.key), c.zh) << c.key;
    EXPECT_EQ(textOf(englishMessages(), c.key), c.en) << c.key;
  }
}

// Only these fixed texts read alike in both tables; every other key has a text of each language.
TEST(L10nCatalogue, FewTextsAreTheSameInBothTables) {
  const std::set<std::string> expected = {
      "at_selector_multiselect_shotcut", "at_selector_multiselect_shotcut_win",
      "conf_smart_record_hours_and_minutes_and_seconds", "conf_smart_record_minutes_and_seconds",
      "global_search_tab_okr", "search_OKR", "dynamic_card_load_timeout",
      "quick_filter_guidance_tips", "quick_filter_guidance_title", "search_Members"};
  std::set<std::string> same;
  for (const auto& [key, zh] : chineseMessages().messages()) {
    // A function can't be evaluated without arguments, so only fixed texts are compared.
    if (zh.isFunction()) continue;
    // A key without a fixed English text gives a marker here, which doesn't match the Chinese text
    // and so isn't counted as alike.
    if (textOf(englishMessages(), std::string(key)) == zh.evaluate({})) same.emplace(key);
  }
  EXPECT_EQ(same, expected);
}

TEST(L10nCatalogue, FunctionTemplates) {
  struct Case {
    const char* key;
    std::vector<MessageArg> args;
    const char* zh;
    const char* en;
  };
  // Expected texts keep the oddities of the catalogue: the English of "meeting_doc_nums" is
  // Chinese, and " 4 marked" starts with a blank. Zero is written as a digit, so 0 gives "0人" and
  // "0s". A number may also arrive as text, as "99" does.
  const std::vector<Case> cases = {
      {"meeting_doc_nums", {std::int64_t{3}}, "等3篇文档", "等3篇文档"},
      {"Group_createXXXmore_title", {std::string("A、B")}, "创建包含 <em> A、B </em> 等联系人的群聊",
       "Create a group with <em> A、B </em>"},
      {"Group_createXXX_title", {std::string("A、B")}, "创建包含 <em> A、B </em> 的群聊",
       "Create a group with <em> A、B </em>"},
      {"conf_smart_record_x_tag", {std::int64_t{4}}, "等4人标记", " 4 marked"},
      {"search_hot_value", {std::string("99")}, "99热度", "99hot"},
      {"Search_minutes", {std::int64_t{5}}, "<em>[5分钟后]</em>", "<em>[5minutes]</em>"},
      {"chat_tab_remove_tips", {std::string("Docs")},
       "确认移除标签\"Docs\"？移除后，会话内成员将无法查看该标签页",
       "Remove tab \"Docs\" ? Members in this chat won’t be able to view this tab anymore"},
      {"x_search_pictures_include", {std::string("cat")}, "[图片包含“<em>cat</em>”]",
       "[Pictures include \"<em>(cat)</em>\"]"},
      {"roam_msg_search_related_msg_double", {std::string("Li")}, "与\"Li\"的聊天记录",
       "\"Li\" related messages"},
      {"somebody_has_been_set_as_the_host", {std::string("Li")}, "Li已被设置为主持人",
       "Li has been set as the host"},
      {"choose_sender_title", {std::int64_t{0}}, "0人", "0s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chineseMessages().find(c.key)->evaluate(c.args), c.zh) << c.key;
    EXPECT_EQ(englishMessages().find(c.key)->evaluate(c.args), c.en) << c.key;
  }
}

}  // namespace
