// The AI-minutes bar's view model: what a pushed "sync_message" becomes
// (entries with other key kinds, entries the reader refuses), how the
// separate window hooks itself to its parent, and how the main window's
// model follows the AI-minutes service.
#include "app/meeting/ai/conf_aigc/conf_aigc_view_model.h"

#include "app/meeting/ai/conf_aigc/tests/aigc_fixture.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "platform/channels/standard_codec.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using namespace aigc_testing;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

// Builds the item as JSON and turns it into a codec value, since syncedData takes the channel's
// value type and not JSON.
EncodableValue entry(const std::string& type, const std::string& content) {
  return toEncodable(itemJson(type, content));
}

// Keeps the list's order, so comparing the result checks order as well as content. An item without
// content gives "?", which shows up as a plain mismatch.
std::vector<std::string> contents(const AigcContentList& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item->content.value_or("?"));
  return out;
}

// The window manager and the module center hold static state, so the fixture resets both before
// and after each test. Otherwise a handler or service from one test would still be registered in
// the next.
class ConfAigcViewModelTest : public AigcViewsTest {
 protected:
  ConfAigcViewModelTest() {
    MultiWindowManager::resetForTesting();
    ZelkMeetingModuleCenter::resetForTest();
    // The separate window asks the host for its id. The 42 answered here is the key under which
    // the tests later look for its handler.
    host.answerHostEvent("get_window_id", Value(int64_t{42}));
    // Records the method name and reports success. A test can call answerMethods again to script
    // another reply, as the one about the refusing parent does.
    host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
      windowCalls.push_back(call.method);
      return engine::testing::ScriptedHost::MethodReply::success();
    });
  }
  ~ConfAigcViewModelTest() override {
    MultiWindowManager::resetForTesting();
    ZelkMeetingModuleCenter::resetForTest();
  }
  // Detaches the call instead of awaiting it, so an exception in a handler does not reach the test
  // body. It ends up in the engine's uncaught errors, where the tests look for it. The settle lets
  // the call finish before the caller checks anything.
  void fromParent(const std::string& method, EncodableValue args) {
    engine::detach(call(method, std::move(args)));
    settle();
  }
  // Takes its arguments by value because a coroutine keeps its parameters in its own frame. The
  // strings and maps passed in may be gone before a detached call ends, so references could
  // dangle.
  static QCoro::Task<void> call(std::string method, EncodableValue args) {
    // The window id -1 stands for the parent here: it is the key the model's handler for parent
    // messages is registered under. The payload itself travels one level down, in "args".
    EncodableMap wrapped{{"windowId", int64_t{-1}}, {"args", std::move(args)}};
    co_await MultiWindowManager::handleCall(std::move(method), std::move(wrapped));
  }
  std::vector<std::string> windowCalls;
};

TEST_F(ConfAigcViewModelTest, SyncMessageKeepsWhatTheReaderTakes) {
  // A topic whose summary map has a number key, as another engine may send.
  EncodableMap numberKeyed{{"type", "topic"}, {"content", "Plan"}, {"deleted", false}};
  // JSON objects allow only text keys, so a number key must be converted on the way in. The outer
  // map gets a 64-bit key and the nested summary a 32-bit one, which covers both integer widths
  // and both depths.
  numberKeyed.set(int64_t{7}, "seven");
  EncodableMap summary{{"type", "summary"}, {"content", "ok"}, {"deleted", false}};
  summary.set(int32_t{1}, true);
  numberKeyed.set("summary", summary);
  // A row has one of three outcomes: the message reads, it is ignored (no contents), or it throws.
  // When fails is set, contents and begin are not looked at.
  struct Case {
    std::string name;
    EncodableValue args;
    std::optional<std::vector<std::string>> contents;  // none: ignored
    int64_t begin = 0;
    bool fails = false;  // the message does not read: HostMessageFormatError
  };
  const EncodableList none;
  const std::vector<Case> cases{
      {"not a map", EncodableValue("list"), std::nullopt},
      {"empty list", EncodableMap{{"conf_begin_time", int64_t{9}}, {"list", none}},
       std::vector<std::string>{}, 9},
      {"small begin time", EncodableMap{{"conf_begin_time", int32_t{3}}, {"list", none}},
       std::vector<std::string>{}, 3},
      {"no list", EncodableMap{{"conf_begin_time", int32_t{3}}}, std::nullopt, 0, true},
      {"list is null", EncodableMap{{"conf_begin_time", int32_t{3}}, {"list", EncodableValue()}},
       std::nullopt, 0, true},
      {"list not a list", EncodableMap{{"conf_begin_time", int32_t{3}}, {"list", EncodableMap{}}},
       std::nullopt, 0, true},
      {"begin time as text", EncodableMap{{"conf_begin_time", "9"}, {"list", none}}, std::nullopt,
       0, true},
      {"begin time as real", EncodableMap{{"conf_begin_time", 9.0}, {"list", none}}, std::nullopt,
       0, true},
      {"begin time null", EncodableMap{{"conf_begin_time", EncodableValue()}, {"list", none}},
       std::nullopt, 0, true},
      {"no begin time", EncodableMap{{"list", none}}, std::nullopt, 0, true},
      {"kept in order",
       EncodableMap{
           {"conf_begin_time", int64_t{1}},
           {"list", EncodableList{entry("todo", "a"), entry("point", "b"), entry("flag", "c")}}},
       std::vector<std::string>{"a", "b", "c"}, 1},
      {"unknown entries skipped",
       EncodableMap{{"conf_begin_time", int64_t{2}},
                    {"list", EncodableList{entry("todo", "a"), entry("weather", "sunny"),
                                           entry("qa", "d")}}},
       std::vector<std::string>{"a", "d"}, 2},
      {"an entry that is no map",
       EncodableMap{{"conf_begin_time", int64_t{2}},
                    {"list", EncodableList{entry("todo", "a"), EncodableValue(int64_t{5})}}},
       std::nullopt, 0, true},
      {"a null entry",
       EncodableMap{{"conf_begin_time", int64_t{2}},
                    {"list", EncodableList{entry("todo", "a"), EncodableValue()}}},
       std::nullopt, 0, true},
      {"number keys become text",
       EncodableMap{{"conf_begin_time", int64_t{4}},
                    {"list", EncodableList{EncodableValue(numberKeyed)}}},
       std::vector<std::string>{"Plan"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the plain call below, as the exception would otherwise end the test and
    // skip the remaining rows.
    if (c.fails) {
      EXPECT_THROW(ConfAigcViewModel::syncedData(c.args), HostMessageFormatError);
      continue;
    }
    const std::optional<ConfAigcSyncData> data = ConfAigcViewModel::syncedData(c.args);
    // An assertion, not an expectation: past it, data and c.contents are both set or both empty,
    // so the one check on data also covers the dereference of c.contents.
    ASSERT_EQ(data.has_value(), c.contents.has_value());
    if (!data) continue;
    EXPECT_EQ(contents(data->list), *c.contents);
    EXPECT_EQ(data->confBeginTime, c.begin);
  }
  // An entry of the wrong shape is no unknown kind: it fails the whole message.
  for (const Json& bad : {itemJson("todo", "bad", Json{{"deleted", "no"}}),
                          itemJson("point", "bad", Json{{"uid", "x"}})}) {
    SCOPED_TRACE(bad.dump());
    // The error type differs from the table's: a fault in the message's own fields throws
    // HostMessageFormatError, a fault in a field of an item MeetingTypeError. The good "a" before
    // the bad entry is not returned either.
    EXPECT_THROW(ConfAigcViewModel::syncedData(
                     EncodableMap{{"conf_begin_time", int64_t{1}},
                                  {"list", EncodableList{entry("todo", "a"), toEncodable(bad)}}}),
                 MeetingTypeError);
  }
  // The table compared only the topic's own text, "Plan". This reads the same map again to see
  // that the nested summary, with its number key, came through too.
  const auto data = ConfAigcViewModel::syncedData(EncodableMap{
      {"conf_begin_time", int64_t{1}}, {"list", EncodableList{EncodableValue(numberKeyed)}}});
  // A cast to a reference throws if the item is of another kind, so no null check is needed.
  const auto& topic = dynamic_cast<const QeBMConfAIGCTopic&>(*data->list.at(0));
  ASSERT_NE(topic.summary, nullptr);
  EXPECT_EQ(topic.summary->content, "ok");
}

// Every kind the main engine pushes comes back, after the channel's bytes,
// as the same record: the window writes the very map the main engine wrote.
TEST_F(ConfAigcViewModelTest, EveryKindSurvivesTheTripToTheSeparateWindow) {
  const Json content = Json::parse(R"({"aigcId":"a1","segmentId":"7","segStartTime":1700000001000,
    "segEndTime":1700000002000,"aigcTime":1700000003000,"contentId":41,"speakerIds":[10002],
    "picId":"p1"})");
  // Builds a map in layers, where a later layer overwrites equal keys: common fields, shared
  // content, the kind's own fields, then deleted. midwaySummary goes without the shared content
  // and brings its own segStartTime and segEndTime.
  auto item = [&](const std::string& type, Json own) {
    Json map{{"segId", "a1_7"},
             {"type", type},
             {"content", type + " text"},
             {"sortTime", 1700000001000},
             {"isLatest", true}};
    if (type != "midwaySummary") map.update(content);
    // An empty {} passed as own becomes a null JSON value, not an empty object, and update throws
    // on null. The summary inside the topic is such a case.
    if (!own.is_null()) map.update(own);
    map["deleted"] = false;
    return map;
  };
  // The order matters: the checks at the end pick the point by index 2, the question by 3 and the
  // midway summary by 7.
  const std::vector<Json> pushed{
      item("topic", {{"summary", item("summary", {})}}),
      item("todo", {{"uid", 10001}, {"isAtMe", true}, {"uname", "Me"}}),
      item("point", {{"uid", 10002},
                     {"is_boss", true},
                     {"is_follower", false},
                     {"uname", "Alice"},
                     {"headUrl", "https://head/a"}}),
      item("qa", {{"questionerUid", 10002},
                  {"answererUid", 10003},
                  {"question", "when?"},
                  {"answerer", "friday"}}),
      item("lum_share", {{"uid", 10002},
                         {"endTime", 9},
                         {"eventFlowNo", "f1"},
                         {"file", "x"},
                         {"fileName", "x.pdf"},
                         {"eventTime", 8}}),
      item("screenShot", {{"aigcScreenshotNo", "s1"},
                          {"screenshotTime", 5},
                          {"fileId", 6},
                          {"fileMd5", "m"},
                          {"fileUrl", "u"},
                          {"fileUrlMd5", "um"},
                          {"topic", "t"},
                          {"summary", "su"},
                          {"speakers", {10002, 10003}},
                          {"onlyRefreshForUI", false}}),
      item("upvote", {{"textId", "77"}, {"thumbsupTagsCount", 2}, {"manualMarkTagsCount", 0}}),
      item("midwaySummary", {{"aigcNo", "n1"},
                             {"recentTopics", Json::parse(R"([{"topic":"a","summary":"b"}])")},
                             {"currentTopics", Json::array()},
                             {"mentions", Json::array()},
                             {"relatedUserList", Json::array()},
                             {"segStartTime", 1},
                             {"segEndTime", 2},
                             {"status", 1}})};
  Json list = Json::array();
  std::vector<std::string> expected;
  for (const Json& map : pushed) {
    // The expected text comes from the record's toJson, not from the map above, because writing a
    // record can add keys. The point's map has is_follower but no isAtMe, and its written form has
    // isAtMe as well.
    const AigcContentPtr record = QeBMConfAIGCContentBase::getAigcItemByJson(map);
    ASSERT_NE(record, nullptr) << map["type"];
    list.push_back(record->toJson());
    expected.push_back(record->toJson().dump());
  }
  const channels::StandardMessageCodec codec;
  // Encoding and decoding gives the values the types they have after real channel bytes, instead
  // of handing toEncodable's result straight to the reader.
  const EncodableValue args = codec.decode(
      codec.encode(toEncodable(Json{{"conf_begin_time", 1700000000000}, {"list", list}})));
  const std::optional<ConfAigcSyncData> data = ConfAigcViewModel::syncedData(args);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->confBeginTime, 1700000000000);
  std::vector<std::string> rebuilt;
  for (const AigcContentPtr& record : data->list) rebuilt.push_back(record->toJson().dump());
  // Comparing dumped text is strict about number types too: an integer that came back as a real
  // would print as 1.0 instead of 1.
  EXPECT_EQ(rebuilt, expected);
  // The point's follower flag goes out twice and the question's text is its question.
  EXPECT_EQ(list[2]["isAtMe"], false);
  // This item was pushed with the content "qa text", so "when?" can only have come from its
  // question field.
  EXPECT_EQ(data->list[3]->content, "when?");
  // The item's sortTime, 1700000001000, is 1000 ms after the begin time, which shows as one
  // second.
  EXPECT_EQ(data->list[7]->getShowTime(data->confBeginTime), "00:01");
}

TEST_F(ConfAigcViewModelTest, SeparateWindowTakesWhatItsParentPushes) {
  auto model = ConfAigcViewModel::create(true);
  int notified = 0;
  model->addListener([&] { ++notified; });
  // The set-up runs asynchronously, so the calls and registrations checked next are there only
  // after this.
  settle();
  EXPECT_EQ(windowCalls, (std::vector<std::string>{"invoke_parent_window_method"}));
  EXPECT_EQ(host.sentMessages("get_window_id").size(), 1u);
  // The model listens under two keys: -1 for what the parent sends and 42, the id the host gave,
  // for its own window.
  EXPECT_TRUE(MultiWindowManager::multiWndEventMap().count(-1));
  EXPECT_TRUE(MultiWindowManager::multiWndEventMap().count(42));

  fromParent("sync_message",
             EncodableMap{{"conf_begin_time", int64_t{1700}},
                          {"list", EncodableList{entry("topic", "a"), entry("qa", "b")}}});
  EXPECT_EQ(contents(model->list()), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(model->hasData());
  EXPECT_EQ(model->confBeginTime(), 1700);
  // Counts from when the listener was added, set-up included. It is the baseline that the ignored
  // and refused messages below must leave unchanged.
  EXPECT_EQ(notified, 2);

  // Another method, or an argument that is no map, changes nothing.
  fromParent("window_style_change", EncodableMap{{"list", EncodableList{}}});
  fromParent("sync_message", EncodableValue("nothing"));
  EXPECT_EQ(model->list().size(), 2u);
  EXPECT_EQ(notified, 2);
  // Ignoring a message is not a failure, so nothing may be reported here. The next message, a map
  // with a begin time as text, is reported.
  EXPECT_TRUE(uncaught.empty());

  // A map that does not read fails the call: nothing of it is taken, not even
  // its list, and the failure reaches the engine's report.
  fromParent("sync_message", EncodableMap{{"conf_begin_time", "1800"},
                                          {"list", EncodableList{entry("todo", "c")}}});
  EXPECT_EQ(contents(model->list()), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(model->confBeginTime(), 1700);
  EXPECT_EQ(notified, 2);
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("conf_begin_time"), std::string::npos) << uncaught[0];
  uncaught.clear();

  // An empty list is a valid message: it replaces the old entries and hasData turns false, unlike
  // the refused message, which left "a" and "b" in place.
  fromParent("sync_message",
             EncodableMap{{"conf_begin_time", int64_t{1700}}, {"list", EncodableList{}}});
  EXPECT_TRUE(model->list().empty());
  EXPECT_FALSE(model->hasData());

  model->dispose();
  // Once the handler is gone, a late message from the parent can no longer reach the disposed
  // model.
  EXPECT_FALSE(MultiWindowManager::multiWndEventMap().count(-1));
}

// The separate window does not wait for its parent to take "window_ready": a refusal reaches
// the engine's report of uncaught errors, and the window's set-up goes on.
TEST_F(ConfAigcViewModelTest, AParentThatRefusesTheReadyCallIsTheEnginesUncaughtError) {
  // Replaces the fixture's reply with a refusal, but still records the call, so the test can tell
  // a refused call from one that was not made.
  host.answerMethods(kMultiWindowChannel, [this](const channels::MethodCall& call) {
    windowCalls.push_back(call.method);
    return engine::testing::ScriptedHost::MethodReply::failure("no_parent", "gone");
  });
  auto model = ConfAigcViewModel::create(true);
  settle();
  EXPECT_EQ(windowCalls, (std::vector<std::string>{"invoke_parent_window_method"}));
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("gone"), std::string::npos) << uncaught[0];
  // The id request and the handler under 42 show that the set-up got past the refused call.
  EXPECT_EQ(host.sentMessages("get_window_id").size(), 1u);
  EXPECT_TRUE(MultiWindowManager::multiWndEventMap().count(42));
  model->dispose();
}

TEST_F(ConfAigcViewModelTest, MainWindowFollowsTheService) {
  auto service = std::make_shared<ZelkMeetingAigcService>();
  // Registered before the model is created, as the fixture has just emptied the module center.
  ZelkMeetingModuleCenter::shared().registerService<ZelkMeetingAigcService>(service);
  service->aigcContentList = {item("topic", "a")};
  auto model = ConfAigcViewModel::create(false);
  int notified = 0;
  model->addListener([&] { ++notified; });
  // The service already holds a topic, but the model shows nothing until loadAigcData is called.
  EXPECT_FALSE(model->hasData());
  model->loadAigcData();
  ASSERT_EQ(model->list().size(), 1u);
  // The service's own items: widths the bar writes reach the service's list.
  EXPECT_EQ(model->list()[0], service->aigcContentList[0]);
  EXPECT_TRUE(model->hasData());
  EXPECT_EQ(model->confBeginTime(), 0);

  service->aigcContentList.clear();
  service->notifyJoinMidWayStatusChanged(Json::object());
  EXPECT_TRUE(model->list().empty());
  EXPECT_FALSE(model->hasData());

  // The service rebuilds its list for new minutes, screenshots, shares and
  // marks: each time the bar takes the new one, or it would keep showing
  // the old list (or none at all).
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"minutes", [&] { service->notifyAigcListChanged({}); }},
      {"screenshots", [&] { service->notifyScreenShotListChanged(true, {}); }},
      {"shares", [&] { service->notifySharingEventListChange(); }},
      {"marks", [&] { service->notifyTagListChanged(); }},
  };
  // Each turn gives the service a new list of new items, so a model that kept the previous turn's
  // list would fail the comparison below.
  for (const auto& [what, change] : changes) {
    service->aigcContentList = {item("todo", what), item("point", "p")};
    const int heard = notified;
    change();
    // Guards the comparison after it: if the notification had emptied the service's list, two
    // empty lists would compare equal and prove nothing.
    ASSERT_FALSE(service->aigcContentList.empty()) << what;
    EXPECT_EQ(model->list(), service->aigcContentList) << what;
    EXPECT_TRUE(model->hasData()) << what;
    // Asks for at least one notification, not an exact number, so a change may notify more than
    // once.
    EXPECT_GT(notified, heard) << what;
  }
  service->aigcContentList.clear();
  service->notifyAigcListChanged({});
  EXPECT_TRUE(model->list().empty());
  EXPECT_FALSE(model->hasData());
  // The list is still empty here, so hasData does not depend on the list alone: the start of
  // generation is enough to turn it on.
  service->notifyStartGenerateAigc();
  EXPECT_TRUE(model->hasData());
  const int before = notified;
  model->dispose();
  // The service outlives the model and goes on notifying, so dispose has to detach the model from
  // it. The unchanged count shows that no listener was called.
  service->notifyStartGenerateAigc();
  EXPECT_EQ(notified, before);
  // The main window's model makes no call on the multi-window channel, unlike the separate
  // window's, which calls its parent during set-up.
  EXPECT_TRUE(windowCalls.empty());
}

}  // namespace
