/*
 * Runs card events against the fixture's host and checks the messages they send. A test fills the
 * contents map, builds an event from string attributes and runs it with a context that points at
 * the fixture's contents, chat and logic. The clock is then run until idle, and the test reads
 * what the host recorded. Failures are looked for in two places: an exception that leaves the run,
 * and the texts gathered in uncaught.
 */
#include "app/im/cards/card_local_events.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrl>
#include <QUrlQuery>

#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "card_fixture.h"

namespace {

using json = nlohmann::ordered_json;

// The chat's values come back in the expected results: 31 and 2 in filled addresses, "ev-7" in
// report parameters and 9 as the key of the temporary contents. Changing one here means changing
// those expectations too.
class CardLocalEventsTest : public CardTest {
 protected:
  CardLocalEventsTest() {
    logic.msgUniqueKey = "key-1";
    chat.chatId = 31;
    chat.chatType = 2;
    chat.sBasemsgid = 9;
    chat.eventId = "ev-7";
    chat.engine = std::make_shared<DynamicCardEngine>("dynamic", "card", "3");
  }

  // Attributes go in through putAttrKeyValue as plain strings, so a test sets up an event by
  // attribute names, not by its fields. The key is set directly and is the same for all events
  // built here.
  template <typename Event>
  std::shared_ptr<Event> event(std::map<std::string, std::string> attrs) {
    auto e = std::make_shared<Event>();
    e->key = "e1";
    for (const auto& [k, v] : attrs) e->putAttrKeyValue(k, v);
    return e;
  }
  // The context holds raw pointers to fixture members, which outlive the call. When onEvent
  // throws, the clock is not run and the exception goes straight to the test, which is what the
  // EXPECT_THROW checks rely on.
  void run(DCEvent& e, const std::optional<std::string>& text = std::nullopt) {
    DCEventContext c;
    c.contents = &contents;
    c.chatInfo = &chat;
    c.differKey = 2;
    c.text = text;
    c.logic = &logic;
    e.onEvent(c);
    clock.runUntilIdle();
  }
  // Keeps the payloads of open_browser actions in the order sent. The list covers the whole test
  // so far, so after a second run it still holds the pages of the first.
  std::vector<json> opened() {
    std::vector<json> out;
    for (const auto& a : sentActions()) {
      if (a["action"] == "open_browser") out.push_back(a["action_data"]);
    }
    return out;
  }
  void addText(const std::string& key, const std::string& value) {
    auto item = std::make_shared<TextItem>(key);
    item->content = value;
    contents[key] = item;
  }
  // The content is stored as raw text and not checked here, so tests can also plant broken JSON
  // and see the event deal with it. A second call with the same key replaces the item.
  void addBiz(const std::string& key, const std::string& value) {
    auto item = std::make_shared<BizDataItem>(key);
    item->content = value;
    contents[key] = item;
  }

  DynamicCardLogic logic;
  ChatInfo chat;
  DCContentMap contents;
};

TEST_F(CardLocalEventsTest, BrowserJumpCompletesTheAddress) {
  struct Case {
    std::string given;
    bool fill;
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {"docs.example/a", false, "https://docs.example/a"},
      {"http://docs.example/a", false, "http://docs.example/a"},
      {"velacord://chat/open", false, "velacord://chat/open"},
      {"tarvo://x", false, "tarvo://x"},
      {"https://d.example/?c=${chatId}&t=${chatType}&n=${chatName}", true,
       "https://d.example/?c=31&t=2&n="},
      {"https://d.example/?c=${chatId}", false, "https://d.example/?c=${chatId}"},
      {"https://d.example/?a=1&amp;b=2", false, "https://d.example/?a=1&b=2"},
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(IDCAbilityBrowserJump::completeUrl(c.given, c.fill, &chat), c.opened);
  }
  IDCAbilityBrowserJump::jumpToBrowserWithOpenCloseListener("e1", "x.example/${chatId}", "N", "77",
                                                            true, &chat, nullptr, &logic);
  IDCAbilityBrowserJump::jumpToBrowser(std::string(), "N", "77", &chat, &logic);
  // The two calls above do not go through run(), so the clock has to be driven here before the
  // host's record is read.
  clock.runUntilIdle();
  const auto sent = opened();
  ASSERT_EQ(sent.size(), 1u) << "an empty address opens nothing";
  EXPECT_EQ(
      sent[0],
      (json{
          {"id", "e1"}, {"url", "https://x.example/31"}, {"open_type", "N"}, {"agent_id", "77"}}));
  // A default ChatInfo has nothing to put in, so both placeholders become empty and only the dash
  // between them is left.
  ChatInfo none;
  EXPECT_EQ(IDCAbilityBrowserJump::replaceParam("${chatId}-${chatType}", &none), "-");
}

TEST_F(CardLocalEventsTest, CardModalPageTakesTheValuesAsTheyStand) {
  // link_url is already percent-encoded. The expected page address carries it with the same single
  // encoding: a second pass would turn "%3A" into "%253A". The same goes for "approval%20detail".
  chat.engine->addTags({{"link_url", "https%3A%2F%2Fflow.example%2Fp%3Fa%3D1"},
                        {"card_id", "card-1"},
                        {"agent_id", "77"}});
  // The answer has to be in place before the event runs, because the page's host name depends on
  // it: "gray" leads to "workflow-gray".
  host.answerHostEvent("event_get_dynamic_config_env", Value(std::string("gray")));
  auto browser = event<DCBrowserEvent>({{"url", "https://own.example"},
                                        {"type", "N"},
                                        {"cardModalName", "approval%20detail"},
                                        {"cardModalSize", "large"}});
  run(*browser);
  const auto sent = opened();
  ASSERT_EQ(sent.size(), 1u);
  // With a link_url tag on the engine and a modal name on the event, the event's own type "N" and
  // its own url are both passed over.
  EXPECT_EQ(sent[0]["open_type"], "A");
  EXPECT_EQ(sent[0]["url"],
            "https://workflow-gray.velacord.example/workflow/web/plugin/card-modal"
            "?url=https%3A%2F%2Fflow.example%2Fp%3Fa%3D1&name=approval%20detail&cardId=card-1"
            "&qe_defaultsize=large");
  EXPECT_EQ(DCBrowserEvent::cardModalBase("dev"), DCBrowserEvent::cardModalBase("online"));
  // Without the host's environment no page is opened: the failure reaches the
  // engine's report.
  host.failHostEvent("event_get_dynamic_config_env", "E", "no environment");
  // Cleared so that the comparison below sees only the failure of the second run.
  uncaught.clear();
  run(*browser);
  // The one page counted here is still that of the first run, so the second has added none.
  EXPECT_EQ(opened().size(), 1u);
  EXPECT_EQ(uncaught, std::vector<std::string>{"E: no environment"});
}

// The engine has no link_url tag here, so cardModalName alone does not lead to the modal page: the
// event's own url and type are used.
TEST_F(CardLocalEventsTest, BrowserWithoutLinkTagOpensItsOwnUrlAndReportsBack) {
  auto opened = std::make_shared<int>(0);
  // A stand-alone event that only counts its callback runs. The count lives in a shared int, so
  // the test can read it without going back through the event map.
  struct Counter : DCEvent {
    std::shared_ptr<int> n;
    void onEventWithCallBack(const DCEventContext&) override { ++*n; }
    std::optional<json> generateEventParamForReport(int, const DCContentMap&) const override {
      return std::nullopt;
    }
    std::string eventKind() const override { return "counter"; }
  };
  auto counter = std::make_shared<Counter>();
  counter->n = opened;
  counter->key = "after_open";
  // didopen holds only a key, "after_open", so the map must contain an event under that key for
  // the callback to be found.
  chat.engine->eventMap = std::map<std::string, std::shared_ptr<DCEvent>>{{"after_open", counter}};
  auto browser = event<DCBrowserEvent>(
      {{"url", "own.example/x"}, {"type", "N"}, {"cardModalName", "m"}, {"didopen", "after_open"}});
  run(*browser);
  // The local counter named opened hides the fixture's method, hence the explicit this.
  const auto sent = this->opened();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["url"], "https://own.example/x");
  EXPECT_EQ(sent[0]["open_type"], "N");
  // Signals the browser's opening by hand, which runs the event named by didopen once.
  DynamicEngineLogic::getInstance().onDCBrowserOpenCloseEvent("opened");
  EXPECT_EQ(*opened, 1);
  EXPECT_EQ(browser->generateEventParamForReport(2, contents),
            (json{{"name", "browser"}, {"url", "own.example/x"}, {"open_type", "N"}}));
}

// For each action, checks which messages go out and which report id goes with them. Messages named
// log_event or starting with front_call_native are left out of the list, so a case with no events
// may still have sent some of those.
TEST_F(CardLocalEventsTest, LocalActions) {
  struct Case {
    std::string action;
    std::string at;
    std::vector<std::string> events;
    std::string report;
  };
  const Case cases[] = {
      {"close_card", "", {}, ""},
      {"close_meeting_remind", "", {"meeting_reminder_close"}, "20005.1.40"},
      {"join_meeting_remind", "", {"meeting_reminder_join"}, "20005.1.39"},
      {"show_detail_meeting_remind", "", {"meeting_reminder_show_detail"}, "20005.1.38"},
      {"close_page", "", {"dc_call_local_event"}, ""},
      {"no_such_action", "", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // The host's record grows across the cases, so each case looks only at messages from this
    // index on.
    const size_t before = host.sentMessages().size();
    auto local = event<DCLocalEvent>({{"action", c.action}});
    run(*local);
    std::vector<std::string> events;
    std::string report;
    const auto all = host.sentMessages();
    for (size_t i = before; i < all.size(); ++i) {
      const auto& m = all[i];
      const std::string name = m.event.value_or("");
      if (name == "local_report") {
        // The report is JSON inside JSON: the parameters are an object whose "data" member is a
        // string that has to be parsed again to reach rep_id.
        report = json::parse(json::parse(*m.params)["data"].get<std::string>())["rep_id"];
        EXPECT_NE(m.params->find("ev-7"), std::string::npos);
      } else if (name.rfind("meeting_reminder_", 0) == 0) {
        // These carry no parameters at all, and go after their report.
        EXPECT_EQ(m.msgType, "front_msg_type_normal");
        EXPECT_FALSE(m.params.has_value()) << *m.params;
        // report is still empty until a local_report has been met in this loop, so the comparison
        // also proves the order of the two messages.
        EXPECT_EQ(report, c.report) << name << " went before its report";
        events.push_back(name);
      } else if (name != "log_event" && name.rfind("front_call_native", 0) != 0) {
        events.push_back(name);
        // The reminder's messages carry no parameters at all.
        if (name.rfind("meeting_reminder_", 0) == 0) {
          EXPECT_EQ(m.msgType, "front_msg_type_normal");
          EXPECT_FALSE(m.params.has_value()) << *m.params;
        }
      }
    }
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(report, c.report);
  }
}

TEST_F(CardLocalEventsTest, AFailedPostRunsNoNextEventAndReachesTheReport) {
  // Nothing listens on the discard port: the post fails at once.
  addBiz("post", R"({"url":"http://127.0.0.1:9/x","body":{"a":1}})");
  auto local =
      event<DCLocalEvent>({{"action", "send_http_post"}, {"data", "post"}, {"next", "closing"}});
  // The next event is close_page because it leaves a visible trace: had it run, a
  // dc_call_local_event message would be there at the end.
  chat.engine->eventMap = std::map<std::string, std::shared_ptr<DCEvent>>{
      {"closing", event<DCLocalEvent>({{"action", "close_page"}})}};
  // Without this check a mistyped key would also give "no next event ran", and the test would pass
  // for the wrong reason.
  ASSERT_TRUE(chat.engine->getEvent("closing"));
  uncaught.clear();
  run(*local);
  // The failure arrives through Qt's event loop, not out of run(), so the loop drives both Qt and
  // the test clock until something is reported or ten seconds have passed.
  QDeadlineTimer deadline(10000);
  while (uncaught.empty() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    clock.runUntilIdle();
  }
  ASSERT_EQ(uncaught.size(), 1u);
  uncaught.clear();
  EXPECT_TRUE(host.sentMessages("dc_call_local_event").empty());
}

TEST_F(CardLocalEventsTest, APostWithoutItsAddressOrBodyFailsTheEvent) {
  // This is valid JSON but a string, not an object, which makes it the quiet case. The next two
  // are objects and fail: one has no url, the other has a string as its body.
  addBiz("text", R"("just text")");
  addBiz("nourl", R"({"body":{"a":1}})");
  addBiz("badbody", R"({"url":"http://127.0.0.1:9/x","body":"a=1"})");
  // Data that is no JSON object: nothing happens, as for a post that never starts.
  auto quiet = event<DCLocalEvent>({{"action", "send_http_post"}, {"data", "text"}});
  EXPECT_NO_THROW(run(*quiet));
  for (const char* data : {"nourl", "badbody"}) {
    auto bad = event<DCLocalEvent>({{"action", "send_http_post"}, {"data", data}});
    // These errors come out of the run itself, before a network request could fail, unlike the
    // refused post in the test above, which ends up in uncaught.
    EXPECT_THROW(run(*bad), CardContentError) << data;
  }
}

TEST_F(CardLocalEventsTest, QueriesCarryTheirDataAsTheValueItIs) {
  // The object must appear in the message as an object, not as quoted text. The messages are
  // compared as exact strings, so the order of the keys counts as well.
  addBiz("obj", R"({"q":"weekly report","n":2})");
  addBiz("broken", "not json");
  auto send = event<DCLocalEvent>({{"action", "query_send"}, {"data", "obj"}, {"at", "1"}});
  run(*send);
  auto none = event<DCLocalEvent>({{"action", "query_send"}});
  run(*none);
  const auto sent = host.sentMessages("dc_call_local_event");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(*sent[0].params,
            R"({"action":"query_send","msg_unique_key":"key-1","data":{"q":"weekly report","n":2},)"
            R"("need_at":"1"})");
  // Without a data attribute the message is still sent, with null as its data, and a missing "at"
  // becomes "0".
  EXPECT_EQ(*sent[1].params,
            R"({"action":"query_send","msg_unique_key":"key-1","data":null,"need_at":"0"})");
  // Text only for the input box; biz data that is no JSON fails the event.
  uncaught.clear();
  for (const auto& [action, data] :
       {std::pair{"query_to_input", "obj"}, std::pair{"query_send", "broken"}}) {
    auto bad = event<DCLocalEvent>({{"action", action}, {"data", data}});
    EXPECT_ANY_THROW(run(*bad)) << action << " " << data;
  }
  // Still the two messages from before: a query that fails sends nothing.
  EXPECT_EQ(host.sentMessages("dc_call_local_event").size(), 2u);
}

TEST_F(CardLocalEventsTest, QueriesSendNeedAtZeroWhenAtIsEmpty) {
  // The contents are empty, so "hello" is the key of no item, yet both actions send their message.
  // need_at is the string "0", not a number.
  for (const char* action : {"query_to_input", "query_send"}) {
    const size_t before = host.sentMessages("dc_call_local_event").size();
    auto local = event<DCLocalEvent>({{"action", action}, {"data", "hello"}});
    run(*local);
    const auto sent = host.sentMessages("dc_call_local_event");
    ASSERT_EQ(sent.size(), before + 1) << action;
    EXPECT_NE(sent.back().params->find(R"("need_at":"0")"), std::string::npos)
        << *sent.back().params;
  }
}

TEST_F(CardLocalEventsTest, ContentShiftCyclesThroughTheCandidates) {
  struct Case {
    std::string current;
    std::string next;
  };
  // With the candidates a, b, c, the value b moves on to c, c wraps round to a, and z, which is
  // not in the list, starts at a.
  for (const Case& c : {Case{"b", "c"}, Case{"c", "a"}, Case{"z", "a"}, Case{"a", "b"}}) {
    SCOPED_TRACE(c.current);
    contents.clear();
    addText("state", c.current);
    // "added" has no content of its own in this test, so it has no current value and takes its
    // first candidate, "x".
    addBiz("shift", R"({"state":["a","b","c"],"added":["x","y"]})");
    auto shift = event<DCContentShiftEvent>({{"data", "shift"}});
    run(*shift);
    // The new values are read from the temporary contents, kept under the chat's sBasemsgid 9 as
    // text.
    const auto temp = DynamicEngineLogic::getInstance().getTempContent("9");
    ASSERT_TRUE(temp.count("state"));
    EXPECT_EQ(std::dynamic_pointer_cast<TextItem>(temp.at("state"))->content, c.next);
    ASSERT_TRUE(temp.count("added")) << "a key the message lacks is added";
    EXPECT_EQ(std::dynamic_pointer_cast<TextItem>(temp.at("added"))->content, "x");
  }
  // Shift data that is no JSON object fails the event; an empty map only logs.
  for (const char* data : {"not json", "[1]"}) {
    contents.clear();
    addText("state", "a");
    addBiz("shift", data);
    auto shift = event<DCContentShiftEvent>({{"data", "shift"}});
    EXPECT_ANY_THROW(run(*shift)) << data;
  }
  contents.clear();
  addText("state", "a");
  addBiz("shift", "{}");
  auto empty = event<DCContentShiftEvent>({{"data", "shift"}});
  EXPECT_NO_THROW(run(*empty));
  // A value not found before an unset last candidate stays.
  contents.clear();
  addText("state", "q");
  // Calls the step that picks the values directly. "q" is not among the candidates and the last
  // one is null, so one item comes back and it still holds "q".
  const auto items =
      DCContentShiftEvent::_temporaryContentsChange(contents, json{{"state", {"a", nullptr}}});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<TextItem>(items[0])->content, "q");
}

// Of the four runs only the first sends a message: the others have text that is no JSON, no text
// at all, or a different method. The hover text is parsed and passed on as the data object.
TEST_F(CardLocalEventsTest, HoverSendsTheNameCardOnlyForObjects) {
  auto hover = event<DCHoverEvent>({{"method", "show_name_card"}});
  run(*hover, R"({"uid":"u1"})");
  run(*hover, "not json");
  run(*hover, "");
  auto other = event<DCHoverEvent>({{"method", "other"}});
  run(*other, R"({"uid":"u1"})");
  const auto sent = host.sentMessages("dc_call_native_jssdk");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(json::parse(*sent[0].params),
            (json{{"method", "QzQeJs.appnative.webview.userCard"}, {"data", {{"uid", "u1"}}}}));
}

}  // namespace
