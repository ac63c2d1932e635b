#include "casting/link/inner_new_tolm_player.h"

#include <gtest/gtest.h>

#include "casting/link/tests/link_fixture.h"
#include "casting/session/cast_foundation_tool.h"

namespace casting {
namespace {

using std::chrono_literals::operator""ms;

struct PlayerEvents : MVInnerNewTolmPlayerDelegate, MVInnerNewTolmConnectionDelegate {
  void innerNewTolmPlayerOnError(MVInnerNewTolmPlayer&, const LinkError& e) override {
    errors.push_back(e);
  }
  void innerNewTolmPlayerProgressInfo(MVInnerNewTolmPlayer&, const MVTolmProgressInfo& p) override {
    progress.push_back(p);
  }
  void innerNewTolmPlayerPlayStatus(MVInnerNewTolmPlayer& player, uint64_t s) override {
    states.push_back(s);
    // The state comes before the sockets close.
    connectedAtState.push_back(player.tolmPlayerConnection().isConnected());
  }
  void innerNewTolmPlayerInternalData(MVInnerNewTolmPlayer&, const defaults::Value&) override {
    ++internal;
  }
  void innerNewTolmConnectionDidConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override {
    ++linked;
  }
  void innerNewTolmPlayerSetMonitorActionError(MVInnerNewTolmPlayer&, const LinkError& e) override {
    monitorErrors.push_back(e);
  }
  std::vector<LinkError> errors, monitorErrors;
  std::vector<MVTolmProgressInfo> progress;
  std::vector<uint64_t> states;
  std::vector<bool> connectedAtState;
  int internal = 0, linked = 0;
};

MVTolmPlayerItem video() {
  MVTolmPlayerItem item;
  item.mediaType = 0;
  item.mediaURLString = "http://127.0.0.1/movie.mp4";
  item.headerInfo = defaults::Value(defaults::Value::Dict{{"Referer", "x"}});
  item.mediaName = "The Film";
  return item;
}

class PlayerTest : public testing::ReportingLinkFixture {
 protected:
  void SetUp() override {
    ReportingLinkFixture::SetUp();
    player_.delegate = &events_;
    box_.setReplyBody("/tolm-playinfo", "application/x-apple-binary-plist",
                      *defaults::toBinaryPropertyList(defaults::Value(
                          defaults::Value::Dict{{"position", 12}, {"duration", 300}})));
  }
  void link() {
    link_.connectWithInnerTolmDeviceModel(device());
    ASSERT_TRUE(pump([&] { return events_.linked == 1; }));
  }
  // Whether a play report with that media-type code went out.
  bool reportedMediaType(const std::string& code) const {
    for (const auto& url : reports_) {
      if (url.find("/push?") == std::string::npos) continue;
      auto fields = testing::decodeReport(url, NXCastNetworkTool::settings().reportColumnOrder);
      if (fields["mt"] == code && fields["sta"] == "1") return true;
    }
    return false;
  }
  // Whether some passthrough message so far carries `text`.
  bool passedThrough(const std::string& text) const {
    for (const auto& m : box_.messagesTo("/tolm-streaming"))
      if (std::string(m.body.begin(), m.body.end()).find(text) != std::string::npos) return true;
    return false;
  }
  PlayerEvents events_;
  MVInnerNewTolmConnection link_{nullptr, &events_, &queue_};
  MVInnerNewTolmPlayer player_{&link_, &queue_};
};

TEST_F(PlayerTest, AVideoPlaysWithProgressUntilTheBoxReportsItEnded) {
  link();
  player_.playWithItem(video());
  EXPECT_EQ(link_.playerConnection, &player_.tolmPlayerConnection());
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-playinfo") == 1 && !events_.progress.empty(); }));
  EXPECT_TRUE(passedThrough("Referer"));   // the player information
  EXPECT_TRUE(passedThrough("The Film"));  // the asset
  EXPECT_EQ(box_.count("/tolm-play"), 1u);
  EXPECT_EQ(box_.count("/tolm-reverse"), 1u);
  EXPECT_EQ(events_.progress[0].currentTime, 12);
  EXPECT_EQ(events_.progress[0].duration, 300);
  EXPECT_TRUE(player_.hasProgressTimer());
  queue_.advance(1000ms);
  ASSERT_TRUE(pump([&] { return events_.progress.size() == 2; }));
  EXPECT_EQ(box_.count("/tolm-playinfo"), 2u);

  player_.pause();
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-Pause") == 1; }));
  ASSERT_TRUE(box_.pushPlayEvent("playing"));
  ASSERT_TRUE(pump([&] { return events_.states.size() == 1; }));
  ASSERT_TRUE(box_.pushPlayEvent("stopped", "ended"));
  ASSERT_TRUE(pump([&] { return events_.states.size() == 2; }));
  EXPECT_EQ(events_.states, (std::vector<uint64_t>{2, 5}));
  EXPECT_EQ(events_.connectedAtState, (std::vector<bool>{true, true}));
  EXPECT_FALSE(player_.hasProgressTimer());
  EXPECT_FALSE(player_.tolmPlayerConnection().isConnected());
  // Controls with the player connection down do nothing.
  player_.stop();
  settle();
  EXPECT_EQ(box_.count("/tolm-stop"), 0u);
  EXPECT_TRUE(events_.errors.empty());
  EXPECT_TRUE(reportedMediaType("102"));
}

// A play with monitoring actions reports them; a service that cannot be
// reached comes back to the delegate as the platform's URL error.
TEST_F(PlayerTest, AMonitoringReportThatReachesNoServiceTellsTheDelegateTheUrlError) {
  CastServiceSettings settings = NXCastNetworkTool::settings();
  settings.defaults["gslb"] = "http://127.0.0.1:9";  // nothing listens there
  NXCastNetworkTool::setSettings(settings);
  link();
  player_.monitorActions = {MVMonitorAction::monitorActionWithType(1, "http://mon/1")};
  player_.playWithItem(video());
  ASSERT_TRUE(pump([&] { return !events_.monitorErrors.empty(); }));
  EXPECT_EQ(events_.monitorErrors[0].domain, "NSURLErrorDomain");
  EXPECT_EQ(events_.monitorErrors[0].code, -1004);
  EXPECT_TRUE(events_.errors.empty());
}

TEST_F(PlayerTest, ImagesPlayWithoutProgressAndABareItemSendsNoDescription) {
  link();
  MVTolmPlayerItem image;
  image.mediaType = 3;
  image.mediaData = std::vector<uint8_t>{0x89, 'P', 'N', 'G'};
  image.mediaFormatType = 1;
  const size_t streamed = box_.count("/tolm-streaming");  // the link's own connect message
  player_.playWithItem(image);
  const std::string firstUrlId = player_.urlId();
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-play") == 1; }));
  settle();
  EXPECT_EQ(box_.count("/tolm-playinfo"), 0u);
  EXPECT_FALSE(player_.hasProgressTimer());
  EXPECT_EQ(box_.count("/tolm-streaming"), streamed);  // neither header nor asset
  EXPECT_TRUE(reportedMediaType("103"));

  // A second play closes the first one's sockets and opens new ones, with a
  // media id made from the first play's session.
  const std::string firstSession = player_.tolmPlayerConnection().sessionId;
  player_.playWithItem(image);
  EXPECT_NE(player_.tolmPlayerConnection().sessionId, firstSession);
  EXPECT_NE(player_.urlId(), firstUrlId);
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-play") == 2; }));
  EXPECT_EQ(box_.count("/tolm-reverse"), 2u);
}

TEST_F(PlayerTest, PlaysAndPassthroughNeedTheLinkAndAWellFormedRequest) {
  player_.playWithItem(std::nullopt);
  player_.playWithItem(video());  // the link is down
  player_.passthMivoInternalUseDataDic(defaults::Value::dict(), 1);
  player_.passthThirdPartyExternalUseDataDic(defaults::Value::dict(), 1, "app");
  settle();
  EXPECT_EQ(box_.openConnections(), 0u);
  link();
  player_.passthMivoInternalUseDataDic(defaults::Value("text"), 1);
  player_.passthThirdPartyExternalUseDataDic(std::nullopt, 1, "app");
  player_.passthThirdPartyExternalUseDataDic(defaults::Value::dict(), 1, std::string());
  const std::vector<std::pair<int64_t, std::string>> want = {
      {-3001, "play item is nil"},
      {-3100, "tolm connection is not connected!"},
      {-5002, "not support passth mivo data !"},
      {-5000, "not support passth data!"},
      {-5001, "dataDic is nil!"},
      {-5001, "passth data is nil!"},
      {-5003, "not specified target appid!"},
  };
  ASSERT_EQ(events_.errors.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(events_.errors[i].code, want[i].first) << i;
    EXPECT_EQ(events_.errors[i].errorInfo, want[i].second) << i;
  }
  const size_t before = box_.count("/tolm-streaming");
  player_.passthMivoInternalUseDataDic(defaults::Value(defaults::Value::Dict{{"k", "v"}}), 1);
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-streaming") == before + 1; }));

  // From the box: only handler type 1 reaches the delegate; a data error is answered.
  auto* reverse = link_.passthConnection().passthReverseSocket().controlDelegate;
  ASSERT_NE(reverse, nullptr);
  auto& socket = link_.passthConnection().passthReverseSocket();
  reverse->tolmPassthReverseSocketInternalData(socket, defaults::Value::dict(), 2);
  reverse->tolmPassthReverseSocketInternalData(socket, defaults::Value::dict(), 1);
  EXPECT_EQ(events_.internal, 1);
  reverse->tolmPassthReverseSocketReceivedDataError(socket, passthError(-5008, "bad"));
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-streaming") == before + 2; }));
  EXPECT_TRUE(passedThrough("data handle analysis exception"));
  EXPECT_EQ(events_.errors.back().code, -5008);
}

TEST_F(PlayerTest, AProgressTickAfterTheControlSocketDroppedStopsTheTimer) {
  link();
  player_.playWithItem(video());
  ASSERT_TRUE(pump([&] { return box_.count("/tolm-playinfo") == 1; }));
  box_.closeConnection(box_.messagesTo("/tolm-play").front().connection);
  ASSERT_TRUE(
      pump([&] { return !player_.tolmPlayerConnection().tolmPositiveSocket().isConnect(); }));
  EXPECT_TRUE(player_.hasProgressTimer());
  queue_.advance(1000ms);
  settle();
  EXPECT_FALSE(player_.hasProgressTimer());
  EXPECT_EQ(box_.count("/tolm-playinfo"), 1u);
}

TEST_F(PlayerTest, EachMediaTypePlaysAndAStoppedPlayClosesThePlayer) {
  link();
  const struct {
    uint64_t type;
    const char* word;
    bool progress;
  } cases[] = {
      {0, "video", true}, {1, "music", true}, {2, "image/url", false}, {3, "image", false}};
  size_t plays = 0, infos = 0;
  for (const auto& c : cases) {
    MVTolmPlayerItem item;
    item.mediaType = c.type;
    if (c.type == 3)
      item.mediaData = std::vector<uint8_t>{0xFF, 0xD8};
    else
      item.mediaURLString = "http://127.0.0.1/item";
    player_.playWithItem(item);
    ASSERT_TRUE(pump([&] { return box_.count("/tolm-play") == plays + 1; })) << c.type;
    ++plays;
    settle();
    const auto play = box_.messagesTo("/tolm-play").back();
    const auto body = defaults::parsePropertyList(play.body);
    ASSERT_TRUE(body) << c.type;
    EXPECT_EQ(body->find("media-type")->text(), c.word);
    EXPECT_EQ(player_.hasProgressTimer(), c.progress) << c.type;
    // A playing item asks for progress at once and then every second, so a
    // slow run may already have sent the next ask: count at least one each.
    if (c.progress) {
      ++infos;
      EXPECT_TRUE(pump([&] { return box_.count("/tolm-playinfo") >= infos; })) << c.type;
    }
    EXPECT_GE(box_.count("/tolm-playinfo"), infos) << c.type;
  }
  // "stopped" without "ended" is state 4, which closes the player too.
  ASSERT_TRUE(box_.pushPlayEvent("stopped"));
  ASSERT_TRUE(pump([&] { return !events_.states.empty(); }));
  EXPECT_EQ(events_.states, std::vector<uint64_t>{4});
  EXPECT_FALSE(player_.tolmPlayerConnection().isConnected());
}

TEST(PlayerAnswersTest, DataErrorAnswersAndMediaCodes) {
  const std::vector<std::tuple<int64_t, int64_t, std::string>> answers = {
      {-5006, -1, "unknown error"},
      {-5007, 1, "data handle not support"},
      {-5008, 2, "data handle analysis exception"},
      {-5009, 3, "lack param"},
      {-5010, 4, "wrong appID"},
      {-1, -1, "no"}};
  for (const auto& [received, code, text] : answers)
    EXPECT_EQ(MVInnerNewTolmPlayer::passthErrorAnswer(received), std::make_pair(code, text));
  const std::vector<std::pair<uint64_t, std::string>> codes = {
      {0, "102"}, {1, "101"}, {2, "103"}, {3, "103"}, {4, "102"}, {5, "101"}, {9, "102"}};
  for (const auto& [type, code] : codes) EXPECT_EQ(MVInnerNewTolmPlayer::mediaTypeCode(type), code);
}

}  // namespace
}  // namespace casting
