// The dev host's plugin stand-ins with a real engine process (the test
// engine) on a real socket, the stand-in following the scenario world.
#include "platform/host/rtc_standin_host.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/board_standin.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/media_security_standin.h"
#include "platform/host/tests/engine_control.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// Runs a separate engine process against the host and checks both ends of the wire. The fixture
// asks the engine to make plugin calls, send signalling commands or raise events, and then reads
// back the callbacks and replies the engine has recorded. Changes made directly in the scenario
// world, such as a join or a new speaker, must show up among those callbacks. Since the records
// arrive asynchronously and keep growing, tests wait for a count before they look at entries. The
// last test needs no engine and works on two security modules alone.
constexpr int64_t kHostUid = 10001;
constexpr int64_t kCallee = 10002;

// Null when the value is no map or lacks the key. The result points into the map passed in, so
// that map has to outlive it; a pointer taken from a temporary is good only for a null check in
// the same expression.
const EncodableValue* field(const EncodableValue& map, const char* key) {
  const auto* m = map.getIf<EncodableMap>();
  return m ? m->find(EncodableValue(key)) : nullptr;
}

// Takes either integer width. A missing or non-integer field gives -999, a value no test here
// expects, so the comparison fails with a readable number instead of a crash.
int64_t intField(const EncodableValue& map, const char* key) {
  const EncodableValue* v = field(map, key);
  return v && (v->is<int32_t>() || v->is<int64_t>()) ? v->longValue() : -999;
}

// A missing field and one of another kind both read as empty text, the same as a field that really
// is empty.
std::string textField(const EncodableValue& map, const char* key) {
  const EncodableValue* v = field(map, key);
  return v && v->is<std::string>() ? v->as<std::string>() : std::string();
}

class RtcStandinHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(data_.isValid());
    HostSettings settings;
    settings.engineProgram = VELACORD_TEST_ENGINE;
    settings.dataDir = data_.path().toStdString();
    auto world = std::make_unique<service::ScenarioWorld>(kHostUid);
    // The plain pointer is taken before ownership moves into the host. It lets tests act on the
    // world while the host runs and must not be used once TearDown has reset the host.
    world_ = world.get();
    world_->run("user 10001 开发者\nuser 10002 同事\n");
    host_ = std::make_unique<DevHost>(settings, std::move(world));
    api_ = std::make_unique<HostApiService>(*host_);
    installMediaSecurityStandin(*api_, security_);
    rtc_ = std::make_unique<RtcStandinHost>(*host_);
    rtc_->standin().setFrameRate(0);
    // Connected before the window is opened, so the engine's connection can't be missed.
    QObject::connect(host_.get(), &DevHost::engineConnected,
                     [this](qint64 id) { connected_.insert(id); });
    engine_ = host_->openWindow("/ConfMainWindow");
    // Every request below goes through this engine, so SetUp stops the test here if the process
    // hasn't connected within ten seconds.
    ASSERT_TRUE(waitUntil([&] { return connected_.count(engine_) > 0; }, 10000));
  }
  void TearDown() override {
    rtc_.reset();
    api_.reset();
    host_.reset();
  }

  EncodableValue call(const std::string& method, EncodableValue args = {}) {
    return testing::callEngine(*host_, engine_, method, args);
  }
  // The plugin's answer to a call of the engine.
  EncodableValue plugin(const std::string& method, EncodableMap args = {},
                        const char* channel = kRtcEngineChannel) {
    // The engine is asked to make the plugin call itself, so the request and its answer cross the
    // real socket. The engine wraps a successful answer as "ok"; without that key the test is
    // marked failed and goes on with an empty value.
    const EncodableValue r =
        call("plugin", EncodableList{EncodableValue(channel), EncodableValue(method),
                                     EncodableValue(std::move(args))});
    const EncodableValue* ok = field(r, "ok");
    EXPECT_TRUE(ok) << method << " failed";
    return ok ? *ok : EncodableValue();
  }
  // The whole history since the engine started recording, oldest first. Reading it removes
  // nothing, so counts in the tests are totals and not numbers since the last look.
  EncodableList callbacks() {
    const EncodableValue r = call("pluginCallbacks");
    return r.is<EncodableList>() ? r.as<EncodableList>() : EncodableList{};
  }
  // The callbacks of one method, waiting (bounded) until there are `count`.
  EncodableList waitFor(const std::string& method, size_t count = 1) {
    EncodableList seen;
    waitUntil(
        [&] {
          // Each poll reads the full history again, so the list is emptied first or earlier
          // callbacks would be counted twice. The result can hold more than the number asked for,
          // which is how tests notice a callback too many.
          seen.clear();
          for (const auto& c : callbacks())
            if (textField(c, "method") == method) seen.push_back(*field(c, "args"));
          return seen.size() >= count;
        },
        5000);
    EXPECT_GE(seen.size(), count) << method;
    return seen;
  }
  // The sdkRegisterState of every status update the host sent so far.
  std::vector<int64_t> statusUpdates() {
    // Front commands arrive as a list of the command's name and its payload. Other commands share
    // the channel, so the name is checked before the state is read.
    std::vector<int64_t> out;
    for (const auto& c : callbacks()) {
      if (textField(c, "channel") != "toFrontCommand") continue;
      const auto& message = field(c, "args")->as<EncodableList>();
      if (message[0] == EncodableValue("zelk_tekl_sdk_status_update"))
        out.push_back(intField(message[1], "sdkRegisterState"));
    }
    return out;
  }
  // Sends a signalling command and returns the heads of its reply.
  EncodableValue command(const std::string& name, EncodableMap heads, std::string body = {}) {
    // The reply is recognised by the list growing past this size, so the count has to be taken
    // before the command is sent.
    const size_t before = received().size();
    // The engine hands out the sequence number, and the command carries it back unchanged.
    const EncodableValue seqReply = call("getSeq");
    const EncodableValue seq = field(seqReply, "ok") ? *field(seqReply, "ok") : EncodableValue();
    EXPECT_TRUE(field(call("sendCommand", EncodableMap{{"superCommand", "multimedia"},
                                                       {"command", name},
                                                       {"seq", seq},
                                                       {"heads", std::move(heads)},
                                                       {"body", std::move(body)}}),
                      "ok"));
    EncodableList replies;
    // The condition stores the list it has just measured, so the checks below look at the same
    // list that ended the wait.
    EXPECT_TRUE(waitUntil([&] { return (replies = received()).size() > before; }, 5000));
    if (replies.size() <= before) return {};
    EXPECT_EQ(intField(replies.back(), "code"), 200) << name;
    return *field(replies.back(), "heads");
  }
  EncodableList received() {
    const EncodableValue r = call("received");
    return r.is<EncodableList>() ? r.as<EncodableList>() : EncodableList{};
  }
  // The event carries its parameters as JSON text, not as a map. The answer comes back whole, with
  // "ok" or "error" still in it, so tests can check refusals too.
  EncodableValue security(const nlohmann::ordered_json& params) {
    return call("event",
                EncodableList{EncodableValue(kMediaSecurityEvent), EncodableValue(params.dump())});
  }

  // Declared first and so destroyed last: the host's data directory outlives the host.
  QTemporaryDir data_;
  service::ScenarioWorld* world_ = nullptr;
  // Installed into the API service by reference, and declared before it so that it's still there
  // when the service goes.
  MediaSecurityStandin security_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  std::unique_ptr<RtcStandinHost> rtc_;
  std::set<EngineId> connected_;
  EngineId engine_ = 0;
};

TEST_F(RtcStandinHostTest, ACallConnectsWhenTheCalleeJoinsAndEndsDisconnectedAfterTheHangUp) {
  EXPECT_EQ(plugin("createNativeCallback"), EncodableValue(int64_t{0}));
  ASSERT_TRUE(waitUntil([&] { return !statusUpdates().empty(); }, 5000));
  // State 3 comes with the callbacks' creation, before any registration; registering adds 1. The
  // list is a history, so the later check expects both in order.
  EXPECT_EQ(statusUpdates(), std::vector<int64_t>{3});
  EXPECT_EQ(plugin("regist", {{"userName", "10001"}}), EncodableValue(int64_t{0}));
  EXPECT_EQ(intField(waitFor("onRegistState")[0], "regState"), 1);
  ASSERT_TRUE(waitUntil([&] { return statusUpdates().size() == 2; }, 5000));
  EXPECT_EQ(statusUpdates(), (std::vector<int64_t>{3, 1}));

  // The signalling call, then the media call of the conference it made.
  const EncodableValue created = command("create", {{"type", "1"}, {"media_type", "2"}},
                                         "<member_set><member imid=\"10002\"/></member_set>");
  // The conference id comes back as text in the reply's heads. The media call and the world both
  // take it as a number.
  const int64_t cid = std::stoll(textField(created, "cid"));
  const EncodableValue index = plugin("makeCall", {{"roomId", cid}, {"mediaFlag", int64_t{3}}});
  ASSERT_TRUE(index.is<int64_t>() || index.is<int32_t>());
  // Nobody but the caller is there yet, so the call is only at state 0. The callee's join below
  // moves it to 3, and the hang-up ends it with 4.
  EXPECT_EQ(intField(waitFor("onCallState")[0], "callState"), 0);

  world_->join(cid, kCallee);
  const EncodableList states = waitFor("onCallState", 2);
  EXPECT_EQ(intField(states[1], "callState"), 3);
  EXPECT_EQ(intField(states[1], "roomId"), cid);
  const EncodableList parties = waitFor("onPartyState");
  EXPECT_EQ(textField(parties[0], "partUserName"), "10002");
  EXPECT_EQ(intField(parties[0], "state"), 3);
  // Whom the world has speak is the call's active speaker, until nobody is.
  world_->setSpeaker(cid, kCallee);
  // Speaker 0 means nobody and must arrive as an empty list, not as a party named "0".
  world_->setSpeaker(cid, 0);
  const EncodableList speakers = waitFor("onActiveSpeakerChanged", 2);
  EXPECT_EQ(speakers[0], EncodableValue(EncodableList{EncodableValue("10002")}));
  EXPECT_EQ(speakers[1], EncodableValue(EncodableList{}));
  waitFor("onOrderListChanged");
  const EncodableValue sequence = plugin("getVideoConfPartySequence");
  ASSERT_TRUE(sequence.is<EncodableList>());
  // The caller counts as well: 10001 and 10002.
  EXPECT_EQ(sequence.as<EncodableList>().size(), 2u);

  EXPECT_EQ(plugin("hangupCall", {{"callIndex", index}}), EncodableValue(int64_t{0}));
  const EncodableList after = waitFor("onCallState", 3);
  EXPECT_EQ(intField(after[2], "callState"), 4);
  command("leave", {{"cid", std::to_string(cid)}});
  EXPECT_TRUE(world_->conference(cid)->ended);
  // The conference's end finds the call already gone: one disconnected only.
  plugin("getVersion");
  EXPECT_EQ(waitFor("onCallState").size(), 3u);
  // The call is gone for the engine as well.
  EXPECT_EQ(plugin("hangupCall", {{"callIndex", index}}), EncodableValue(int64_t{-1}));
}

// The engine reports each server once it is connected to it, the signalling
// server after the registration and the media server when a call connects,
// and the host hands the app the addresses and statuses each time.
TEST_F(RtcStandinHostTest, TheEngineReportsEachServerItConnectsToOnce) {
  rtc_->standin().setServers({{"qzqu://signal.test:4433/comm"},
                              {"wss://signal.test:443/comm"},
                              "media.test:8000"});
  // The payloads of all network updates so far, in order of arrival. It reads the history anew at
  // each call, so an index such as 2 means the third update since the start.
  const auto updates = [&] {
    EncodableList out;
    for (const auto& c : callbacks()) {
      if (textField(c, "channel") != "toFrontCommand") continue;
      const auto& message = field(c, "args")->as<EncodableList>();
      if (message[0] == EncodableValue("zelk_tekl_sdk_network_status_update"))
        out.push_back(message[1]);
    }
    return out;
  };
  const auto entry = [](int64_t type, const char* url) {
    return EncodableValue(
        EncodableMap{{"serverType", type}, {"status", int64_t{0}}, {"serverUrl", url}});
  };
  plugin("createNativeCallback");
  plugin("regist", {{"userName", "10001"}});
  const EncodableList signal = waitFor("onNetworkStatus");
  ASSERT_FALSE(signal.empty());
  EXPECT_EQ(signal[0], EncodableValue(EncodableMap{{"status", int64_t{0}},
                                                   {"serverType", int64_t{0}},
                                                   {"serverUrl", "qzqu://signal.test:4433/comm"}}));
  ASSERT_TRUE(waitUntil([&] { return updates().size() == 1; }, 5000));
  const EncodableValue first = updates()[0];
  EXPECT_EQ(*field(first, "quic_url"),
            EncodableValue(EncodableList{EncodableValue("qzqu://signal.test:4433/comm")}));
  EXPECT_EQ(*field(first, "wss_url"),
            EncodableValue(EncodableList{EncodableValue("wss://signal.test:443/comm")}));
  // The address lists name what the host was given, whereas the status list names only what is
  // connected, here the signalling server alone.
  EXPECT_EQ(*field(first, "status"),
            EncodableValue(EncodableList{entry(0, "qzqu://signal.test:4433/comm")}));

  // A meeting that others are in connects at once.
  const EncodableValue created = command("create", {{"type", "2"}, {"media_type", "2"}},
                                         "<member_set><member imid=\"10002\"/></member_set>");
  const int64_t cid = std::stoll(textField(created, "cid"));
  plugin("joinConf", {{"roomId", cid}, {"mediaFlag", int64_t{3}}});
  const EncodableList media = waitFor("onNetworkStatus", 3);
  // One report for the signalling server plus two for the media server, which counts under server
  // types 1 and 2 with the same address.
  ASSERT_EQ(media.size(), 3u);
  EXPECT_EQ(intField(media[1], "serverType"), 1);
  EXPECT_EQ(intField(media[2], "serverType"), 2);
  EXPECT_EQ(textField(media[2], "serverUrl"), "media.test:8000");
  ASSERT_TRUE(waitUntil([&] { return updates().size() == 3; }, 5000));
  // Each update carries the servers known so far, not just the new one: the first had one entry,
  // and the third has all three.
  EXPECT_EQ(*field(updates()[2], "status"),
            EncodableValue(EncodableList{entry(0, "qzqu://signal.test:4433/comm"),
                                         entry(1, "media.test:8000"),
                                         entry(2, "media.test:8000")}));

  // Connections that stand are not reported again.
  plugin("regist", {{"userName", "10001"}});
  plugin("joinConf", {{"roomId", cid}, {"mediaFlag", int64_t{3}}});
  // The second registration state and call state show that the repeated requests were carried out.
  // Only then does an unchanged count of 3 prove that nothing was reported again.
  waitFor("onRegistState", 2);
  waitFor("onCallState", 2);
  plugin("getVersion");
  EXPECT_EQ(waitFor("onNetworkStatus").size(), 3u);
  EXPECT_EQ(updates().size(), 3u);
}

// A call that joins a meeting where someone already speaks hears who it is.
TEST_F(RtcStandinHostTest, ACallJoiningLaterHearsWhoSpeaks) {
  plugin("createNativeCallback");
  plugin("regist", {{"userName", "10001"}});
  waitFor("onRegistState");
  const EncodableValue created = command("create", {{"type", "1"}, {"media_type", "2"}},
                                         "<member_set><member imid=\"10002\"/></member_set>");
  const int64_t cid = std::stoll(textField(created, "cid"));
  world_->join(cid, kCallee);
  // The speaker is set before the engine joins and not touched afterwards, so the report can only
  // come from the join itself.
  world_->setSpeaker(cid, kCallee);
  plugin("joinConf", {{"roomId", cid}});
  const EncodableList speakers = waitFor("onActiveSpeakerChanged");
  EXPECT_EQ(speakers[0], EncodableValue(EncodableList{EncodableValue("10002")}));
}

TEST_F(RtcStandinHostTest, ACallerWhoRingsTheHostsUserIsAnIncomingCallThatEndsWithTheConference) {
  plugin("createNativeCallback");
  plugin("regist");
  waitFor("onRegistState");
  world_->startCall(700500, kCallee, kHostUid);
  const EncodableValue ring = waitFor("onIncomingCall")[0];
  EXPECT_EQ(intField(ring, "roomId"), 700500);
  EXPECT_EQ(textField(ring, "remoteUserName"), "10002");
  // The caller gives up before anyone answers. The engine must hear state 4 under the same call
  // index it was rung with, or it couldn't tell which call has ended.
  world_->leave(700500, kCallee);
  const EncodableValue ended = waitFor("onCallState")[0];
  EXPECT_EQ(intField(ended, "callIndex"), intField(ring, "callIndex"));
  EXPECT_EQ(intField(ended, "callState"), 4);
}

// The board channel of an engine reaches the board library: a board made
// from a configuration as the app writes it draws into the texture the
// engine is sent, and its pages export as pictures.
TEST_F(RtcStandinHostTest, TheRezizodiviChannelDrivesTheBoardLibrary) {
  // Fatal, because the pointer is used without another check below.
  ASSERT_NE(rtc_->board(), nullptr);
  // The adjacent raw strings join into one JSON text without line breaks.
  const std::string config =
      R"({"PickShapeMargin":8.0,"TouchMistake":3.0,"IndicateNameMaxLength":5,)"
      R"("BSplineSmoothing":0.5,"BSplineStreamline":0.5,"StylusThinning":0.72,)"
      R"("StylusSmoothing":0.5,"StylusStreamline":0.5,"EditorWidth":400,)"
      R"("EditorCursorColor":"#3377FF","DebugPickShape":false,"TranslucentPainting":false,)"
      R"("rezizodiviId":"880001@10001@1","localUserName":"10001","sponsorUserName":"10001",)"
      R"("roomId":"880001","confId":"880001","confUserId":"10001","devType":"1",)"
      R"("startService":true,"localUserNickname":"Ann","annotate":false,)"
      R"("bIsFrontRender":true,"renderFps":30})";
  const EncodableValue texture = plugin("createRezizodivi", {{"config", config}}, kRezizOdiviChannel);
  ASSERT_TRUE(texture.is<int64_t>() || texture.is<int32_t>());
  // Board textures are numbered from a base of their own, so a smaller id would not be one of the
  // board's.
  EXPECT_GE(texture.longValue(), BoardStandin::kTextureBase);
  EXPECT_EQ(rtc_->board()->boardEngine(), engine_);
  // The content has to be loaded before the window is attached and frames are expected.
  waitFor("onContentLoaded");
  EXPECT_EQ(plugin("attachWindow", {{"width", 320.0}, {"height", 240.0}}, kRezizOdiviChannel),
            EncodableValue(int64_t{0}));
  // Counts frames on the engine's side, so the picture has travelled the whole way from the board
  // over the socket.
  EXPECT_TRUE(waitUntil([&] { return call("textureFrames").longValue() >= 1; }, 10000));
  EXPECT_EQ(plugin("getPages", {}, kRezizOdiviChannel), EncodableValue(R"({"pages":[1]})"));
  // A page export writes the page's picture; a relative path writes nothing.
  QTemporaryDir saved;
  const QString png = saved.filePath("Velacord-RezizOdivi-1.png");
  EXPECT_EQ(plugin("exportPageImage", {{"index", int64_t{1}}, {"filename", png.toStdString()}},
                   kRezizOdiviChannel).longValue(),
            0);
  QImage page;
  // Loading the file as PNG proves that a readable picture was written, which the answer 0 alone
  // would not.
  EXPECT_TRUE(page.load(png, "PNG"));
  EXPECT_EQ(plugin("exportPageImage", {{"index", int64_t{1}}, {"filename", "page.png"}},
                   kRezizOdiviChannel).longValue(),
            -1);
  EXPECT_EQ(plugin("destroyRezizodivi", {}, kRezizOdiviChannel), EncodableValue(int64_t{0}));
  // Engine 0 means that no engine holds the board any more.
  EXPECT_EQ(rtc_->board()->boardEngine(), 0);
}

TEST_F(RtcStandinHostTest, TheSecurityModuleEncryptsAMediaKeyForItsCertificate) {
  const EncodableValue key = security({{"method", "generateConfKey"}});
  const std::string keyText = textField(key, "ok");
  // Base64 turns every 3 bytes into 4 characters and pads the last group: 32 bytes make 11 groups,
  // so 44 characters.
  EXPECT_EQ(keyText.size(), 44u);  // 32 bytes
  const std::string cert = textField(security({{"method", "getPublicCert"}}), "ok");
  EXPECT_EQ(security({{"method", "verifyPublicCert"}, {"publicCert", cert}}),
            EncodableValue(EncodableMap{{"ok", true}}));
  // A text that is no certificate is still a proper question, so the answer is "ok" with false.
  // "error" is kept for requests that can't be understood.
  EXPECT_EQ(security({{"method", "verifyPublicCert"}, {"publicCert", "bm8="}}),
            EncodableValue(EncodableMap{{"ok", false}}));
  EXPECT_EQ(security({{"method", "exportPublicCert"}}), EncodableValue(EncodableMap{{"ok", true}}));
  const std::string cipher = textField(
      security({{"method", "encryptConfKey"}, {"confKey", keyText}, {"publicCert", cert}}), "ok");
  EXPECT_FALSE(cipher.empty());
  EXPECT_NE(cipher, keyText);
  EXPECT_EQ(
      textField(security({{"method", "decryptConfCipherKey"}, {"confCipherKey", cipher}}), "ok"),
      keyText);
  // Bad requests are refused, not answered with a made-up value.
  EXPECT_EQ(security({{"method", "stealKey"}}),
            EncodableValue(EncodableMap{{"error", "bad_parameters"}}));
  // The method is known, but the certificate to encrypt for is missing.
  EXPECT_EQ(security({{"method", "encryptConfKey"}, {"confKey", keyText}}),
            EncodableValue(EncodableMap{{"error", "bad_parameters"}}));
  EXPECT_EQ(
      call("event", EncodableList{EncodableValue(kMediaSecurityEvent), EncodableValue("[1]")}),
      EncodableValue(EncodableMap{{"error", "bad_parameters"}}));
}

TEST(MediaSecurityStandinTest, OnlyTheCertificatesHolderOpensAKeyAndTamperingIsRefused) {
  // Two separate modules, so that each has a certificate the other can't open keys for.
  const MediaSecurityStandin mine, theirs;
  const std::string key = mine.generateConfKey();
  // Each call makes a fresh key; a fixed one would pass the round trip below unnoticed.
  EXPECT_NE(key, mine.generateConfKey());
  const auto forThem = mine.encryptConfKey(key, theirs.publicCert());
  ASSERT_TRUE(forThem);
  EXPECT_EQ(theirs.decryptConfCipherKey(*forThem), key);
  EXPECT_EQ(mine.decryptConfCipherKey(*forThem), std::nullopt);
  std::string tampered = *forThem;
  // Swaps in a letter that is sure to differ from the one there, and both letters belong to the
  // base64 alphabet. The text therefore still decodes, and the refusal has to come from the
  // changed content.
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  EXPECT_EQ(theirs.decryptConfCipherKey(tampered), std::nullopt);
  // Empty, not base64, too short and far too long: each must be refused as a certificate and as a
  // cipher text alike.
  for (const std::string& bad :
       std::vector<std::string>{"", "%%%", "bm8=", std::string(5000, 'A')}) {
    // Only the first eight characters go into the failure message, to keep the 5000-character case
    // out of the log.
    EXPECT_EQ(mine.encryptConfKey(key, bad), std::nullopt) << bad.substr(0, 8);
    EXPECT_EQ(mine.decryptConfCipherKey(bad), std::nullopt) << bad.substr(0, 8);
    EXPECT_FALSE(MediaSecurityStandin::verifyPublicCert(bad));
  }
}

}  // namespace
}  // namespace devhost
