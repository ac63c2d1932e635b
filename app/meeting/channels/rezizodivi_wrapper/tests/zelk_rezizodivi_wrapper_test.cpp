#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"

#include <functional>

#include "app/meeting/channels/tekl_sdk_wrapper/tests/rtc_fixture.h"

namespace {

using namespace rtc_testing;
using channels::EncodableMap;

const char* kInfo =
    R"({"rezizodiviId":"wb1","localUserName":"7","sponsorUserName":"8","roomId":9,)"
    R"("confId":"c9","confUserId":"u7","devType":1})";

class BoardListener : public ZelkRezizOdiviListener {
 public:
  std::vector<std::string> lines;
  void wbSDKStartSuccess() override { lines.push_back("started"); }
  void wbSDKCosedSuccess() override { lines.push_back("closed"); }
  void wbSDKOnPageState(int64_t u, int64_t r) override {
    lines.push_back("page " + std::to_string(u) + "/" + std::to_string(r));
  }
  void wbSDKOnPageZoomScaleChnaged() override { lines.push_back("zoom"); }
  void wbSDKOnTransportState() override { lines.push_back("transport"); }
  void wbSDKSetTextInputPosFn(int64_t x, int64_t y) override {
    lines.push_back("caret " + std::to_string(x) + "," + std::to_string(y));
  }
};

class RezizOdiviTest : public RtcTest {
 protected:
  RezizOdiviTest() {
    ZelkRezizOdiviWrapper::resetInstance();
    board().clipboard = {[this]() -> std::optional<std::string> { return clip; },
                         [this](const std::string& t) { clip = t; }};
    board().registerListener(listener);
    host.answerMethods(kRezizOdiviChannel, [this](const channels::MethodCall& call) {
      if (auto it = answers.find(call.method); it != answers.end()) return Reply::success(it->second);
      if (call.method == "createRezizodivi") return Reply::success(Value(int64_t{77}));
      if (call.method == "getPages") return Reply::success(Value(R"({"pages":[1,"x",3]})"));
      return Reply::success(Value(int64_t{0}));
    });
    DNSServerData bus;
    bus.bizType = DNSBizType::voipV2;
    bus.hosts = {"127.0.0.1"};
    bus.ports = {{"9443"}};
    DNSManager::instance().servers[DNSBizType::voipV2] = bus;
  }
  ~RezizOdiviTest() override { DNSManager::instance().servers.clear(); }

  static ZelkRezizOdiviWrapper& board() { return ZelkRezizOdiviWrapper::instance(); }

  std::vector<std::string> boardCalls() {
    clock.runUntilIdle();
    std::vector<std::string> out;
    const auto calls = host.callsOn(kRezizOdiviChannel);
    for (size_t i = boardSeen; i < calls.size(); ++i) {
      out.push_back(calls[i].method + (calls[i].arguments.isNull()
                                           ? ""
                                           : " " + fromEncodable(calls[i].arguments).dump()));
    }
    boardSeen = calls.size();
    return out;
  }

  std::shared_ptr<PluginHost::Answer> plugin(const std::string& method, const Value& args = {}) {
    auto a = host.callApp(kRezizOdiviChannel, method, args);
    clock.runUntilIdle();
    return a;
  }

  // Starts a board and lets the plugin report its content.
  void startRunning() {
    run(board().startRezizOdivi(kInfo, false, false, "Ann"));
    plugin("onContentLoaded");
    boardCalls();
    listener->lines.clear();
  }

  std::shared_ptr<BoardListener> listener = std::make_shared<BoardListener>();
  std::map<std::string, Value> answers;
  std::optional<std::string> clip;
  size_t boardSeen = 0;
};

TEST_F(RezizOdiviTest, StartCreatesAttachesTheBusAndOpensTheWindowOnceLoaded) {
  run(board().startRezizOdivi(kInfo, false, false, "Ann"));
  auto calls = boardCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("createRezizodivi ", 0), 0u);
  EXPECT_EQ(calls[1], R"(attachTransport {"url":"qzqu://127.0.0.1:9443/mqz"})");
  EXPECT_EQ(board().render.value(), (ZelkRezizOdiviValue{600, 600, 77, false, false}));
  EXPECT_FALSE(board().isOngoning());

  EXPECT_EQ(run(board().undo()), std::nullopt);  // refused until the content is there
  EXPECT_TRUE(boardCalls().empty());

  plugin("onContentLoaded");
  EXPECT_EQ(boardCalls(), std::vector<std::string>{R"(attachWindow {"width":600.0,"height":600.0})"});
  EXPECT_EQ(listener->lines, std::vector<std::string>{"started"});
  EXPECT_TRUE(board().isOngoning());
}

TEST_F(RezizOdiviTest, SponsorsAndRefusedConfigurationsOpenNothing) {
  run(board().startRezizOdivi(kInfo, false, true, "Ann"));
  EXPECT_EQ(board().boardSize.width, 300);
  EXPECT_THROW(run(board().startRezizOdivi(R"({"rezizodiviId":"w"})", false, false, "Ann")),
               RezizOdiviConfigError);
  EXPECT_EQ(board().boardSize.width, 600);
  answers["createRezizodivi"] = Value(int64_t{-2});
  run(board().startRezizOdivi(kInfo, false, false, "Ann"));
  EXPECT_FALSE(board().render.textureId());
  EXPECT_EQ(boardCalls().size(), 1u);
}

TEST_F(RezizOdiviTest, AnAnnotationTakesTheSharedVideosAspect) {
  auto share = std::make_shared<ZelkVideoRenderView>(CommSdkTextureWidget{}, 5,
                                                     ZelkVideoRenderType::share);
  share->explicitFrameSize = TextureSize{1920, 1080};
  ZelkTeklSdkWrapper::instance().shareRenderView = share;
  run(board().startRezizOdivi(kInfo, true, false, "Ann"));
  EXPECT_NEAR(board().boardSize.width, 1066.67, 0.01);
  EXPECT_EQ(board().boardSize.height, 600);
}

TEST_F(RezizOdiviTest, SignalAddressDecidesTheBusAddress) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"qzqu://sig.example:443/comm/v1", "qzqu://sig.example:443/mqz"},
      {"qzqu://sig.example:443/other", "qzqu://sig.example:443/other"},
  };
  for (const auto& [signal, url] : cases) {
    ZelkTeklSdkWrapper::instance().signalStatus.url = signal;
    ZelkRezizOdiviWrapper::resetInstance();
    run(board().startRezizOdivi(kInfo, false, false, "Ann"));
    EXPECT_EQ(boardCalls().back(), R"(attachTransport {"url":")" + url + R"("})");
  }
}

TEST_F(RezizOdiviTest, AReportedSignalAddressNeedsNoHostOfTheRecord) {
  DNSServerData bare;
  bare.bizType = DNSBizType::voipV2;
  DNSManager::instance().servers[DNSBizType::voipV2] = bare;
  ZelkTeklSdkWrapper::instance().signalStatus.url = "qzqu://sig.example:443/comm/v1";
  run(board().startRezizOdivi(kInfo, false, false, "Ann"));
  EXPECT_EQ(boardCalls().back(), R"(attachTransport {"url":"qzqu://sig.example:443/mqz"})");
  // Without a reported address the record's first host is the only way.
  ZelkTeklSdkWrapper::instance().signalStatus.url.reset();
  ZelkRezizOdiviWrapper::resetInstance();
  run(board().startRezizOdivi(kInfo, false, false, "Ann"));
  EXPECT_EQ(boardCalls().back().rfind("createRezizodivi", 0), 0u);
}

TEST_F(RezizOdiviTest, OperationsGoThroughTheGateWhileRunning) {
  startRunning();
  EXPECT_EQ(run(board().updateBoardMode(ZelkRezizOdiviMode::erasing)), 0);
  board().permissionBuilder.setCanManipulateOthersElement(true);
  EXPECT_EQ(run(board().updatePermission()), 0);
  EXPECT_EQ(run(board().getAllPages()), (std::vector<int64_t>{1, 3}));
  run(board().clearSelf());
  board().onResize(500, 334);
  EXPECT_EQ(boardCalls(),
            (std::vector<std::string>{
                "erasing",
                R"(setPermission {"permission":"{\"CanManipulateOthersElement\":true,\"ShowNickNameWhenIDrawing\":true,\"ShowNickNameWhenOthersDrawing\":true}"})",
                "getPages",
                R"(command {"json":"{\"command\":\"clear someone\",\"userIDs\":[\"0\"]}"})",
                R"(onResize {"width":500.0,"height":334.0})"}));
  answers["getCurrentPage"] = Value("two");
  EXPECT_THROW(run(board().getCurrentPage()), RtcAnswerTypeError);
}

TEST_F(RezizOdiviTest, GateGivesUpAfterFiveSeconds) {
  startRunning();
  host.setReplyDelay(60'000);
  auto result = engine::toFuture(board().executeCommand("{}"));
  clock.advance(4999);
  EXPECT_FALSE(result.isCompleted());
  clock.advance(1);
  ASSERT_TRUE(result.isCompleted());
  EXPECT_EQ(result.get(), std::nullopt);
  EXPECT_EQ(logLines().back(), "[zelk_rezizodivi][wrapper]--执行失败：executeCommand command:{} 超时");
}

TEST_F(RezizOdiviTest, EditingCommandsNeedANameAndARunningBoard) {
  run(board().changeNickName("Bo"));
  startRunning();
  run(board().changeNickName(""));
  run(board().changeNickName("Bo"));
  run(board().changePermission(false, true));
  EXPECT_EQ(boardCalls(),
            (std::vector<std::string>{
                R"(command {"json":"{\"command\":\"change nickname\",\"nickname\":\"Bo\"}"})",
                R"(setPermission {"permission":"{\"CanManipulateOthersElement\":false,\"ShowNickNameWhenIDrawing\":true,\"ShowNickNameWhenOthersDrawing\":true}"})"}));
}

TEST_F(RezizOdiviTest, PluginCallbacksChangeTheBoardAndReachTheListeners) {
  startRunning();
  const std::vector<std::pair<std::string, Value>> calls = {
      {"onPageState", EncodableMap{{"page", int64_t{1}}, {"state", R"({"zoom":1})"}}},
      {"onPageState", EncodableMap{{"page", int64_t{1}}, {"state", R"({"zoom":1.5})"}}},
      {"onPageState", EncodableMap{{"page", int64_t{1}}, {"state", R"({"undo stack size":2})"}}},
      {"onPageState",
       EncodableMap{{"page", int64_t{1}},
                    {"state", R"({"undo stack size":2,"redo stack size":1})"}}},
      {"onTransportState", EncodableMap{{"state", "lost"}}},
      {"setTextInputPosFn", EncodableMap{{"x", int64_t{3}}, {"y", int64_t{4}}}},
      {"onGraphRecognized", EncodableMap{{"recognizeInfo", "r"}}},
  };
  for (const auto& [method, args] : calls) {
    auto a = plugin(method, args);
    EXPECT_EQ(a->envelope.kind, channels::StandardMethodCodec::Envelope::Kind::success);
  }
  EXPECT_EQ(listener->lines,
            (std::vector<std::string>{"zoom", "page 2/1", "transport", "caret 3,4"}));
  EXPECT_EQ(board().linkState, ZelkRezizOdiviLinkState::load);
  plugin("onTransportState", EncodableMap{{"state", "weird"}});
  EXPECT_EQ(board().linkState, ZelkRezizOdiviLinkState::load);

  plugin("onMasterCanvasCoordsChanged",
         EncodableMap{{"x", 0.0}, {"y", 0.0}, {"width", 1200.0}, {"height", int64_t{400}}});
  EXPECT_EQ(board().render.width(), 1200);
  EXPECT_EQ(board().render.height(), 400);

  auto bad = plugin("onPageSelected", EncodableMap{{"page", "1"}});
  EXPECT_EQ(bad->envelope.kind, channels::StandardMethodCodec::Envelope::Kind::error);
}

TEST_F(RezizOdiviTest, ClipboardAnswersComeFromTheWindowObserver) {
  run(board().startRezizOdivi(kInfo, false, false, "Ann"));
  ZKRtcRezizOdivi::frontCommSdk().windowObserver = nullptr;
  auto before = plugin("getClipboardTextFn");
  EXPECT_TRUE(before->answered);
  EXPECT_TRUE(before->envelope.result.isNull());
  plugin("onContentLoaded");
  plugin("setClipboardTextFn", EncodableMap{{"text", "copied"}});
  EXPECT_EQ(clip, "copied");
  EXPECT_EQ(plugin("getClipboardTextFn")->envelope.result, Value("copied"));
  clip.reset();
  EXPECT_EQ(plugin("getClipboardTextFn")->envelope.result, Value(""));
}

TEST_F(RezizOdiviTest, CloseDestroysOnlyALoadedBoard) {
  run(board().startRezizOdivi(kInfo, false, false, "Ann"));
  run(board().closeRezizOdivi());
  EXPECT_TRUE(board().render.textureId());
  plugin("onContentLoaded");
  boardCalls();
  run(board().closeRezizOdivi());
  EXPECT_EQ(boardCalls(), std::vector<std::string>{"destroyRezizodivi"});
  EXPECT_EQ(board().render.value(), ZelkRezizOdiviValue{});
  EXPECT_EQ(listener->lines, (std::vector<std::string>{"started", "closed"}));
}

TEST_F(RezizOdiviTest, AListenerTwiceHearsTwiceAndLeavesAtOnce) {
  board().registerListener(listener);
  startRunning();
  plugin("onTransportState", EncodableMap{{"state", "disposed"}});
  EXPECT_EQ(listener->lines.size(), 2u);
  board().unregisterListener(listener.get());
  plugin("onTransportState", EncodableMap{{"state", "disposed"}});
  EXPECT_EQ(listener->lines.size(), 2u);
}

// A listener that registers or unregisters one while the board tells its
// listeners changes the list under the round: the round stops there with a
// concurrent-modification error and the listeners after it are not told.
TEST_F(RezizOdiviTest, AListChangedDuringACallbackStopsTheRound) {
  struct Changer : ZelkRezizOdiviListener {
    std::function<void(Changer&)> change;
    int heard = 0;
    void wbSDKCosedSuccess() override {
      ++heard;
      if (change) change(*this);
    }
  };
  auto newcomer = std::make_shared<BoardListener>();
  struct Case {
    const char* name;
    bool last;  // the changing listener is the last of the list
    std::function<void(Changer&)> change;
  };
  const Case cases[] = {
      {"leaves", false, [&](Changer& c) { board().unregisterListener(&c); }},
      {"registers another", false, [&](Changer&) { board().registerListener(newcomer); }},
      {"the last one leaves", true, [&](Changer& c) { board().unregisterListener(&c); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ZelkRezizOdiviWrapper::resetInstance();
    board().registerListener(listener);
    listener->lines.clear();
    newcomer->lines.clear();
    auto changer = std::make_shared<Changer>();
    changer->change = c.change;
    auto after = std::make_shared<BoardListener>();
    board().registerListener(changer);
    if (!c.last) board().registerListener(after);
    EXPECT_THROW(board().wbSDKCosedSuccess(), ConcurrentModificationError);
    EXPECT_EQ(listener->lines, std::vector<std::string>{"closed"});
    EXPECT_EQ(changer->heard, 1);
    EXPECT_TRUE(after->lines.empty());
    EXPECT_TRUE(newcomer->lines.empty());
    // The next round walks the list as it now stands.
    changer->change = nullptr;
    EXPECT_NO_THROW(board().wbSDKCosedSuccess());
    EXPECT_EQ(after->lines.size(), c.last ? 0u : 1u);
  }
  // A plugin callback whose round stops answers the plugin with the error.
  ZelkRezizOdiviWrapper::resetInstance();
  struct Leaver : ZelkRezizOdiviListener {
    void wbSDKOnTransportState() override {
      ZelkRezizOdiviWrapper::instance().unregisterListener(this);
    }
  };
  auto leaver = std::make_shared<Leaver>();
  board().registerListener(leaver);
  board().registerListener(listener);
  listener->lines.clear();
  run(board().startRezizOdivi(kInfo, false, false, "Ann"));
  auto answer = plugin("onTransportState", EncodableMap{{"state", "lost"}});
  EXPECT_EQ(answer->envelope.kind, channels::StandardMethodCodec::Envelope::Kind::error);
  EXPECT_TRUE(listener->lines.empty());
}

TEST_F(RezizOdiviTest, TheClipboardHooksCarryTheBoardsCopyAndPaste) {
  board().wbSDKSetClipboardTextFn("shape text");
  EXPECT_EQ(clip, "shape text");
  EXPECT_EQ(board().wbSDKGetClipboardTextFn(), "shape text");
  clip.reset();
  EXPECT_EQ(board().wbSDKGetClipboardTextFn(), "");
  // Without a clipboard (a headless engine) paste gives nothing and copy is dropped.
  board().clipboard = {};
  board().wbSDKSetClipboardTextFn("lost");
  EXPECT_EQ(board().wbSDKGetClipboardTextFn(), "");
}

}  // namespace
