// The dev host serving the host-API channels through the built domain_module
// library, over real sockets (the engine ends run in this process).
#include "platform/host/domain_module_host.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/services/host_api/host_api_codec.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/testing/allocation_limit.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/dev_host.h"
#include "platform/host/host_api_service.h"
#include "platform/host/tests/host_api_requests.h"
#include "platform/host/window_events.h"
#include "platform/service/scripted_service.h"

namespace devhost {
namespace {

using channels::ByteBuffer;
using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

using testing::encodeArgs;
using testing::errorCode;

// Each case builds a fresh host with one bad library path and expects the HostApiService
// constructor to throw DomainModuleLoadError. The message must contain the text that tells this
// cause apart from the other three.
TEST(DomainModuleHostStartTest, FailsClearlyWithoutTheRightLibrary) {
  qtApp();
  QTemporaryDir data;
  const std::string notALibrary = data.filePath("libdomain_module.so").toStdString();
  {
    // The inner block closes the file through QFile's destructor, so the text is on disk before
    // any case tries to load it.
    QFile file(QString::fromStdString(notALibrary));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a shared library");
  }
  struct Case {
    const char* name;
    std::string path;
    std::string expected;  // a part of the message
  };
  // The last two paths are build-time macros. The stub that has the entry returns null whatever
  // version it is asked for, and the host must report that as an ABI mismatch, not as a missing
  // entry.
  const Case cases[] = {
      {"missing", "/nonexistent/libdomain_module.so",
       "cannot load the domain_module plugin '/nonexistent/libdomain_module.so'"},
      {"not a library", notALibrary, "cannot load the domain_module plugin '" + notALibrary},
      {"no entry", DOMAIN_MODULE_STUB_WITHOUT_ENTRY, "has no DomainModuleGetExports"},
      {"other ABI", DOMAIN_MODULE_STUB_OTHER_ABI, "does not speak ABI version 1"},
  };
  for (const auto& c : cases) {
    HostSettings settings;
    settings.dataDir = data.path().toStdString();
    settings.domainModule = c.path;
    DevHost host(settings, std::make_unique<service::ScriptedService>());
    // Only the service is built inside the try, so an error from DevHost itself cannot pass for a
    // load error. ADD_FAILURE does not leave the loop, so one case that wrongly starts still lets
    // the rest run.
    try {
      HostApiService api(host);
      ADD_FAILURE() << c.name << ": the host started";
    } catch (const DomainModuleLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

// Gives each test its own data folder, host and service with the domainModule setting left at its
// default, plus helpers that act as a page engine over the real socket.
class DomainModuleHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    host_ = std::make_unique<DevHost>(settings, std::make_unique<service::ScriptedService>());
    api_ = std::make_unique<HostApiService>(*host_);
  }

  // Registers an expected engine, then opens its socket with the token the host made for it. The
  // wait matters because an open socket on the engine side does not yet mean that the host has
  // accepted the token. EXPECT is used because ASSERT cannot return from a function with a result,
  // so a failed wait is reported and the connection is still handed back.
  std::unique_ptr<engine::HostConnection> connect(EngineId& id) {
    id = host_->expectEngine("/page");
    auto engine = engine::HostConnection::open(
        QString::fromStdString(host_->engine(id)->info().socketPath), host_->engine(id)->token(), 2000);
    EXPECT_TRUE(waitUntil([&] { return host_->engine(id)->isConnected(); }));
    return engine;
  }

  static std::optional<EncodableValue> request(engine::HostConnection& engine,
                                               const std::string& channel,
                                               const ByteBuffer& bytes) {
    // The qualifier is needed: a plain request(...) here would find this member and call itself.
    return testing::request(engine, channel, bytes);
  }

  // Members are destroyed in reverse order: the service goes before the host it refers to, and the
  // folder is removed last. Keep this order when adding members.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
};

// After each bad call from the first engine, both engines send the same valid call. The five cases
// give ten valid calls, and each must return a higher sequence number than the one before, which
// shows that the two engines draw on one counter and that no error resets it.
TEST_F(DomainModuleHostTest, AMalformedCallGetsThePluginsErrorAndOthersAreStillServed) {
  EngineId a = 0, b = 0;
  auto engineA = connect(a);
  auto engineB = connect(b);
  const ByteBuffer seqCall = encodeArgs(
      {host_api::wrap(Front2NAMessage{"front_msg_type_normal", "event_get_command_seq", {}})});
  struct Case {
    const char* name;
    const char* channel;
    ByteBuffer bytes;
    const char* error;
  };
  // Two kinds of refusal are told apart. Bytes that do not decode, or decode to something other
  // than an argument list (the bare 7), are "malformed-message"; a proper list with an argument of
  // the wrong type is "invalid-argument".
  const Case malformed[] = {
      {"undecodable", kToHostMessageChannel, ByteBuffer{0xff, 0x01}, "malformed-message"},
      {"arguments not a list", kSendCommandChannel, host_api::codec().encode(EncodableValue(7)),
       "malformed-message"},
      {"wrong record", kSendCommandChannel, encodeArgs({host_api::wrap(NA2FrontMessage{})}),
       "invalid-argument"},
      {"keys not texts", kRegisterReceiverChannel, encodeArgs({EncodableValue(EncodableList{"a:b", 3})}),
       "invalid-argument"},
      {"imids not a list", kGetUsersInfoWithChannel, encodeArgs({"1,2"}), "invalid-argument"},
  };
  int64_t lastSeq = 0;
  for (const auto& c : malformed) {
    std::optional<EncodableValue> reply = request(*engineA, c.channel, c.bytes);
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(errorCode(*reply), c.error) << c.name;
    // Both engines, the one that sent garbage included, are still served.
    for (engine::HostConnection* engine : {engineA.get(), engineB.get()}) {
      std::optional<EncodableValue> seq = request(*engine, kToHostMessageChannel, seqCall);
      ASSERT_TRUE(seq) << c.name;
      ASSERT_EQ(errorCode(*seq), "") << c.name;
      // The cast to a list is reached only after the error code was found empty, since an ASSERT
      // above ends the test otherwise.
      const int64_t next = seq->as<EncodableList>()[0].longValue();
      EXPECT_GT(next, lastSeq) << c.name;
      lastSeq = next;
    }
  }
  // "a:b" was a valid key next to the bad 3 in the refused list. No receiver for it means that a
  // refused call registers nothing, not even its valid part.
  EXPECT_TRUE(host_->commands().receiversOf("a:b").empty());
}

TEST_F(DomainModuleHostTest, MeetingAndARCallsNothingServesAreNotSupportedAndPicksAreScripted) {
  EngineId id = 0;
  auto engine = connect(id);
  const std::string meeting = "dev.front.hostapi.ZelkMeetingMainHostApi.";
  const std::string ar = "dev.front.hostapi.ARSettingHostApi.";
  struct Case {
    std::string channel;
    EncodableList args;
  };
  const Case cases[] = {
      {meeting + "toHostCommand", {"engine_state_sync", EncodableMap{}}},
      {meeting + "toHostWithResponse", {"anything", EncodableValue()}},
      {ar + "setBeauty", {1, 50}},
      {ar + "getStringValueFromUserSharePref", {"key", "default"}},
      {ar + "loadCase", {2}},
      {ar + "closeBeauty", {}},
  };
  for (const auto& c : cases) {
    std::optional<EncodableValue> reply = request(*engine, c.channel, encodeArgs(c.args));
    ASSERT_TRUE(reply) << c.channel;
    EXPECT_EQ(errorCode(*reply), kNotSupported) << c.channel;
  }
  // Without a scripted pick the user closes the picture dialog: no picture, an empty path.
  std::optional<EncodableValue> picked = request(*engine, ar + "pickPicture", encodeArgs({}));
  ASSERT_TRUE(picked);
  // The empty path still comes wrapped in a one-element result list, so an empty list would fail
  // here.
  EXPECT_EQ(*picked, EncodableValue(EncodableList{""}));
  // A host service that serves the meeting channels gets the calls the plugin checked.
  WindowEvents windows(*host_, *api_);
  struct Served {
    const char* name;
    EncodableList args;
    std::string error;
  };
  // The same engine_state_sync call got kNotSupported in the loop above and now gets "bad_args",
  // because WindowEvents has taken the channel. Creating that object before the first loop would
  // break the expectations there.
  const Served served[] = {
      {"plain command", {"open_meeting", EncodableMap{}}, ""},
      {"relay without its fields", {"engine_state_sync", EncodableMap{}}, "bad_args"},
  };
  for (const auto& c : served) {
    std::optional<EncodableValue> reply =
        request(*engine, meeting + "toHostCommand", encodeArgs(c.args));
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ(errorCode(*reply), c.error) << c.name;
  }
  // The command name is the number 7, so the argument check answers "invalid-argument" before the
  // service can give an error of its own such as "bad_args".
  std::optional<EncodableValue> badKind =
      request(*engine, meeting + "toHostCommand", encodeArgs({7, EncodableMap{}}));
  ASSERT_TRUE(badKind);
  EXPECT_EQ(errorCode(*badKind), "invalid-argument");
}

// A host service's answer that cannot be decoded for want of memory is answered as garbage is.
TEST_F(DomainModuleHostTest, AServiceAnswerWhoseDecodeRunsOutOfMemoryIsAnError) {
  EngineId id = 0;
  auto engine = connect(id);
  // Small on the wire, large once decoded: every null becomes a value of its own.
  const ByteBuffer answer = host_api::codec().encode(
      EncodableValue(EncodableList{EncodableValue(EncodableList(200000))}));
  bool limited = false;
  size_t refused = 0;
  host_->channels().setHandler(kMeetingToHostWithResponseChannel,
                               [&](EngineId, const uint8_t*, size_t, channels::BinaryReply reply) {
                                 // The unlimited pass returns the very same bytes, which proves
                                 // that the answer is valid and that only the memory limit makes
                                 // the second pass fail.
                                 if (!limited) return reply(answer.data(), answer.size());
                                 // The limit of 1,048,576 leaves about 5 bytes for each of the
                                 // 200,000 values, too little for a value that can hold a 64-bit
                                 // number. It covers just the reply call, where the decode runs,
                                 // and ends with the handler.
                                 channels::testing::ScopedAllocationLimit limit(1 << 20);
                                 reply(answer.data(), answer.size());
                                 refused = limit.refused();
                               });
  const std::string channel = "dev.front.hostapi.ZelkMeetingMainHostApi.toHostWithResponse";
  for (const bool limit : {false, true}) {
    SCOPED_TRACE(limit ? "limited" : "unlimited");
    limited = limit;
    std::optional<EncodableValue> reply =
        request(*engine, channel, encodeArgs({"anything", EncodableValue()}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(errorCode(*reply), limit ? "host-error" : "");
  }
  // At least one refused allocation shows that "host-error" came from the limit and not from some
  // other failure.
  EXPECT_GE(refused, 1u);
}

TEST_F(DomainModuleHostTest, RegistersThePluginObjectAndUnwiresEnginesThatGo) {
  EngineId id = 0;
  auto engine = connect(id);
  channels::MethodChannel channel(&engine->messenger(), "DomainModule.MethodChannel");
  std::optional<std::string> version;
  channels::MethodChannel::Callbacks callbacks;
  callbacks.onSuccess = [&](const EncodableValue& v) { version = v.as<std::string>(); };
  // Storing a text here ends the wait at once, and the prefix check below then fails showing that
  // text instead of a bare time-out.
  callbacks.onNotImplemented = [&] { version = "not implemented"; };
  channel.invokeMethod("getPlatformVersion", EncodableValue(), callbacks);
  ASSERT_TRUE(waitUntil([&] { return version.has_value(); }));
  // rfind with position 0 can match only at the start, so this is a starts-with test; the version
  // after the prefix is left open.
  EXPECT_EQ(version->rfind("macOS ", 0), 0u) << *version;

  // Once the engine is gone the host has no sender to it and answers at once.
  host_->closeEngine(id);
  std::optional<EncodableValue> answer;
  api_->toFrontMessage(id, NA2FrontMessage{"page_ready", "{}"},
                       [&](const EncodableValue& v) { answer = v; });
  // There is no wait before this check: the null answer has to arrive before toFrontMessage
  // returns.
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->isNull());
}

TEST_F(DomainModuleHostTest, MeetingCommandsGoThroughTheEnginesMeetingSender) {
  EngineId id = 0;
  auto engine = connect(id);
  std::vector<EncodableValue> received;
  // The test plays the page's side here: it records each decoded command and sends an empty reply.
  engine->messenger().setMessageHandler(
      "dev.front.hostapi.ZelkMeetingMainFrontApi.toFrontCommand",
      [&](const uint8_t* data, size_t size, channels::BinaryReply reply) {
        received.push_back(channels::StandardMessageCodec().decode(data, size));
        reply(nullptr, 0);
      });
  api_->toFrontCommand(id, "camera_click", EncodableValue());
  api_->toFrontCommand(id, "conf_main_window_event_change_style",
                       EncodableMap{{"style", int32_t{2}}});
  ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
  // A command travels as a two-element list of name and arguments, and a null argument keeps its
  // place instead of being left out.
  EXPECT_EQ(received[0], EncodableValue(EncodableList{"camera_click", EncodableValue()}));
  EXPECT_EQ(received[1], EncodableValue(EncodableList{"conf_main_window_event_change_style",
                                                      EncodableMap{{"style", int32_t{2}}}}));
  // Null and a map were accepted above, while a plain text is refused by an exception in the
  // caller. The engine is still connected at this point, so the argument alone is the cause.
  EXPECT_THROW(api_->toFrontCommand(id, "camera_click", EncodableValue("style")),
               std::invalid_argument);

  // Torn down with its engine: its sender is dropped and nothing more is sent.
  host_->closeEngine(id);
  EXPECT_NO_THROW(api_->toFrontCommand(id, "camera_click", EncodableValue()));
  EXPECT_EQ(received.size(), 2u);
}

}  // namespace
}  // namespace devhost
