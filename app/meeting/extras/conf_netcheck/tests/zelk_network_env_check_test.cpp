// The network check on the virtual clock against a scripted host: the runs
// of both modes, item by item; the 5 s bound on the quality; the server and
// media-server rules; the subtitle's configuration; and the report.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include <algorithm>

#include "app/im/panels/tests/im_panels_fixture.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_view_model.h"
#include "app/meeting/extras/conf_netcheck/zelk_network_env_check_widget.h"
#include "platform/engine/future.h"

namespace {

using im_testing::Json;
using Value = channels::EncodableValue;
using PanelState = ZelkNetworkEnvCheckWidget::PanelState;
using Model = ZelkNetworkEnvCheckViewModel;
constexpr auto ok = CheckStatus::ok;
constexpr auto error = CheckStatus::error;
// An empty optional stands for a row that has no answer yet, which keeps it apart from a row that
// failed.
const std::optional<CheckStatus> pending;

// Tests push states into the model, open a panel on it, then move the virtual clock with wait()
// and read the rows, the footer, the log and the messages sent to the host. States pushed before
// open() are known from the start of the run; those pushed later reach a run already under way.
class NetworkCheckTest : public im_testing::IMPanelsTest {
 protected:
  // English strings are loaded because the tests compare labels and titles literally. The host
  // starts out reachable, so connectivity passes unless a test answers otherwise.
  NetworkCheckTest() {
    S::load(Locale{"en", {}, {}});
    reachable(1);
  }
  // The panel goes before the model it reads and before the base fixture takes down the root that
  // parents it. A test that deletes the panel itself must set the pointer to null, or it would be
  // deleted twice here.
  ~NetworkCheckTest() override {
    delete panel;
    model.reset();
  }

  // In these tests 0 means the network is down, while 1 and 3 both count as up.
  void reachable(int64_t status) { host.answerHostEvent("network_reachability_status", Value(status)); }
  // Everything the main engine pushes when the network is fine.
  void allGood() {
    model->setNetQualityState(Model::kQualityGood);
    model->setQeCoreState(true);
    model->setOnRegistState(true);
    model->setMediaServerState(true);
  }
  // Closing is only counted in closes, so the panel stays alive after "Exit check". The settle()
  // at the end lets the configuration load, which the constructor starts, finish when the host
  // answers without delay.
  ZelkNetworkEnvCheckWidget& open(bool simple) {
    panel = new ZelkNetworkEnvCheckWidget(model, simple, simple ? 294 : 306, simple ? 241 : 309,
                                          [this] { ++closes; }, root.get());
    root->show();
    panel->show();
    settle();
    return *panel;
  }
  // Settling after the advance lets work that has just come due finish before the test looks.
  // Pairs such as wait(499) and wait(1) therefore test both sides of a 500 ms limit.
  void wait(int64_t ms) {
    clock.advance(ms);
    settle();
  }
  // Statuses come out in row order, so index 2 is the quality in a full run.
  std::vector<std::optional<CheckStatus>> statuses() const {
    std::vector<std::optional<CheckStatus>> out;
    for (const auto& r : panel->list()->results()) out.push_back(r.status);
    return out;
  }
  // The footer's buttons: their labels, or their object names.
  std::vector<std::string> buttons(bool objectNames = false) const {
    std::vector<std::string> names;
    // A footer rebuild hides its old buttons and clears their names but deletes them later, so
    // findChildren can still return them. Both conditions are needed to count just the current
    // footer.
    for (auto* b : panel->findChildren<QAbstractButton*>())
      if (b->isVisible() && !b->objectName().isEmpty())
        names.push_back((objectNames ? b->objectName() : b->text()).toStdString());
    return names;
  }
  std::vector<std::string> buttonNames() const { return buttons(true); }
  void press(const std::string& label) {
    for (auto* b : panel->findChildren<QAbstractButton*>()) {
      if (b->isVisible() && b->text().toStdString() == label) {
        // The click may replace the whole footer, and settling may delete the old buttons. The
        // loop must end here, since the remaining pointers in the found list may no longer be
        // valid.
        b->click();
        settle();
        return;
      }
    }
    // FAIL() leaves press() only; the calling test is marked as failed but carries on.
    FAIL() << "no button " << label;
  }
  std::vector<Json> reports() const {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages("local_report")) {
      // The report is JSON inside JSON: "data" holds a string that has to be parsed a second time
      // before its fields can be read.
      const Json body = Json::parse(*m.params);
      const Json data = Json::parse(body.at("data").get<std::string>());
      if (data.value("rep_id", "") == "20003.9.82") out.push_back(data);
    }
    return out;
  }
  // Messages are kept in sending order, so back() is the toast of the latest press.
  std::vector<std::string> toasts() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("show_native_toast"))
      out.push_back(Json::parse(*m.params).at("message").get<std::string>());
    return out;
  }
  // Counts lines, not occurrences: a line holding the text twice counts once. A shorter text
  // matches more, so "赋值-networkQuality" finds the line of whatever value was set.
  size_t linesWith(const std::string& text) const {
    const auto lines = logLines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  std::shared_ptr<Model> model = std::make_shared<Model>();
  ZelkNetworkEnvCheckWidget* panel = nullptr;
  int closes = 0;
};

// Five rows at 500 ms each make a run of 2500 ms. The second half starts a new round and lets it
// run through after "Exit check" has been pressed.
TEST_F(NetworkCheckTest, AFullRunShowsEachItemAfterItsHalfSecondAndEndsStable) {
  allGood();
  open(false);
  EXPECT_EQ(panel->panelState(), PanelState::checking);
  EXPECT_EQ(panel->title().toStdString(), "Checking connection...");
  EXPECT_EQ(panel->subtitle().toStdString(),
            "The network test may take a moment. Please wait patiently.");
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Exit check"}));
  ASSERT_EQ(panel->list()->items().size(), 5u);
  EXPECT_EQ(statuses(), (std::vector<std::optional<CheckStatus>>(5, pending)));

  // Each row shows at its half second; the quality, known already, still waits its turn.
  const std::vector<std::vector<std::optional<CheckStatus>>> steps = {
      {ok, pending, pending, pending, pending},
      {ok, ok, pending, pending, pending},
      {ok, ok, ok, pending, pending},
      {ok, ok, ok, ok, pending},
      {ok, ok, ok, ok, ok}};
  // Each pass looks 1 ms before the row is due and again when it is. For i = 2 that is 1499 ms,
  // where steps[1] must still hold, and 1500 ms, where steps[2] must.
  for (size_t i = 0; i < steps.size(); ++i) {
    wait(499);
    EXPECT_EQ(statuses(), i == 0 ? std::vector<std::optional<CheckStatus>>(5, pending) : steps[i - 1])
        << "before step " << i;
    wait(1);
    EXPECT_EQ(statuses(), steps[i]) << "step " << i;
  }
  EXPECT_EQ(panel->panelState(), PanelState::passed);
  EXPECT_EQ(panel->title().toStdString(), "Network is stable");
  EXPECT_EQ(panel->subtitle().toStdString(),
            "Network check completed. Current connection is stable.");
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Check again"}));
  // The host's scripts know the stable end by its button: the failed end has none of that name.
  EXPECT_EQ(buttonNames(), (std::vector<std::string>{"NetCheckPassedRetryButton"}));

  // "Exit check" and the close icon are the page's to act on.
  press("Check again");
  EXPECT_EQ(panel->panelState(), PanelState::checking);
  // The first run is round 0. The retry raises it to 1, which flips the flag given to the list and
  // clears the rows.
  EXPECT_EQ(panel->checkRound(), 1);
  EXPECT_EQ(statuses(), (std::vector<std::optional<CheckStatus>>(5, pending)));
  press("Exit check");
  // The press reaches the callback but stops nothing in the panel, which is why the run can still
  // be followed to its end below.
  EXPECT_EQ(closes, 1);
  wait(2500);
  EXPECT_EQ(panel->panelState(), PanelState::passed) << "the second run ran in full";
}

// The network is down, so the run fails and the footer offers the upload. Quality and media server
// have no row in this mode and are never asked, so the report gives both as "2".
TEST_F(NetworkCheckTest, ASimpleRunHasThreeRowsAndTheReportStillNamesAllFive) {
  reachable(0);
  model->setQeCoreState(true);
  model->setOnRegistState(true);
  model->setReportParams(Json{{"cid", "42"}, {"meeting_source", "-1"}, {"front", "1"},
                              {"anonymous", "0"}, {"mediaStatus", ""}});
  open(true);
  using I = NetworkCheckItem;
  EXPECT_EQ(panel->list()->items(), (std::vector<I>{I::permission, I::connectivity, I::server}));
  // Three rows at 500 ms each.
  wait(1500);
  EXPECT_EQ(statuses(), (std::vector<std::optional<CheckStatus>>{ok, error, ok}));
  EXPECT_EQ(panel->panelState(), PanelState::failed);
  EXPECT_EQ(panel->title().toStdString(), "Network is abnormal");
  EXPECT_EQ(panel->subtitle().toStdString(), "recommend switching to another WiFi or hotspot.");
  EXPECT_EQ(buttons(), (std::vector<std::string>{"Check again", "Upload logs"}));
  EXPECT_EQ(buttonNames(), (std::vector<std::string>{"NetCheckRetryButton", "NetCheckUploadButton"}));

  press("Upload logs");
  auto sent = reports();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["rep_type"], "click");
  // The two sides are compared as text below, so the order of the keys counts as well as their
  // values. "error" comes last because the upload adds it to the pushed parameters.
  const Json expected{{"cid", "42"},
                      {"meeting_source", "-1"},
                      {"front", "1"},
                      {"anonymous", "0"},
                      {"mediaStatus", ""},
                      {"error",
                       {{"Network permissions", "1"},
                        {"Network connectivity", "2"},
                        {"Network quality", "2"},
                        {"Server connectivity", "1"},
                        {"Streaming server connection", "2"}}}};
  EXPECT_EQ(sent[0]["rep_params"].dump(), expected.dump()) << "names in English, in item order";
  // Sent, but the network is down: the host cannot pass it on.
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Upload failed"}));

  // The panel still shows the failed run. The toast changes all the same, because each upload asks
  // the host for reachability again instead of using the row's stored answer.
  reachable(1);
  press("Upload logs");
  EXPECT_EQ(toasts().back(), "Upload success");
  // The toast tells whether the network is up, not how the host took the
  // report: one it refuses still reads as sent.
  host.failHostEvent("local_report", "busy");
  press("Upload logs");
  EXPECT_EQ(reports().size(), 3u);
  EXPECT_EQ(toasts().back(), "Upload success");
  // A host slow to answer: the toast waits for the network's answer only.
  host.answerHostEvent("local_report", Value());
  uncaught.clear();
  host.setReplyDelay(6000);
  press("Upload logs");
  // At 5999 ms the reachability answer is still 1 ms away, so only the three toasts of the earlier
  // presses are there.
  wait(5999);
  EXPECT_EQ(toasts().size(), 3u);
  wait(6001);
  host.setReplyDelay(0);
  EXPECT_EQ(toasts().size(), 4u);
  EXPECT_EQ(toasts().back(), "Upload success");
  EXPECT_TRUE(uncaught.empty());
}

// A host that cannot answer a step fails its row: the engine's report gets the
// failure and the run still ends, so the panel can be checked again; the
// upload that follows sends its report and ends on the same failure, with no
// toast.
TEST_F(NetworkCheckTest, AStepTheHostCannotAnswerFailsItsRowAndIsReported) {
  model->setQeCoreState(true);
  model->setOnRegistState(true);
  // The code and the message come back joined as "no_net: unknown" in the uncaught list.
  host.failHostEvent("network_reachability_status", "no_net", "unknown");
  uncaught.clear();
  open(true);
  wait(1500);
  // The server row is still ok after the failed one, so a failure does not cut the run short.
  EXPECT_EQ(statuses(), (std::vector<std::optional<CheckStatus>>{ok, error, ok}));
  EXPECT_EQ(panel->panelState(), PanelState::failed);
  EXPECT_EQ(uncaught, std::vector<std::string>{"no_net: unknown"});
  uncaught.clear();
  press("Upload logs");
  // The report leaves before reachability is asked, so it is counted even though that question
  // then throws and the toast line is never reached.
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_TRUE(toasts().empty());
  EXPECT_EQ(uncaught, std::vector<std::string>{"no_net: unknown"});
}

// The first run lets the quality time out; the second pushes it during the wait. The quality
// starts at 1000 ms, after two rows of 500 ms, so its limit falls at 6000 ms.
TEST_F(NetworkCheckTest, TheQualityWaitsAtMostFiveSecondsAndAPushEndsItAtOnce) {
  model->setQeCoreState(true);
  model->setOnRegistState(true);
  open(false);
  wait(1000);  // permission and connectivity
  wait(4999);
  EXPECT_EQ(statuses()[2], pending);
  // The error shows at exactly 5000 ms of waiting, with no further half second, because the
  // quality step returns as soon as its wait ends.
  wait(1);
  EXPECT_EQ(statuses()[2], error);
  EXPECT_EQ(linesWith("[ZelkNetworkEnvCheckWidget]--网络质量获取超时: timed out after 5000 ms"), 1u);
  // Server and media server take 500 ms each.
  wait(1000);
  // Without a media-server state the missing quality fails that row too.
  EXPECT_EQ(statuses(), (std::vector<std::optional<CheckStatus>>{ok, ok, error, ok, error}));
  EXPECT_EQ(panel->panelState(), PanelState::failed);

  // The next run waits again; a quality pushed meanwhile answers at once.
  press("Check again");
  wait(1000);
  // This is 2000 ms into the second wait, well inside the 5000 ms limit, so the row can only be
  // ended by the push.
  wait(2000);
  EXPECT_EQ(statuses()[2], pending);
  model->setNetQualityState(Model::kQualityGood);
  settle();
  EXPECT_EQ(statuses()[2], ok);
  // The first run's wait, given up on, ends with it.
  EXPECT_EQ(linesWith("最终返回-收到赋值: 1"), 2u);
  wait(1000);
  EXPECT_EQ(statuses(), (std::vector<std::optional<CheckStatus>>{ok, ok, ok, ok, ok}))
      << "a good quality stands in for the media server";
}

// The table asks the model directly, without a panel. The run after it shows how the same answers
// reach the rows.
TEST_F(NetworkCheckTest, ServerAndMediaServerRules) {
  struct Case {
    const char* name;
    bool qeCore, regist, media;
    int quality;
    int64_t reachability;
    bool server, mediaServer;
  };
  // The server needs both flags, so either one alone gives false. For the media server a pushed
  // state decides first: with it, status 0 fails despite a good quality and status 3 passes
  // despite a bad one. Without it only the good quality passes.
  const Case cases[] = {
      {"logged in and registered", true, true, false, Model::kQualityGood, 1, true, true},
      {"logged in, not registered", true, false, false, Model::kQualityGood, 1, false, true},
      {"registered, not logged in", false, true, false, Model::kQualityGood, 1, false, true},
      {"media server up, network down", true, true, true, Model::kQualityGood, 0, true, false},
      {"media server up, network up", true, true, true, Model::kQualityBad, 3, true, true},
      {"no media state, bad quality", true, true, false, Model::kQualityBad, 1, true, false},
      {"no media state, no quality", true, true, false, Model::kQualityUnknown, 1, true, false},
  };
  for (const Case& c : cases) {
    // A new model for each case keeps the states of one row out of the next.
    Model vm;
    vm.setQeCoreState(c.qeCore);
    vm.setOnRegistState(c.regist);
    vm.setMediaServerState(c.media);
    vm.setNetQualityState(c.quality);
    reachable(c.reachability);
    auto server = engine::toFuture(vm.getServerConnectionStatus());
    auto media = engine::toFuture(vm.getMediaServerConnectionStatus());
    auto permission = engine::toFuture(vm.requestNetworkPermission());
    // The media-server answer may need the host's reachability, which comes back asynchronously;
    // settling lets it arrive.
    settle();
    // ASSERT rather than EXPECT, so that the server and media results are not read from a future
    // that is still open.
    ASSERT_TRUE(server.isCompleted() && media.isCompleted()) << c.name;
    EXPECT_EQ(server.get(), c.server) << c.name;
    EXPECT_EQ(media.get(), c.mediaServer) << c.name;
    EXPECT_TRUE(permission.get()) << c.name;
  }

  // In a run, a bad quality fails both its row and the media server's.
  reachable(1);
  model->setQeCoreState(true);
  model->setOnRegistState(true);
  model->setNetQualityState(Model::kQualityBad);
  // The full mode is needed here: the simple one has neither a quality nor a media-server row.
  open(false);
  wait(2500);
  EXPECT_EQ(statuses(), (std::vector<std::optional<CheckStatus>>{ok, ok, error, ok, error}));
}

// Two questions asked before a quality is known must both be answered by one push. After that the
// stored value answers without waiting.
TEST_F(NetworkCheckTest, TheQualitySetterIgnoresRepeatsAndOneWaitServesAllWaiters) {
  auto first = engine::toFuture(model->getNetworkQuality());
  auto second = engine::toFuture(model->getNetworkQuality());
  settle();
  EXPECT_FALSE(first.isCompleted());
  EXPECT_EQ(linesWith("等待网络质量信号同步..."), 2u);
  model->setNetQualityState(Model::kQualityBad);
  // There is no settle() before this line: the push must have resumed both waiters by the time the
  // setter returns.
  ASSERT_TRUE(first.isCompleted() && second.isCompleted());
  EXPECT_FALSE(first.get());
  EXPECT_FALSE(second.get());
  EXPECT_EQ(linesWith("[Module-ZelkNetworkEnvCheckViewModel-netcheck3]--赋值-networkQuality: 2"), 1u);
  // The same value again must return before anything is logged or completed.
  model->setNetQualityState(Model::kQualityBad);
  EXPECT_EQ(linesWith("赋值-networkQuality"), 1u) << "a repeat is not logged";
  model->setNetQualityState(Model::kQualityGood);
  auto known = engine::toFuture(model->getNetworkQuality());
  ASSERT_TRUE(known.isCompleted());
  EXPECT_TRUE(known.get());
  EXPECT_EQ(linesWith("已有值: 1"), 1u);

  // A wait still open when the window goes ends with an error, not never.
  Model closing;
  auto waiting = engine::toFuture(closing.getNetworkQuality());
  closing.dispose();
  ASSERT_TRUE(waiting.isCompleted());
  // The error is kept in the future and thrown when the result is read.
  EXPECT_THROW(waiting.get(), NetworkCheckClosedError);
}

// The lookup is checked first on its own, then through a panel whose host delivers the same
// configuration.
TEST_F(NetworkCheckTest, TheSubtitleComesFromTheConfigurationWhenItHasOne) {
  // The keys must be spelled just as the lookup spells them. The error entry is text instead of a
  // map, and the English success text is empty, to cover both odd shapes.
  const Json config{{"net_cheking", {{"en", "Hold on"}, {"cn", "稍等"}}},
                    {"net_chek_error", "not a map"},
                    {"net_chek_success", {{"cn", "好了"}, {"en", ""}}}};
  struct Case {
    PanelState state;
    bool english;
    std::optional<std::string> text;
  };
  // std::nullopt means "use the built-in text", while an empty string is a configured text. The
  // failed state gives the first, the passed state in English the second.
  const Case cases[] = {{PanelState::checking, true, "Hold on"},
                        {PanelState::checking, false, "稍等"},
                        {PanelState::failed, true, std::nullopt},
                        {PanelState::passed, false, "好了"},
                        {PanelState::passed, true, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(ZelkNetworkEnvCheckWidget::configuredSubtitle(config, c.state, c.english), c.text)
        << static_cast<int>(c.state) << " " << c.english;
  EXPECT_EQ(ZelkNetworkEnvCheckWidget::configuredSubtitle(Json::array(), PanelState::checking,
                                                          true),
            std::nullopt);

  // The host serves several features through this one event, so the answer depends on featureKey
  // and only the network check gets the configuration.
  host.answerHostEvent("front_call_native_ABTest", [&](const Front2NAMessage& m) {
    const Json ask = Json::parse(*m.params);
    return ask.value("featureKey", "") == "meeting_network_check_config" ? Value(config.dump())
                                                                          : Value(std::string());
  });
  allGood();
  open(true);
  EXPECT_EQ(panel->subtitle().toStdString(), "Hold on");
  EXPECT_EQ(linesWith("ABConfigData: "), 1u);
  wait(1500);
  EXPECT_EQ(panel->panelState(), PanelState::passed);
  EXPECT_EQ(panel->subtitle().toStdString(), "") << "an empty English text is shown as it is";
}

TEST_F(NetworkCheckTest, AConfigurationThatIsNoJsonKeepsTheBuiltInSubtitleAndAFailingHostIsReported) {
  host.answerHostEvent("front_call_native_ABTest", [&](const Front2NAMessage& m) {
    const Json ask = Json::parse(*m.params);
    // The text "{not" cannot be parsed. The panel must log that and keep its own subtitle, without
    // an uncaught error.
    return ask.value("featureKey", "") == "meeting_network_check_config" ? Value(std::string("{not"))
                                                                          : Value(std::string());
  });
  allGood();
  uncaught.clear();
  open(true);
  EXPECT_EQ(panel->subtitle().toStdString(), S().voip_net_check_page_subtitle_checking());
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
  delete panel;
  // open() overwrites the pointer, so the first panel has to be gone before the second one is
  // opened.
  panel = nullptr;

  host.failHostEvent("front_call_native_ABTest", "no_ab", "unknown");
  open(true);
  EXPECT_EQ(panel->subtitle().toStdString(), S().voip_net_check_page_subtitle_checking());
  // Only a parse failure is caught by the panel. A host failure leaves the detached load and is
  // reported once.
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught.front().find("no_ab"), std::string::npos) << uncaught.front();
  uncaught.clear();
}

TEST_F(NetworkCheckTest, APanelClosedMidRunStopsQuietly) {
  open(false);
  // Permission and connectivity take 1000 ms, so the panel goes 200 ms into the wait for the
  // quality.
  wait(1200);  // waiting for a quality that never comes
  delete panel;
  panel = nullptr;
  // Disposing ends the open wait with an error. The quality step catches that itself, so nothing
  // may reach the uncaught list.
  model->dispose();
  // Long enough to pass the 5000 ms limit of the abandoned wait and any pause after it.
  wait(10000);
  EXPECT_TRUE(uncaught.empty()) << uncaught.front();
}

}  // namespace
