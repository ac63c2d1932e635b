/*
 * Exercises the logic that turns a host's card map into a card engine, together with the small
 * key-value cache it reaches through the host's "dc_cache" event. A fake host from the fixture
 * answers and records requests, and work moves on when a test flushes or advances the clock, so
 * the usual order is: set the host's answer, start the call as a future, move the clock, read the
 * result. The change test keeps a digest per card and message in that cache, and a build publishes
 * the outcome as msgXmlChanged. Several singletons and static maps outlive a single test, which is
 * why tests clear or restore them around their checks.
 */
#include "app/im/cards/dynamic_card_logic.h"

#include <gtest/gtest.h>

#include <map>

#include "app/im/cards/dynamic_card_cache.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_theme_able.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/services/api2_host.h"
#include "app/services/channel_host_api_monitor.h"
#include "app/services/client_settings.h"

namespace {

// GoogleTest constructs a new fixture for each test, so the logic member starts without an engine,
// while the singletons it talks to keep what earlier tests left in them.
class DynamicCardLogicTest : public CardTest {
 protected:
  // Requests come back parsed and in the order they were sent, so tests can tell a lookup from the
  // store that follows it by index.
  std::vector<json> sentCacheRequests() const {
    std::vector<json> out;
    for (const auto& m : host.sentMessages("dc_cache")) out.push_back(json::parse(*m.params));
    return out;
  }
  // Passing no id leaves the card without a "card_id" tag at all, which is a different case from a
  // tag holding some text.
  static std::shared_ptr<DynamicCardEngine> engineWithCardId(std::optional<std::string> cardId) {
    auto card = std::make_shared<DynamicCardEngine>("dynamic", "plain_card", "3");
    if (cardId) card->tags.push_back(Tag{"card_id", *cardId});
    return card;
  }
  // Runs one change test to its end: the call is started first, the flush then delivers the host's
  // replies, and get() returns the answer or rethrows the failure. The template is always "<t/>",
  // so between calls just the card, the message and the dynamic content can differ.
  bool changed(const std::shared_ptr<DynamicCardEngine>& card, const std::string& msg,
               json dynamicContent = json::object()) {
    auto result = engine::toFuture(
        logic.isMsgXmlChanged(card, "mk1", std::move(dynamicContent), "<t/>", msg));
    clock.flush();
    return result.get();
  }

  static std::string text(const DynamicCardEngine& e, const std::string& key) {
    auto found = e.wholeContent.find(key);
    return found == e.wholeContent.end() ? "<none>" : found->second->getValue();
  }

  DynamicCardLogic logic;
};

TEST_F(DynamicCardLogicTest, GetAndPutSendTheirRequestsInOrder) {
  host.answerHostEvent("dc_cache", Value(std::string("v1")));
  // Both go through the monitored way to the host.
  auto& monitor = ChannelHostApiMonitor::instance();
  // The monitor is shared by the whole process, so calls counted by earlier tests must go before
  // the count of two below can mean these two requests.
  monitor.frontToNACallTimes.clear();
  auto got = engine::toFuture(DynamicCacheLogic::get("k1"));
  auto put = engine::toFuture(DynamicCacheLogic::put("k2", json(false), "bool"));
  clock.flush();
  EXPECT_EQ(got.get(), "v1");
  const auto sent = host.sentMessages("dc_cache");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].msgType, "front_msg_type_custom");
  // The text is compared as a whole, so the order of the entries (cmd, type, data) is part of what
  // is checked, and below false must travel as a JSON boolean, not as text.
  EXPECT_EQ(*sent[0].params, R"({"cmd":"get","type":"String","data":{"k":"k1"}})");
  EXPECT_EQ(*sent[1].params, R"({"cmd":"put","type":"bool","data":{"k":"k2","v":false}})");
  EXPECT_EQ(monitor.frontToNACallTimes.size(), 2u);
}

TEST_F(DynamicCardLogicTest, PutReadsTheAnswerAsATruthValue) {
  // True comes from the text "1", the boolean true and the integer 1. Other answers, including
  // null and a text such as "yes", read as false without raising an error.
  const std::vector<std::pair<Value, bool>> cases = {
      {Value(std::string("1")), true},    {Value(true), true},   {Value(int64_t{1}), true},
      {Value(std::string("0")), false},   {Value(false), false}, {Value(), false},
      {Value(std::string("yes")), false},
      // A map JSON cannot carry (its key is no text) is no "1" either.
      {Value(channels::EncodableMap{{Value(int64_t{1}), Value(true)}}), false},
  };
  // The monitored way reads its limits once, when it is first used; not part of the answer.
  ChannelHostApiMonitor::instance();
  // Lets whatever the monitor's first use started finish, so that the clear after it leaves an
  // empty record and the log check at the end sees just what the puts caused.
  clock.flush();
  host.clearSent();
  for (size_t i = 0; i < cases.size(); ++i) {
    host.answerHostEvent("dc_cache", cases[i].first);
    auto put = engine::toFuture(DynamicCacheLogic::put("k", json("v"), "String"));
    clock.flush();
    EXPECT_EQ(put.get(), cases[i].second) << "case " << i;
  }
  // Reading the answer is a conversion, not a failure: nothing is logged.
  EXPECT_TRUE(host.sentMessages("log_event").empty());
}

TEST_F(DynamicCardLogicTest, AHostRefusalFailsTheCacheAndASlowHostIsWaitedFor) {
  // The refusal stays in force for the get, the awaited put and the detached put below, until
  // another answer is set for the event.
  host.failHostEvent("dc_cache", "E_FAIL", "broken");
  auto got = engine::toFuture(DynamicCacheLogic::get("k"));
  auto put = engine::toFuture(DynamicCacheLogic::put("k", json("v"), "String"));
  clock.flush();
  ASSERT_TRUE(got.isCompleted());
  ASSERT_TRUE(put.isCompleted());
  EXPECT_THROW(got.get(), HostChannelError);
  EXPECT_THROW(put.get(), HostChannelError);
  // A store that is not awaited reports the refusal as the engine's uncaught error.
  engine::detach(DynamicCacheLogic::put("k", json("v"), "String"));
  clock.flush();
  EXPECT_EQ(uncaught, std::vector<std::string>{"E_FAIL: broken"});
  // The expected refusal has to be removed here, or the emptiness check at the end of the test
  // would fail on it.
  uncaught.clear();

  // An empty reply (no handler on the host's side) fails as a refusal does.
  host.ignoreHostEvent("dc_cache");
  auto unreached = engine::toFuture(DynamicCacheLogic::get("k"));
  clock.flush();
  EXPECT_THROW(unreached.get(), HostChannelError);

  // An answer without a value gives nothing stored; a slow host is waited
  // for as long as it takes.
  host.answerHostEvent("dc_cache", Value());
  auto empty = engine::toFuture(DynamicCacheLogic::get("k"));
  clock.flush();
  EXPECT_EQ(empty.get(), std::nullopt);
  host.answerHostEvent("dc_cache", Value(std::string("late")));
  // The reply is due exactly at kSlowHostMs: one millisecond earlier the future must still be
  // open, and the last millisecond completes it.
  host.setReplyDelay(kSlowHostMs);
  auto slow = engine::toFuture(DynamicCacheLogic::get("k"));
  clock.advance(kSlowHostMs - 1);
  EXPECT_FALSE(slow.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(slow.isCompleted());
  EXPECT_EQ(slow.get(), "late");
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(DynamicCardLogicTest, DigestCoversTheChangeFieldsInTheirOrder) {
  // Reference digests of the compact JSON texts, made outside this code.
  json content = json::parse(
      R"({"dynamic_content_changed_notify":"1","other":5,"dynamic_content":{"n":"张三"}})");
  EXPECT_EQ(cardMsgXmlDigest(content, "<t/>", "<m/>"), "c3de431dcaebfcdb4248085cecd305ff");
  // Three absent inputs still give a digest rather than an error or an empty text.
  EXPECT_EQ(cardMsgXmlDigest(std::nullopt, std::nullopt, std::nullopt),
            "5a780d81597d18d727cb307a445b6212");
  // Entries outside the change fields do not count; the message does.
  json moreOther = content;
  // Changing "other" from 5 to 6 must leave the digest as it was, while the different message
  // below must alter it.
  moreOther["other"] = 6;
  EXPECT_EQ(cardMsgXmlDigest(moreOther, "<t/>", "<m/>"), cardMsgXmlDigest(content, "<t/>", "<m/>"));
  EXPECT_NE(cardMsgXmlDigest(content, "<t/>", "<m2/>"), cardMsgXmlDigest(content, "<t/>", "<m/>"));
  // The byte 0xff is never valid in UTF-8, and nlohmann's dump throws on such text by default, so
  // this checks that a malformed message still yields a full digest of 32 characters.
  EXPECT_EQ(cardMsgXmlDigest(content, "<t/>", std::string("<m>\xff</m>")).size(), 32u);
  // The key joins card id, message key and a fixed suffix with underscores, so the same message
  // key under two card ids gets separate entries.
  EXPECT_EQ(cardMsgXmlDigestKey("c9", "mk1"), "c9_mk1_xml_md5");
}

TEST_F(DynamicCardLogicTest, ChangeTestComparesWithTheStoredDigestAndStoresTheNewOne) {
  keepHostCache();
  auto card = engineWithCardId("c9");
  EXPECT_TRUE(changed(card, "<m/>"));  // nothing stored yet
  ASSERT_EQ(hostCache.count("c9_mk1_xml_md5"), 1u);
  // The expected value uses the same empty content and "<t/>" that the helper passes, so the
  // stored text must be the plain digest of exactly these inputs.
  EXPECT_EQ(hostCache["c9_mk1_xml_md5"], cardMsgXmlDigest(json::object(), "<t/>", "<m/>"));
  EXPECT_FALSE(changed(card, "<m/>"));
  EXPECT_TRUE(changed(card, "<m>2</m>"));
  EXPECT_FALSE(changed(card, "<m>2</m>"));
  // Message and template stay the same here, so the notify entry in the dynamic content is what
  // makes the digest differ from the stored one.
  json notify{{"dynamic_content_changed_notify", "2"}};
  EXPECT_TRUE(changed(card, "<m>2</m>", notify));
  const auto sent = sentCacheRequests();
  // Five change tests give ten requests: each one sends a get and then a put, even the two that
  // found the digest unchanged.
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[0]["cmd"], "get");
  EXPECT_EQ(sent[1]["cmd"], "put");
  EXPECT_EQ(sent[1]["type"], "String");
}

TEST_F(DynamicCardLogicTest, CardsWithoutIdAndMeetingRemindersKeepNothing) {
  keepHostCache();
  // With no card id, or no card, there is nothing to build a key from: the answer is "not changed"
  // and the host is not asked.
  EXPECT_FALSE(changed(engineWithCardId(std::nullopt), "<m/>"));
  EXPECT_FALSE(changed(nullptr, "<m/>"));
  logic.hasBusinessType = true;
  logic.businessType = DCBusinessType::meetingReminder;
  EXPECT_FALSE(changed(engineWithCardId("c9"), "<m/>"));
  EXPECT_TRUE(sentCacheRequests().empty());
  // Same logic object and same card id as the reminder case above, so the business type alone
  // turns the answer from false to true.
  logic.businessType = DCBusinessType::namecard;
  EXPECT_TRUE(changed(engineWithCardId("c9"), "<m/>"));
}

TEST_F(DynamicCardLogicTest, ARefusingCacheFailsTheChangeTestAndASilentOneCountsAsChanged) {
  host.failHostEvent("dc_cache", "E_FAIL", "broken");
  auto result = engine::toFuture(
      logic.isMsgXmlChanged(engineWithCardId("c9"), "mk1", json::object(), "<t/>", "<m/>"));
  clock.flush();
  ASSERT_TRUE(result.isCompleted());
  EXPECT_THROW(result.get(), HostChannelError);
  EXPECT_EQ(host.sentMessages("dc_cache").size(), 1u);  // no digest stored after the refusal

  // The lookup answers, the store of the new digest (not awaited) is refused.
  int calls = 0;
  // The handler counts requests to answer them differently. The first gets a one-element list, a
  // success holding null, so no digest is found. The second gets three elements (code, message,
  // details), which the channel reads as an error. The caller still sees "changed", since the
  // store's failure goes to the uncaught list instead.
  host.answerEvent(kApi2HostToHostMessage, "dc_cache", [&calls](const Value&) {
    using channels::EncodableList;
    return std::optional<Value>(++calls == 1 ? EncodableList{Value()}
                                             : EncodableList{Value(std::string("E_FAIL")),
                                                             Value(std::string("full")), Value()});
  });
  EXPECT_TRUE(changed(engineWithCardId("c9"), "<m/>"));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(uncaught, std::vector<std::string>{"E_FAIL: full"});
  uncaught.clear();

  // Null serves both requests: the lookup finds no digest, so the message counts as changed, and
  // the store reads null as false, which is no error.
  host.answerHostEvent("dc_cache", Value());
  EXPECT_TRUE(changed(engineWithCardId("c9"), "<m/>"));
  EXPECT_TRUE(uncaught.empty());
}

// A complete, valid card map that the tests below alter one entry at a time. Business type 3 reads
// back as namecard. The ordered JSON type keeps entries as inserted, where nlohmann's default type
// would sort them by key.
nlohmann::ordered_json cardMap(const std::string& msg, const std::string& tpl) {
  using json = nlohmann::ordered_json;
  json map = json::object();
  map["msg_unique_key"] = "mk1";
  map["chat_info"] = json{{"s_basemsgid", 88}, {"chat_id", 5}, {"msgType", 2}, {"flag", 9}};
  map["engine_res_path"] = std::string(VELACORD_TEST_DATA) + "/card_res";
  map["msg"] = msg;
  map["template"] = tpl;
  map["dynamic_content"] = json::object();
  map["need_border"] = 1;
  map["card_custom_color"] = "#F0F0F0";
  map["base_font_size"] = 16;
  map["business_type"] = 3;
  return map;
}

TEST_F(DynamicCardLogicTest, BuildReadsTheCardMapAndReusesAnUnchangedEngine) {
  keepHostCache();
  auto current = std::make_shared<TextItem>(std::string("mine"));
  current->content = "draft";
  // The draft is saved under the text "88", matching s_basemsgid in the card map. The build looks
  // it up by that id and puts it into the new engine's whole content under the item's own name,
  // "mine".
  DynamicEngineLogic::getInstance().saveTempContent("88", {current});
  const json map = cardMap(fixture("message.xml"), fixture("template.xml"));
  auto first = engine::toFuture(logic.buildEngine(map));
  clock.flush();
  auto built = first.get();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->getTagValue("card_id"), "card-1");
  EXPECT_EQ(logic.engine, built);
  ASSERT_NE(logic.chatInfo, nullptr);
  EXPECT_EQ(logic.chatInfo->engine, built);
  EXPECT_EQ(logic.chatInfo->sBasemsgid, 88);
  EXPECT_EQ(logic.msgUniqueKey, "mk1");
  EXPECT_TRUE(logic.isRichTextMsg);
  EXPECT_EQ(logic.needBorder, 1);
  EXPECT_EQ(logic.customColor, "#F0F0F0");
  EXPECT_EQ(logic.baseFontSize, 16);
  EXPECT_TRUE(logic.hasBusinessType);
  EXPECT_EQ(toString(logic.businessType), "DCBusinessType.namecard");
  EXPECT_FALSE(logic.disableSelection());
  EXPECT_TRUE(logic.showThinking);  // not a streamed card
  EXPECT_EQ(built->wholeContent.at("mine")->getValue(), "draft");
  // The flag sits on a singleton and is set anew by the builds in this test, so it has to be read
  // before the next build runs.
  EXPECT_TRUE(DynamicEngineLogic::getInstance().msgXmlChanged);
  EXPECT_EQ(hostCache.count("card-1_mk1_xml_md5"), 1u);

  // An identical map must give back the very same object, so this compares pointers and not
  // contents.
  auto again = engine::toFuture(logic.buildEngine(map));
  clock.flush();
  EXPECT_EQ(again.get(), built);
  EXPECT_FALSE(DynamicEngineLogic::getInstance().msgXmlChanged);
  // Handing the kept engine out keeps it: every later build reuses it too.
  EXPECT_EQ(logic.engine, built);
  auto third = engine::toFuture(logic.buildEngine(map));
  clock.flush();
  EXPECT_EQ(third.get(), built);

  // A changed dynamic content builds anew, but only its change fields and
  // the message count as a changed message.
  json changedMap = map;
  // "title" is not among the change fields. The engine is therefore replaced because the content
  // differs, yet the digest stays equal and the flag remains false.
  changedMap["dynamic_content"] = json{{"title", "t2"}};
  auto rebuilt = engine::toFuture(logic.buildEngine(changedMap));
  clock.flush();
  EXPECT_NE(rebuilt.get(), built);
  EXPECT_FALSE(DynamicEngineLogic::getInstance().msgXmlChanged);
  std::string otherMsg = fixture("message.xml");
  // 13 is the length of "message title". If the fixture ever lost that text, find would return
  // npos and replace would throw std::out_of_range, ending the test instead of passing with an
  // unaltered message.
  otherMsg.replace(otherMsg.find("message title"), 13, "other title");
  changedMap["msg"] = otherMsg;
  auto notified = engine::toFuture(logic.buildEngine(changedMap));
  clock.flush();
  EXPECT_NE(notified.get(), rebuilt.get());
  EXPECT_TRUE(DynamicEngineLogic::getInstance().msgXmlChanged);
}

// The dynamic content is the same when it holds the same entries, whatever
// order the host lists them in.
TEST_F(DynamicCardLogicTest, TheSameDynamicContentInAnotherOrderReusesTheEngine) {
  keepHostCache();
  json map = cardMap(fixture("message.xml"), fixture("template.xml"));
  map["dynamic_content"] = json{{"title", "t1"}, {"count", 2}};
  auto first = engine::toFuture(logic.buildEngine(map));
  clock.flush();
  // Holding this pointer keeps the first engine alive through the rebuilds below, so a new engine
  // cannot land at the same address and look like the old one.
  const auto built = first.get();
  ASSERT_NE(built, nullptr);

  map["dynamic_content"] = json{{"count", 2}, {"title", "t1"}};
  auto again = engine::toFuture(logic.buildEngine(map));
  clock.flush();
  EXPECT_EQ(again.get().get(), built.get());
  EXPECT_FALSE(DynamicEngineLogic::getInstance().msgXmlChanged);

  // Each variant differs from the first content in one way: an entry missing, a value changed, an
  // entry added. A one-sided comparison would miss one of them.
  for (const json& other : {json{{"count", 2}}, json{{"count", 2}, {"title", "t2"}},
                            json{{"count", 2}, {"title", "t1"}, {"extra", 0}}}) {
    map["dynamic_content"] = other;
    auto rebuilt = engine::toFuture(logic.buildEngine(map));
    clock.flush();
    EXPECT_NE(rebuilt.get().get(), built.get()) << other.dump();
  }
}

// The help document behind the work-card mark is a setting of the client,
// with the service's knowledge-base page when none is given.
TEST_F(DynamicCardLogicTest, TheWorkCardHelpDocumentIsASetting) {
  // The variable is removed first, so that a value set in the surrounding environment cannot hide
  // the default, and removed again afterwards for later tests.
  const char* name = "VELACORD_WORK_CARD_HELP_URL";
  ::unsetenv(name);
  EXPECT_EQ(ClientSettings::fromEnvironment().workCardHelpUrl,
            "https://kb.velacord.example/docs/work-card");
  ::setenv(name, "https://kb.corp.example/work-card", 1);
  EXPECT_EQ(ClientSettings::fromEnvironment().workCardHelpUrl, "https://kb.corp.example/work-card");
  ::unsetenv(name);
  // The settings instance is shared, so its value is saved and put back. The check between them is
  // an EXPECT, which continues after a failure, so the restore still runs.
  const std::string before = ClientSettings::instance().workCardHelpUrl;
  ClientSettings::instance().workCardHelpUrl = "https://kb.corp.example/other";
  EXPECT_EQ(DynamicCardLogic::workCardHelpUrl(), "https://kb.corp.example/other");
  ClientSettings::instance().workCardHelpUrl = before;
}

TEST_F(DynamicCardLogicTest, BuildRejectsBadCardMapsWithAClearError) {
  keepHostCache();
  const json good = cardMap(fixture("message.xml"), fixture("template.xml"));
  // Each pair replaces one entry of a good map. A null value means the entry is erased, and the
  // others have the wrong type or, like business types 7 and -1, lie outside the accepted range.
  const std::vector<std::pair<std::string, json>> cases = {
      {"msg_unique_key", json()},      {"msg_unique_key", json(5)},
      {"chat_info", json()},           {"chat_info", json("x")},
      {"business_type", json(7)},      {"business_type", json(-1)},
      {"need_border", json("1")},      {"dynamic_content", json::array()},
      {"base_font_size", json("big")}, {"msg", json(1)},
  };
  for (const auto& [key, value] : cases) {
    json map = good;
    if (value.is_null()) {
      map.erase(key);
    } else {
      map[key] = value;
    }
    // A new logic object for each case has no kept engine, so an earlier build cannot be reused in
    // place of reading the bad map.
    DynamicCardLogic fresh;
    auto built = engine::toFuture(fresh.buildEngine(map));
    clock.flush();
    EXPECT_THROW(built.get(), CardContentError) << key << "=" << value.dump();
  }
  // Without message, template or dynamic content there is nothing to build.
  for (const char* key : {"msg", "template", "dynamic_content"}) {
    json map = good;
    map.erase(key);
    DynamicCardLogic fresh;
    auto built = engine::toFuture(fresh.buildEngine(map));
    clock.flush();
    EXPECT_THROW(built.get(), CardBuildError) << key;
    EXPECT_EQ(fresh.engine, nullptr);
  }
}

// The first laid-out image of a view tree.
std::string firstImagePath(const DCViewPtr& node) {
  // Searches depth first, a node before its children. A null node and a tree without images both
  // give an empty text, which the loop below takes as a sign to try the next child.
  if (!node) return "";
  if (!node->imagePath.empty()) return node->imagePath;
  for (const auto& child : node->children)
    if (auto path = firstImagePath(child); !path.empty()) return path;
  return "";
}

// Without a resource folder, or with an empty one, the card loads neither
// themes nor view styles and says so for both; its local images are named
// by "/images/" and their name alone.
TEST_F(DynamicCardLogicTest, ACardWithoutAResourceFolderLoadsNoThemesOrStyles) {
  keepHostCache();
  // The smallest card with a local image: the layout item refers to the view by its id "logo", and
  // that view names a file without any folder.
  const std::string tpl =
      "<template><engine n=\"pic\" v=\"1\" t=\"vcengine\"><layout>"
      "<flexbox id=\"root\" direction=\"column\"><item id=\"i_logo\" view=\"logo\"/>"
      "</flexbox></layout><views><imageview id=\"logo\" local=\"dc_placeholder.png\" "
      "width=\"40\" height=\"40\"/></views><contents/></engine></template>";
  const std::string msg =
      "<msg><text cfn=\"8\" c=\"card\"><engines><engine t=\"vcengine\" n=\"pic\" "
      "v=\"1\"/></engines></text></msg>";
  // Null stands for a map without the entry, and the empty text for a folder given as empty. Both
  // must behave alike when loading, though resDir keeps them apart as nullopt and "".
  for (const json& given : {json(), json("")}) {
    SCOPED_TRACE(given.dump());
    // Both maps are static and may hold entries loaded by earlier tests, which would make the
    // emptiness checks below fail whatever this build did.
    IDCAbilityThemeAble::themeMap().clear();
    IDCAbilityViewsConfig::viewStyleMap().clear();
    host.clearSent();
    json map = cardMap(msg, tpl);
    if (given.is_null()) {
      map.erase("engine_res_path");
    } else {
      map["engine_res_path"] = given;
    }
    DynamicCardLogic fresh;
    auto built = engine::toFuture(fresh.buildEngine(map));
    clock.flush();
    const auto engine = built.get();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(fresh.resDir, given.is_null() ? std::nullopt : std::optional<std::string>(""));
    EXPECT_EQ(engine->resDir, fresh.resDir);
    size_t emptyFolder = 0;
    for (const auto& m : host.sentMessages("log_event")) {
      const json line = json::parse(*m.params);
      // Styles and themes log the same words, so the number of matching lines is what shows that
      // both reported the empty folder.
      if (line.value("msg", "") == "[DC-DynamicCardEngine]--initStaticStyleMap resDir is empty") {
        EXPECT_EQ(line.value("log_level", ""), "e");
        ++emptyFolder;
      }
    }
    EXPECT_EQ(emptyFolder, 2u) << "one for the styles, one for the themes";
    EXPECT_TRUE(IDCAbilityThemeAble::themeMap().empty());
    EXPECT_TRUE(IDCAbilityViewsConfig::viewStyleMap().empty());
    const DCViewPtr view = fresh.createDynamicView(engine, fresh);
    EXPECT_EQ(firstImagePath(view), "/images/dc_placeholder.png");
  }
  // With the folder the host names, the same card loads both and finds its image there.
  const std::string res = std::string(VELACORD_TEST_DATA) + "/card_res";
  // The loop has just left both maps empty, so entries found after this build must come from the
  // folder it was given.
  DynamicCardLogic named;
  auto built = engine::toFuture(named.buildEngine(cardMap(msg, tpl)));
  clock.flush();
  const auto engine = built.get();
  EXPECT_FALSE(IDCAbilityThemeAble::themeMap().empty());
  EXPECT_FALSE(IDCAbilityViewsConfig::viewStyleMap().empty());
  EXPECT_EQ(firstImagePath(named.createDynamicView(engine, named)),
            res + "/images/dc_placeholder.png");
  // GoogleTest evaluates the streamed text just when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

TEST_F(DynamicCardLogicTest, TextFormsAndSelection) {
  EXPECT_EQ(toString(DCBusinessType::chatCeilingPanel), "DCBusinessType.chatCeilingPanel");
  EXPECT_EQ(toString(DynamicCardMode::multi), "DynamicCardMode.multi");
  EXPECT_EQ(toString(MultiDCSequence::card2), "MultiDCSequence.card2");
  // Selection stays enabled while no business type is set, and the message filter type switches it
  // off. The build test above shows that a name card leaves it on.
  EXPECT_FALSE(logic.disableSelection());
  logic.hasBusinessType = true;
  logic.businessType = DCBusinessType::msgFilter;
  EXPECT_TRUE(logic.disableSelection());
  // A map holding nothing but the message key can be read here, whereas buildEngine rejects one
  // without chat_info.
  EXPECT_EQ(DynamicCardParams::fromMap(json{{"msg_unique_key", "k"}}).msgUniqueKey, "k");
}

}  // namespace
