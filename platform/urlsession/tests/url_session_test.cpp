/*
 * Runs URL sessions against a test server and checks two things: what reached the server, which
 * its echo page returns as JSON, and which delegate callbacks came back in which order. A Recorder
 * is the delegate: callbacks fill it under its mutex while the test thread blocks in waitDone, so
 * a test puts a new Recorder in recorder_ before it makes its next session. Some tests answer
 * through a protocol class instead of the network. One test exits a child process to check the
 * order in which threads and exit handlers end, and the last two feed ResponseHead without a
 * session.
 */
#include "platform/urlsession/url_session.h"

#include "platform/urlsession/response_head.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <nlohmann/json.hpp>
#include <set>

#include "webproxy/test_tools/proxy_server_fixture.h"

namespace urlsession {
namespace {

using foundation::HTTPCookieStorage;
using foundation::HTTPURLResponse;
using foundation::URL;

URLRequest requestFor(const std::string& url, const std::string& method = "GET") {
  URLRequest r(URL::fromString(url));
  r.setHTTPMethod(method);
  return r;
}

// Records every callback; answers as the test set it up.
class Recorder : public URLSessionDataDelegate {
 public:
  // kSchemeUpgraded is left out, so a test that wants the upgrade report must insert it.
  std::set<DelegateMessage> implemented = {DelegateMessage::kWillPerformHTTPRedirection, DelegateMessage::kDidReceiveResponse,
                                           DelegateMessage::kDidReceiveData, DelegateMessage::kDidCompleteWithError,
                                           DelegateMessage::kDidFinishCollectingMetrics, DelegateMessage::kWillCacheResponse};
  bool followRedirects = true;
  URLSessionResponseDisposition disposition = URLSessionResponseDisposition::kAllow;
  // Called without the lock, so set it before the task starts.
  std::function<void(const TaskPtr&)> onData;

  bool respondsToMessage(DelegateMessage m) const override { return implemented.count(m) > 0; }
  // record takes the mutex itself, so it runs before the lock here. The completion runs after the
  // lock is freed; an empty answer refuses the redirect.
  void willPerformHTTPRedirection(URLSession&, const TaskPtr&, std::shared_ptr<const HTTPURLResponse> response,
                                  const URLRequest& proposed, RequestCompletion completion) override {
    record("redirect " + std::to_string(response->statusCode()) + " " + proposed.HTTPMethod() + " " +
           proposed.url()->absoluteString());
    {
      std::lock_guard lock(mutex);
      proposals.push_back(proposed);
    }
    completion(followRedirects ? std::optional<URLRequest>(proposed) : std::nullopt);
  }
  void didReceiveResponse(URLSession&, const TaskPtr&, ResponsePtr response,
                          std::function<void(URLSessionResponseDisposition)> completion) override {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    record("response " + std::to_string(http ? http->statusCode() : 0));
    {
      std::lock_guard lock(mutex);
      this->response = response;
    }
    completion(disposition);
  }
  // Neighbouring "data" events are merged into one, so the expected event lists don't depend on
  // how the transfer splits the body; pieces keeps the real number of calls.
  void didReceiveData(URLSession&, const TaskPtr& task, const std::string& data) override {
    {
      std::lock_guard lock(mutex);
      body += data;
      ++pieces;
      if (events.empty() || events.back() != "data") events.push_back("data");
    }
    // Runs outside the lock: a hook that cancels the task may lead back into the recorder, and the
    // mutex is not recursive.
    if (onData) onData(task);
  }
  void willCacheResponse(URLSession&, const TaskPtr&, std::shared_ptr<const CachedURLResponse> proposed,
                         std::function<void(std::shared_ptr<const CachedURLResponse>)> completion) override {
    record("cache " + std::to_string(proposed->data.size()));
    completion(proposed);
  }
  void didFinishCollectingMetrics(URLSession&, const TaskPtr&, const URLSessionTaskMetrics& m) override {
    record("metrics " + std::to_string(m.redirectCount));
  }
  // The event is recorded before done is set, so a test woken by waitDone finds "finish" or
  // "error" already in events. record has to come before the lock, as it takes the same mutex.
  void didCompleteWithError(URLSession&, const TaskPtr&, const std::optional<NSError>& e) override {
    record(e ? "error " + std::to_string(e->code) : "finish");
    std::lock_guard lock(mutex);
    done = true;
    error = e;
    changed.notify_all();
  }
  void record(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  }
  // False after 30 seconds without a completion. The condition also covers a task that completed
  // before the wait began, so no wake-up is lost.
  bool waitDone() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
  }

  // Guards the fields below while callbacks run. The tests read those fields unlocked after
  // waitDone, which relies on the completion being the last callback.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  std::vector<URLRequest> proposals;
  std::string body;
  int pieces = 0;
  ResponsePtr response;
  bool done = false;
  std::optional<NSError> error;
};

// The cookie storage is shared by the whole process, so the constructor empties it; otherwise a
// test would send or count the cookies of the one before it.
class URLSessionTest : public ::testing::Test {
 protected:
  URLSessionTest() { HTTPCookieStorage::sharedHTTPCookieStorage().removeAll(); }
  // Binds the session to the Recorder that recorder_ holds now; replacing recorder_ later doesn't
  // change an existing session's delegate. The server's CA file makes its certificate acceptable
  // over HTTPS.
  std::shared_ptr<URLSession> makeSession(URLSessionConfiguration config = URLSessionConfiguration::defaultSessionConfiguration()) {
    config.additionalTrustAnchorsFile = server_.caFile();
    return URLSession::sessionWithConfiguration(config, recorder_, nullptr);
  }
  // Starts the task and blocks until it completes. done stays true in a used Recorder, so a second
  // run on the same one would return at once with the old results.
  TaskPtr run(const std::shared_ptr<URLSession>& session, const URLRequest& request) {
    TaskPtr task = session->dataTaskWithRequest(request);
    task->resume();
    EXPECT_TRUE(recorder_->waitDone());
    return task;
  }
  nlohmann::json echoed() { return nlohmann::json::parse(recorder_->body); }

  static proxy_test::ProxyServer server_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};
proxy_test::ProxyServer URLSessionTest::server_;

// The first request fills the shared cookie storage from /cookies. The second uses a new session
// and has to send those cookies, which shows that they live in the storage and not in the session.
TEST_F(URLSessionTest, PostSendsBodyHeadersAndStoredCookiesInOrder) {
  auto session = makeSession();
  URLRequest seed = requestFor(server_.http("/cookies"));
  run(session, seed);
  recorder_ = std::make_shared<Recorder>();
  session = makeSession();

  URLRequest post = requestFor(server_.http("/echo"), "POST");
  // The explicit length 8 keeps the NUL and the "x" after it; built from the literal alone, the
  // string would end at "b=". The echo returns the body as Base64, so these bytes survive the
  // JSON.
  post.setHTTPBody(std::string("a=1&b=\0x", 8));
  post.setValueForHTTPHeaderField("text/plain", "Content-Type");
  TaskPtr task = run(session, post);
  ASSERT_FALSE(recorder_->error);
  auto json = echoed();
  EXPECT_EQ(json["method"], "POST");
  EXPECT_EQ(json["body"], "YT0xJmI9AHg=");
  EXPECT_EQ(json["content_type"], "text/plain");
  EXPECT_EQ(json["content_length"], "8");
  std::string cookie = json["cookie"];
  EXPECT_NE(cookie.find("session_id=s1"), std::string::npos);
  EXPECT_NE(cookie.find("persist=p1"), std::string::npos);
  EXPECT_NE(cookie.find("joined_a=1"), std::string::npos);
  EXPECT_NE(cookie.find("joined_b=2"), std::string::npos);
  // With an Expect header a client may hold the body back until the server sends an interim
  // answer.
  EXPECT_EQ(json["headers"].count("Expect"), 0u);
  EXPECT_EQ(recorder_->events.front(), "response 200");
  EXPECT_EQ(recorder_->events.back(), "finish");
  EXPECT_EQ(task->state(), URLSessionTaskState::kCompleted);
  EXPECT_EQ(*std::dynamic_pointer_cast<const HTTPURLResponse>(task->response())->httpVersion(), "HTTP/1.1");
}

// A body stream is read while the request goes out: as one body of the length
// the request declares, or in chunks when it declares none.
TEST_F(URLSessionTest, ABodyStreamIsSentAsItIsRead) {
  // Both passes send the same 13 bytes: 8 of "streamed", the NUL and 4 of "body". The declared
  // length has to match that count. Without it the server sees no Content-Length at all, while the
  // body must still arrive whole.
  for (bool declared : {false, true}) {
    SCOPED_TRACE(declared ? "declared length" : "chunks");
    recorder_ = std::make_shared<Recorder>();
    auto session = makeSession();
    URLRequest post = requestFor(server_.http("/echo"), "POST");
    post.setHTTPBodyStream(std::make_shared<foundation::DataInputStream>(std::string("streamed\0body", 13)));
    if (declared) post.setValueForHTTPHeaderField("13", "Content-Length");
    run(session, post);
    ASSERT_FALSE(recorder_->error);
    auto json = echoed();
    EXPECT_EQ(json["method"], "POST");
    EXPECT_EQ(json["body"], "c3RyZWFtZWQAYm9keQ==");
    if (declared) EXPECT_EQ(json["content_length"], "13");
    else EXPECT_TRUE(json["content_length"].is_null());
  }
}

// The stored cookie would suit this request, so the exact match on "page=2" proves that the
// request's own Cookie header replaces the stored ones and isn't merged with them. For the value
// with a line break, neither the second line nor X-Bad itself may arrive: the field is dropped
// whole, not cut at the break.
TEST_F(URLSessionTest, ARequestCookieHeaderIsSentAsGivenAndLineBreaksAreNot) {
  HTTPCookieStorage::sharedHTTPCookieStorage().setCookie(
      *foundation::HTTPCookie::cookieWithProperties({.name = "stored", .value = "1", .domain = "127.0.0.1", .path = "/"},
                                                 HTTPCookieStorage::sharedHTTPCookieStorage().now()));
  auto session = makeSession();
  URLRequest r = requestFor(server_.http("/echo"));
  r.setValueForHTTPHeaderField("page=2", "Cookie");
  r.setValueForHTTPHeaderField("x\r\nInjected: 1", "X-Bad");
  run(session, r);
  auto json = echoed();
  EXPECT_EQ(json["cookie"], "page=2");
  EXPECT_EQ(json["headers"].count("Injected"), 0u);
  EXPECT_EQ(json["headers"].count("X-Bad"), 0u);
}

// Each case makes one redirect and checks the request proposed to the delegate and what the target
// then received. 302 on POST and 303 on PUT turn into GET without a body; 307 and 308 repeat the
// method and the body.
TEST_F(URLSessionTest, RedirectsFollowOnlyTheAnsweredRequest) {
  struct Case {
    std::string name;
    int status;
    std::string method;
    std::string targetHost;
    bool follow;
    std::string expectedMethod;
    bool expectBody;
  };
  const std::vector<Case> cases = {
      {"302 POST becomes GET", 302, "POST", "127.0.0.1", true, "GET", false},
      {"303 PUT becomes GET", 303, "PUT", "127.0.0.1", true, "GET", false},
      {"307 POST keeps body", 307, "POST", "127.0.0.1", true, "POST", true},
      {"308 across hosts", 308, "POST", "localhost", true, "POST", true},
      {"not followed", 302, "GET", "127.0.0.1", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_ = std::make_shared<Recorder>();
    recorder_->followRedirects = c.follow;
    auto session = makeSession();
    std::string target = server_.http("/echo", c.targetHost);
    URLRequest r = requestFor(server_.http("/redirect?status=" + std::to_string(c.status) + "&to=" + target), c.method);
    r.setHTTPBody("payload");
    r.setValueForHTTPHeaderField("mine=1", "Cookie");
    run(session, r);
    ASSERT_FALSE(recorder_->error);
    // One proposal is expected even when the redirect is refused, since the delegate is asked
    // before its answer is known.
    ASSERT_EQ(recorder_->proposals.size(), 1u);
    // A refused redirect makes the 302 itself the final response: events[0] is the redirect
    // question, events[1] is "response 302", and the body is that of the redirect page.
    if (!c.follow) {
      EXPECT_EQ(recorder_->body, "moved");
      EXPECT_EQ(recorder_->events[1], "response 302");
      continue;
    }
    auto json = echoed();
    EXPECT_EQ(json["method"], c.expectedMethod);
    // The expected text is "payload" in Base64, as the echo page returns it.
    EXPECT_EQ(json["body"], c.expectBody ? "cGF5bG9hZA==" : "");
    // The page's cookie does not travel to another host.
    if (c.targetHost == "127.0.0.1") EXPECT_EQ(json["cookie"], "mine=1");
    else EXPECT_TRUE(json["cookie"].is_null());
    EXPECT_EQ(recorder_->events.back(), "finish");
    EXPECT_NE(std::find(recorder_->events.begin(), recorder_->events.end(), "metrics 1"), recorder_->events.end());
  }
}

// The first half lets a slow body of 4 times 1000 bytes run to its end; the second cancels from
// within the first data callback.
TEST_F(URLSessionTest, DataArrivesInPiecesAfterTheResponseAndCancelEndsWithMinus999) {
  auto session = makeSession();
  run(session, requestFor(server_.http("/slow?chunks=4&size=1000&ms=20")));
  EXPECT_EQ(recorder_->body.size(), 4000u);
  // Just a lower bound: the network may join chunks, so the exact number of pieces isn't fixed.
  EXPECT_GE(recorder_->pieces, 2);
  // The order is part of the check: the cache proposal comes after the data and holds all 4000
  // bytes, and the metrics come before the completion.
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"response 200", "data", "cache 4000", "metrics 0", "finish"}));

  recorder_ = std::make_shared<Recorder>();
  recorder_->onData = [](const TaskPtr& task) { task->cancel(); };
  auto second = makeSession();
  TaskPtr task = run(second, requestFor(server_.http("/slow?chunks=50&size=100&ms=20")));
  ASSERT_TRUE(recorder_->error);
  EXPECT_EQ(recorder_->error->code, foundation::NSURLErrorCancelled);
  // The full body would be 50 times 100, or 5000 bytes; fewer shows that the cancel stopped the
  // transfer and didn't just change the final error.
  EXPECT_LT(recorder_->body.size(), 5000u);
}

// Covers two early ends: the delegate refuses the body when the response arrives, and a task is
// cancelled before it was ever started. Both must still deliver a completion with the cancelled
// code, or a caller waiting for it would hang.
TEST_F(URLSessionTest, CancelledDispositionAndCancelBeforeResume) {
  recorder_->disposition = URLSessionResponseDisposition::kCancel;
  auto session = makeSession();
  run(session, requestFor(server_.http("/big?size=100000")));
  ASSERT_TRUE(recorder_->error);
  EXPECT_EQ(recorder_->error->code, foundation::NSURLErrorCancelled);
  // The server offers 100000 bytes, yet none may reach the delegate after a kCancel answer.
  EXPECT_TRUE(recorder_->body.empty());

  recorder_ = std::make_shared<Recorder>();
  auto second = makeSession();
  // run can't be used here, because it resumes the task first.
  TaskPtr task = second->dataTaskWithRequest(requestFor(server_.http("/echo")));
  task->cancel();
  ASSERT_TRUE(recorder_->waitDone());
  EXPECT_EQ(recorder_->error->code, foundation::NSURLErrorCancelled);
  task->resume();  // a completed task does not start again
  EXPECT_EQ(task->state(), URLSessionTaskState::kCompleted);
}

// The same server is asked twice over HTTPS, once with its CA file as an extra anchor and once
// without.
TEST_F(URLSessionTest, HttpsTrustsOnlyTheConfiguredAnchors) {
  auto session = makeSession();
  run(session, requestFor(server_.https("/echo")));
  ASSERT_FALSE(recorder_->error);
  EXPECT_EQ(echoed()["method"], "GET");

  recorder_ = std::make_shared<Recorder>();
  // Made directly and not through makeSession, which would add the CA file and let the request
  // succeed.
  auto untrusted = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), recorder_, nullptr);
  TaskPtr task = untrusted->dataTaskWithRequest(requestFor(server_.https("/echo")));
  task->resume();
  ASSERT_TRUE(recorder_->waitDone());
  ASSERT_TRUE(recorder_->error);
  EXPECT_EQ(recorder_->error->code, foundation::NSURLErrorServerCertificateUntrusted);
}

// A refused connection and an unknown scheme both end as an error through the delegate. A request
// without a URL is different: no task is made, so callers have to check for null.
TEST_F(URLSessionTest, TransportErrorsAndUnsupportedSchemes) {
  auto session = makeSession();
  // Port 1 is privileged; nothing of the tests listens there.
  run(session, requestFor("http://127.0.0.1:1/echo"));
  ASSERT_TRUE(recorder_->error);
  EXPECT_EQ(recorder_->error->code, foundation::NSURLErrorCannotConnectToHost);

  recorder_ = std::make_shared<Recorder>();
  auto second = makeSession();
  run(second, requestFor("ftp://127.0.0.1/x"));
  ASSERT_TRUE(recorder_->error);
  EXPECT_EQ(recorder_->error->code, foundation::NSURLErrorUnsupportedURL);
  EXPECT_EQ(second->dataTaskWithRequest(URLRequest()), nullptr);
}

// A host protocol that sees every request and answers those for /answered.
class HostProtocol : public URLProtocolClass {
 public:
  // The URL is noted before the decision, so seen also lists requests this class declines. The
  // lock is needed because the session asks from a thread of its own while the test reads the
  // list.
  bool canInitWithRequest(const URLRequest& request) override {
    std::lock_guard lock(mutex);
    seen.push_back(request.url()->absoluteString());
    return request.url()->path() == "/answered";
  }
  void startLoading(const URLRequest& request, std::shared_ptr<URLProtocolClient> client) override {
    // The Set-Cookie field lets the test check that cookies from a protocol's answer are stored as
    // those from the network are.
    HeaderFields headers{{"Content-Type", "text/plain"}, {"Set-Cookie", "fromprotocol=1; Path=/"}};
    client->didReceiveResponse(std::make_shared<HTTPURLResponse>(*request.url(), 201, "HTTP/1.1", headers));
    client->didLoadData("from ");
    client->didLoadData("the host");
    client->didFinishLoading();
  }
  std::mutex mutex;
  std::vector<std::string> seen;
  using HeaderFields = foundation::HeaderFields;
};

// One protocol object serves both sessions, so seen runs on across them. The first request is
// answered by the protocol; the next two are declined and go to the server.
TEST_F(URLSessionTest, ProtocolClassesSeeEveryRequestAndMayAnswer) {
  auto protocol = std::make_shared<HostProtocol>();
  auto config = URLSessionConfiguration::defaultSessionConfiguration();
  config.protocolClasses = {protocol};
  auto session = makeSession(config);
  run(session, requestFor(server_.http("/answered")));
  EXPECT_EQ(recorder_->body, "from the host");
  EXPECT_EQ(recorder_->events.front(), "response 201");
  // The storage started empty, so the one cookie is the protocol's own.
  EXPECT_EQ(HTTPCookieStorage::sharedHTTPCookieStorage().cookies().size(), 1u);

  recorder_ = std::make_shared<Recorder>();
  auto second = makeSession(config);
  run(second, requestFor(server_.http("/redirect?to=/echo")));
  EXPECT_EQ(echoed()["method"], "GET");
  std::lock_guard lock(protocol->mutex);
  // The redirect's target is offered to the protocol as a request of its own, which is why
  // /redirect and /echo both appear.
  EXPECT_EQ(protocol->seen, (std::vector<std::string>{server_.http("/answered"), server_.http("/redirect?to=/echo"),
                                                      server_.http("/echo")}));
}

// Answers the private upgrade report, and nothing it does not implement.
class Upgrader : public Recorder {
 public:
  // Stays empty when the session asks nothing, which the test needs to tell "not asked" from
  // "asked and agreed".
  std::optional<std::string> asked;
  void schemeUpgraded(URLSession&, const TaskPtr&, const URLRequest& upgraded, RequestCompletion completion) override {
    asked = upgraded.url()->absoluteString();
    completion(upgraded);
  }
};

// The request names plain HTTP on a listed host, so the session must move it to HTTPS on the
// listed port with path and query kept. The echo then succeeds because makeSession trusts the
// server's certificate.
TEST_F(URLSessionTest, ListedHostsAreUpgradedAndTheDelegateIsAskedWhenItListens) {
  auto config = URLSessionConfiguration::defaultSessionConfiguration();
  // Pairs the host with the port for HTTPS; the server's TLS port must be given, since it isn't
  // the port of the original URL.
  config.schemeUpgradeHosts = {{"localhost", uint16_t(server_.tlsPort())}};
  auto upgrader = std::make_shared<Upgrader>();
  upgrader->implemented.insert(DelegateMessage::kSchemeUpgraded);
  recorder_ = upgrader;
  auto session = makeSession(config);
  TaskPtr task = run(session, requestFor(server_.http("/echo?x=1", "localhost")));
  ASSERT_FALSE(recorder_->error);
  EXPECT_EQ(upgrader->asked, server_.https("/echo?x=1", "localhost"));
  EXPECT_EQ(task->currentRequest().url()->scheme(), "https");

  // Not listed: left alone, nothing asked.
  upgrader = std::make_shared<Upgrader>();
  upgrader->implemented.insert(DelegateMessage::kSchemeUpgraded);
  recorder_ = upgrader;
  auto second = makeSession(config);
  run(second, requestFor(server_.http("/echo")));
  EXPECT_FALSE(upgrader->asked);
}

// Shows the defaults for messages a delegate doesn't implement: the redirect is followed and the
// response accepted unasked. The 4 stored cookies prove that /cookies was reached, as the events
// hold just the completion.
TEST_F(URLSessionTest, ADelegateThatImplementsNothingStillRunsToTheEnd) {
  auto silent = std::make_shared<Recorder>();
  silent->implemented = {DelegateMessage::kDidCompleteWithError};
  recorder_ = silent;
  auto session = makeSession();
  run(session, requestFor(server_.http("/redirect?to=/cookies")));
  EXPECT_FALSE(recorder_->error);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"finish"}));
  EXPECT_EQ(HTTPCookieStorage::sharedHTTPCookieStorage().cookies().size(), 4u);
}

// The last reference to a session may go on its delegate queue's thread (the
// block that holds it returns) while the process exits. The session's thread
// holds the TLS library's per-thread state, which that library frees only for
// threads that end before its own exit handler: exit must wait for it.
std::atomic<bool> engineThreadEnded{false};

// Left on the session's thread; its slow end keeps that thread alive.
struct SlowThreadEnd {
  // The flag is set after the sleep, so an exit that doesn't wait for the thread finds it still
  // false.
  ~SlowThreadEnd() {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engineThreadEnded = true;
  }
};

// Answers every request itself, so the exit test needs no server.
class AnswersOnTheSessionThread : public URLProtocolClass {
 public:
  bool canInitWithRequest(const URLRequest&) override { return true; }
  void startLoading(const URLRequest& request, std::shared_ptr<URLProtocolClient> client) override {
    // Built when the session's thread first passes here and destroyed when that thread ends, which
    // ties the slow destructor to exactly that thread.
    thread_local SlowThreadEnd slow;
    (void)&slow;
    client->didReceiveResponse(std::make_shared<HTTPURLResponse>(*request.url(), 200, "HTTP/1.1", foundation::HeaderFields{}));
    client->didFinishLoading();
  }
};

// State shared by the delegate, the test's main thread and an exit handler. It's global because
// std::atexit takes a plain function, which can't capture locals.
std::mutex latchMutex;
std::condition_variable latchChanged;
bool completed = false, released = false;

// Holds the session (through the block that calls it) until released.
class HoldsTheSession : public URLSessionDataDelegate {
 public:
  bool respondsToMessage(DelegateMessage m) const override { return m == DelegateMessage::kDidCompleteWithError; }
  // Reports that the completion arrived, then keeps the delegate queue's thread inside this call.
  // wait frees latchMutex while it blocks, so the exit handler can take it to set released.
  void didCompleteWithError(URLSession&, const TaskPtr&, const std::optional<NSError>&) override {
    std::unique_lock lock(latchMutex);
    completed = true;
    latchChanged.notify_all();
    latchChanged.wait(lock, [] { return released; });
  }
};

// Runs in a child process and ends it: code 0 when the session's thread ended before the check, 3
// when it didn't. The order of the steps is the test, so queue, check, session and release handler
// must be registered in this sequence.
void exitWhileASessionEndsOnItsDelegateQueue() {
  // Exit handlers run in reverse: the delegate queue's handler (registered by
  // the first queue) comes after the check, and the TLS library's and the
  // sessions' (registered by the first session) before it.
  auto queue = std::make_shared<foundation::OperationQueue>("delegate", 1);
  // _exit ends the process on the spot, so handlers registered earlier, the delegate queue's among
  // them, no longer run and can't change the result.
  std::atexit([] { _exit(engineThreadEnded ? 0 : 3); });
  auto config = URLSessionConfiguration::defaultSessionConfiguration();
  config.protocolClasses = {std::make_shared<AnswersOnTheSessionThread>()};
  auto session = URLSession::sessionWithConfiguration(config, std::make_shared<HoldsTheSession>(), queue);
  TaskPtr task = session->dataTaskWithRequest(requestFor("http://127.0.0.1:1/answered"));
  task->resume();
  {
    std::unique_lock lock(latchMutex);
    // Waits until the delegate is inside its blocked call; the references can then be dropped here
    // while that call still holds the session.
    latchChanged.wait(lock, [] { return completed; });
  }
  // Gives up this thread's references, so that the last one to the session goes on the delegate
  // queue's thread.
  task.reset();
  session.reset();
  queue.reset();
  // Registered last, so it runs first at exit: it frees the blocked delegate just before the
  // handlers of the session and the TLS library run.
  std::atexit([] {
    {
      std::lock_guard lock(latchMutex);
      released = true;
    }
    latchChanged.notify_all();
    // The session now ends on the delegate queue's thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  });
  std::exit(0);
}

// The "threadsafe" style starts the test binary anew for the child, so no earlier test has made a
// queue or a session there. The handler order depends on this, because the first queue and the
// first session register theirs.
TEST(URLSessionExitTest, ExitWaitsForASessionThreadThatAnotherThreadEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWhileASessionEndsOnItsDelegateQueue(), ::testing::ExitedWithCode(0), "");
}

// Feeds whole heads line by line and checks which line ends them, the status and the joined
// fields.
TEST(ResponseHeadTest, ReadsTheFinalHeadLineByLine) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    int endsAt;  // index of the line that ends the head, -1 for none
    int status;
    foundation::HeaderFields headers;
  };
  // Two traces: " : x" is trimmed to ": x", whose colon stands at position 0, so the line is
  // dropped. In the interim case the blank line at index 2 comes with status 100 and ends nothing;
  // the 204 line then clears X-A, and index 4 ends the head.
  const std::vector<Case> cases = {
      {"plain", {"HTTP/1.1 200 OK\r\n", "Content-Type: text/plain\r\n", "\r\n"}, 2, 200,
       {{"Content-Type", "text/plain"}}},
      {"interim head forgotten", {"HTTP/1.1 100 Continue\r\n", "X-A: 1\r\n", "\r\n", "HTTP/1.1 204 No\r\n", "\r\n"}, 4,
       204, {}},
      {"repeats joined whatever their case",
       {"HTTP/2 200\r\n", "Set-Cookie: a=1\r\n", "set-cookie: b=2\r\n", "\r\n"}, 3, 200,
       {{"Set-Cookie", "a=1, b=2"}}},
      {"lines without a name dropped", {"HTTP/1.1 302 Found\r\n", "no colon\r\n", " : x\r\n", "Location:  /n \r\n", "\r\n"},
       4, 302, {{"Location", "/n"}}},
      {"no status", {"HTTP/1.1 abc\r\n", "\r\n"}, -1, 0, {}},
      {"repeats joined in arrival order under the first spelling",
       {"HTTP/1.1 200 OK\r\n", "x-b: 1\r\n", "X-A: 1\r\n", "X-B: 2\r\n", "x-a: 2\r\n",
        "X-a: 3\r\n", "Via: p\r\n", "x-B: 3\r\n", "\r\n"},
       8, 200, {{"X-A", "1, 2, 3"}, {"x-b", "1, 2, 3"}, {"Via", "p"}}},
      {"an interim head's names forgotten",
       {"HTTP/1.1 103 Early Hints\r\n", "Link: </a>\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
        "link: </b>\r\n", "LINK: </c>\r\n", "\r\n"},
       6, 200, {{"link", "</b>, </c>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResponseHead head;
    // Keeps the first line for which feed returned true; -1 remains when none did, as with the
    // status "abc".
    int endedAt = -1;
    for (size_t i = 0; i < c.lines.size(); ++i)
      if (head.feed(c.lines[i]) && endedAt < 0) endedAt = int(i);
    EXPECT_EQ(endedAt, c.endsAt);
    EXPECT_EQ(head.status, c.status);
    EXPECT_EQ(head.headers, c.headers);
  }
}

// A server may send thousands of lines; each name, in any case, keeps one entry.
TEST(ResponseHeadTest, ManyLinesKeepOneEntryPerName) {
  // Each pass adds one of 1000 H names and one repeated name, so 3000 passes leave 1001 entries
  // and three values for each H name. Pass 0 writes "REP", which stays the key although odd passes
  // write "rep"; the values must join in order as "0, 1, 2" and so on.
  ResponseHead head;
  head.feed("HTTP/1.1 200 OK\r\n");
  std::string joined;
  for (int i = 0; i < 3000; ++i) {
    head.feed("H" + std::to_string(i % 1000) + ": v\r\n");
    head.feed((i % 2 ? "rep: " : "REP: ") + std::to_string(i) + "\r\n");
    joined += (i ? ", " : "") + std::to_string(i);
  }
  EXPECT_TRUE(head.feed("\r\n"));
  ASSERT_EQ(head.headers.size(), 1001u);
  EXPECT_EQ(head.headers.at("REP"), joined);
  EXPECT_EQ(head.headers.at("H999"), "v, v, v");
  // Lookup in headers minds the case, so a second entry under "rep" would show up here.
  EXPECT_EQ(head.headers.count("rep"), 0u);
}

}  // namespace
}  // namespace urlsession
