// The host-API channels as an engine sees them, over a real socket to the
// dev host (the engine end runs in this process).
#include "platform/host/host_api_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_codec.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/config_report_events.h"
#include "platform/host/dev_host.h"
#include "platform/host/meeting_events.h"
#include "platform/host/smart_device_events.h"
#include "platform/host/tests/host_api_requests.h"
#include "platform/host/window_events.h"
#include "platform/service/dynamic_config.h"
#include "platform/service/scripted_service.h"

namespace devhost {
namespace {

using channels::ByteBuffer;
using channels::EncodableList;
using channels::EncodableValue;
using engine::testing::qtApp;
using engine::testing::waitUntil;

using testing::encodeArgs;
using testing::errorCode;

// Each test gets its own dev host on a temporary data directory, with a scripted service behind it
// and one engine end connected over the host's socket. Requests go out through engine_, and what
// the host did is read from the reply, from its log lines or from host_ itself.
class HostApiServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    HostSettings settings;
    settings.dataDir = data_.path().toStdString();
    auto service = std::make_unique<service::ScriptedService>();
    // The name joins a command's superCommand and command with a colon, so a BaseCommand with
    // "test" and "echo" lands here. It is registered before the service is moved into the host,
    // after which the fixture holds no pointer to it. Answering with the command's own body lets a
    // test recognise its bytes on the way back.
    service->on("test:echo", [](const service::TcpCommand& c, service::ScriptedService& s) {
      s.reply(c, 200, c.body);
    });
    host_ = std::make_unique<DevHost>(settings, std::move(service));
    api_ = std::make_unique<HostApiService>(*host_);
    // The host must expect the engine first: the id it returns leads to the socket path and the
    // token that the connection is opened with.
    id_ = host_->expectEngine("/page");
    engine_ =
        engine::HostConnection::open(QString::fromStdString(host_->engine(id_)->info().socketPath),
                                     host_->engine(id_)->token(), 2000);
    // The host's own view of the connection is awaited, not just the return of open. A failed
    // assertion in SetUp keeps the test body from running.
    ASSERT_TRUE(waitUntil([&] { return host_->engine(id_)->isConnected(); }));
  }

  // The host's log lines while it serves the message `event` with `params`.
  std::vector<std::string> linesFor(const std::string& event, const std::string& params) {
    // Qt takes a plain function pointer as its message handler, so the lambda below cannot
    // capture. A static pointer can be used without a capture, and it is aimed at this call's
    // vector each time.
    static std::vector<std::string>* lines;
    std::vector<std::string> heard;
    lines = &heard;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
          lines->push_back(text.toStdString());
        });
    // The request returns after the reply has come or the wait has failed, so what the host logs
    // before it answers is collected while the handler is still in place.
    const std::optional<EncodableValue> reply = request(
        kToHostMessageChannel,
        encodeArgs({host_api::wrap(Front2NAMessage{"front_msg_type_normal", event, params})}));
    // The former handler goes back before `heard` leaves this function; a line logged later would
    // otherwise be pushed into a vector that no longer exists.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(reply) << event;
    return heard;
  }

  std::optional<EncodableValue> request(const std::string& channel, const ByteBuffer& bytes) {
    return testing::request(*engine_, channel, bytes);
  }

  // Members are destroyed in reverse order: the engine's connection first, then the API service,
  // then the host that service refers to, and the data directory last.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  EngineId id_ = 0;
  std::unique_ptr<engine::HostConnection> engine_;
};

// The table runs in order against one host, so a receiver registered by one case is still there
// for the later ones and for the check after the loop.
TEST_F(HostApiServiceTest, AnswersEachChannelWithItsEnvelope) {
  BaseCommand good;
  good.superCommand = "test";
  good.command = "echo";
  BaseCommand noKey;
  noKey.command = "echo";
  struct Case {
    const char* name;
    const char* channel;
    ByteBuffer bytes;
    std::string error;      // expected error code, "" for success
    EncodableValue result;  // expected result on success
  };
  // Failures differ by how far a message gets. The byte 0xff does not decode and empty bytes count
  // as a null message; a text where a record belongs, or a record of another type, is
  // invalid-argument. Well-typed values can still be turned down: a command without its
  // superCommand is command_rejected, and the receiver "ab", having no colon, is
  // receiver_rejected.
  const Case cases[] = {
      {"log line", kToHostMessageChannel,
       encodeArgs({host_api::wrap(Front2NAMessage{"front_msg_type_normal", "log_event",
                                                  R"({"logLevel":"i","msg":"[t]--x"})"})}),
       "", EncodableValue()},
      {"unknown event",
       kToHostMessageChannel,
       encodeArgs({host_api::wrap(Front2NAMessage{"front_msg_type_normal", "no_such", {}})}),
       "unknown_event",
       {}},
      {"undecodable", kToHostMessageChannel, ByteBuffer{0xff}, "malformed-message", {}},
      {"null message", kToHostMessageChannel, ByteBuffer{}, "bad_args", {}},
      {"not a record", kToHostMessageChannel, encodeArgs({"text"}), "invalid-argument", {}},
      {"command", kSendCommandChannel, encodeArgs({host_api::wrap(good)}), "", EncodableValue()},
      {"command without key",
       kSendCommandChannel,
       encodeArgs({host_api::wrap(noKey)}),
       "command_rejected",
       {}},
      {"command as message",
       kSendCommandChannel,
       encodeArgs({host_api::wrap(Front2NAMessage{})}),
       "invalid-argument",
       {}},
      {"receivers", kRegisterReceiverChannel,
       encodeArgs({EncodableValue(EncodableList{"a:b", "c:d"})}), "", EncodableValue()},
      {"receivers not texts",
       kRegisterReceiverChannel,
       encodeArgs({EncodableValue(EncodableList{1})}),
       "invalid-argument",
       {}},
      {"receiver without colon",
       kRegisterReceiverChannel,
       encodeArgs({EncodableValue(EncodableList{"ab"})}),
       "receiver_rejected",
       {}},
      {"users", kGetUsersInfoWithChannel, encodeArgs({EncodableValue(EncodableList{1, 2})}), "",
       EncodableValue(EncodableList{})},
  };
  for (const auto& c : cases) {
    std::optional<EncodableValue> reply = request(c.channel, c.bytes);
    ASSERT_TRUE(reply.has_value()) << c.name;
    // errorCode gives "" for anything but a list of three, so an empty code alone does not prove
    // success. The comparison with a one-element list below does.
    EXPECT_EQ(errorCode(*reply), c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(*reply, EncodableValue(EncodableList{c.result})) << c.name;
    }
  }
  // The two refused registrations came after the good one, so this also shows that they neither
  // removed this engine from "a:b" nor added it twice.
  EXPECT_EQ(host_->commands().receiversOf("a:b"), std::vector<EngineId>{id_});
  // A channel nobody serves gets the empty reply ("no answer").
  EXPECT_EQ(request("dev.front.hostapi.NoSuchApi.op", encodeArgs({})), std::nullopt);
}

// The host's log keeps an engine's long line as its head and how much was
// left out; a short line stays whole.
TEST_F(HostApiServiceTest, ALongLogLineIsKeptAsItsHead) {
  // The marker is 5 characters, so the text has 100005 of them: the first 2000 are kept and the
  // line ends in "(98005 more characters)".
  const std::string longText = "[t]--" + std::string(100000, 'x');
  std::vector<std::string> lines;
  for (const std::string& msg : {std::string("[t]--short"), longText}) {
    const nlohmann::ordered_json line{{"log_level", "i"}, {"msg", msg}};
    for (std::string& heard : linesFor("log_event", line.dump())) lines.push_back(std::move(heard));
  }
  const std::string prefix = "engine " + std::to_string(id_) + " [i] ";
  ASSERT_GE(lines.size(), 2u);
  // Counting from the end leaves room for other lines logged earlier; the short message was sent
  // first, so it is the last but one.
  EXPECT_EQ(lines[lines.size() - 2], prefix + "[t]--short");
  EXPECT_EQ(lines.back(), prefix + longText.substr(0, 2000) + "… (" +
                              std::to_string(longText.size() - 2000) + " more characters)");
}

// The host's lines that repeat what an engine sent (a report, a page, a
// request for the host's windows) keep its head and how much was left out,
// as the engine's own lines do.
TEST_F(HostApiServiceTest, AnEnginesLongMessageInTheHostsLinesIsKeptAsItsHead) {
  const service::DynamicConfig config;
  installConfigAndReportEvents(*api_, config, nullptr);
  installMeetingEvents(*api_, *host_);
  const SmartDeviceEvents devices(*api_, nullptr);
  const WindowEvents windows(*host_, *api_);
  // Counts, so that its head is found nowhere else in it.
  std::string body;
  // The counts run up to 18518 and make 100004 characters, so the cut text names 98004 as left
  // out.
  for (int n = 0; body.size() < 100000; ++n) body += std::to_string(n) + ' ';
  const std::string cut =
      body.substr(0, 2000) + "… (" + std::to_string(body.size() - 2000) + " more characters)";
  const std::string engine = "engine " + std::to_string(id_) + " ";
  const struct {
    const char* event;
    std::string line;
  } cases[] = {
      // A report the window logged whole as it sent it is named by its head.
      {"local_report", engine + "local_report: " + body.substr(0, 200) + "…"},
      {"local_report_others", engine + "local_report_others: " + body.substr(0, 200) + "…"},
      {"event_log_upload", engine + "event_log_upload: " + cut},
      {"conference_status_changed", engine + "conference status " + cut},
      {"page_change", engine + "device page " + cut},
      {"show_global_float_page", engine + "show_global_float_page " + cut},
      {"open_url", engine + "open_url " + cut},
  };
  // Comparing the whole vector also fails when the host logs a second line for the same event.
  for (const auto& c : cases)
    EXPECT_EQ(linesFor(c.event, body), std::vector<std::string>{c.line}) << c.event;
}

// A report that is a JSON object is named by its members, with the values of
// the short plain ones.
TEST_F(HostApiServiceTest, AReportIsNamedByItsHead) {
  const service::DynamicConfig config;
  installConfigAndReportEvents(*api_, config, nullptr);
  const std::string engine = "engine " + std::to_string(id_) + " ";
  const struct {
    std::string params;
    // Nested objects and lists become "…", and so does the string of 100 characters, while
    // "common_event", numbers, true and null are written out. Text that is not JSON is shown as it
    // is.
    std::string line;
  } cases[] = {
      {R"({"action":"common_event","report_immediately":1,"body":{"event":"e"}})",
       engine + "local_report_others: {action: common_event, report_immediately: 1, body: …}"},
      {R"({"cmd":"local_report","data":")" + std::string(100, 'x') + R"("})",
       engine + "local_report_others: {cmd: local_report, data: …}"},
      {R"({"list":[1,2],"ok":true,"none":null})",
       engine + "local_report_others: {list: …, ok: true, none: null}"},
      {"short text", engine + "local_report_others: short text"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(linesFor("local_report_others", c.params), std::vector<std::string>{c.line})
        << c.params;
}

// Follows one command all the way round: the engine asks the host for a sequence number, sends a
// command under it, and gets the service's answer as a separate message on the response channel.
TEST_F(HostApiServiceTest, SeqAndRepliesTravelAsRecords) {
  std::optional<EncodableValue> seqReply =
      request(kToHostMessageChannel, encodeArgs({host_api::wrap(Front2NAMessage{
                                         "front_msg_type_normal", "event_get_command_seq", {}})}));
  ASSERT_TRUE(seqReply);
  const int64_t seq = seqReply->as<EncodableList>()[0].longValue();
  EXPECT_GT(seq, 0);

  std::vector<BaseResponse> responses;
  // The handler is set before the command is sent, so that the response cannot arrive with nobody
  // listening.
  engine_->messenger().setMessageHandler(
      kOnTCPResponseChannel, [&](const uint8_t* d, size_t n, channels::BinaryReply reply) {
        EncodableValue v = host_api::codec().decode(d, n);
        // unwrap points into the decoded value, which ends with this call, so the record is copied
        // out.
        responses.push_back(*host_api::unwrap<BaseResponse>(v.as<EncodableList>()[0]));
        reply(nullptr, 0);
      });
  BaseCommand c;
  c.seq = seq;
  c.superCommand = "test";
  c.command = "echo";
  c.version = "9.8";
  c.commandBody = "<x/>";
  c.commandHead = HeadMap{{"k", "v"}};
  request(kSendCommandChannel, encodeArgs({host_api::wrap(c)}));
  // The reply to the send request acknowledges the command; the response travels on its own
  // channel and needs its own wait.
  ASSERT_TRUE(waitUntil([&] { return !responses.empty(); }));
  const BaseResponse& r = responses[0];
  // The number, names and version of the command come back with the answer, which lets an engine
  // match a response to what it sent.
  EXPECT_EQ(r.seq, seq);
  EXPECT_EQ(r.superCommand, "test");
  EXPECT_EQ(r.command, "echo");
  EXPECT_EQ(r.version, "9.8");
  EXPECT_EQ(r.code, 200);
  EXPECT_EQ(r.commandBody, "<x/>");
  // The length is that of the body: "<x/>" has 4 characters.
  EXPECT_EQ(r.contentLength, 4);
  EXPECT_FALSE(r.type.has_value());
}

// Here the direction is reversed: the host asks and the engine end answers, with a bare encoded
// value instead of an envelope.
TEST_F(HostApiServiceTest, ToFrontMessageHandsBackTheAppsAnswer) {
  engine_->messenger().setMessageHandler(
      kToFrontMessageChannel, [](const uint8_t* d, size_t n, channels::BinaryReply reply) {
        EncodableValue v = host_api::codec().decode(d, n);
        const auto* m = host_api::unwrap<NA2FrontMessage>(v.as<EncodableList>()[0]);
        // The event is worked into the answer, so "page_ready done" proves that the record arrived
        // intact and that the reply reached the right callback.
        ByteBuffer out = host_api::codec().encode(EncodableValue(m->event.value_or("") + " done"));
        reply(out.data(), out.size());
      });
  std::optional<EncodableValue> answer;
  api_->toFrontMessage(id_, NA2FrontMessage{"page_ready", "{}"},
                       [&](const EncodableValue& v) { answer = v; });
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, EncodableValue("page_ready done"));
  // An engine that is gone answers nothing, at once.
  std::optional<EncodableValue> none;
  // No engine has this id. There is no wait before the check, so the callback must have run before
  // toFrontMessage returned.
  api_->toFrontMessage(id_ + 100, NA2FrontMessage{"x", {}},
                       [&](const EncodableValue& v) { none = v; });
  ASSERT_TRUE(none.has_value());
  // The caller is told with a null value rather than left without a call, so code waiting on the
  // answer still goes on.
  EXPECT_TRUE(none->isNull());
}

}  // namespace
}  // namespace devhost
