// The dev host with real engine processes (the test engine) on real sockets.
#include "platform/host/dev_host.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/channels/method_channel.h"
#include "platform/engine/host_connection.h"
#include "platform/engine/tests/qt_test_support.h"
#include "platform/host/host_api_service.h"
#include "platform/host/tests/engine_control.h"
#include "platform/hostlink/engine_token.h"
#include "platform/hostlink/frame_codec.h"
#include "platform/service/scripted_service.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using engine::testing::drainEvents;
using engine::testing::qtApp;
using engine::testing::waitUntil;

// Gives a null pointer if the value is no map or lacks the key, which differs from a key whose
// value is null. The pointer goes into the map passed in, so with a temporary it must be used
// within the same statement.
const EncodableValue* field(const EncodableValue& map, const char* key) {
  const auto* m = map.getIf<EncodableMap>();
  return m ? m->find(EncodableValue(key)) : nullptr;
}

// Runs a host with engine processes and notes its signals in connected_ and gone_, which the tests
// poll while events run.
class DevHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    ASSERT_TRUE(data_.isValid());
    startHost();
  }
  void TearDown() override { stopHost(); }

  // Kept apart from SetUp() so that a test can stop the host and start another on the same data
  // directory.
  void startHost() {
    HostSettings settings;
    settings.engineProgram = VELACORD_TEST_ENGINE;
    settings.dataDir = data_.path().toStdString();
    auto service = std::make_unique<service::ScriptedService>();
    // The host takes over the service below. This plain pointer is kept to script it, and is good
    // for as long as that host lives.
    service_ = service.get();
    service_->on("test:echo", [](const service::TcpCommand& c, service::ScriptedService& s) {
      s.reply(c, 200, "echo " + std::to_string(c.seq));
    });
    host_ = std::make_unique<DevHost>(settings, std::move(service));
    api_ = std::make_unique<HostApiService>(*host_);
    QObject::connect(host_.get(), &DevHost::engineConnected,
                     [this](qint64 id) { connected_.insert(id); });
    QObject::connect(host_.get(), &DevHost::engineGone,
                     [this](qint64 id, const QString& why) { gone_[id] = why.toStdString(); });
  }

  // The API service refers to the host and goes first. The notes are cleared so that engines of
  // the old host are not taken for those of the next.
  void stopHost() {
    api_.reset();
    host_.reset();
    connected_.clear();
    gone_.clear();
  }

  // Waits until the engine has connected or is gone, so one that dies early fails with its reason
  // and not after the full ten seconds.
  EngineId open(const std::string& page, const std::string& lang = "zh") {
    EngineId id = host_->openWindow(page, lang);
    EXPECT_TRUE(waitUntil([&] { return connected_.count(id) || gone_.count(id); }, 10000))
        << "engine " << id << " did not connect";
    // The message is evaluated on failure alone. That matters, as gone_[id] adds an entry for an
    // unknown id, and the engine would then count as gone.
    EXPECT_EQ(gone_.count(id), 0u) << gone_[id];
    return id;
  }

  // Calls the test engine's control channel and waits for its answer.
  EncodableValue call(EngineId id, const std::string& method, EncodableValue args = {}) {
    return testing::callEngine(*host_, id, method, args);
  }

  // Asks the engine to fetch a number from the host. A missing one is recorded as a failure and
  // returned as 0, below any number the tests accept.
  int64_t seqOf(EngineId id) {
    EncodableValue r = call(id, "getSeq");
    const EncodableValue* ok = field(r, "ok");
    if (!ok || ok->isNull()) {
      ADD_FAILURE() << "no seq";
      return 0;
    }
    return ok->longValue();
  }

  // Asks the engine anew for everything it has received so far, so it can be polled inside
  // waitUntil().
  EncodableList received(EngineId id) {
    EncodableValue r = call(id, "received");
    return r.is<EncodableList>() ? r.as<EncodableList>() : EncodableList{};
  }

  // Declared first and so destroyed last, after the host that keeps its files there.
  QTemporaryDir data_;
  std::unique_ptr<DevHost> host_;
  std::unique_ptr<HostApiService> api_;
  service::ScriptedService* service_ = nullptr;
  std::set<EngineId> connected_;
  std::map<EngineId, std::string> gone_;
};

TEST_F(DevHostTest, StartsEachEngineWithItsPageAndLanguage) {
  const EngineId a = open("/ConfMainWindow", "en");
  const EngineId b = open("ConfMemberList?data=x");
  EXPECT_NE(a, b);
  EXPECT_EQ(call(a, "whoami"),
            (EncodableValue(EncodableMap{{"page", "/ConfMainWindow"}, {"lang", "en"}})));
  EXPECT_EQ(call(b, "whoami"),
            (EncodableValue(EncodableMap{{"page", "ConfMemberList?data=x"}, {"lang", "zh"}})));
}

TEST_F(DevHostTest, SequenceNumbersAreUniqueAcrossEngines) {
  const EngineId a = open("/a");
  const EngineId b = open("/b");
  std::set<int64_t> seen;
  // The two engines ask in turn, so 5 rounds have to give 10 different numbers.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(seen.insert(seqOf(a)).second);
    EXPECT_TRUE(seen.insert(seqOf(b)).second);
  }
  EXPECT_EQ(seen.size(), 10u);
}

TEST_F(DevHostTest, RepliesReachTheirSenderAndNotifiesEveryRegisteredEngine) {
  const EngineId a = open("/a");
  const EngineId b = open("/b");
  EXPECT_TRUE(field(call(a, "register", EncodableList{"test:push", "test:only_a"}), "ok"));
  EXPECT_TRUE(field(call(b, "register", EncodableList{"test:push"}), "ok"));
  const int64_t seq = seqOf(a);
  EXPECT_TRUE(field(call(a, "sendCommand",
                         EncodableMap{{"superCommand", "test"}, {"command", "echo"}, {"seq", seq}}),
                    "ok"));
  // The reply is awaited before the notifications go out, so that it is surely the first entry in
  // the list of engine a.
  ASSERT_TRUE(waitUntil([&] { return !received(a).empty(); }));
  for (const char* push : {"push", "only_a", "nobody"}) {
    service::TcpPacket p;
    p.superCommand = "test";
    p.command = push;
    p.body = push;
    service_->notify(p);
  }
  // Engine a gets the reply and two notifications, engine b one notification. "nobody" is
  // registered by neither.
  ASSERT_TRUE(waitUntil([&] { return received(a).size() == 3 && received(b).size() == 1; }));
  // Gives a packet too many the time to arrive before the sizes are checked again.
  drainEvents();
  EncodableList ra = received(a), rb = received(b);
  ASSERT_EQ(ra.size(), 3u);
  ASSERT_EQ(rb.size(), 1u);
  EXPECT_EQ(*field(ra[0], "seq"), EncodableValue(seq));
  EXPECT_EQ(*field(ra[0], "code"), EncodableValue(int64_t{200}));
  EXPECT_EQ(*field(ra[0], "body"), EncodableValue("echo " + std::to_string(seq)));
  // A reply has no type, while the notifications below carry "N".
  EXPECT_TRUE(field(ra[0], "type")->isNull());
  EXPECT_EQ(*field(ra[1], "key"), EncodableValue("test:push"));
  EXPECT_EQ(*field(ra[1], "type"), EncodableValue("N"));
  EXPECT_EQ(*field(ra[2], "key"), EncodableValue("test:only_a"));
  EXPECT_EQ(*field(rb[0], "key"), EncodableValue("test:push"));
}

TEST_F(DevHostTest, HostAnswersWhatItCannotServeWithErrors) {
  const EngineId a = open("/a");
  const EngineId b = open("/b");
  // A command the service does not know: an error reply, to the sender only.
  call(a, "sendCommand", EncodableMap{{"superCommand", "test"}, {"command", "nothing"}});
  ASSERT_TRUE(waitUntil([&] { return received(a).size() == 1; }));
  EXPECT_EQ(*field(received(a)[0], "code"), EncodableValue(service::kUnknownCommandCode));
  // A seq that a pending command of another engine holds is refused.
  service_->on("test:slow", [](const service::TcpCommand&, service::ScriptedService&) {});
  call(a, "sendCommand",
       EncodableMap{{"superCommand", "test"}, {"command", "slow"}, {"seq", int64_t{900}}});
  EXPECT_EQ(*field(call(b, "sendCommand",
                        EncodableMap{
                            {"superCommand", "test"}, {"command", "slow"}, {"seq", int64_t{900}}}),
                   "error"),
            EncodableValue("command_rejected"));
  EXPECT_EQ(*field(call(a, "event", "event_nobody_knows"), "error"),
            EncodableValue("unknown_event"));
  EXPECT_EQ(*field(call(a, "register", EncodableList{"no colon"}), "error"),
            EncodableValue("receiver_rejected"));
  // Neither the error reply meant for engine a nor its own refused command may have left a packet
  // at engine b.
  EXPECT_TRUE(received(b).empty());
}

TEST_F(DevHostTest, SharedStoreIsSeenByAllEnginesAndSurvivesARestart) {
  const EngineId a = open("/a");
  const EngineId b = open("/b");
  // The outer list names the store's method and its argument, and for "set" that argument is
  // itself a pair of key and value.
  EXPECT_TRUE(field(call(a, "kv", EncodableList{"set", EncodableList{"user.name", "小明"}}), "ok"));
  EXPECT_TRUE(
      field(call(a, "kv", EncodableList{"set", EncodableList{"user.count", int64_t{7}}}), "ok"));
  EXPECT_EQ(*field(call(b, "kv", EncodableList{"get", "user.name"}), "ok"), EncodableValue("小明"));
  // "getAll" takes a prefix, here "user.", and returns both entries with their types kept: 7 is
  // still a number.
  EXPECT_EQ(*field(call(b, "kv", EncodableList{"getAll", "user."}), "ok"),
            EncodableValue(EncodableMap{{"user.count", int64_t{7}}, {"user.name", "小明"}}));
  EXPECT_EQ(*field(call(b, "kv", EncodableList{"set", "not a pair"}), "error"),
            EncodableValue("bad_args"));
  // The new host gets the same directory but has new objects and new engines, so the value read
  // below can come from disk alone.
  stopHost();
  startHost();
  const EngineId c = open("/c");
  EXPECT_EQ(*field(call(c, "kv", EncodableList{"get", "user.count"}), "ok"),
            EncodableValue(int64_t{7}));
  EXPECT_EQ(*field(call(c, "kv", EncodableList{"remove", "user.count"}), "ok"),
            EncodableValue(true));
  // A missing key is answered with null under "ok" and not with an error.
  EXPECT_TRUE(field(call(c, "kv", EncodableList{"get", "user.count"}), "ok")->isNull());
}

TEST_F(DevHostTest, DeadEngineIsNoticedAndItsPendingCallsFail) {
  struct Case {
    const char* name;
    std::function<void(EngineLink&)> kill;
  };
  const Case cases[] = {
      {"killed", [](EngineLink& e) { ::kill(static_cast<pid_t>(e.processId()), SIGKILL); }},
      {"exits",
       [](EngineLink& e) {
         channels::MethodChannel(&e, "test/engine").invokeMethod("exit", int64_t{5});
       }},
  };
  // Stays alive through both cases and shows that losing one engine leaves the registration of
  // another in place.
  const EngineId other = open("/other");
  call(other, "register", EncodableList{"test:push"});
  for (const auto& c : cases) {
    const EngineId id = open("/doomed");
    call(id, "register", EncodableList{"test:push"});
    EXPECT_EQ(host_->commands().receiversOf("test:push").size(), 2u);
    bool answered = false;
    // Starts with a value that no handler sets, so a null at the end proves that the third one
    // ran, the one for a call nobody answered.
    EncodableValue answer("unset");
    channels::MethodChannel(host_->engine(id), "test/engine")
        .invokeMethod("hang", {},
                      {[&](const EncodableValue&) { answered = true; },
                       [&](const channels::MethodError&) { answered = true; },
                       [&] { answered = true, answer = EncodableValue(); }});
    // The engine must not answer "hang" by itself; otherwise the end of the call would say nothing
    // about the engine's death.
    drainEvents();
    EXPECT_FALSE(answered) << c.name;
    c.kill(*host_->engine(id));
    // Both are awaited, since the test does not rely on whether the signal or the failed call
    // comes first.
    ASSERT_TRUE(waitUntil([&] { return gone_.count(id) && answered; })) << c.name;
    EXPECT_TRUE(answer.isNull()) << c.name << ": a lost call reads as not answered";
    EXPECT_EQ(host_->engine(id), nullptr) << c.name;
    EXPECT_EQ(host_->commands().receiversOf("test:push"), std::vector<EngineId>{other}) << c.name;
    EXPECT_FALSE(gone_[id].empty()) << c.name;
  }
  // The survivor still works.
  EXPECT_GT(seqOf(other), 0);
}

TEST_F(DevHostTest, AnEngineThatDiesByItselfIsReportedAsACrash) {
  // A sanitized engine would catch the SIGSEGV sent to it, report it and exit with
  // status 1; the engines started here let the signal kill them, as it would unsanitized.
  const QByteArray asanOptions = qgetenv("ASAN_OPTIONS");
  // Options that are already set are kept, with ":" as the separator. The guard below puts the old
  // value back also when an ASSERT leaves the test early.
  qputenv("ASAN_OPTIONS", asanOptions + (asanOptions.isEmpty() ? "" : ":") + "handle_segv=0");
  const auto restore = qScopeGuard([&] { qputenv("ASAN_OPTIONS", asanOptions); });
  std::map<EngineId, std::string> crashes;
  QObject::connect(host_.get(), &DevHost::engineCrashed,
                   [&](qint64 id, const QString& report) { crashes[id] = report.toStdString(); });
  struct Case {
    const char* name;
    std::function<void(EngineLink&)> end;
    const char* report;  // empty: no crash
  };
  // Returns a function that runs after exitWith() has returned, so the code is captured by value;
  // killWith() does the same with its signal.
  auto exitWith = [](int64_t code) {
    return [code](EngineLink& e) {
      channels::MethodChannel(&e, "test/engine").invokeMethod("exit", code);
    };
  };
  auto killWith = [](int sig) {
    return [sig](EngineLink& e) { ::kill(static_cast<pid_t>(e.processId()), sig); };
  };
  // Death by a signal and an unexpected status are crashes. Status 0, the status for a lost host
  // and a close by the host itself are ordinary ends and must give no report.
  const Case cases[] = {
      {"segfault", killWith(SIGSEGV), "killed by signal 11 (Segmentation fault)"},
      {"abort", killWith(SIGABRT), "killed by signal 6 (Aborted)"},
      {"status 1", exitWith(1), "exited with status 1"},
      {"status 0", exitWith(0), ""},
      {"host lost", exitWith(engine::kHostLostExitCode), ""},
      {"closed by the host", [&](EngineLink& e) { host_->closeEngine(e.info().id); }, ""},
  };
  for (const auto& c : cases) {
    const EngineId id = open("/doomed?data=long");
    c.end(*host_->engine(id));
    // Waits for the end alone, so a crash report has to be there by the time the engine counts as
    // gone.
    ASSERT_TRUE(waitUntil([&] { return gone_.count(id) > 0; })) << c.name;
    if (*c.report) {
      ASSERT_EQ(crashes.count(id), 1u) << c.name << ": " << gone_[id];
      // The page was opened as "/doomed?data=long", but the report must show "/doomed?…": what
      // follows the question mark is left out.
      EXPECT_EQ(crashes[id], "engine " + std::to_string(id) + " (" +
                                 QFileInfo(VELACORD_TEST_ENGINE).fileName().toStdString() +
                                 ", page /doomed?…) crashed: " + c.report)
          << c.name;
      // The reason given with engineGone names the same cause as the crash report.
      EXPECT_NE(gone_[id].find(c.report), std::string::npos) << c.name << ": " << gone_[id];
    } else {
      EXPECT_EQ(crashes.count(id), 0u) << c.name << ": " << crashes[id];
    }
  }
}

TEST(DevHostStartTest, EngineThatNeverConnectsIsGoneWithTheReason) {
  qtApp();
  struct Case {
    const char* program;
    const char* reason;
  };
  // The first program cannot be started at all. The second starts and ends at once without ever
  // connecting.
  const Case cases[] = {{"/nonexistent/App", "failed to start"},
                        {"/bin/false", "exited with status 1"}};
  for (const auto& c : cases) {
    QTemporaryDir data;
    DevHost host({c.program, data.path().toStdString(), {}});
    std::string reason;
    QObject::connect(&host, &DevHost::engineGone,
                     [&](qint64, const QString& why) { reason = why.toStdString(); });
    // An id is returned even though no engine will come of it; the failure arrives later through
    // engineGone, so events have to run.
    const EngineId id = host.openWindow("/main");
    ASSERT_TRUE(waitUntil([&] { return !reason.empty(); }, 10000)) << c.program;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.program << ": " << reason;
    // A failed engine must leave nothing behind, neither under its id nor in the list.
    EXPECT_EQ(host.engine(id), nullptr);
    EXPECT_TRUE(host.engines().empty());
  }
}

TEST_F(DevHostTest, EngineExitsWhenTheHostDropsIt) {
  // Prepares the link without starting a process. The test starts the engine itself, because it
  // needs the process object to read the exit status.
  const EngineId id = host_->expectEngine("/solo");
  QProcess engineProcess;
  engineProcess.setProgram(VELACORD_TEST_ENGINE);
  engineProcess.setArguments(
      {"--page", "/solo", "--host", QString::fromStdString(host_->engine(id)->info().socketPath)});
  // The token travels through a pipe. The environment variable set below holds just the number of
  // the descriptor to read it from.
  hostlink::EngineTokenPipe token(host_->engine(id)->token());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(hostlink::kEngineTokenFdVariable, QString::fromStdString(token.fdText()));
  engineProcess.setProcessEnvironment(env);
  // The modifier runs in the child between fork and exec, where the descriptor has to be kept open
  // for the engine. It captures the number by value.
  engineProcess.setChildProcessModifier(
      [fd = token.fd()] { hostlink::EngineTokenPipe::keepInChild(fd); });
  engineProcess.start();
  // Has to follow start(): by then the child has its own copy of the descriptor, and this one is
  // no longer needed.
  token.close();
  ASSERT_TRUE(waitUntil([&] { return connected_.count(id) > 0; }, 10000));
  host_->closeEngine(id);
  ASSERT_TRUE(waitUntil([&] { return engineProcess.state() == QProcess::NotRunning; }, 10000));
  // The engine is expected to leave by itself when its connection goes, so a normal exit with its
  // own status is required and not an end by a signal.
  EXPECT_EQ(engineProcess.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(engineProcess.exitCode(), engine::kHostLostExitCode);
}

// The engine gets in with its token, and the token is nowhere in what other
// processes of the user can read of it: not its environment, not a
// descriptor left open.
TEST_F(DevHostTest, TheTokenReachesTheEngineOutsideItsEnvironment) {
  const EngineId id = open("/token");
  ASSERT_EQ(connected_.count(id), 1u);
  const EngineLink* link = host_->engine(id);
  ASSERT_NE(link, nullptr);
  const std::string proc = "/proc/" + std::to_string(link->processId());
  // The entries of environ are separated by zero bytes, hence the binary mode and the search for
  // '\0' further down.
  std::ifstream in(proc + "/environ", std::ios::binary);
  const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without this check a file that could not be read would pass the search for the token, as
  // nothing is found in an empty string.
  ASSERT_FALSE(environment.empty());
  EXPECT_EQ(environment.find(link->token()), std::string::npos);
  const std::string name = std::string(hostlink::kEngineTokenFdVariable) + "=";
  const size_t at = environment.find(name);
  ASSERT_NE(at, std::string::npos);
  // Cuts out the text between "=" and the zero byte: if the entry ends in "=7", fd is "7".
  const std::string fd = environment.substr(at + name.size(), environment.find('\0', at) - at - name.size());
  char target[256] = {};
  // readlink() returns the length and does not end the text with a zero. One byte is held back, so
  // the zero-filled buffer still ends in one when it is printed.
  const ssize_t n = ::readlink((proc + "/fd/" + fd).c_str(), target, sizeof target - 1);
  // A negative result means that the descriptor is closed. Its number may also have been used
  // again, which is fine as long as it is no pipe.
  EXPECT_TRUE(n < 0 || std::string(target, static_cast<size_t>(n)).rfind("pipe:", 0) != 0)
      << "descriptor " << fd << " is still " << target;
  // Still served.
  EXPECT_EQ(call(id, "whoami"), (EncodableValue(EncodableMap{{"page", "/token"}, {"lang", "zh"}})));
}

TEST_F(DevHostTest, MalformedFramesCloseOnlyThatConnection) {
  const EngineId good = open("/good");
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The lengths are given because the bytes include zeros, where a plain C string would end. "ch"
  // stands in a literal of its own, since its "c" would otherwise be read as part of the hex
  // escape before it.
  const Case cases[] = {
      {"oversized", QByteArray("\xff\xff\xff\x7f\x01", 5)},
      {"bad kind", QByteArray("\x0d\x00\x00\x00\x09\x01\x00\x00\x00\x00\x00\x00\x00\x02\x00"
                              "ch",
                              17)},
      {"reply with channel",
       QByteArray("\x0d\x00\x00\x00\x02\x01\x00\x00\x00\x00\x00\x00\x00\x02\x00"
                  "ch",
                  17)},
      {"too short", QByteArray("\x02\x00\x00\x00\x01\x01", 6)},
  };
  for (const auto& c : cases) {
    // A plain socket plays the engine here, so the test can send bytes that a real engine would
    // not.
    const EngineId id = host_->expectEngine("/raw");
    QLocalSocket raw;
    raw.connectToServer(QString::fromStdString(host_->engine(id)->info().socketPath));
    ASSERT_TRUE(raw.waitForConnected(2000)) << c.name;
    const std::string& token = host_->engine(id)->token();
    // The token has to be sent first, as a message on its own channel. The host then counts the
    // socket as connected, and the bad bytes reach the frame reader of an admitted engine.
    const auto admission = hostlink::encodeFrame(
        {hostlink::FrameKind::message, 0, hostlink::kEngineTokenChannel, {token.begin(), token.end()}});
    raw.write(reinterpret_cast<const char*>(admission.data()), qint64(admission.size()));
    ASSERT_TRUE(waitUntil([&] { return connected_.count(id) > 0; })) << c.name;
    // Nobody else gets in once the engine is connected.
    QLocalSocket intruder;
    intruder.connectToServer(QString::fromStdString(host_->engine(id)->info().socketPath));
    EXPECT_FALSE(intruder.waitForConnected(500)) << c.name;
    raw.write(c.bytes);
    raw.flush();
    ASSERT_TRUE(waitUntil([&] { return gone_.count(id) > 0; })) << c.name;
    EXPECT_NE(gone_[id].find("malformed frame"), std::string::npos) << c.name << ": " << gone_[id];
    // The host must also close its end of the socket, not just forget the engine.
    ASSERT_TRUE(waitUntil([&] { return raw.state() == QLocalSocket::UnconnectedState; })) << c.name;
  }
  // The engine opened at the start has to come through all the cases connected and still be
  // served.
  EXPECT_EQ(gone_.count(good), 0u);
  EXPECT_GT(seqOf(good), 0);
}

}  // namespace
}  // namespace devhost
