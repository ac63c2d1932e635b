/*
 * Sends host messages into Api2FrontImpl and checks what comes out: events on its bus, listener
 * calls, the value answered to the host, or messages sent back to a scripted host. Most tests call
 * toFrontMessageProc directly, so a failure in handling reaches the test as an exception; the
 * first one goes through the host's channel instead. Bus events are read after clock.flush(),
 * while listener calls and direct receivers are checked straight after the message. The NativeInfo
 * tests go the other way: the front asks, and the scripted host answers on a flush.
 */
#include "app/services/api2_front_impl.h"

#include "app/l10n/current_locale.h"
#include "app/services/dns_server_data.h"
#include "app/services/event_handler.h"
#include "app/services/front_events.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/json_params.h"
#include "app/services/native_info.h"
#include "app/services/qe_open_ability_manager.h"
#include "app/services/tests/services_fixture.h"
#include "app/services/velacord_state_change_util.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableList;
using channels::EncodableMap;

// The destructor body runs before impl is destroyed, so the channel handlers let go of impl while
// it still exists. Dropping that setup(nullptr) would leave the channel pointing at a dead object.
class Api2FrontImplTest : public ServicesTest {
 protected:
  Api2FrontImplTest() { Api2Front::setup(&impl); }
  ~Api2FrontImplTest() override { Api2Front::setup(nullptr); }

  // Subscribes to one event type, sends one message and returns what arrived. Events of other
  // types are not seen, so an empty result means only that no Event was fired. An exception from
  // the handling passes through to the caller.
  template <typename Event>
  std::vector<Event> collect(const std::string& event, const std::optional<std::string>& params) {
    std::vector<Event> seen;
    // Declared after seen, so it is destroyed first and the callback cannot run on a vector that
    // is gone.
    auto subscription =
        Api2FrontImpl::getEventBus().on<Event>([&](const Event& e) { seen.push_back(e); });
    impl.toFrontMessageProc(NA2FrontMessage{event, params});
    // Flushed while the subscription is still held, so an event delivered on a later turn of the
    // clock is collected too.
    clock.flush();
    return seen;
  }

  Api2FrontImpl impl;
};

TEST_F(Api2FrontImplTest, BeforeTheDeskReceiverIsInstalledMessagesAreCountedAndAnsweredNull) {
  auto& monitor = ChannelHostApiMonitor::instance();
  // The answer is an optional that holds a null value, not an empty optional. The two differ for
  // the host: an empty one is what it gets when a handler throws.
  EXPECT_EQ(host.toFrontMessage(NA2FrontMessage{"any", "{\"a\":1}"}).get(),
            std::optional<Value>(Value()));
  // The monitor is a shared instance, so an exact size here needs it to be empty when the test
  // starts. It grows to 2 below, so a message is counted with or without a desk receiver.
  EXPECT_EQ(monitor.naToFrontCallTimes.size(), 1u);
  std::vector<std::string> seen;
  impl.deskEventReceiver = [&](const NA2FrontMessage& m) {
    seen.push_back(*m.event);
    return Value(true);
  };
  EXPECT_EQ(host.toFrontMessage(NA2FrontMessage{"close_window_action", std::nullopt}).get(),
            std::optional<Value>(Value(true)));
  EXPECT_EQ(seen, std::vector<std::string>{"close_window_action"});
  EXPECT_EQ(monitor.naToFrontCallTimes.size(), 2u);
}

// The numbers do not follow one run: 6 is logging, while 5 and 7 both give noChanged. A number
// without a state of its own still calls the listener, whereas a message with no user_state calls
// nobody.
TEST_F(Api2FrontImplTest, UserStateChangesMapToLoginStates) {
  const std::pair<std::string, ZelkUserState> cases[] = {
      {R"({"user_state":0})", ZelkUserState::unlogin},
      {R"({"user_state":1})", ZelkUserState::loggedin},
      {R"({"user_state":2})", ZelkUserState::retrying},
      {R"({"user_state":3})", ZelkUserState::retryCounting},
      {R"({"user_state":4})", ZelkUserState::offline},
      {R"({"user_state":6})", ZelkUserState::logging},
      {R"({"user_state":5})", ZelkUserState::noChanged},
      {R"({"user_state":7})", ZelkUserState::noChanged},
  };
  std::vector<ZelkUserState> seen;
  auto listener = makeListener<void(ZelkUserState)>([&](ZelkUserState s) { seen.push_back(s); });
  VelacordStateChangeUtil::velacordStateChangeListener().add(listener);
  for (const auto& [params, expected] : cases) {
    seen.clear();
    impl.toFrontMessageProc(NA2FrontMessage{"user_state_changed", params});
    // There is no flush before this check, so the listener has to be called before
    // toFrontMessageProc returns, and exactly once for each message.
    EXPECT_EQ(seen, std::vector<ZelkUserState>{expected}) << params;
  }
  seen.clear();
  impl.toFrontMessageProc(NA2FrontMessage{"user_state_changed", "{}"});
  EXPECT_TRUE(seen.empty());
  // The listener list is reached through a static call and outlives the test, while the listener
  // writes to the local vector. It must be taken out before that vector goes.
  VelacordStateChangeUtil::unregisterVelacordStateChangeListener(listener);
}

TEST_F(Api2FrontImplTest, ChatCeilingEvents) {
  auto reload = collect<GroupRobotPanelReloadNotifyEvent>(
      "chat_ceiling_reload", R"({"chat_id":12,"chat_type":"2","url_list":["u1"]})");
  ASSERT_EQ(reload.size(), 1u);
  // chat_id was sent as the number 12 and comes out as the default text instead of failing the
  // message. chat_type was sent as text and is kept, and the absent fold becomes "0".
  EXPECT_EQ(reload[0].chatId, "defaultChatId");
  EXPECT_EQ(reload[0].chatType, "2");
  EXPECT_EQ(reload[0].fold, "0");
  EXPECT_EQ(reload[0].urlList, std::vector<std::string>{"u1"});

  // The panel update needs its url list: without one no event is fired and nothing is thrown. The
  // fold notify further down differs, as an empty object still fires it, with "0" for both fields.
  EXPECT_TRUE(collect<GroupRobotPanelFoldUpdateEvent>("chat_ceiling_panel_update", "{}").empty());
  auto update =
      collect<GroupRobotPanelFoldUpdateEvent>("chat_ceiling_panel_update", R"({"url":["a","b"]})");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0].urls, (std::vector<std::string>{"a", "b"}));

  auto fold = collect<GroupRobotPanelFoldNotifyEvent>("chat_ceiling_panel_fold_notify", "{}");
  ASSERT_EQ(fold.size(), 1u);
  EXPECT_EQ(fold[0].fold, "0");
  EXPECT_EQ(fold[0].gid, "0");
}

TEST_F(Api2FrontImplTest, RecordsAreFiredWithTheirFieldsAndBadParamsFailFirst) {
  auto heads = collect<HeadUpdateEvent>(
      "head_update", R"({"chat_id":5,"head_file_path":"/h.png","golden_flower_path":"/g"})");
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].chatId, 5);
  // chat_type was not sent and reads as 0, while an absent path stays nullopt, so a receiver can
  // tell a missing path from an empty one.
  EXPECT_EQ(heads[0].chatType, 0);
  EXPECT_EQ(heads[0].headFilePath, "/h.png");
  EXPECT_EQ(heads[0].honorPhotoFramePath, std::nullopt);
  EXPECT_EQ(heads[0].goldenFlowerPath, "/g");

  auto connect = collect<ConnectEvent>("start_connect_error_code", std::nullopt);
  ASSERT_EQ(connect.size(), 1u);
  // Missing params reach this event as an empty text. Other events, such as head_update and
  // language in the table below, fail on the same input.
  EXPECT_EQ(connect[0].params, "");

  auto words = collect<IdentifyWordsByUrlEvent>(
      "identify_words_by_url", R"([{"url":"u","name":"n"},{"url":"v","icon":"i"}])");
  ASSERT_EQ(words.size(), 1u);
  // Only url is required in an entry. The first entry has no icon and the second no name, and each
  // gap stays nullopt.
  EXPECT_EQ(words[0].entries, (std::vector<IdentifyWordsByUrlEntity>{{"u", "n", std::nullopt},
                                                                     {"v", std::nullopt, "i"}}));

  // Each of these fails before anything is fired.
  const std::pair<std::string, std::optional<std::string>> bad[] = {
      {"head_update", R"({"chat_id":"5"})"},
      {"head_update", std::nullopt},
      {"download_image", "not json"},
      {"notify_bot_commands", R"({"source":1})"},
      {"identify_words_by_url", R"([{"name":"no url"}])"},
      {"get_group_app", R"([{"agent_id":1,"app_agent_id":2}])"},
      {"language", std::nullopt},
  };
  // Counts HeadUpdateEvent alone, so it speaks for the two head_update rows; the other rows are
  // checked by their throw.
  int fired = 0;
  auto h =
      Api2FrontImpl::getEventBus().on<HeadUpdateEvent>([&](const HeadUpdateEvent&) { ++fired; });
  for (const auto& [event, params] : bad) {
    EXPECT_ANY_THROW(impl.toFrontMessageProc(NA2FrontMessage{event, params})) << event;
  }
  // Without this flush a zero count would prove little, since an event still waiting for the clock
  // would not have been counted yet.
  clock.flush();
  EXPECT_EQ(fired, 0);
}

// The host's member list is read member by member: one member that lacks its
// imid or group id, or has a value of another type, fails the whole answer
// before anything is fired.
TEST_F(Api2FrontImplTest, GroupMembersAreReadBeforeTheirEventFires) {
  // The two raw strings join into one JSON text. The second member carries little more than
  // group_id and imid, which shows that the remaining fields may be absent.
  const std::string good =
      R"({"type":1,"data":[{"group_id":501,"imid":7,"nick_name":"李雷","identity_type":3,"order":1},)"
      R"({"group_id":501,"imid":8,"is_new_robot":0}]})";
  EXPECT_EQ(collect<GetGroupMemberEvent>("get_group_member", good).size(), 1u);
  // An empty member list is a valid answer and still fires its event, even with no type. A missing
  // data field is not the same thing and fails below.
  EXPECT_EQ(collect<GetGroupMemberEvent>("get_group_member", R"({"data":[]})").size(), 1u);

  int fired = 0;
  auto h = Api2FrontImpl::getEventBus().on<GetGroupMemberEvent>(
      [&](const GetGroupMemberEvent&) { ++fired; });
  // An optional field may be left out but not mistyped: order as "1" or head as 1 fails the answer
  // just as a missing imid does. The last two rows fail outside any member, through an absent data
  // and a type sent as text.
  for (const char* bad : {R"({"data":[{"group_id":501}]})", R"({"data":[{"imid":7}]})",
                          R"({"data":[{"group_id":501,"imid":"7"}]})",
                          R"({"data":[{"group_id":501,"imid":7,"order":"1"}]})",
                          R"({"data":[{"group_id":501,"imid":7,"head":1}]})",
                          R"({"data":[1]})", R"({"type":1})", R"({"type":"1","data":[]})"}) {
    EXPECT_THROW(impl.toFrontMessageProc(NA2FrontMessage{"get_group_member", bad}),
                 HostMessageFormatError)
        << bad;
  }
  clock.flush();
  EXPECT_EQ(fired, 0);
}

TEST_F(Api2FrontImplTest, DnsPushesAndConfigurationChanges) {
  // The hosts arrive as JSON text inside the data field of another JSON object, so the params are
  // parsed twice. Writing data as a nested object would test a different input.
  auto dns = collect<DNSServerData>(
      "fetch_dns_service_hosts",
      Json{{"data", R"({"bizType":4,"hosts":["h1",2,"h2"],"ports":[["80"],5]})"}}.dump());
  ASSERT_EQ(dns.size(), 1u);
  EXPECT_EQ(dns[0].bizType, DNSBizType::file);
  // Entries of the wrong type are treated differently in the two lists. The number 2 is dropped
  // from hosts, but the 5 in ports leaves an empty list in its place, so three hosts become two
  // and two ports stay two.
  EXPECT_EQ(dns[0].hosts, (std::vector<std::string>{"h1", "h2"}));
  EXPECT_EQ(dns[0].ports, (std::vector<std::vector<std::string>>{{"80"}, {}}));

  // The cache is shared, so one entry is put in first; otherwise an empty cache afterwards would
  // not show that the message cleared it.
  dynamics_manager::cache()["k"] = Value(int64_t{1});
  impl.toFrontMessageProc(NA2FrontMessage{"event_dynamics_config_changed", std::nullopt});
  EXPECT_TRUE(dynamics_manager::cache().empty());
}

// Each module's receiver hears its events; an engine whose start left a slot
// empty fails the message, which goes to its report.
TEST_F(Api2FrontImplTest, ModuleReceiversGetTheirEventsAndAnEmptySlotFails) {
  // Keeps a reference to the log, so the log must outlive every message the recorder receives.
  struct Recorder : HostMessageReceiver {
    explicit Recorder(std::vector<std::string>& log) : log(log) {}
    void onReceiveMsg(const NA2FrontMessage& m) override { log.push_back(*m.event); }
    std::vector<std::string>& log;
  };
  std::vector<std::string> log;
  // impl owns this receiver. conferenceService below is a plain pointer to a local object, which
  // the test has to clear itself.
  impl.topConversationReceiver = std::make_unique<Recorder>(log);
  impl.toFrontMessageProc(NA2FrontMessage{"move_top_conversation", "{}"});
  // Caught by hand because the text is checked as well as the type; the text names the event that
  // found no receiver.
  try {
    impl.toFrontMessageProc(NA2FrontMessage{"tab_bar_close", "{}"});
    ADD_FAILURE() << "a message for an empty slot was taken";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "no receiver for tab_bar_close");
  }
  // The conference service is silent while absent, and hears its events once set.
  impl.toFrontMessageProc(NA2FrontMessage{"Meeting", "{}"});
  Recorder conference(log);
  impl.conferenceService = &conference;
  impl.toFrontMessageProc(NA2FrontMessage{"account_kicked_out", "{}"});
  // Only the two messages that had a receiver are here. Neither tab_bar_close, which threw, nor
  // Meeting, sent before the service was set, left an entry.
  EXPECT_EQ(log, (std::vector<std::string>{"move_top_conversation", "account_kicked_out"}));
  // impl belongs to the fixture and lives longer than the local recorder, so the pointer is
  // cleared before the recorder goes out of scope.
  impl.conferenceService = nullptr;
}

TEST_F(Api2FrontImplTest, OpenAbilityAnswers) {
  // An unknown handlerName is not an exception: the host gets an ordinary answer with success
  // false and an empty data map, and the listener message is not sent.
  const auto unsupported = impl.toFrontMessageProc(
      NA2FrontMessage{"event_call_open_ability", R"({"handlerName":"nope"})"});
  EXPECT_EQ(unsupported, Value(EncodableMap{{"handlerName", "nope"},
                                            {"success", false},
                                            {"msg", "this handlerName is not support"},
                                            {"data", EncodableMap{}}}));
  clock.flush();
  EXPECT_TRUE(host.sentMessages("event_call_open_ability").empty());

  const auto list = impl.toFrontMessageProc(NA2FrontMessage{
      "event_call_open_ability", R"({"handlerName":"event_call_open_ability_support_list"})"});
  EXPECT_EQ(list.as<EncodableMap>().find(Value("data"))->as<EncodableList>().size(), 2u);

  // data is again JSON text inside JSON. Its text field becomes the toast's message, and the other
  // toast fields are filled with fixed values.
  const auto toast = impl.toFrontMessageProc(NA2FrontMessage{
      "event_call_open_ability",
      R"({"handlerName":"QzQeJs.appnative.toast.show","identifier":"id9","data":"{\"text\":\"hi\"}"})"});
  clock.flush();
  const auto toasts = host.sentMessages("show_native_toast");
  ASSERT_EQ(toasts.size(), 1u);
  // Compared as one text, so the order of the keys counts as well as their values.
  EXPECT_EQ(
      *toasts[0].params,
      R"({"message":"hi","isToMainWinow":false,"sharingNone":false,"toastTime":3,"atTopPoi":true,"maxToastLength":240,"yOffset":-1})");
  EXPECT_EQ(toast.as<EncodableMap>().find(Value("success"))->as<bool>(), true);
  const auto sent = host.sentMessages("event_call_open_ability");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msgType, "front_msg_type_custom");
  // The call is also reported to the host under the listener's handlerName, with the caller's
  // identifier and data text passed on unchanged.
  EXPECT_EQ(
      *sent[0].params,
      R"({"handlerName":"event_call_open_ability_listener","identifier":"id9","data":"{\"text\":\"hi\"}"})");
  // A supported handler with unusable data throws, here because text is missing, unlike the
  // unknown handler above, which is answered.
  EXPECT_ANY_THROW(impl.toFrontMessageProc(NA2FrontMessage{
      "event_call_open_ability", R"({"handlerName":"QzQeJs.appnative.toast.show","data":"{}"})"}));
}

TEST_F(Api2FrontImplTest, EngineCheckActiveIsEchoedToTheHost) {
  impl.toFrontMessageProc(NA2FrontMessage{"front_engine_check_active", R"({"t":1})"});
  const auto sent = host.sentMessages("front_engine_check_active");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].params, R"({"t":1})");
}

TEST_F(Api2FrontImplTest, PostDelayHoldsMessage56For2000ms) {
  EventHandler handler;
  // Timeline: the first delay starts at 0 and ends at 2000, the second starts at 1000 and ends at
  // 3000. At 2000 isContainMessage is already false although the second is still waiting, so it
  // must not be read as "no delay is pending".
  auto first = handler.postDelay();
  EXPECT_TRUE(handler.isContainMessage());
  clock.advance(1000);
  auto second = handler.postDelay();
  clock.advance(1000);
  EXPECT_FALSE(handler.isContainMessage());
  EXPECT_TRUE(first.isCompleted());
  EXPECT_FALSE(second.isCompleted());
  clock.advance(1000);
  EXPECT_TRUE(second.isCompleted());
}

TEST_F(Api2FrontImplTest, NativeInfoQuestions) {
  host.answerHostEvent("event_get_cur_user",
                       host_api::wrap(User{.account = "a", .imid = 3, .corpAuthed = true}));
  host.answerHostEvent("event_get_server_url", [](const Front2NAMessage& m) {
    return Value("https://h/" + Json::parse(*m.params).at("path").get<std::string>());
  });
  host.answerHostEvent("event_get_phone_contact_infos", Value("oops"));
  host.answerHostEvent("event_get_dynamic_config_env", Value("gray"));
  // All four questions are asked before the clock moves, and the single flush lets every one of
  // them finish.
  auto user = engine::toFuture(NativeInfo::getCurrentUserInfo());
  auto url = engine::toFuture(NativeInfo::getServerUrl("d", "p/q", "k"));
  auto contacts = engine::toFuture(NativeInfo::getPhoneContactInfoWith({Value("138")}));
  auto env = engine::toFuture(NativeInfo::getDynamicConfigEnv());
  clock.flush();
  EXPECT_EQ(user.get().imid, 3);
  EXPECT_EQ(user.get().corpAuthed, true);
  EXPECT_EQ(url.get(), "https://h/p/q");
  // needGetServerUrl is added by the call itself; the caller passed only the domain, path and key.
  EXPECT_EQ(*host.sentMessages("event_get_server_url")[0].params,
            R"({"domain":"d","path":"p/q","configKey":"k","needGetServerUrl":true})");
  // An answer that is not a list gives an empty list and a log line, not an exception. The next
  // check reads the newest log line, so logging anything later in this flush would break it.
  EXPECT_TRUE(contacts.get().empty());
  EXPECT_EQ(logLines().back(), "[NativeInfo]--电话联系人查询接口返回异常 oops");
  EXPECT_EQ(env.get(), "gray");
}

// The script bridge's version comes as a text or as an integer; each row:
// the host's answer and the version text, none where the answer fails.
TEST_F(Api2FrontImplTest, TheScriptBridgeVersionIsATextOrAnInteger) {
  // 5000000000 does not fit in 32 bits, so it shows that wide integers keep their value. A double
  // is refused rather than rounded, and a null is refused rather than read as an empty text.
  const std::vector<std::pair<Value, std::optional<std::string>>> answers = {
      {Value("12"), "12"},
      {Value(int32_t{7}), "7"},
      {Value(int64_t{5000000000}), "5000000000"},
      {Value(int64_t{-1}), "-1"},
      {Value(7.5), std::nullopt},
      {Value(true), std::nullopt},
      {Value(), std::nullopt},
  };
  for (const auto& [answer, version] : answers) {
    host.answerHostEvent("event_get_jssdk_version", answer);
    auto asked = engine::toFuture(NativeInfo::getJsSdkVersion());
    clock.flush();
    ASSERT_TRUE(asked.isCompleted());
    if (version) {
      EXPECT_EQ(asked.get(), *version);
    } else {
      // The wrong type surfaces only when the result is read: the call completes and its future
      // carries the error.
      EXPECT_THROW(asked.get(), HostAnswerTypeError) << hostValueTypeName(answer);
    }
  }
  const auto sent = host.sentMessages("event_get_jssdk_version");
  // One message for each row, so the version is asked for anew every time and no earlier answer is
  // reused.
  ASSERT_EQ(sent.size(), answers.size());
  EXPECT_EQ(sent[0].msgType, "front_msg_type_normal");
  EXPECT_FALSE(sent[0].params.has_value());
}

}  // namespace

namespace {

class LocaleEventsTest : public ServicesTest {};

// The language params are the bare text "en", not JSON. change_locale_event needs no params at
// all, while language without them fails, as the table of bad params shows.
TEST_F(LocaleEventsTest, LanguageAndLocaleChangesReachTheLocalisation) {
  Api2FrontImpl impl;
  int changes = 0;
  // The callback writes to a local counter and the locale object is shared, so the listener is
  // removed by its id before the test ends.
  const auto id = CurrentLocale::instance().addListener([&] { ++changes; });
  impl.toFrontMessageProc(NA2FrontMessage{"language", "en"});
  CurrentLocale::instance().removeListener(id);
  EXPECT_EQ(changes, 1);
  int fired = 0;
  auto subscription = Api2FrontImpl::getEventBus().on<ChangeLocaleEvent>(
      [&](const ChangeLocaleEvent&) { ++fired; });
  impl.toFrontMessageProc(NA2FrontMessage{"change_locale_event", std::nullopt});
  clock.flush();
  EXPECT_EQ(fired, 1);
}

}  // namespace
