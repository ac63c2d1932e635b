/*
 * Checks the card engine logic and its reports against a scripted host, comparing both what goes
 * out and what comes back. An asynchronous check follows one path: script the host's answer, start
 * the coroutine as a future, move the test clock, then read the future and the recorded messages.
 * The order of calls matters, since requests are picked out by index and scripted answers stay in
 * force until replaced. The engine logic is one shared instance, so contents, flags, listeners and
 * callbacks set on it belong to that instance and not to a local object.
 */
#include "app/im/cards/dynamic_engine_logic.h"

#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/tests/card_fixture.h"
#include "app/l10n/s.h"
#include "app/services/api2_host.h"
#include "platform/engine/future.h"

namespace {

// Pairs a card whose message key is known with the shared engine logic, so that a test can tell
// from a request which card it was sent for.
class DynamicEngineLogicTest : public CardTest {
 protected:
  DynamicEngineLogicTest() { logic.msgUniqueKey = "key-1"; }

  // Answers every "dc_action" with `reply` for the action named in the request.
  void answerActions(std::map<std::string, std::string> replies) {
    // The map is captured by value because the handler runs later, when the host is asked, and by
    // then the caller's argument is gone.
    host.answerHostEvent("dc_action", [replies](const Front2NAMessage& m) {
      const auto request = json::parse(*m.params);
      auto found = replies.find(request["action"].get<std::string>());
      // An action without a scripted reply is answered with an empty Value, so a test sees a
      // missing answer and not the reply of another action.
      return found == replies.end() ? Value() : Value(found->second);
    });
  }

  DynamicCardLogic logic;
  DynamicEngineLogic& engineLogic = DynamicEngineLogic::getInstance();
};

TEST_F(DynamicEngineLogicTest, AwaitedActionsSendTheirRequestAndReadTheReply) {
  answerActions({{"get_file_save_path", R"({"save_path":"/a/b"})"},
                 {"get_file_cache_path", R"({"path":"/cache"})"},
                 {"open_file_selector", R"({"selected_files":[{"id":"f"}]})"},
                 {"query_selected_result", "raw text"},
                 {"query_at_span_params", R"({"name":"x"})"},
                 {"show_time_selector", R"({"date_time":1700000000000})"},
                 {"show_contact_selector", R"({"contacts":[1]})"},
                 {"show_drop_down_selector", R"({"index":1})"}});
  // The calls are all started before the clock moves, and their order here fixes the indexes used
  // on the sent requests below: 0 is the save path, 5 the time selector, 7 the drop-down.
  auto save = engine::toFuture(engineLogic.getFileSavePath(logic));
  auto cache = engine::toFuture(engineLogic.getFileCachePath(logic));
  auto files = engine::toFuture(engineLogic.openFileSelector("image", logic));
  auto query = engine::toFuture(engineLogic.querySelectedResultJsonStr(json{{"k", 1}}, logic));
  auto at = engine::toFuture(engineLogic.queryAtSpanParams(9, 2, 5, "ann", logic));
  // QRectF takes x, y, width and height, while the request carries edges: (1, 2, 3, 4) must go out
  // as right 1 + 3 = 4 and bottom 2 + 4 = 6.
  auto time = engine::toFuture(engineLogic.showTimeSelector("ts", 12, json::array({1, 2}), true,
                                                            QRectF(1, 2, 3, 4), logic));
  // Of the two selected contents only the person has a contact id to send, so the request must
  // hold 42 alone and pass over the text item.
  auto person = std::make_shared<PersonItemNew>("p");
  person->cid = 42;
  auto contacts = engine::toFuture(engineLogic.showContactSelector(
      "cs", std::nullopt, std::vector<DCContentPtr>{person, std::make_shared<TextItem>("t")},
      QRectF(), logic));
  auto drop = engine::toFuture(engineLogic.showDropDownPanel(
      "pop", QPointF(20, 16), "t", json::array(), json::object(), 0, logic));
  clock.flush();
  // The save path gains a closing slash, whereas the cache path below comes back just as the host
  // wrote it.
  EXPECT_EQ(save.get(), "/a/b/");
  EXPECT_EQ(cache.get(), "/cache");
  EXPECT_EQ(files.get(), json::parse(R"([{"id":"f"}])"));
  // The query result is handed on as plain text, so a reply that is no JSON is still a valid
  // result here.
  EXPECT_EQ(query.get(), "raw text");
  EXPECT_EQ(at.get(), json::parse(R"({"name":"x"})"));
  EXPECT_EQ(time.get(), 1700000000000);
  // The contacts reply stays the host's whole JSON text; the drop-down reply on the next line is
  // parsed. A caller has to know which of the two forms it gets.
  EXPECT_EQ(contacts.get(), R"({"contacts":[1]})");
  EXPECT_EQ(drop.get(), json::parse(R"({"index":1})"));

  const auto sent = sentActions();
  // This has to stop the test on a mismatch, because the indexes up to 7 below would otherwise
  // reach past the end.
  ASSERT_EQ(sent.size(), 8u);
  for (const auto& request : sent) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : request.items()) keys.push_back(k);
    // The message key must be the first key. This and the dump comparisons rest on a JSON type
    // that keeps insertion order; with sorted keys "action" would come first.
    EXPECT_EQ(keys[0], "msg_unique_key");
    EXPECT_EQ(request["msg_unique_key"], "key-1");
  }
  EXPECT_EQ(sent[0].dump(),
            R"({"msg_unique_key":"key-1","action":"get_file_save_path","action_data":{}})");
  // The two path requests differ: the save path sends an empty action_data object, the cache path
  // sends no such key at all.
  EXPECT_FALSE(sent[1].contains("action_data"));
  EXPECT_EQ(sent[5]["action_data"].dump(),
            R"({"selector_id":"ts","time_range":[1,2],"sel_type":true,"selected_time":12,)"
            R"("rect":{"left":1.0,"top":2.0,"right":4.0,"bottom":6.0}})");
  EXPECT_EQ(sent[6]["action_data"]["selected_contacts"], json::array({42}));
  const auto& dropData = sent[7]["action_data"];
  // The point (20, 16) goes out as left 10 and top 10, so the position sent is an adjusted one and
  // not the caller's point.
  EXPECT_EQ(dropData["position"].dump(), R"({"left":10.0,"top":10.0})");
  // The panel's data travels as base64 of a JSON text, so it is decoded before its keys and their
  // order are compared.
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(dropData["data"].get<std::string>()))
                .toStdString(),
            R"({"selectIndex":0,"select":{},"data":[],"popoverId":"pop","text":"t"})");
}

TEST_F(DynamicEngineLogicTest, RepliesThatAreNoTextGiveTheDefaults) {
  // One integer answers whatever action is asked, so each call below meets a reply of the wrong
  // type. None of them may throw; each gives the default of its own result type.
  host.answerHostEvent("dc_action", Value(int64_t{5}));
  auto save = engine::toFuture(engineLogic.getFileSavePath(logic));
  auto files = engine::toFuture(engineLogic.openFileSelector("x", logic));
  auto at = engine::toFuture(engineLogic.queryAtSpanParams(1, 1, 1, "", logic));
  auto query = engine::toFuture(engineLogic.querySelectedResultJsonStr(json::object(), logic));
  clock.flush();
  EXPECT_EQ(save.get(), "");
  EXPECT_EQ(files.get(), json::array());
  EXPECT_EQ(at.get(), json::object());
  EXPECT_EQ(query.get(), "");
}

// The save folder the host names, ending in "/"; a host that names none
// gives no folder, not the file system's root.
TEST_F(DynamicEngineLogicTest, TheSaveFolderIsTheOneTheHostNames) {
  // The first two rows show that the slash is added only where it is lacking: "/a/b" gains one,
  // "/a/b/" does not become "/a/b//".
  const struct {
    const char* reply;
    const char* folder;
  } cases[] = {
      {R"({"save_path":"/a/b"})", "/a/b/"},
      {R"({"save_path":"/a/b/"})", "/a/b/"},
      {R"({})", ""},
      {R"({"save_path":""})", ""},
  };
  for (const auto& c : cases) {
    // Scripting the action again replaces the answer of the previous row, so it must come before
    // the call it is meant for.
    answerActions({{"get_file_save_path", c.reply}});
    auto save = engine::toFuture(engineLogic.getFileSavePath(logic));
    clock.flush();
    ASSERT_TRUE(save.isCompleted()) << c.reply;
    EXPECT_EQ(save.get(), c.folder) << c.reply;
  }
}

TEST_F(DynamicEngineLogicTest, ARefusedActionFailsItsFutureAndASlowHostIsWaitedFor) {
  host.failHostEvent("dc_action", "E_FAIL", "denied");
  // The calls return different result types. Wrapping them as futures of void lets one list hold
  // them all, as only their failure matters here.
  std::vector<std::pair<const char*, engine::Future<void>>> asked;
  auto ask = [&asked](const char* name, auto task) {
    // The task is passed as a parameter and not captured: a coroutine's parameters move into its
    // frame, but captures stay in the lambda object, a temporary that is gone before the coroutine
    // resumes.
    asked.emplace_back(name, engine::toFuture([](auto t) -> QCoro::Task<void> {
                         // The awaited value is dropped, but an exception passes through to the
                         // wrapping future, which is what the loop below looks for.
                         co_await std::move(t);
                       }(std::move(task))));
  };
  ask("save", engineLogic.getFileSavePath(logic));
  ask("cache", engineLogic.getFileCachePath(logic));
  ask("files", engineLogic.openFileSelector("image", logic));
  ask("query", engineLogic.querySelectedResultJsonStr(json::object(), logic));
  ask("at", engineLogic.queryAtSpanParams(9, 2, 5, "ann", logic));
  ask("time", engineLogic.showTimeSelector("ts", 12, json::array(), true, QRectF(), logic));
  ask("contacts", engineLogic.showContactSelector("cs", std::nullopt, std::nullopt, QRectF(), logic));
  ask("text", engineLogic.showTextSelector("s", {}, std::nullopt, 1, 1, 1, QRectF(), logic));
  ask("drop", engineLogic.showDropDownPanel("pop", QPointF(), "t", json::array(), json::object(), 0,
                                            logic));
  clock.flush();
  // A refused call must still have sent exactly one request, with no second try and none held
  // back.
  ASSERT_EQ(sentActions().size(), asked.size());
  for (auto& [name, future] : asked) {
    ASSERT_TRUE(future.isCompleted()) << name;
    try {
      future.get();
      // Reached only if get() returns normally. Without it, a call that swallowed the refusal and
      // gave a default would pass unnoticed.
      ADD_FAILURE() << name << " did not fail";
    } catch (const HostChannelError& e) {
      EXPECT_EQ(e.code, "E_FAIL") << name;
    }
  }

  // A slow host is waited for as long as it takes.
  answerActions({{"get_file_save_path", R"({"save_path":"/late"})"}});
  // The reply is due at exactly kSlowHostMs. The clock stops 1 ms short of it, where the future
  // must still be open, and the last millisecond completes it.
  host.setReplyDelay(kSlowHostMs);
  auto save = engine::toFuture(engineLogic.getFileSavePath(logic));
  clock.advance(kSlowHostMs - 1);
  EXPECT_FALSE(save.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(save.isCompleted());
  EXPECT_EQ(save.get(), "/late/");
  // The refusals above must have reached their callers through the futures, with nothing left over
  // as an uncaught error.
  EXPECT_TRUE(uncaught.empty());
}

TEST_F(DynamicEngineLogicTest, TextSelectorSendsOptionsOrTheEventAndCatchesBadReplies) {
  // The four values of an option go out in order as item_id, item_text, enabled and selected, so
  // the two rows use opposite flags to show up a swap of the last two.
  const std::vector<OptionItem> options{{"1", "one", 1, 0}, {"2", "two", 0, 1}};
  answerActions({{"show_text_selector", R"({"selected_items":["1"]})"}});
  // The numbers 1, 3, 2 differ so that each can be traced in the request: mode 1, limit_count 3,
  // border_width 2.
  auto plain = engine::toFuture(
      engineLogic.showTextSelector("s", options, std::nullopt, 1, 3, 2, QRectF(), logic));
  // With an event id the request takes another shape: event_id and selected_options stand in place
  // of options.
  auto withEvent =
      engine::toFuture(engineLogic.showTextSelector("s", options, "ev", 2, 1, 0, QRectF(), logic));
  clock.flush();
  EXPECT_EQ(plain.get(), json::array({"1"}));
  const auto sent = sentActions();
  EXPECT_EQ(
      sent[0]["action_data"].dump(),
      R"({"selector_id":"s","options":[{"item_id":"1","item_text":"one","enabled":1,"selected":0},)"
      R"({"item_id":"2","item_text":"two","enabled":0,"selected":1}],"mode":1,"limit_count":3,)"
      R"("rect":{"left":0.0,"top":0.0,"right":0.0,"bottom":0.0},"border_width":2})");
  EXPECT_TRUE(sent[1]["action_data"].contains("event_id"));
  EXPECT_TRUE(sent[1]["action_data"].contains("selected_options"));
  EXPECT_FALSE(sent[1]["action_data"].contains("options"));
  answerActions({{"show_text_selector", "not json"}});
  auto bad = engine::toFuture(
      engineLogic.showTextSelector("s", {}, std::nullopt, 1, 1, 1, QRectF(), logic));
  clock.flush();
  // An unreadable reply gives no value, while a refused action throws. Callers can thus tell a bad
  // answer from a failed send.
  EXPECT_EQ(bad.get(), std::nullopt);
}

TEST_F(DynamicEngineLogicTest, UnawaitedActionsAndHostMessages) {
  engineLogic.onTextFieldTap("tf", QRectF(0, 0, 10, 10), logic);
  // The height is sent as a floating-point number, hence 52 appears as 52.0 in the text.
  engineLogic.onTextFieldHeightChanged(logic, 52);
  engineLogic.openAtTarget(1, 2, 3, logic);
  engineLogic.openBrowser("b", "https://x.example", "N", "77", logic);
  engineLogic.querySend("hello", "", logic);
  engineLogic.queryToInput("draft", "1", logic);
  engineLogic.sendDCFlowPrintEvent(1, logic);
  // The missing location must go out as an explicit null and not be left out of the message.
  engineLogic.sendRectEventWithScene(logic, 3, "view", std::nullopt);
  clock.flush();
  const auto sent = sentActions();
  // Only four of the eight calls are card actions. The query calls, the print event and the touch
  // event go out under host events of their own, which are checked separately below.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0]["action"], "click_text_field");
  EXPECT_EQ(sent[1]["action_data"].dump(), R"({"changed_height":52.0})");
  EXPECT_EQ(sent[2]["action"], "open_at_target");
  EXPECT_EQ(sent[3]["action_data"].dump(),
            R"({"id":"b","url":"https://x.example","open_type":"N","agent_id":"77"})");
  const auto local = host.sentMessages("dc_call_local_event");
  ASSERT_EQ(local.size(), 2u);
  EXPECT_EQ(*local[0].params,
            R"({"action":"query_send","msg_unique_key":"key-1","data":"hello","need_at":"0"})");
  EXPECT_EQ(json::parse(*local[1].params)["need_at"], "1");
  EXPECT_EQ(*host.sentMessages("dc_flow_print")[0].params,
            R"({"msg_unique_key":"key-1","move_to_bottom":1})");
  EXPECT_EQ(
      *host.sentMessages("dc_touch_location")[0].params,
      R"({"msg_unique_key":"key-1","dynamic_card_touch_lock":true,"dynamic_card_widget_key":"view",)"
      R"("dynamic_card_listview_location":null})");
}

TEST_F(DynamicEngineLogicTest, InteractionSendsFieldsAndRunsSuccessOnCode200) {
  ChatInfo chat;
  // This id is the link to the stored contents: they are saved under "88" and the interaction
  // finds them through the chat's base message id.
  chat.sBasemsgid = 88;
  auto current = std::make_shared<TextItem>("draft");
  current->content = "first";
  auto other = std::make_shared<TextItem>("alpha");
  other->content = "a";
  // The contents go as they were first stored, a later store of a key in its place.
  engineLogic.saveTempContent("88", {current});
  engineLogic.saveTempContent("88", {other});
  // A new object under the old name shows that the store itself replaces the entry; changing the
  // first object through its pointer could look the same without any second store.
  current = std::make_shared<TextItem>("draft");
  current->content = "typed";
  engineLogic.saveTempContent("88", {current});
  struct Case {
    std::string reply;
    bool success;
  };
  // The code counts as success both as a number and as text. A 500 only withholds the success
  // callback: the future still completes without an error.
  const Case cases[] = {{R"({"code":200})", true},
                        {R"({"code":"200"})", true},
                        {R"({"code":500})", false}};
  for (const auto& c : cases) {
    // Clearing at each row makes index 0 mean that row's request. The last clearing is the one for
    // code 500, and the final check of this test relies on it.
    host.clearSent();
    answerActions({{"interact_event", c.reply}});
    bool succeeded = false;
    auto done = engine::toFuture(engineLogic.doInteractivity(
        "card-1", chat, logic, "ev", {{"f", "v", "conv", std::nullopt, -1}}, false, 0, "vote",
        [&] { succeeded = true; }, "tok"));
    clock.flush();
    done.get();
    EXPECT_EQ(succeeded, c.success) << c.reply;
  }
  // A text reply that is no JSON object fails the interaction, as does a
  // refused send outside loading style 1.
  for (const char* reply : {"no json", "[200]"}) {
    answerActions({{"interact_event", reply}});
    bool succeeded = false;
    auto broken = engine::toFuture(engineLogic.doInteractivity(
        "card-1", chat, logic, "ev", {}, false, 0, "vote", [&] { succeeded = true; }, "tok"));
    clock.flush();
    EXPECT_ANY_THROW(broken.get()) << reply;
    EXPECT_FALSE(succeeded) << reply;
  }
  host.failHostEvent("dc_action", "E", "refused");
  auto refused = engine::toFuture(
      engineLogic.doInteractivity("card-1", chat, logic, "ev", {}, false, 0, "vote", {}, "tok"));
  clock.flush();
  EXPECT_THROW(refused.get(), HostChannelError);
  // Index 0 is still the request of the 500 row, the last one sent with a field of its own; the
  // later calls passed none. The caller's field goes first and the stored contents follow, with
  // "typed" in the place where "first" was stored.
  EXPECT_EQ(
      sentActions()[0]["action_data"].dump(),
      R"({"method":"vote","card_id":"card-1","token":"tok","id":"ev","is_silent":false,"loading_style":"0",)"
      R"("interact_fields":[{"name":"f","value":"v","convertFunc":"conv","field":"field"},)"
      R"({"field":"current_data","name":"draft","value":"typed"},)"
      R"({"field":"current_data","name":"alpha","value":"a"}]})");
}

TEST_F(DynamicEngineLogicTest, LoadingShowsOnlyAfter500msAndTheWaitEndsAt15s) {
  std::vector<std::string> states;
  // Each notification is written down as card id and state, so the comparisons below check order
  // and count as well as the card concerned.
  engineLogic.loadingNotifier.addListener([&](const DcLoadingEntity& e) {
    states.push_back(e.cardId + (e.showLoading ? ":on" : ":off"));
  });
  answerActions({{"interact_event", R"({"code":200})"}});

  // The reply at 200 ms comes before the 500 ms mark. Running on to 1000 ms proves that the
  // pending show was dropped: only the closing "off" is heard.
  host.setReplyDelay(200);
  auto fast = engine::toFuture(
      engineLogic.doInteractivity("c1", {}, logic, "e", {}, false, 1, "m", {}, "t"));
  clock.advance(1000);
  fast.get();
  EXPECT_EQ(states, (std::vector<std::string>{"c1:off"}));

  states.clear();
  host.setReplyDelay(2000);
  bool succeeded = false;
  auto slow = engine::toFuture(engineLogic.doInteractivity(
      "c2", {}, logic, "e", {}, false, 1, "m", [&] { succeeded = true; }, "t"));
  // The mark is tested from both sides: nothing at 499 ms, and "on" one millisecond later.
  clock.advance(499);
  EXPECT_TRUE(states.empty());
  clock.advance(1);
  EXPECT_EQ(states, (std::vector<std::string>{"c2:on"}));
  // That makes 500 + 1600 = 2100 ms, past the reply at 2000 ms, so the loading state is taken back
  // and the success callback has run.
  clock.advance(1600);
  slow.get();
  EXPECT_EQ(states, (std::vector<std::string>{"c2:on", "c2:off"}));
  EXPECT_TRUE(succeeded);

  // A reply that never comes: the time-out toast at 15 s, no success.
  states.clear();
  // The delay of the previous part would still apply, so it is reset before the host is told not
  // to answer.
  host.setReplyDelay(0);
  // The handler ignores its reply callback, so the request counts as received but is never
  // answered.
  host.answerEventAsync(kApi2HostToHostMessage, "dc_action", [](const Value&, auto) {});
  succeeded = false;
  auto lost = engine::toFuture(engineLogic.doInteractivity(
      "c3", {}, logic, "e", {}, false, 1, "m", [&] { succeeded = true; }, "t"));
  // The time-out is tested from both sides too: at 14999 ms there is no toast and the future is
  // open, and the next millisecond ends the wait.
  clock.advance(14999);
  EXPECT_FALSE(lost.isCompleted());
  EXPECT_TRUE(host.sentMessages("show_native_toast").empty());
  clock.advance(1);
  clock.flush();
  // Giving up is a normal end and not an error, so get() must return. The caller learns of it only
  // by the success callback not running.
  lost.get();
  EXPECT_FALSE(succeeded);
  EXPECT_EQ(states, (std::vector<std::string>{"c3:on", "c3:off"}));
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(json::parse(*toasts[0].params)["message"], S().dynamic_card_load_timeout());

  // Any other loading style waits as long as the host takes.
  auto other = engine::toFuture(
      engineLogic.doInteractivity("c4", {}, logic, "e", {}, false, 0, "m", {}, "t"));
  clock.advance(kSlowHostMs);
  clock.flush();
  EXPECT_FALSE(other.isCompleted());
  EXPECT_EQ(host.sentMessages("show_native_toast").size(), 1u);
  EXPECT_EQ(states, (std::vector<std::string>{"c3:on", "c3:off"}));
}

// One waiting success event per engine: the next card view built takes it,
// once; a later success replaces one that has not run yet.
TEST_F(DynamicEngineLogicTest, TheNextCardViewBuiltTakesTheSuccessEventOnce) {
  auto first = DCEventForward::create("ev1");
  auto second = DCEventForward::create("ev2");
  EXPECT_EQ(engineLogic.takeSuccessEvent(), nullptr);
  engineLogic.setInteractSuccess(true, first);
  engineLogic.setInteractSuccess(true, second);
  // The flag and the event go together: the flag is set while an event waits, and taking the event
  // clears both.
  EXPECT_TRUE(engineLogic.interactSuccess);
  EXPECT_EQ(engineLogic.takeSuccessEvent(), second);
  EXPECT_FALSE(engineLogic.interactSuccess);
  EXPECT_EQ(engineLogic.takeSuccessEvent(), nullptr);
}

TEST_F(DynamicEngineLogicTest, StateTables) {
  EXPECT_TRUE(engineLogic.getTempContent("never").empty());
  // Asked twice on purpose: the first lookup of an unknown id must leave nothing behind that the
  // second would find.
  EXPECT_TRUE(engineLogic.getTempContent("never").empty());
  engineLogic.savePrintingFlag("dc_1_88_a", true);
  engineLogic.savePrintingFlag("dc_1_99_b", true);
  // Without a message id no other widget is matched, even though two flags are set.
  EXPECT_FALSE(engineLogic.getPrintingForOtherWidget("dc_1_88_x", std::nullopt));
  EXPECT_TRUE(engineLogic.getPrintingForOtherWidget("dc_1_88_x", "88"));
  // A widget does not count as its own rival: "dc_1_88_a" is printing, but no other widget of "88"
  // is.
  EXPECT_FALSE(engineLogic.getPrintingForOtherWidget("dc_1_88_a", "88"));
  engineLogic.savePrintingFlag("dc_1_88_a", false);
  // The flag of "dc_1_99_b" is still set here, so the false result shows that the search keeps to
  // the given message id.
  EXPECT_FALSE(engineLogic.getPrintingForOtherWidget("dc_1_88_x", "88"));
  // Storing no value is allowed and reads back as no value, the same as a caller must expect for a
  // key with nothing in it.
  engineLogic.saveOrUpdateCache("k", std::nullopt);
  EXPECT_EQ(engineLogic.queryCacheContent("k"), std::nullopt);
  engineLogic.saveOrUpdateCache("k", json{{"a", 1}});
  EXPECT_EQ(engineLogic.queryCacheContent("k"), json({{"a", 1}}));
  int overlays = 0;
  engineLogic.removeOverlayCallback = [&] { ++overlays; };
  engineLogic.removeAllOverlayEntries();
  engineLogic.removeAllOverlayEntries();
  // The callback stays in place after it has run, so two calls count two.
  EXPECT_EQ(overlays, 2);
}

TEST_F(DynamicEngineLogicTest, LookupsSendTheirIdsAndReadListAnswers) {
  host.answerHostEvent("get_group_info", Value(std::string(R"([{"gid":"g1"}])")));
  host.answerHostEvent("get_user_msg", Value(std::string()));
  // This answer is a list of maps in the channel's own types, not JSON text. The lookup has to
  // turn it into JSON itself.
  host.answerHostEvent(
      "get_user_msg_by_user_id",
      Value(channels::EncodableList{Value(channels::EncodableMap{
          {Value(std::string("uid")), Value(std::string("u"))}})}));
  auto group = engine::toFuture(engineLogic.getGroup("g1"));
  auto person = engine::toFuture(engineLogic.getFriend("p1"));
  auto byUser = engine::toFuture(engineLogic.getFriendByUserId(json::array({"u"})));
  clock.flush();
  EXPECT_EQ(group.get(), json::parse(R"([{"gid":"g1"}])"));
  EXPECT_EQ(person.get(), json::array());
  EXPECT_EQ(byUser.get(), json::parse(R"([{"uid":"u"}])"));
  // The three requests wrap their ids differently: one group id becomes a list, one person id an
  // object inside a list, and the user ids go as the list the caller gave.
  EXPECT_EQ(*host.sentMessages("get_group_info")[0].params, R"({"gids":["g1"]})");
  EXPECT_EQ(host.sentMessages("get_group_info")[0].msgType, "front_msg_type_custom");
  EXPECT_EQ(*host.sentMessages("get_user_msg")[0].params, R"({"person":[{"id":"p1"}]})");
  EXPECT_EQ(*host.sentMessages("get_user_msg_by_user_id")[0].params, R"({"user_ids":["u"]})");
  // This lookup also differs in its message type, normal where the group lookup uses custom.
  EXPECT_EQ(host.sentMessages("get_user_msg_by_user_id")[0].msgType, "front_msg_type_normal");
}

TEST_F(DynamicEngineLogicTest, BadLookupAnswersFailExceptByUserIdAndSlowOnesAreWaitedFor) {
  // Each row: what the host answers to all three lookups.
  const std::vector<Value> answers = {Value(std::string(R"({"gid":"g"})")),
                                      Value(std::string("not json")), Value(int64_t{3})};
  for (const auto& answer : answers) {
    host.answerHostEvent("get_group_info", answer);
    host.answerHostEvent("get_user_msg", answer);
    host.answerHostEvent("get_user_msg_by_user_id", answer);
    auto group = engine::toFuture(engineLogic.getGroup("g"));
    auto person = engine::toFuture(engineLogic.getFriend("p"));
    auto byUser = engine::toFuture(engineLogic.getFriendByUserId(json::array()));
    clock.flush();
    EXPECT_THROW(group.get(), HostAnswerTypeError) << hostValueText(answer);
    EXPECT_THROW(person.get(), HostAnswerTypeError) << hostValueText(answer);
    EXPECT_EQ(byUser.get(), json::array()) << hostValueText(answer);
  }
  // The user-id lookup takes the list of records only: its JSON text, or
  // none, is logged as an invalid answer and gives an empty list.
  const std::vector<std::pair<Value, std::string>> byUserIdAnswers = {
      {Value(std::string(R"([{"uid":"u"}])")), R"([{"uid":"u"}])"}, {Value(), "[]"}};
  for (const auto& [answer, logged] : byUserIdAnswers) {
    // Clearing the record keeps the log lines of one row from satisfying the check of the next.
    host.clearSent();
    host.answerHostEvent("get_user_msg_by_user_id", answer);
    auto byUser = engine::toFuture(engineLogic.getFriendByUserId(json::array({"u"})));
    clock.flush();
    EXPECT_EQ(byUser.get(), json::array()) << logged;
    std::vector<std::string> lines;
    for (const auto& m : host.sentMessages("log_event"))
      lines.push_back(json::parse(*m.params).at("msg").get<std::string>());
    // The expected line is searched for among all those logged, so further log messages do not
    // disturb the check.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "[DCFront2NativeCaller]--getPersonInfoByUserId invalid response:" + logged),
              lines.end())
        << logged;
  }
  // A slow host is waited for as long as it takes.
  host.answerHostEvent("get_group_info", Value(std::string(R"([{"gid":"g"}])")));
  host.setReplyDelay(kSlowHostMs);
  auto group = engine::toFuture(engineLogic.getGroup("g"));
  clock.advance(kSlowHostMs - 1);
  EXPECT_FALSE(group.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(group.isCompleted());
  EXPECT_EQ(group.get(), json::parse(R"([{"gid":"g"}])"));
}

TEST_F(DynamicEngineLogicTest, ScriptBridgeVersionCheck) {
  // Each row: the host's version text, the required version, the result.
  const std::vector<std::tuple<std::string, int64_t, bool>> cases = {
      {"12", 12, true}, {"12", 11, true}, {"12", 13, false}};
  for (const auto& [hostVersion, required, valid] : cases) {
    host.answerHostEvent("event_get_jssdk_version", Value(hostVersion));
    IDCAbilityJs ability;
    auto result = engine::toFuture(ability.versionValid(required));
    clock.flush();
    EXPECT_EQ(result.get(), valid) << hostVersion << " " << required;
  }
  // A version text that is no integer fails the check instead of reading as 0.
  for (const char* hostVersion : {"", "12a", "v3"}) {
    host.answerHostEvent("event_get_jssdk_version", Value(std::string(hostVersion)));
    IDCAbilityJs ability;
    // Zero is required so that a fallback would show: a bad text read as 0 would pass, since 0 is
    // at least 0. Only the exception proves that the text was refused.
    auto result = engine::toFuture(ability.versionValid(0));
    clock.flush();
    EXPECT_THROW(result.get(), HostAnswerTypeError) << hostVersion;
  }
  host.answerHostEvent("event_get_jssdk_version", Value(std::string("7")));
  auto version = engine::toFuture(engineLogic.getJsSdkVersion());
  clock.flush();
  EXPECT_EQ(version.get(), 7);
  // A failed ask fails the check instead of reading as version 0.
  host.failHostEvent("event_get_jssdk_version", "E_FAIL", "no bridge");
  auto refused = engine::toFuture(engineLogic.getJsSdkVersion());
  IDCAbilityJs ability;
  auto check = engine::toFuture(ability.versionValid(0));
  clock.flush();
  EXPECT_THROW(refused.get(), HostChannelError);
  EXPECT_THROW(check.get(), HostChannelError);
  // The version answered as an integer reads as that version.
  host.answerHostEvent("event_get_jssdk_version", Value(int64_t{7}));
  auto integer = engine::toFuture(engineLogic.getJsSdkVersion());
  clock.flush();
  EXPECT_EQ(integer.get(), 7);
  // A channel integer may arrive in 32 or 64 bits, so both widths are tried. Here 12 is below 13,
  // which must give false and not a type error.
  host.answerHostEvent("event_get_jssdk_version", Value(int32_t{12}));
  IDCAbilityJs fromInteger;
  auto checked = engine::toFuture(fromInteger.versionValid(13));
  clock.flush();
  EXPECT_FALSE(checked.get());
}

TEST_F(DynamicEngineLogicTest, BrowserEventsReachTheLastListener) {
  // Keeps the events in the order heard, so the checks show both which listener was reached and
  // that nothing extra arrived.
  struct Listener : DCBrowserOpenCloseListener {
    std::vector<std::string> heard;
    void onOpened() override { heard.push_back("opened"); }
    void onClosed() override { heard.push_back("closed"); }
  };
  engineLogic.onDCBrowserOpenCloseEvent("opened");  // no listener: nothing
  auto first = std::make_shared<Listener>();
  auto second = std::make_shared<Listener>();
  engineLogic.browserOpenCloseListener = first;
  engineLogic.onDCBrowserOpenCloseEvent("opened");
  // The engine has one listener slot. Assigning the second takes the first out, so "closed" must
  // reach the second alone.
  engineLogic.browserOpenCloseListener = second;
  engineLogic.onDCBrowserOpenCloseEvent("closed");
  // An event name other than the two known ones calls neither method, which is why the second
  // listener's list ends with "closed".
  engineLogic.onDCBrowserOpenCloseEvent("other");
  EXPECT_EQ(first->heard, std::vector<std::string>{"opened"});
  EXPECT_EQ(second->heard, std::vector<std::string>{"closed"});
}
}  // namespace

namespace {

// Adds nothing to the card fixture; it gives the report tests a group of their own, and they build
// the chat and engine they need.
class CardReportTest : public CardTest {};

TEST_F(CardReportTest, BusinessReportsFillTheirKeysAndStopWhenDisabled) {
  EXPECT_EQ(DCReport::build("message", "biz", "", std::nullopt, "ev", std::nullopt, std::nullopt,
                            "", "", "", "5", std::nullopt)
                .dump(),
            R"({"report_key":"vcengine","param":{"scene":"message","biz":"biz","agent_id":"0",)"
            R"("event_id":"ev","action":"","s_basemsgid":"5"}})");
  ChatInfo chat;
  chat.engine = std::make_shared<DynamicCardEngine>("vcengine", "e", "1");
  chat.extFun = "f";
  auto& logic = DynamicEngineLogic::getInstance();
  logic.onSelectEvent("message", "ev", "radio_group:r", chat);
  clock.flush();
  ASSERT_EQ(host.sentMessages("local_report_others").size(), 1u);
  // Falling back to an empty text lets a report without parameters fail in the searches below,
  // with the body printed, instead of throwing here.
  const auto body = host.sentMessages("local_report_others")[0].params.value_or("");
  EXPECT_NE(body.find(R"("ext_fun":"f")"), std::string::npos) << body;
  EXPECT_NE(body.find(R"("action":"radio_group:r")"), std::string::npos) << body;
  DynamicFrameworkReportUtil::instance().reportDisabled = true;
  logic.onSelectEvent("message", "ev", "again", chat);
  clock.flush();
  // The record was not cleared, so a count still at 1 means that the disabled report was never
  // sent, not merely altered.
  EXPECT_EQ(host.sentMessages("local_report_others").size(), 1u);
}

// A selection's report takes the push text and the tags of the card's engine,
// with no event parameters and no sub-log.
TEST_F(CardReportTest, ASelectionReportTakesTheEnginesPushTextAndTags) {
  DynamicCardEngine engine("vcengine", "e", "1");
  engine.apns = "push text";
  engine.tags.push_back(Tag{"agent_id", "77"});
  // The tag's value is itself JSON text. It must go into the report as an escaped string and not
  // as a nested object.
  engine.tags.push_back(Tag{"log_json", "{\"k\":1}"});
  // The two extension values are passed type first, then function: "t" comes out as ext_fun_type
  // and "f" as ext_fun.
  DCReport::onSelectEvent("ceiling_panel", "ev", "radio_group:r", "t", "f", engine, "5", "6");
  clock.flush();
  ASSERT_EQ(host.sentMessages("local_report_others").size(), 1u);
  const auto body = host.sentMessages("local_report_others")[0].params.value_or("");
  // The search text runs without a gap from the opening brace, so an event_param or sub_log_json
  // key between event_id and action would break the match. Its end is left open for what the
  // report layer adds.
  EXPECT_NE(body.find(R"({"report_key":"vcengine","param":{"scene":"ceiling_panel",)"
                      R"("biz":"push text","agent_id":"77","event_id":"ev",)"
                      R"("action":"radio_group:r","s_basemsgid":"5","s_msgid2":"6",)"
                      R"("log_json":"{\"k\":1}","ext_fun":"f","ext_fun_type":"t",)"),
            std::string::npos)
      << body;
  // The whole report from its parts, as the card elements hand them over (the
  // app's report layer adds where it came from after them).
  host.clearSent();
  DCReport::doReport("message", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                     json{{"n", 1}}, "act", "sub", "", "", std::nullopt, std::nullopt);
  clock.flush();
  ASSERT_EQ(host.sentMessages("local_report_others").size(), 1u);
  const auto second = host.sentMessages("local_report_others")[0].params.value_or("");
  // Missing values are not treated alike: biz goes out as null, agent_id as "0" and event_id as
  // empty text. The report key is filled in though the caller passed none.
  EXPECT_NE(second.find(R"({"report_key":"vcengine","param":{"scene":"message","biz":null,)"
                        R"("agent_id":"0","event_id":"","event_param":{"n":1},"action":"act",)"
                        R"("sub_log_json":"sub",)"),
            std::string::npos)
      << second;
}

TEST_F(CardReportTest, UrlSpanClicksReportTheBrowserParameters) {
  ChatInfo chat;
  chat.engine = std::make_shared<DynamicCardEngine>("vcengine", "e", "1");
  DynamicCardLogic card;
  auto& logic = DynamicEngineLogic::getInstance();
  // Without a chat the click sends no report, so a null pointer is a valid argument here.
  logic.onClickEventForUrlSpan("ev", "https://a.example/x", "inner", card, nullptr);
  clock.flush();
  EXPECT_TRUE(host.sentMessages("local_report_others").empty());
  logic.onClickEventForUrlSpan("ev", "https://a.example/x", "inner", card, &chat);
  clock.flush();
  ASSERT_EQ(host.sentMessages("local_report_others").size(), 1u);
  const auto body = host.sentMessages("local_report_others")[0].params.value_or("");
  // The clicked address appears twice, as a browser parameter and as the action, and "inner" is
  // passed on as the open type.
  EXPECT_NE(body.find(R"("event_param":{"name":"browser","url":"https://a.example/x",)"
                      R"("open_type":"inner"},"action":"https://a.example/x")"),
            std::string::npos)
      << body;
}

}  // namespace
