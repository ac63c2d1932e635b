// The update client through its exported functions, against a QUIC update server and an
// object-storage service on loopback.
#include "upgradeclient/api/upgrade_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"
#include "upgradeclient/dsu_msg.h"
#include "upgradeclient/message_overtime_checker.h"
#include "upgradeclient/otacomm.pb.h"
#include "upgradeclient/tests/download_fixture.h"
#include "upgradeclient/tests/param_builder.h"
#include "upgradeclient/upgrade_client_wrapper.h"

namespace upgrade_client {
namespace {

namespace fs = std::filesystem;
using test::Body;
using test::Md5Of;
using test::Param;

// An update server: answers parameter requests with the set it holds (nothing new when the
// client's MD5 is current) and activation requests with code 0, and keeps what it was asked.
class UpdateServer {
 public:
  // A silent server records requests but answers none, which lets a test count resends. The answer
  // function refers to this object, so it must not be moved.
  explicit UpdateServer(bool silent = false) : silent_(silent) {
    server_.set_answer_on_new_stream(true);
    server_.set_answer([this](const std::string& request) { return Answer(request); });
  }
  bool Start() { return server_.Start(); }
  std::string Url() const {
    return "qzqu://127.0.0.1:" + std::to_string(server_.address().port()) + "/ota";
  }
  void SetParam(const std::string& md5, const std::string& json) {
    // The digest and the document change under one lock, so a request is not judged by the digest
    // of one set and answered with another. An empty document means there is nothing new to offer.
    std::lock_guard<std::mutex> guard(mutex_);
    md5_ = md5;
    param_ = json;
  }
  // One entry for each envelope received. Which of md5 and results is filled depends on the
  // request's type; the other stays empty.
  struct Seen {
    int type;
    uint32_t sequence;
    std::string md5;                                   // parameter requests
    std::vector<std::pair<std::string, int>> results;  // activation requests
    std::string deviceid;
    int32_t user_attribute;
    std::string cpu_arch;
  };
  // Returns a copy, so a test can look through it while further requests arrive.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> guard(mutex_);
    return seen_;
  }
  size_t count() { return seen().size(); }
  std::atomic<bool> wrong_user{false};

 private:
  // Unpacks the envelope, builds the reply that fits its type, records the request and wraps the
  // reply in a new envelope. Bytes without a payload are neither recorded nor answered.
  std::string Answer(const std::string& request) {
    CDsuMsg envelope(request.data(), static_cast<int>(request.size()));
    if (envelope.payload() == nullptr) return std::string();
    std::string payload(reinterpret_cast<const char*>(envelope.payload()),
                        envelope.payload_length());
    Seen seen{envelope.msg_type, envelope.sequence,      "", {},
              envelope.deviceid, envelope.user_attribute};
    CDsuMsg answer;
    // The other identifying fields and the sequence are copied from the request, so with
    // wrong_user set the user id is the one thing that does not match.
    answer.userid = wrong_user ? "intruder" : envelope.userid;
    answer.usernumber = envelope.usernumber;
    answer.sequence = envelope.sequence;
    answer.log_id = "0";
    answer.pid = envelope.pid;
    std::string inner;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (envelope.msg_type == otacomm::PARAM_DOWNLOAD_REQUEST) {
        otacomm::ParamDownLoadRequst parsed;
        parsed.ParseFromString(payload);
        seen.md5 = parsed.m_param().md5();
        seen.cpu_arch = parsed.m_param().cpu_arch();
        otacomm::ParamDownLoadResponse response;
        response.set_error_code(0);
        response.set_message("ok");
        // Holding "set-2", the server sends the document to a client that reports "host-md5", but
        // only a plain success to one that reports "set-2".
        if (!param_.empty() && seen.md5 != md5_) response.set_param(param_);
        inner = response.SerializeAsString();
        answer.msg_type = otacomm::PARAM_DOWNLOAD_RESPONSE;
      } else if (envelope.msg_type == otacomm::PARAM_ACTIVE_REQUEST) {
        otacomm::ParamActiveRequst parsed;
        parsed.ParseFromString(payload);
        for (const auto& entry : parsed.updater_res()) {
          seen.results.emplace_back(entry.name(), static_cast<int>(entry.result()));
        }
        otacomm::ParamActiveResponse response;
        response.set_error_code(0);
        inner = response.SerializeAsString();
        answer.msg_type = otacomm::PARAM_ACTIVE_RESPONSE;
      }
      // Recorded before the silence check, so a silent server's count still rises.
      seen_.push_back(seen);
    }
    if (silent_ || inner.empty()) return std::string();
    answer.set_payload(inner.data(), static_cast<uint32_t>(inner.size()));
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = answer.DsuMsgToBuffer(&bytes);
    // The envelope is binary and may contain zero bytes, so the string is built with an explicit
    // size.
    return std::string(reinterpret_cast<const char*>(bytes.get()), size);
  }

  bool silent_;
  net::test::TestUdpServer server_;
  std::mutex mutex_;
  std::string md5_, param_;
  std::vector<Seen> seen_;
};

// The host's side: every callback in order.
struct Host {
  static bool OnState(int phase, void* user) {
    Host* host = static_cast<Host*>(user);
    // Runs before the event is recorded and outside the lock, so a test can change files between
    // the end of the downloads and the moment they are put in place.
    if (phase == 1 && host->before_delivery) host->before_delivery();
    // The returned value is the host's consent to the update. It is worked out before Add records
    // the event, so a test that sees the event may change refuse_update without affecting the
    // answer already given.
    return host->Add("state " + std::to_string(phase), !host->refuse_update);
  }
  static bool OnParam(const char* path, bool empty, void* user) {
    return static_cast<Host*>(user)->Add(std::string("param ") + (empty ? "(none)" : path), true);
  }
  static bool OnResource(const char* path, void* user) {
    return static_cast<Host*>(user)->Add(std::string("resource ") + path, true);
  }
  static void OnError(int code, const char* text, void* user) {
    static_cast<Host*>(user)->Add("error " + std::to_string(code) + " " + text, true);
  }
  bool Add(std::string event, bool result) {
    std::lock_guard<std::mutex> guard(mutex);
    events.push_back(std::move(event));
    changed.notify_all();
    return result;
  }
  // Waits until the events end with `last`.
  bool WaitFor(const std::string& last, int seconds = 30) {
    std::unique_lock<std::mutex> guard(mutex);
    // Finds the event at any position, so one that came before the call ends the wait at once.
    // Tests that reuse the host clear its events first, or an old entry would match.
    return changed.wait_for(guard, std::chrono::seconds(seconds), [&] {
      return std::find(events.begin(), events.end(), last) != events.end();
    });
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> guard(mutex);
    return events;
  }
  ota_event_callback callbacks{&OnState, &OnParam, &OnResource, &OnError};
  std::atomic<bool> refuse_update{false};
  // Read without the lock on the thread that calls back, so it is set before Init.
  std::function<void()> before_delivery;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
};

// Polls a condition that signals nothing, such as a file vanishing or a request count, every 5 ms.
// The condition is tried before the deadline, so it runs at least once; the steady clock keeps
// changes of the system time out of it.
template <typename F>
bool Eventually(F done, int seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Sets up the update server, the object storage and the recording host, but leaves starting the
// client to Init, so that each test can first prepare files, faults and sets. The folder in
// config_ is not created here: tests that need a file in it create the folder themselves, and the
// others leave that to the client.
class UpgradeClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(testing::TempDir()) /
            ("uc_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "base");
    config_ = (root_ / "config").string() + "/";
    ASSERT_TRUE(server_.Start());
    // The download settings and the clock are process-wide, so they are set before a client exists
    // and put back in TearDown.
    UpgradeClientWrapper::set_download_settings(downloads_.Settings());
    CMessageOvertimeChecker::set_default_clock(nullptr);
    if (std::getenv("UPGRADE_CLIENT_TEST_LOG") != nullptr) {
      ota_sdk_set_log_callback(
          [](int, const char*, const char* text, void*) { std::fprintf(stderr, "%s\n", text); }, 3,
          nullptr);
    }
  }
  void TearDown() override {
    // The client goes first, while the host, the servers and the folders it uses still exist. This
    // also covers a test that an ASSERT ended early; if the test has destroyed the client already,
    // the call merely logs that there is none.
    upgrade_client_destroy();
    UpgradeClientWrapper::set_download_settings(nullptr);
    CMessageOvertimeChecker::set_default_clock(nullptr);
    fs::remove_all(root_);
  }
  // The default interval of 3600 keeps the periodic check out of tests that count requests.
  // "host-md5" is the digest the client reports as long as it has no user file that loads.
  int Init(const std::string& urls, int interval = 3600) {
    MetaParam meta{};
    meta.pid = 42;
    // The fields are fixed-size arrays, and snprintf both limits the length and terminates the
    // text.
    std::snprintf(meta.platform_type, sizeof meta.platform_type, "linux");
    std::snprintf(meta.md5, sizeof meta.md5, "host-md5");
    std::snprintf(meta.sdk_version, sizeof meta.sdk_version, "1.2.3");
    std::snprintf(meta.cpu_arch, sizeof meta.cpu_arch, "from-host");
    SdkUserInfo user{};
    std::snprintf(user.userid, sizeof user.userid, "u-1");
    std::snprintf(user.usernumber, sizeof user.usernumber, "1001");
    std::snprintf(user.username, sizeof user.username, "tester");
    user.user_attribute = -7;
    return upgrade_client_init(meta, user, urls.c_str(), config_.c_str(),
                               (root_ / "base").string().c_str(), interval, host_.callbacks,
                               &host_);
  }
  std::string Urls() const { return R"({"quic_url":[")" + server_.Url() + R"("]})"; }
  // A new set with the resources, stored in object storage; the server hands it out.
  void Offer(const std::string& md5, const std::map<std::string, std::string>& resources) {
    // The files are stored before the set is announced, so a client cannot learn of a set whose
    // files are not there yet.
    for (const auto& [name, body] : resources) downloads_.Put("res/" + name, body);
    server_.SetParam(md5, Param(md5, resources).dump());
  }

  net::test::ScopedTrustedTestRoots roots_;
  UpdateServer server_;
  test::DownloadService downloads_;
  Host host_;
  fs::path root_;
  std::string config_;
};

TEST_F(UpgradeClientTest, FetchesParametersAndResourcesAndReportsThem) {
  std::string a = Body(200000, 'a'), b = Body(300000, 'b');
  Offer("set-2", {{"a.bin", a}, {"b.bin", b}});
  // The base set differs from the new one in its own digest and in those of the two files. The
  // activation request checked below names just these two files.
  std::ofstream(root_ / "base" / "tekl_sdk_all_param.json")
      << Param("set-1", {{"a.bin", "old a"}, {"b.bin", "old b"}}).dump();
  // b's transfer is cut off on every try of the first attempt: it resumes on the second.
  downloads_.server().fault("reset", 3, "res/b.bin");
  ASSERT_EQ(Init(Urls()), 0);
  // While a client exists a second init is refused with -10, and the first client carries on, as
  // the events below show.
  EXPECT_EQ(Init(Urls()), -10);
  ASSERT_TRUE(host_.WaitFor("state 0"));
  // The order is part of the contract: state 1 asks the host, the parameter file comes before the
  // resources, the resources follow in list order, and state 0 closes the update.
  EXPECT_EQ(host_.Events(),
            (std::vector<std::string>{"state 1", "param " + config_ + "tekl_sdk_all_param.json",
                                      "resource " + config_ + "a.bin",
                                      "resource " + config_ + "b.bin", "state 0"}));
  EXPECT_EQ(test::ReadFile(config_ + "a.bin"), a);
  EXPECT_EQ(test::ReadFile(config_ + "b.bin"), b);
  // The temporary name is gone because the finished file was moved to its final one.
  EXPECT_FALSE(fs::exists(config_ + "a.bin.tmp"));
  EXPECT_EQ(nlohmann::json::parse(test::ReadFile(config_ + "tekl_sdk_all_param.json"))["md5"],
            "set-2");
  // The activation request is sent apart from the callbacks, so it may arrive after "state 0" has
  // been seen.
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 2; }));
  std::vector<UpdateServer::Seen> seen = server_.seen();
  // Type 1 is the parameter request, where the server fills in md5; type 3 is the activation
  // request, where it fills in results.
  EXPECT_EQ(seen[0].type, 1);
  EXPECT_EQ(seen[0].md5, "host-md5") << "no user file yet: the host's MD5";
  EXPECT_EQ(seen[0].user_attribute, -7);
  EXPECT_EQ(seen[0].cpu_arch, "x64") << "the host's text never reaches the server";
  EXPECT_EQ(seen[0].deviceid.size(), 36u);
  EXPECT_EQ(seen[1].type, 3);
  // The first request of a client has sequence 0, the next 1.
  EXPECT_EQ(seen[1].sequence, 1u);
  EXPECT_EQ(seen[1].results,
            (std::vector<std::pair<std::string, int>>{{"logical_a.bin", 0}, {"logical_b.bin", 0}}));
  std::vector<std::string> gets = downloads_.Gets();
  EXPECT_NE(std::find_if(gets.begin(), gets.end(), [](const std::string& g) { return !g.empty(); }),
            gets.end())
      << "b resumed with a range";

  // The next request offers the new MD5; with nothing new nothing is delivered.
  size_t before = host_.Events().size();
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_REQUEST_PARAM, nullptr);
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 3; }));
  EXPECT_EQ(server_.seen()[2].md5, "set-2");
  // That nothing happens cannot be waited for, so a wrong delivery gets 100 ms to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(host_.Events().size(), before);
}

TEST_F(UpgradeClientTest, AFailedDownloadFailsTheWholeUpdate) {
  // With pass_md5 false the set lists the digest of "x" for bad.bin while other bytes are stored,
  // so the transfer succeeds and the check fails.
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string expected_event;
    bool pass_md5;
  };
  const Case cases[] = {
      {"md5 mismatch", [] {}, "error 1 file md5 mismatch", false},
      {"service unavailable", [this] { downloads_.server().fault("status", 100, "res/", 503); },
       "error 6 file download failed", true},
      {"unparsable answers", [this] { downloads_.server().fault("big_error", 100, "res/"); },
       "error 3 obx server invalid", true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    downloads_.server().control("clear");
    // good.bin downloads without trouble in the first case, which shows that one failed file sinks
    // the set. The fill letter of bad.bin changes with the round: 'h', 'i', 'j'.
    std::string good = Body(1000, 'g'), bad = Body(1000, static_cast<char>('h' + round));
    downloads_.Put("res/good.bin", good);
    downloads_.Put("res/bad.bin", bad);
    std::map<std::string, std::string> resources{{"good.bin", good},
                                                 {"bad.bin", c.pass_md5 ? bad : "x"}};
    // Each round needs a new digest for its set, built from the round number before it is raised:
    // set-fail-0, set-fail-1, set-fail-2.
    std::string md5 = "set-fail-" + std::to_string(round++);
    server_.SetParam(md5, Param(md5, resources).dump());
    c.fault();
    // Cleared without the lock, which works because no client is running between the rounds.
    host_.events.clear();
    ASSERT_EQ(Init(Urls()), 0);
    ASSERT_TRUE(host_.WaitFor(c.expected_event));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(host_.Events(), std::vector<std::string>{c.expected_event}) << "nothing delivered";
    EXPECT_FALSE(fs::exists(config_ + "tekl_sdk_all_param.json.tmp"));
    EXPECT_FALSE(fs::exists(config_ + "tekl_sdk_all_param.json"));
    // Checked for the digest failure alone: a transfer that failed may leave a partial file to
    // resume from.
    if (!c.pass_md5) EXPECT_FALSE(fs::exists(config_ + "bad.bin.tmp"));
    for (const auto& seen : server_.seen()) EXPECT_NE(seen.type, 3) << "no activation request";
    // Without this the next round's Init would return -10.
    upgrade_client_destroy();
  }
}

TEST_F(UpgradeClientTest, TooLittleDiskSpaceRaisesNoEventAndDeliversNothing) {
  auto settings = downloads_.Settings();
  // Set once the download has looked at the disk: the new set's temporary file was written
  // before, and the failed update removes it after, too quickly to be seen in between.
  auto asked = std::make_shared<std::atomic<bool>>(false);
  // The flag is captured as a shared pointer by value, so it lives as long as the settings do,
  // even past the test body. The space reported is 52428799 bytes, one short of 50 MiB.
  settings->free_space = [asked](const std::string&, uint64_t* free) {
    *free = (50ull << 20) - 1;
    *asked = true;
    return true;
  };
  UpgradeClientWrapper::set_download_settings(settings);
  Offer("set-3", {{"c.bin", Body(500, 'c')}});
  ASSERT_EQ(Init(Urls()), 0);
  // The order of the two waits matters: the temporary file does not exist at the start either, so
  // its absence proves something only after the disk has been looked at.
  ASSERT_TRUE(Eventually([&] { return asked->load(); }));
  ASSERT_TRUE(Eventually([&] { return !fs::exists(config_ + "tekl_sdk_all_param.json.tmp"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(host_.Events().empty());
}

TEST_F(UpgradeClientTest, UnansweredRequestsAreResentAndMoveToTheNextAddress) {
  // Stands in for the checker's clock and counts milliseconds. It is atomic because the checker
  // reads it on its own thread.
  std::atomic<uint64_t> now{1000000};
  CMessageOvertimeChecker::set_default_clock([&] { return now.load(); });
  UpdateServer silent(true);
  ASSERT_TRUE(silent.Start());
  // The second server has no set to offer, so it answers with plain success and no download
  // follows.
  server_.SetParam("", "");
  std::ofstream(root_ / "base" / "tekl_sdk_all_param.json") << Param("base", {}).dump();
  ASSERT_EQ(Init(R"({"quic_url":[")" + silent.Url() + R"(",")" + server_.Url() + R"("]})"), 0);
  ASSERT_TRUE(Eventually([&] { return silent.count() == 1; }));
  // The checker takes the request from its queue on its own thread: the clock may move only
  // once it has, or the first deadline counts from the moved clock.
  ASSERT_TRUE(Eventually([&] {
    auto* checker = CMessageOvertimeChecker::instance();
    return checker != nullptr && checker->entry_count() >= 1;
  }));
  now += 2900;
  // The fake clock does not move by itself; this real pause gives the checker the chance to look
  // at 2900 ms and decide wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  EXPECT_EQ(silent.count(), 1u) << "no resend before 3 s";
  for (size_t resend = 2; resend <= 3; ++resend) {
    // The clock goes to 1003000 for the second sending and to 1006000 for the third, each 3000
    // after the last. Waiting for the count before moving on keeps a step from being skipped.
    now = 1000000 + 3000 * (resend - 1);
    ASSERT_TRUE(Eventually([&] { return silent.count() == resend; })) << resend;
  }
  // The third resend goes to the next address, which answers.
  now = 1009000;
  ASSERT_TRUE(Eventually([&] { return server_.count() == 1; }));
  EXPECT_EQ(silent.count(), 3u);
  // A resend repeats the same request, so the sequence stays 0 even when it moves to the other
  // address.
  for (const auto& seen : silent.seen()) EXPECT_EQ(seen.sequence, 0u);
  EXPECT_EQ(server_.seen()[0].sequence, 0u);
  // Answered: no fourth resend.
  now = 1012000;
  std::this_thread::sleep_for(std::chrono::milliseconds(450));
  // Three requests at the silent server and one at the next make 4, and a further 3000 ms add
  // none.
  EXPECT_EQ(server_.count() + silent.count(), 4u);
}

TEST_F(UpgradeClientTest, ARefusedUpdateWaitsForTheWorkingStatus) {
  host_.refuse_update = true;
  std::ofstream(root_ / "base" / "tekl_sdk_all_param.json") << Param("base", {}).dump();
  // A volume of 0.9 against 0.5 in the base set is the one parameter that differs, so there is
  // something to activate without any file to download.
  server_.SetParam("set-4", Param("set-4", {}, 0, 0.9).dump());
  ASSERT_EQ(Init(Urls()), 0);
  ASSERT_TRUE(host_.WaitFor("state 1"));
  // Changed only once the refusal has been given; earlier, the host might have agreed at the first
  // question.
  host_.refuse_update = false;
  upgrade_client_change_status(UPGRADE_CLIENT_STATUS_WORKING);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(host_.Events(), std::vector<std::string>{"state 1"}) << "already working: no change";
  // It takes a real change of status to offer the held update again: going to unavailable and back
  // to working asks the host a second time, which is why "state 1" appears twice.
  upgrade_client_change_status(UPGRADE_CLIENT_STATUS_UNAVAILABLE);
  upgrade_client_change_status(UPGRADE_CLIENT_STATUS_WORKING);
  ASSERT_TRUE(host_.WaitFor("state 0"));
  EXPECT_EQ(host_.Events(),
            (std::vector<std::string>{"state 1", "state 1",
                                      "param " + config_ + "tekl_sdk_all_param.json", "state 0"}));
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 2; }));
  EXPECT_EQ(server_.seen()[1].type, 3);
  // A changed parameter is reported under its own name, just as a resource is under its file_name.
  EXPECT_EQ(server_.seen()[1].results,
            (std::vector<std::pair<std::string, int>>{{"spk_output_volumn", 0}}));
}

TEST_F(UpgradeClientTest, FirstAnswerWithoutNewParametersDeliversTheFilesOnDisk) {
  std::string a = Body(700, 'a');
  fs::create_directories(config_);
  std::ofstream(config_ + "tekl_sdk_all_param.json") << Param("user-set", {{"a.bin", a}}).dump();
  std::ofstream(config_ + "a.bin", std::ios::binary) << a;
  // The server holds the very set the user file names, so its answer carries no document, and the
  // files already on disk are delivered instead.
  server_.SetParam("user-set", Param("user-set", {{"a.bin", a}}).dump());
  ASSERT_EQ(Init(Urls()), 0);
  ASSERT_TRUE(host_.WaitFor("state 0"));
  // The host sees the same sequence as for a downloaded set and needs no separate path for files
  // that were there before.
  EXPECT_EQ(host_.Events(),
            (std::vector<std::string>{"state 1", "param " + config_ + "tekl_sdk_all_param.json",
                                      "resource " + config_ + "a.bin", "state 0"}));
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 1; }));
  EXPECT_EQ(server_.seen()[0].md5, "user-set") << "the user file's MD5, not the host's";
  // Later answers without new parameters deliver nothing; the periodic check asks again.
  upgrade_client_destroy();
  host_.events.clear();
}

// A failure inside one message is that message's failure: the worker goes on with the next.
// (A resource path that is not UTF-8 once made the delivery's log line throw.)
TEST_F(UpgradeClientTest, AMessageThatFailsDoesNotEndTheWorker) {
  // The byte E9 on its own is not valid UTF-8, while the file system takes it as part of a name.
  config_ = (root_ / "caf\xe9").string() + "/";
  std::string a = Body(700, 'a');
  fs::create_directories(config_);
  std::ofstream(config_ + "tekl_sdk_all_param.json") << Param("user-set", {{"a.bin", a}}).dump();
  std::ofstream(config_ + "a.bin", std::ios::binary) << a;
  server_.SetParam("user-set", Param("user-set", {{"a.bin", a}}).dump());
  std::vector<std::string> lines;
  std::mutex lines_mutex;
  struct Sink {
    std::vector<std::string>* lines;
    std::mutex* mutex;
  } sink{&lines, &lines_mutex};
  ota_sdk_set_log_callback(
      [](int, const char*, const char* text, void* user) {
        auto* s = static_cast<Sink*>(user);
        // Log lines may come from the client's own threads while the test searches the vector, so
        // both sides take the same lock.
        std::lock_guard<std::mutex> guard(*s->mutex);
        s->lines->push_back(text);
      },
      3, &sink);
  ASSERT_EQ(Init(Urls()), 0);
  // The first answer, which queues the delivery of the files on disk, has been handled.
  auto answered = [&] {
    std::lock_guard<std::mutex> guard(lines_mutex);
    // The prefix and the type are matched separately, so whatever else the line holds does not
    // matter.
    return std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
             return line.rfind("[UpgradeClientWorker]:upgrade client process worker message ", 0) == 0 &&
                    line.find("type: 1") != std::string::npos;
           }) != lines.end();
  };
  ASSERT_TRUE(Eventually(answered));
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_REQUEST_PARAM, nullptr);
  EXPECT_TRUE(Eventually([&] { return server_.count() >= 2; })) << "the worker is still running";
  // The check before may have failed without ending the test, so the count is tested again before
  // index 1 is read.
  if (server_.count() >= 2) EXPECT_EQ(server_.seen()[1].md5, "user-set");
  // Destroying the client before removing the callback keeps its closing lines in the log; both
  // happen before the vector and its mutex go out of scope.
  upgrade_client_destroy();
  ota_sdk_set_log_callback(nullptr, 0, nullptr);
}

// A legal parameter document nested deeper than the reader takes, 65 levels.
std::string DeepParam(const std::string& md5) {
  // The enclosing object is one level and the arrays are 64 more. The md5 comes before the nested
  // part, so a reader that kept what it had parsed so far would report it, which the tests would
  // notice.
  return R"({"md5":")" + md5 + R"(","junk":)" + std::string(64, '[') + std::string(64, ']') + "}";
}

// A user file the reader refuses for its depth is a file that does not load: the worker
// goes on and asks the server with the host's MD5.
TEST_F(UpgradeClientTest, AUserFileTooDeepToReadIsOneThatDoesNotLoad) {
  fs::create_directories(config_);
  std::ofstream(config_ + "tekl_sdk_all_param.json") << DeepParam("user-set");
  server_.SetParam("", "");
  ASSERT_EQ(Init(Urls()), 0);
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 1; })) << "the worker sent no request";
  EXPECT_EQ(server_.seen()[0].md5, "host-md5") << "the user file was taken as loaded";
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_REQUEST_PARAM, nullptr);
  EXPECT_TRUE(Eventually([&] { return server_.count() >= 2; })) << "the worker is still running";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A user file that loads would be delivered after an answer without a new set; one that does not
  // load must not be.
  EXPECT_TRUE(host_.Events().empty()) << "nothing is delivered";
}

// A new set from the server that is too deep to read lacks its fields: the host hears
// the miss-field event, and nothing is saved or delivered.
TEST_F(UpgradeClientTest, ANewSetTooDeepToReadRaisesTheMissFieldEvent) {
  // The digest differs from "host-md5", so the server does send this document.
  server_.SetParam("deep-set", DeepParam("deep-set"));
  ASSERT_EQ(Init(Urls()), 0);
  ASSERT_TRUE(host_.WaitFor("error 4 config json miss field", 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(host_.Events(), std::vector<std::string>{"error 4 config json miss field"});
  EXPECT_FALSE(fs::exists(config_ + "tekl_sdk_all_param.json.tmp"));
  EXPECT_FALSE(fs::exists(config_ + "tekl_sdk_all_param.json"));
  for (const auto& seen : server_.seen()) EXPECT_NE(seen.type, 3) << "no activation request";
}

TEST_F(UpgradeClientTest, FoldersWhoseNamesAreNotUtf8AreDeliveredLikeAnyOther) {
  // The delivery writes its file list into the log as JSON; a byte that is not
  // UTF-8 in a path must not end the worker thread (and with it the process).
  const std::string folders[] = {"caf\xc3\xa9", "caf\xe9", "\xff\xfe", "a\xe2\x82"};
  std::string a = Body(700, 'a');
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    config_ = (root_ / folder).string() + "/";
    fs::create_directories(config_);
    std::ofstream(config_ + "tekl_sdk_all_param.json") << Param("user-set", {{"a.bin", a}}).dump();
    std::ofstream(config_ + "a.bin", std::ios::binary) << a;
    server_.SetParam("user-set", Param("user-set", {{"a.bin", a}}).dump());
    ASSERT_EQ(Init(Urls()), 0);
    ASSERT_TRUE(host_.WaitFor("state 0"));
    EXPECT_EQ(host_.Events(),
              (std::vector<std::string>{"state 1", "param " + config_ + "tekl_sdk_all_param.json",
                                        "resource " + config_ + "a.bin", "state 0"}));
    // The client is destroyed before the events are cleared, so no late event lands in the next
    // round, and the next Init finds no client in its way.
    upgrade_client_destroy();
    host_.events.clear();
  }
}

TEST_F(UpgradeClientTest, PeriodicChecksAndTheUnavailableStatus) {
  // An interval of 1 makes the periodic check fire every second, so the second request comes
  // without any action by the host.
  ASSERT_EQ(Init(Urls(), 1), 0);
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 2; }, 10)) << "the timer asks again";
  upgrade_client_change_status(UPGRADE_CLIENT_STATUS_UNAVAILABLE);
  // Gives a request already on its way time to be counted before the count is taken as the
  // reference.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  size_t before = server_.count();
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_REQUEST_PARAM, nullptr);
  // Longer than the interval of one second, so both the explicit request and at least one tick of
  // the timer would have shown.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  EXPECT_EQ(server_.count(), before) << "no request while unavailable";
  // Action 3 through do_action always means working.
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_SET_STATUS, "1");
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_REQUEST_PARAM, nullptr);
  ASSERT_TRUE(Eventually([&] { return server_.count() > before; }, 10));
}

TEST_F(UpgradeClientTest, AnAnswerForAnotherUserIsDropped) {
  std::vector<std::string> lines;
  std::mutex lines_mutex;
  struct Sink {
    std::vector<std::string>* lines;
    std::mutex* mutex;
  } sink{&lines, &lines_mutex};
  ota_sdk_set_log_callback(
      [](int, const char*, const char* text, void* user) {
        auto* s = static_cast<Sink*>(user);
        std::lock_guard<std::mutex> guard(*s->mutex);
        s->lines->push_back(text);
      },
      3, &sink);
  // Set before Init, so that the very first answer already carries the other user's id.
  server_.wrong_user = true;
  Offer("set-6", {});
  ASSERT_EQ(Init(Urls()), 0);
  // The drop raises no event for the host, so the log line is the sign that the answer arrived and
  // was looked at. Without it, the empty event list below would also fit an answer still on its
  // way.
  auto dropped = [&] {
    std::lock_guard<std::mutex> guard(lines_mutex);
    return std::count(
               lines.begin(), lines.end(),
               "[UpgradeClientWorker]:process_transport_receive_message failed, _userid:u-1, "
               "receive userid:intruder") > 0;
  };
  ASSERT_TRUE(Eventually(dropped));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(host_.Events().empty());
  EXPECT_FALSE(fs::exists(config_ + "tekl_sdk_all_param.json.tmp"));
  upgrade_client_destroy();
  ota_sdk_set_log_callback(nullptr, 0, nullptr);
}

TEST_F(UpgradeClientTest, AResourceThatCannotBePutInPlaceKeepsTheOldSet) {
  std::ofstream(root_ / "base" / "tekl_sdk_all_param.json")
      << Param("set-1", {{"a.bin", "old a"}, {"b.bin", "old b"}}).dump();
  std::string a = Body(900, 'a'), b = Body(900, 'b');
  Offer("set-7", {{"a.bin", a}, {"b.bin", b}});
  // One downloaded file goes missing before the files are put in place.
  host_.before_delivery = [this] { fs::remove(config_ + "b.bin.tmp"); };
  ASSERT_EQ(Init(Urls()), 0);
  ASSERT_TRUE(host_.WaitFor("error 6 resource file rename failed"));
  // The update is closed with state 0 before the error is reported, and neither the parameter file
  // nor a resource is announced.
  EXPECT_EQ(host_.Events(), (std::vector<std::string>{"state 1", "state 0",
                                                      "error 6 resource file rename failed"}));
  // Putting a set in place is all or nothing: a.bin was complete, yet it keeps its temporary name
  // because b.bin is missing.
  EXPECT_FALSE(fs::exists(config_ + "a.bin")) << "no resource replaced";
  EXPECT_TRUE(fs::exists(config_ + "a.bin.tmp"));
  EXPECT_FALSE(fs::exists(config_ + "tekl_sdk_all_param.json"));
  EXPECT_FALSE(fs::exists(config_ + "tekl_sdk_all_param.json.tmp"));
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 2; }));
  // Result 1 marks a failure, and it is reported for both files, since a.bin was not activated
  // either.
  EXPECT_EQ(server_.seen()[1].results,
            (std::vector<std::pair<std::string, int>>{{"logical_a.bin", 1}, {"logical_b.bin", 1}}))
      << "reported as failed";
}

TEST_F(UpgradeClientTest, HostDownloadListsThatAreTooLongOrWrongChangeNothing) {
  std::vector<std::string> lines;
  std::mutex lines_mutex;
  struct Sink {
    std::vector<std::string>* lines;
    std::mutex* mutex;
  } sink{&lines, &lines_mutex};
  ota_sdk_set_log_callback(
      [](int, const char*, const char* text, void* user) {
        auto* s = static_cast<Sink*>(user);
        std::lock_guard<std::mutex> guard(*s->mutex);
        s->lines->push_back(text);
      },
      3, &sink);
  ASSERT_EQ(Init(Urls()), 0);
  // The first request is awaited so that the second one counted below can be put down to the
  // action sent after the lists.
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 1; }));
  std::string huge = R"({"resource_param":[)";
  // Entries are added until the text reaches 20000 characters. It ends in a comma and the array is
  // left open, so it is both long and incomplete.
  while (huge.size() < 20000) {
    huge +=
        R"({"file_md5":"0cc175b9c0f1b6a831c399e269772661","file_name":"x.bin","file_url":"u"},)";
  }
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_DOWNLOAD, huge.c_str());
  // Each entry fails at a different point: the syntax, the type of the list, the types inside an
  // entry, and names that would lead out of the folder.
  const char* wrong[] = {
      "not json",
      R"({"resource_param":5})",
      R"({"resource_param":[1,{"file_name":7,"file_url":"u","file_md5":"m"}]})",
      R"({"resource_param":[{"file_name":"../escape","file_url":"https://b.x.com/k/..","file_md5":"0cc175b9c0f1b6a831c399e269772661"}]})",
      // A presigned address: its authorisation stays out of the log.
      R"({"resource_param":[{"file_name":"../x","file_url":"https://b.x.com/k/a.bin?authorization=presigned-s3cr3t&x-vkc-security-token=tok-s3cr3t","file_md5":"0cc175b9c0f1b6a831c399e269772661"}]})",
  };
  for (const char* text : wrong) upgrade_client_do_action(UPGRADE_CLIENT_ACTION_DOWNLOAD, text);
  // The worker is still there and answers the next action.
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_REQUEST_PARAM, nullptr);
  // A second request shows that the worker got through the lists and still takes actions.
  ASSERT_TRUE(Eventually([&] { return server_.count() >= 2; }));
  EXPECT_TRUE(host_.Events().empty());
  // "../escape" taken from the configuration folder would end up one level higher, directly in
  // root_.
  EXPECT_FALSE(fs::exists(root_ / "escape.tmp"));
  EXPECT_TRUE(downloads_.Gets().empty()) << "nothing was fetched";
  upgrade_client_destroy();
  ota_sdk_set_log_callback(nullptr, 0, nullptr);
  bool named = false;
  // Read without the lock, since the client is gone and the callback has been removed.
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    // The refused address has to appear with its authorization value masked; leaving the address
    // out altogether would not pass.
    named = named || line.find("authorization=***") != std::string::npos;
  }
  EXPECT_TRUE(named) << "the refused address is still named";
}

TEST(UpgradeClientApiTest, CallsBeforeInitAndBadIntervals) {
  std::vector<std::string> lines;
  ASSERT_EQ(ota_sdk_set_log_callback(
                [](int, const char*, const char* text, void* user) {
                  static_cast<std::vector<std::string>*>(user)->push_back(text);
                },
                3, &lines),
            0);
  upgrade_client_destroy();
  upgrade_client_do_action(UPGRADE_CLIENT_ACTION_NONE, nullptr);
  // Destroy and do_action log the same line when there is no client, one each, which makes 2.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[UpgradeClientWrapper]:upgrade client not init, please init"),
            2);
  MetaParam meta{};
  SdkUserInfo user{};
  ota_event_callback callbacks{};
  // Zero and negative intervals are refused, and so is 2147484: as milliseconds it is 2147484000,
  // above the 32-bit limit of 2147483647, while 2147483 seconds would still fit.
  for (int interval : {0, -1, 2147484}) {
    EXPECT_EQ(upgrade_client_init(meta, user, "{}", "", "", interval, callbacks, nullptr), -5);
  }
  // Passing no callback is accepted whatever the level, and it detaches the local vector before it
  // goes out of scope.
  EXPECT_EQ(ota_sdk_set_log_callback(nullptr, 3, nullptr), 0);
}

}  // namespace
}  // namespace upgrade_client
