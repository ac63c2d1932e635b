// The slide-show remote against a real broker: mosquitto on loopback with a
// password file, a phone client of the test's own, and the presentation
// application played by the scripting stand-in.
#include "casting/facade/mqtt_manager.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "casting/facade/ppt_controller.h"
#include "casting/facade/tests/log_tail.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/scripting/apple_script.h"

extern char** environ;

namespace casting {
namespace {

using namespace ppt_scripts;
using V = defaults::Value;

// A port nobody listens on right now.
uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// mosquitto on loopback that admits one user.
class Broker {
 public:
  Broker() {
    dir_ = std::filesystem::temp_directory_path() / ("mqtt-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    const auto passwd = (dir_ / "passwd").string();
    pid_t p = spawn({"mosquitto_passwd", "-c", "-b", passwd, "box-7", "s3cret"});
    int status = 0;
    if (p > 0) waitpid(p, &status, 0);
    port = freePort();
    std::ofstream(dir_ / "broker.conf")
        << "listener " << port << " 127.0.0.1\nallow_anonymous false\n"
        << "password_file " << passwd << "\npersistence false\nlog_dest none\n";
    // The broker ends with the test process, however that ends.
    const std::string conf = (dir_ / "broker.conf").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::execlp("mosquitto", "mosquitto", "-c", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Ready once it takes a connection.
    for (int i = 0; i < 100 && !accepts(); ++i) ::usleep(20000);
  }
  bool accepts() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }
  ~Broker() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    std::filesystem::remove_all(dir_);
  }
  uint16_t port = 0;

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

// The phone: it reads the computer's state messages and sends commands.
class Phone {
 public:
  // `wake` is the queue the test waits on; each arrival wakes it.
  Phone(uint16_t port, const std::string& password, dispatch::Queue& wake) : wake_(wake) {
    mosq_ = mosquitto_new("phone-1", true, this);
    mosquitto_username_pw_set(mosq_, "box-7", password.c_str());
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      if (rc == 0) mosquitto_subscribe(m, nullptr, "phone/state", 0);
      static_cast<Phone*>(self)->connected = rc == 0;
      static_cast<Phone*>(self)->wake_.async([] {});
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      static_cast<Phone*>(self)->subscribed = true;
      static_cast<Phone*>(self)->wake_.async([] {});
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* phone = static_cast<Phone*>(self);
      std::lock_guard guard(phone->mutex_);
      phone->received_.emplace_back(static_cast<const char*>(m->payload), m->payloadlen);
      phone->wake_.async([] {});
    });
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 60);
    mosquitto_loop_start(mosq_);
  }
  ~Phone() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
  }
  void send(const std::string& text) {
    mosquitto_publish(mosq_, nullptr, "computer/commands", static_cast<int>(text.size()),
                      text.data(), 0, false);
  }
  void command(const std::string& c) {
    send(R"({"tpType":3,"data":{"msgType":2,"msg":")" + c + R"("}})");
  }
  std::vector<V> states() {
    std::lock_guard guard(mutex_);
    std::vector<V> out;
    for (const auto& r : received_)
      out.push_back(
          parseJsonValue(reinterpret_cast<const uint8_t*>(r.data()), r.size()).value_or(V()));
    return out;
  }
  std::atomic<bool> connected{false};
  std::atomic<bool> subscribed{false};

 private:
  dispatch::Queue& wake_;
  mosquitto* mosq_;
  std::mutex mutex_;
  std::vector<std::string> received_;
};

std::vector<V> gCallbacks;
void record(const V& r) { gCallbacks.push_back(r); }

class MQTTManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = scripting::setScriptService(&scripts_);
    gCallbacks.clear();
    mqtt_.host = "127.0.0.1";
    mqtt_.port = broker_.port;
    mqtt_.clientid = "computer-1";
    mqtt_.username = "box-7";
    mqtt_.password = "s3cret";
    mqtt_.topic = "computer/commands";
    mqtt_.mobileTopic = "phone/state";
    mqtt_.callback = record;
  }
  void TearDown() override {
    mqtt_.disconnect();
    mqtt_.drain();
    scripting::setScriptService(previous_);
  }
  bool pump(const std::function<bool()>& done) {
    return queue_.runUntil(done, dispatch::Millis(5000));
  }
  // The phone listening and the remote connected, its subscription settled.
  void connectTo(Phone& phone) {
    ASSERT_TRUE(pump([&] { return phone.subscribed.load(); }));
    mqtt_.connect();
    ASSERT_TRUE(pump([&] { return mqtt_.isConnected(); }));
    queue_.runUntil([] { return false; }, dispatch::Millis(200));
  }
  // Waits for the n-th state message and gives it.
  V state(Phone& phone, size_t n) {
    EXPECT_TRUE(pump([&] {
      mqtt_.drain();
      return phone.states().size() >= n;
    })) << n;
    auto all = phone.states();
    return all.size() >= n ? all[n - 1] : V();
  }
  void answer(const char* script, V value) { scripts_.answer(script, {std::move(value), ""}); }
  void showPlaying(int64_t total, int64_t current) {
    for (const char* s : {kIsProcessExistK, kIsDocumentExistK, kIsPlayingK}) answer(s, V(true));
    answer(kCountOfSlidesK, V(V::Array{V(total), V(current)}));
  }

  Broker broker_;
  dispatch::VirtualClock clock_;
  dispatch::Queue queue_{"main", &clock_};
  dispatch::ScopedMainQueue main_{queue_};
  scripting::RecordingScriptService scripts_;
  scripting::ScriptService* previous_ = nullptr;
  BKMQTTManager mqtt_;
};

TEST_F(MQTTManagerTest, ThePhoneStartsStepsAndClosesTheShow) {
  Phone phone(broker_.port, "s3cret", queue_);
  ASSERT_NO_FATAL_FAILURE(connectTo(phone));

  // Noise first: none of it is answered.
  phone.send(" ");
  phone.send("");
  phone.send("not json");
  phone.send(R"({"tpType":2,"data":{"msgType":2,"msg":"next"}})");
  phone.send(R"({"tpType":3,"data":{"msgType":1,"msg":"next"}})");
  phone.send(R"({"tpType":"4","data":{"msgType":2,"msg":""}})");
  // With no presentation open a step moves nothing but still reports.
  phone.command("next");
  V first = state(phone, 1);
  EXPECT_EQ(first.find("tpType")->intValue(), 2);
  EXPECT_EQ(first.find("topic")->text(), "phone/state");
  EXPECT_EQ(first.find("data")->find("msg")->intValue(), 0);
  EXPECT_FALSE(first.find("data")->find("curPage"));
  EXPECT_TRUE(gCallbacks.empty());

  // "start": the callback hears it, the state goes out, the poll begins.
  showPlaying(10, 3);
  phone.command("start");
  V started = state(phone, 2);
  EXPECT_EQ(started.find("data")->find("msg")->intValue(), 2);
  EXPECT_EQ(started.find("data")->find("curPage")->intValue(), 3);
  EXPECT_EQ(started.find("data")->find("totalPage")->intValue(), 10);
  ASSERT_EQ(gCallbacks.size(), 1u);
  EXPECT_EQ(gCallbacks[0].find("data")->text(), "start");
  EXPECT_EQ(gCallbacks[0].find("type")->intValue(), 2);

  // Idle ticks say nothing; a page turned on the computer is told once.
  for (int i = 0; i < 3; ++i) queue_.advance(dispatch::Millis(1000));
  mqtt_.drain();
  queue_.runUntil([] { return false; }, dispatch::Millis(300));
  EXPECT_EQ(phone.states().size(), 2u);
  answer(kCountOfSlidesK, V(V::Array{V(int64_t{10}), V(int64_t{4})}));
  queue_.advance(dispatch::Millis(1000));
  V turned = state(phone, 3);
  EXPECT_EQ(turned.find("data")->find("curPage")->intValue(), 4);
  queue_.advance(dispatch::Millis(1000));
  mqtt_.drain();
  queue_.runUntil([] { return false; }, dispatch::Millis(300));
  EXPECT_EQ(phone.states().size(), 3u);

  // "next" runs the application's script; "play" while playing starts nothing.
  answer(kNextSlideK, V());
  phone.command("next");
  state(phone, 4);
  phone.command("play");
  V played = state(phone, 5);
  EXPECT_EQ(played.find("data")->find("msg")->intValue(), 2);
  auto ran = scripts_.scripts();
  EXPECT_EQ(std::count(ran.begin(), ran.end(), std::string(kNextSlideK)), 1);
  EXPECT_EQ(std::count(ran.begin(), ran.end(), std::string(kRunSlideK)), 0);
  ASSERT_EQ(gCallbacks.size(), 2u);

  // "close" exits the show, stops the poll and sends nothing itself.
  answer(kExitSlideK, V());
  phone.command("close");
  ASSERT_TRUE(pump([&] { return gCallbacks.size() == 3; }));
  mqtt_.drain();
  EXPECT_EQ(gCallbacks[2].find("data")->text(), "close");
  ran = scripts_.scripts();
  EXPECT_EQ(std::count(ran.begin(), ran.end(), std::string(kExitSlideK)), 1);
  answer(kCountOfSlidesK, V(V::Array{V(int64_t{10}), V(int64_t{9})}));
  queue_.advance(dispatch::Millis(3000));
  mqtt_.drain();
  queue_.runUntil([] { return false; }, dispatch::Millis(300));
  EXPECT_EQ(phone.states().size(), 5u);

  // Goodbye: state 3, no pages. Its two lines go to the system log, not to
  // the session layer's log, which a cast relays to the facade's delegate.
  std::vector<std::string> relayed;
  MIVLog::redirectMIVLogToTarget([&](const std::string& line, unsigned) { relayed.push_back(line); });
  ::testing::internal::CaptureStderr();
  mqtt_.disconnect();
  mqtt_.drain();
  const std::string written = ::testing::internal::GetCapturedStderr();
  MIVLog::redirectMIVLogToTarget(nullptr);
  EXPECT_NE(written.find("send msg res = "), std::string::npos) << written;
  EXPECT_NE(written.find("disconnectWithDisconnectHandler"), std::string::npos) << written;
  EXPECT_TRUE(relayed.empty()) << ::testing::PrintToString(relayed);
  V goodbye = state(phone, 6);
  EXPECT_EQ(goodbye.find("data")->find("msg")->intValue(), 3);
  EXPECT_FALSE(goodbye.find("data")->find("totalPage"));
  EXPECT_FALSE(mqtt_.isConnected());
}

// A publication still waiting on the publishing queue when the remote is
// disconnected finds no connection: the goodbye is the phone's last message.
TEST_F(MQTTManagerTest, NothingGoesOutAfterTheGoodbye) {
  Phone phone(broker_.port, "s3cret", queue_);
  ASSERT_NO_FATAL_FAILURE(connectTo(phone));

  // A large publication elsewhere keeps the queue busy while the state waits.
  mqtt_.sendMsg(std::string(64 << 20, 'x'), "elsewhere");
  mqtt_.sendMsg(std::string(R"({"topic":"phone/state","tpType":2,"data":{"msgType":1,"msg":1}})"),
                "phone/state");
  mqtt_.disconnect();
  mqtt_.drain();
  V goodbye = state(phone, 1);
  EXPECT_EQ(goodbye.find("data")->find("msg")->intValue(), 3);
  queue_.runUntil([] { return false; }, dispatch::Millis(500));
  EXPECT_EQ(phone.states().size(), 1u);
}

TEST_F(MQTTManagerTest, AStateReportLogsTheCountAndThePages) {
  casting::testing::LogTail log;
  showPlaying(10, 3);
  mqtt_.sendPPTState();
  EXPECT_TRUE(log.has("sendPPTState:count = 2\n")) << log.text();
  EXPECT_TRUE(log.has(R"(sendPPTState:data = {"curPage":3,"totalPage":10})" "\n")) << log.text();
  EXPECT_EQ(mqtt_.getPPTCurrentPage(), 3);
  EXPECT_EQ(mqtt_.getPPTState(), 2);
}

// "tpType" and "msgType" are read as integers from any JSON number or from
// decimal text; another JSON type counts as absent.
TEST(MQTTCommandTest, TypesAreReadAsIntegers) {
  struct Case {
    const char* payload;
    std::optional<std::string> command;
  } cases[] = {
      {R"({"tpType":3.0,"data":{"msgType":2.0,"msg":"next"}})", "next"},
      {R"({"tpType":4.7,"data":{"msgType":2,"msg":"prev"}})", "prev"},
      {R"({"tpType":"3","data":{"msgType":"2","msg":"play"}})", "play"},
      {R"({"tpType":true,"data":{"msgType":2,"msg":"next"}})", std::nullopt},
      {R"({"tpType":3,"data":{"msgType":[2],"msg":"next"}})", std::nullopt},
      {R"({"tpType":2.9,"data":{"msgType":2,"msg":"next"}})", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BKMQTTManager::commandOf(c.payload), c.command) << c.payload;
}

// A payload that is not JSON is logged with the reader's error.
TEST(MQTTCommandTest, AParseErrorIsLoggedWithItsCause) {
  for (const char* payload : {"not json", R"({"tpType":3,)", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                                             "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]"}) {
    SCOPED_TRACE(payload);
    casting::testing::LogTail log;
    EXPECT_FALSE(BKMQTTManager::commandOf(payload));
    const std::string lines = log.text();
    const size_t at = lines.find("json resolve error = ");
    ASSERT_NE(at, std::string::npos) << lines;
    EXPECT_NE(lines.find("parse error", at), std::string::npos) << lines;
  }
}

TEST_F(MQTTManagerTest, ConnectNeedsTheCredentials) {
  mqtt_.password.clear();
  mqtt_.connect();
  EXPECT_FALSE(mqtt_.isConnected());
  queue_.runUntil([] { return false; }, dispatch::Millis(200));
  EXPECT_FALSE(mqtt_.isConnected());
  // A wrong password never gets a session.
  mqtt_.password = "wrong";
  mqtt_.connect();
  queue_.runUntil([] { return false; }, dispatch::Millis(500));
  EXPECT_FALSE(mqtt_.isConnected());
}

// A broker of the test's own that takes one client, accepts its session and
// then goes away in the middle of a long publication: it ends its side, reads
// on a little, and closes (plainly, or with a reset), so that the client's
// next write meets a peer that has gone.
class DroppingBroker {
 public:
  explicit DroppingBroker(bool reset) : reset_(reset) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~DroppingBroker() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  uint16_t port = 0;
  std::atomic<bool> dropped{false};

 private:
  static bool readBytes(int fd, size_t count) {
    std::vector<uint8_t> chunk(65536);
    while (count > 0) {
      const ssize_t n = ::recv(fd, chunk.data(), std::min(count, chunk.size()), 0);
      if (n <= 0) return false;
      count -= size_t(n);
    }
    return true;
  }
  void serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    uint8_t connect[2];
    // CONNECT: its type, a one-byte length (short names), its body.
    if (::recv(fd, connect, 2, MSG_WAITALL) == 2 && connect[0] >> 4 == 1 &&
        readBytes(fd, connect[1])) {
      const uint8_t connack[] = {0x20, 0x02, 0x00, 0x00};
      (void)!::send(fd, connack, sizeof connack, MSG_NOSIGNAL);
      if (readBytes(fd, 1 << 20)) {
        ::shutdown(fd, SHUT_WR);
        readBytes(fd, 1 << 20);
      }
    }
    if (reset_) {
      const linger now{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    ::close(fd);
    dropped = true;
  }
  bool reset_;
  int listener_ = -1;
  std::thread thread_;
};

// The client runs inside a host process whose signal actions are the host's.
TEST(MQTTManagerSignalTest, ConnectingLeavesTheProcessSigpipeActionAsItWas) {
  struct sigaction previous {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ASSERT_EQ(sigaction(SIGPIPE, &dfl, &previous), 0);
  {
    BKMQTTManager mqtt;
    mqtt.host = "127.0.0.1";
    mqtt.port = freePort();
    mqtt.username = "box-7";
    mqtt.password = "s3cret";
    mqtt.topic = "computer/commands";
    mqtt.connect();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
  sigaction(SIGPIPE, &previous, nullptr);
}

// Publishes through a broker that drops the client; gives 0 when the client
// lived and told the session had ended, else the step that failed.
int publishThroughADroppingBroker(bool reset) {
  std::signal(SIGPIPE, SIG_DFL);
  DroppingBroker broker(reset);
  dispatch::VirtualClock clock;
  dispatch::Queue queue{"main", &clock};
  dispatch::ScopedMainQueue main{queue};
  BKMQTTManager mqtt;
  mqtt.host = "127.0.0.1";
  mqtt.port = broker.port;
  mqtt.clientid = "computer-1";
  mqtt.username = "box-7";
  mqtt.password = "s3cret";
  mqtt.topic = "computer/commands";
  mqtt.mobileTopic = "phone/state";
  mqtt.connect();
  if (!queue.runUntil([&] { return mqtt.isConnected(); }, dispatch::Millis(5000))) return 2;
  // Far more than the broker reads before it goes.
  mqtt.sendMsg(std::string(32 << 20, 'x'), "phone/state");
  mqtt.drain();
  for (int i = 0; i < 500 && !broker.dropped; ++i) ::usleep(10000);
  if (!broker.dropped) return 3;
  if (!queue.runUntil([&] { return !mqtt.isConnected(); }, dispatch::Millis(5000))) return 4;
  mqtt.disconnect();
  mqtt.drain();
  return 0;
}

// With SIGPIPE at its default action, a broker that goes away under the
// client's writes must end the session, not the process.
class MQTTManagerDeathTest : public ::testing::TestWithParam<bool> {};

TEST_P(MQTTManagerDeathTest, ABrokerThatDropsThePublishingClientDoesNotRaiseSigpipe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(publishThroughADroppingBroker(GetParam())), ::testing::ExitedWithCode(0),
              "");
}

INSTANTIATE_TEST_SUITE_P(ClosesOrResets, MQTTManagerDeathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Resets" : "Closes"; });

}  // namespace
}  // namespace casting
