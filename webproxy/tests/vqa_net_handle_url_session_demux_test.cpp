#include "webproxy/request_session/vqa_net_handle_url_session_demux.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/dispatch/queue.h"
#include "platform/foundation/private_functions.h"
#include "webproxy/test_tools/proxy_server_fixture.h"

namespace webproxy {
namespace {

using foundation::HTTPCookieStorage;
using foundation::URL;
using urlsession::DelegateMessage;
using urlsession::URLRequest;
using urlsession::URLSession;

URLRequest requestFor(const std::string& url, const std::string& method = "GET") {
  URLRequest r(URL::fromString(url));
  r.setHTTPMethod(method);
  return r;
}

// A client delegate that notes where each callback ran.
class Client : public urlsession::URLSessionDataDelegate {
 public:
  std::set<DelegateMessage> implemented = {DelegateMessage::kDidReceiveResponse, DelegateMessage::kDidReceiveData,
                                           DelegateMessage::kDidCompleteWithError, DelegateMessage::kSchemeUpgraded};
  bool respondsToMessage(DelegateMessage m) const override { return implemented.count(m) > 0; }
  void didReceiveResponse(URLSession&, const TaskPtr&, urlsession::ResponsePtr,
                          std::function<void(urlsession::URLSessionResponseDisposition)> completion) override {
    note("response");
    completion(urlsession::URLSessionResponseDisposition::kAllow);
  }
  void didReceiveData(URLSession&, const TaskPtr&, const std::string& data) override {
    std::lock_guard lock(mutex);
    body += data;
    threads.insert(std::this_thread::get_id());
  }
  void schemeUpgraded(URLSession&, const TaskPtr&, const URLRequest& upgraded, urlsession::RequestCompletion c) override {
    note("upgrade asked");
    c(upgraded);
  }
  void didCompleteWithError(URLSession&, const TaskPtr&, const std::optional<foundation::NSError>& e) override {
    note(e ? "error" : "finish");
    std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  }
  void note(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
    threads.insert(std::this_thread::get_id());
  }
  bool waitDone() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
  }
  bool isDone() {
    std::lock_guard lock(mutex);
    return done;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  std::set<std::thread::id> threads;
  std::string body;
  bool done = false;
};

class DemuxTest : public ::testing::Test {
 protected:
  DemuxTest() { HTTPCookieStorage::sharedHTTPCookieStorage().removeAll(); }
  urlsession::URLSessionConfiguration trusting() {
    auto config = urlsession::URLSessionConfiguration::defaultSessionConfiguration();
    config.additionalTrustAnchorsFile = server_.caFile();
    return config;
  }
  static proxy_test::ProxyServer server_;
};
proxy_test::ProxyServer DemuxTest::server_;

TEST_F(DemuxTest, InitialisersNameTheirSessionAndQueue) {
  auto plain = VQANetHandleURLSessionDemux::init();
  EXPECT_EQ(plain->session()->sessionDescription(), "VQANetHandleURLSessionDemux");
  EXPECT_EQ(plain->sessionDelegateQueue()->name(), "VQANetHandleURLSessionDemux");
  EXPECT_EQ(plain->sessionDelegateQueue()->maxConcurrentOperationCount(), 1);
  auto scheme = VQANetHandleURLSessionDemux::initWithConfigurationScheme(std::nullopt);
  EXPECT_EQ(scheme->session()->sessionDescription(), "QZPSchemeHandleURLSessionDemux");
  EXPECT_EQ(scheme->sessionDelegateQueue()->name(), "QZPSchemeHandleURLSessionDemux");
  EXPECT_EQ(scheme->sessionDelegateQueue()->maxConcurrentOperationCount(), 10);
  EXPECT_EQ(scheme->session()->delegateQueue(), scheme->sessionDelegateQueue());
  auto main = VQANetHandleURLSessionDemux::initWithConfigurationSchemeOnMainThread(std::nullopt);
  EXPECT_EQ(main->session()->sessionDescription(), "QZPSchemeHandleMainURLSessionDemux");
  EXPECT_EQ(main->sessionDelegateQueue(), nullptr);
  EXPECT_TRUE(main->session()->delegateQueue()->isMain());
  EXPECT_TRUE(main->userTrustDomainList().empty());
  EXPECT_EQ(main->dataTaskWithRequest(URLRequest(), std::make_shared<Client>(), {}, false), nullptr);
  EXPECT_EQ(main->taskCount(), 0u);
}

TEST_F(DemuxTest, EachTaskReachesItsOwnDelegateOnTheDelegateQueue) {
  auto demux = VQANetHandleURLSessionDemux::initWithConfigurationScheme(trusting());
  auto a = std::make_shared<Client>();
  auto b = std::make_shared<Client>();
  TaskPtr first = demux->dataTaskWithRequest(requestFor(server_.http("/big?size=3000")), a, {}, false);
  TaskPtr second = demux->dataTaskWithRequest(requestFor(server_.https("/echo")), b, {}, false);
  EXPECT_EQ(demux->taskInfoForTask(first)->delegate(), a);
  EXPECT_EQ(demux->taskCount(), 2u);
  first->resume();
  second->resume();
  ASSERT_TRUE(a->waitDone());
  ASSERT_TRUE(b->waitDone());
  EXPECT_EQ(a->body.size(), 3000u);
  EXPECT_EQ(nlohmann::json::parse(b->body)["method"], "GET");
  EXPECT_EQ(a->events, (std::vector<std::string>{"response", "finish"}));
  EXPECT_EQ(a->threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(demux->taskInfoForTask(first), nullptr);
  EXPECT_EQ(demux->taskCount(), 0u);
}

TEST_F(DemuxTest, DispatchedTasksWaitForTheirThreadToRunOneOfTheirModes) {
  auto demux = VQANetHandleURLSessionDemux::init();
  auto loop = foundation::RunLoop::currentRunLoop();

  auto client = std::make_shared<Client>();
  TaskPtr task = demux->dataTaskWithRequest(requestFor(server_.http("/echo")), client, {});
  task->resume();
  ASSERT_TRUE(loop->runModeUntil(foundation::NSDefaultRunLoopMode, [&] { return client->isDone(); },
                                 std::chrono::seconds(30)));
  EXPECT_EQ(client->threads, (std::set<std::thread::id>{std::this_thread::get_id()}));

  // Running another mode delivers nothing; the session has finished all the same.
  auto custom = std::make_shared<Client>();
  custom->implemented = {DelegateMessage::kDidCompleteWithError};
  TaskPtr second = demux->dataTaskWithRequest(requestFor(server_.http("/echo")), custom, {"custom"});
  second->resume();
  ASSERT_TRUE(loop->runModeUntil(foundation::NSDefaultRunLoopMode, [&] { return demux->taskCount() == 0; },
                                 std::chrono::seconds(30)));
  EXPECT_TRUE(custom->events.empty());
  ASSERT_TRUE(loop->runModeUntil("custom", [&] { return custom->isDone(); }, std::chrono::seconds(30)));
  EXPECT_EQ(custom->events, (std::vector<std::string>{"finish"}));
  EXPECT_EQ(demux->taskInfoForTask(second), nullptr);
}

TEST_F(DemuxTest, ADelegateThatImplementsNothingGetsThePlatformDefaults) {
  auto demux = VQANetHandleURLSessionDemux::initWithConfigurationScheme(trusting());
  auto silent = std::make_shared<Client>();
  silent->implemented = {};
  for (const std::string& url : {server_.http("/redirect?to=/cookies"), server_.https("/big?size=100")}) {
    TaskPtr task = demux->dataTaskWithRequest(requestFor(url), silent, {}, false);
    task->resume();
  }
  // The table empties as each task completes.
  ASSERT_TRUE(foundation::RunLoop::currentRunLoop()->runModeUntil(
      foundation::NSDefaultRunLoopMode, [&] { return demux->taskCount() == 0; }, std::chrono::seconds(30)));
  EXPECT_TRUE(silent->events.empty());
  EXPECT_TRUE(silent->body.empty());
  // The redirect was followed to the cookies it sets.
  EXPECT_EQ(HTTPCookieStorage::sharedHTTPCookieStorage().cookies().size(), 4u);
}

TEST_F(DemuxTest, SchemeUpgradesAskOnlyAboutGets) {
  ASSERT_TRUE(VQANetHandleURLSessionDemux::forwardsSchemeUpgrades());
  auto config = trusting();
  config.schemeUpgradeHosts = {{"localhost", uint16_t(server_.tlsPort())}};
  auto demux = VQANetHandleURLSessionDemux::initWithConfigurationScheme(config);
  struct Case {
    std::string method;
    bool implements;
    bool asked;
  };
  for (const Case& c : {Case{"GET", true, true}, Case{"POST", true, false}, Case{"GET", false, false}}) {
    SCOPED_TRACE(c.method + (c.implements ? " implementing" : " not implementing"));
    auto client = std::make_shared<Client>();
    if (!c.implements) client->implemented.erase(DelegateMessage::kSchemeUpgraded);
    TaskPtr task = demux->dataTaskWithRequest(requestFor(server_.http("/echo", "localhost"), c.method), client, {}, false);
    task->resume();
    ASSERT_TRUE(client->waitDone());
    EXPECT_EQ(client->events.front() == "upgrade asked", c.asked);
    EXPECT_EQ(client->events.back(), "finish");
    EXPECT_EQ(task->currentRequest().url()->scheme(), "https");
    EXPECT_EQ(nlohmann::json::parse(client->body)["method"], c.method);
  }
}

TEST_F(DemuxTest, MainQueueVariantCallsOnTheMainQueue) {
  dispatch::Queue main("main");
  dispatch::ScopedMainQueue scope(main);
  auto demux = VQANetHandleURLSessionDemux::initWithConfigurationSchemeOnMainThread(std::nullopt);
  auto client = std::make_shared<Client>();
  TaskPtr task = demux->dataTaskWithRequest(requestFor(server_.http("/echo")), client, {}, false);
  task->resume();
  ASSERT_TRUE(main.runUntil([&] { return client->isDone(); }, dispatch::Millis(30000)));
  EXPECT_EQ(client->threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
}

int fixedPriority = 0;
int priorityOf(const URLRequest&) { return fixedPriority; }

TEST(DemuxPriorityTest, ClampsTheRequestPriorityAndDefaultsWithoutTheEntryPoint) {
  const std::string& name = VQANetHandleURLSessionDemux::wkGetRequestPriority();
  ASSERT_FALSE(name.empty());
  URLRequest request(URL::fromString("http://example.test/"));
  EXPECT_FLOAT_EQ(VQANetHandleURLSessionDemux::getPriority(request), 0.5f);
  foundation::registerPrivateFunction(name, reinterpret_cast<void*>(&priorityOf));
  for (auto [given, expected] : std::vector<std::pair<int, float>>{{-3, 0}, {0, 0}, {1, 0.25f}, {3, 0.75f}, {4, 1}, {9, 1}}) {
    fixedPriority = given;
    EXPECT_FLOAT_EQ(VQANetHandleURLSessionDemux::getPriority(request), expected) << given;
  }
  foundation::registerPrivateFunction(name, nullptr);
}

}  // namespace
}  // namespace webproxy
