// The newer scheme handler against the loopback server: loads handed over
// by the engine driver, re-issued through the shared session, answered back.
#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/channels/testing/allocation_limit.h"
#include "platform/foundation/ns_exception.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
#include "webproxy/request_session/vqa_net_handle_url_session_demux.h"
#include "webproxy/tests/proxy_test_support.h"
#include "webproxy/wk_net_handle/qzp_wk_js_message_manager.h"

namespace webproxy {
namespace {

using foundation::Dictionary;
using foundation::HTTPURLResponse;
using foundation::URL;
using foundation::URLRequest;
using foundation::Value;
using test::server;

Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return Value(d);
}

URLRequest requestFor(const std::string& url, const std::string& method = "GET") {
  URLRequest r(URL::fromString(url));
  r.setHTTPMethod(method);
  return r;
}

class Host : public QZPWKWebViewDelegate {
 public:
  std::optional<bool> bodyChoice;
  std::optional<bool> caculateForbodyLost() override { return bodyChoice; }
};

class SchemeHandlerTest : public ::testing::Test {
 protected:
  SchemeHandlerTest() {
    server();
    foundation::HTTPCookieStorage::sharedHTTPCookieStorage().removeAll();
    QZPWKPostDataManager::sharedInstance().resetForTesting();
    handler_->setUrlProtocolClassArray({test::HostProtocol::shared()});
    QZPBASEWKWebView::initialize();
    webkit::WKWebViewConfiguration config;
    config.setURLSchemeHandlerForURLScheme(handler_, "http");
    config.setURLSchemeHandlerForURLScheme(handler_, "https");
    webView_ = std::make_shared<webkit::WKWebView>(config);
    handler_->setWebView(webView_);
    handler_->delegate = host_;
    main_.sync([&] { QZPWKJSMessageManager::registerJSHandlerInWithUserContentController(*webView_, webView_->userContentController()); });
    driver_ = std::make_unique<webkit::WKEngineDriver>(webView_);
  }
  ~SchemeHandlerTest() override { QZPWKPostDataManager::sharedInstance().resetForTesting(); }

  // What the page script posts before the engine starts the load.
  void postBody(const std::string& page, Value body) {
    ASSERT_TRUE(driver_->postMessage("HSWebProxyBridge", body, page));
  }

  SchemeTaskPtr load(URLRequest request, bool mainDocument = false) {
    auto task = driver_->startTask(std::move(request), mainDocument);
    EXPECT_TRUE(task);
    EXPECT_TRUE(task->waitEnded());
    return task;
  }

  test::ScriptBundle bundle_;
  test::MainThread main_;
  std::shared_ptr<Host> host_ = std::make_shared<Host>();
  std::shared_ptr<QZPWKURLSESchemeHandler> handler_ = QZPWKURLSESchemeHandler::init();
  std::shared_ptr<webkit::WKWebView> webView_;
  std::unique_ptr<webkit::WKEngineDriver> driver_;
};

TEST_F(SchemeHandlerTest, PostGetsItsBodyCookieAndLengthBackFromThePage) {
  for (bool https : {false, true}) {
    SCOPED_TRACE(https ? "https" : "http");
    QZPWKPostDataManager::sharedInstance().resetForTesting();
    std::string url = https ? server().https("/echo?form=1") : server().http("/echo?form=1");
    postBody(url, dict({{"url", url}, {"enctype", "application/x-www-form-urlencoded"},
                        {"data", dict({{"name", "a%20b"}, {"n", "2"}})}, {"requestType", 2}, {"cookie", "pc=1"}}));
    auto task = load(requestFor(url, "POST"));
    ASSERT_TRUE(task->finished());
    auto echo = test::echoed(task->data());
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(test::bodyOf(echo), "name=a%20b&n=2");
    EXPECT_EQ(echo["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(echo["content_length"], "14");
    EXPECT_EQ(echo["cookie"], "pc=1");
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(task->response());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_TRUE(test::HostProtocol::shared()->saw(url));
    // The record was consumed: a second POST goes out bare.
    auto again = load(requestFor(url, "POST"));
    EXPECT_EQ(test::bodyOf(test::echoed(again->data())), "");
  }
  EXPECT_TRUE(test::eventually([&] { return handler_->schemeTaskCount() == 0; }));
}

// The page script posts the request's URL as encodeURIComponent gives it.
std::string encodeURIComponent(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(char(c)) != std::string_view::npos) {
      out += char(c);
    } else {
      out += '%';
      out += "0123456789ABCDEF"[c >> 4];
      out += "0123456789ABCDEF"[c & 15];
    }
  }
  return out;
}

// A URL may hold escapes that are not UTF-8 once decoded (a query a GBK page
// escaped), a "%" escaped itself, or a "+": the body filed under its text
// goes out with the request of that text, whole, sliced or announced first.
TEST_F(SchemeHandlerTest, ABodyFindsItsRequestWhateverEscapesItsUrlHolds) {
  const std::vector<std::string> queries = {"q=%D6%D0%CE%C4", "q=50%25&r=a+b", "q=%E4%B8%AD"};
  for (const auto& query : queries) {
    for (const std::string kind : {"whole", "sliced", "delayed"}) {
      SCOPED_TRACE(query + " " + kind);
      const std::string url = server().http("/echo?" + kind + "&" + query);
      const std::string posted = encodeURIComponent(url);
      SchemeTaskPtr task;
      if (kind == "whole") {
        postBody(url, dict({{"url", posted}, {"enctype", "text/plain"}, {"data", "body"}}));
        task = load(requestFor(url, "POST"));
      } else if (kind == "sliced") {
        for (const char* piece : {"bo", "dy"})
          postBody(url, dict({{"url", posted}, {"slice", true}, {"requestDataComplete", false}, {"data", piece}}));
        postBody(url, dict({{"url", posted}, {"slice", true}, {"requestDataComplete", true}, {"enctype", "text/plain"}}));
        task = load(requestFor(url, "POST"));
      } else {
        postBody(url, dict({{"url", posted}, {"delay", true}}));
        task = driver_->startTask(requestFor(url, "POST"));
        handler_->serialQueue().sync([] {});
        EXPECT_FALSE(task->ended()) << "parked until its body comes";
        postBody(url, dict({{"url", posted}, {"enctype", "text/plain"}, {"data", "body"}}));
        ASSERT_TRUE(task->waitEnded());
      }
      ASSERT_TRUE(task->finished());
      auto echo = test::echoed(task->data());
      EXPECT_EQ(echo["path"], "/echo?" + kind + "&" + query);
      EXPECT_EQ(test::bodyOf(echo), "body");
    }
  }
}

// Text slices that memory cannot hold: that POST fails, the pieces after the failure are not
// gathered into a cut body, and the process goes on to the next POST.
TEST_F(SchemeHandlerTest, ABodyTooLargeToHoldFailsItsRequestAndTheNextGoesThrough) {
  const std::string url = server().http("/echo?slices=1");
  const std::string piece(256 << 10, 'p');
  channels::testing::ScopedAllocationLimit limit(2 << 20);
  for (int i = 0; i < 40; ++i) {
    postBody(url, dict({{"url", url}, {"slice", true}, {"requestDataComplete", false},
                        {"data", piece}}));
  }
  postBody(url, dict({{"url", url}, {"slice", true}, {"requestDataComplete", true},
                      {"enctype", "text/plain"}}));
  EXPECT_GT(limit.refused(), 0u);
  auto failed = load(requestFor(url, "POST"));
  ASSERT_TRUE(failed->error());
  EXPECT_EQ(failed->error()->code, foundation::NSURLErrorDataLengthExceedsMaximum);
  EXPECT_FALSE(failed->finished());

  postBody(url, dict({{"url", url}, {"enctype", "text/plain"}, {"data", "small"}}));
  auto next = load(requestFor(url, "POST"));
  ASSERT_TRUE(next->finished());
  EXPECT_EQ(test::bodyOf(test::echoed(next->data())), "small");
}

TEST_F(SchemeHandlerTest, DataComesInPiecesAndTheHostProtocolMayAnswer) {
  auto big = load(requestFor(server().http("/slow?chunks=5&size=2000&ms=10")));
  EXPECT_EQ(big->data().size(), 10000u);
  EXPECT_GE(big->dataPieces().size(), 2u);
  EXPECT_TRUE(big->finished());

  auto answered = load(requestFor(server().http("/answered-by-host")));
  EXPECT_EQ(answered->data(), "host answer");
}

// The web view may let its handler go while a load is still being started: the
// start block then holds the last reference, and the handler goes on its own
// queue's thread, with the process going on.
TEST_F(SchemeHandlerTest, AHandlerLetGoWhileItStartsALoadGoesOnItsOwnQueue) {
  const std::string url = server().http("/echo?let-go=1");
  // The start then ends there, with no data task to hold the handler.
  QZPWKPostDataManager::sharedInstance().setBodyLostForURL(url);
  std::promise<void> gate;
  handler_->serialQueue().async([opened = gate.get_future().share()] { opened.wait(); });
  auto task = driver_->startTask(requestFor(url, "POST"));
  std::weak_ptr<QZPWKURLSESchemeHandler> weak = handler_;
  driver_.reset();
  webView_.reset();
  // Checked before the last reset: a handler that went here would wait for its gated queue.
  ASSERT_EQ(weak.use_count(), 2) << "the test's and the start block's";
  handler_.reset();
  gate.set_value();
  ASSERT_TRUE(task->waitEnded());
  EXPECT_EQ(task->error()->code, foundation::NSURLErrorDataLengthExceedsMaximum);
  EXPECT_TRUE(test::eventually([&] { return weak.expired(); }));
}

TEST_F(SchemeHandlerTest, ResponseCookiesReachTheStoreAndThePage) {
  auto task = load(requestFor(server().http("/cookies")), true);
  ASSERT_TRUE(task->finished());
  main_.flush();
  bool persisted = false;
  for (const auto& c : webkit::WKWebsiteDataStore::defaultDataStore().httpCookieStore().allCookies())
    persisted |= c.name() == "persist";
  EXPECT_TRUE(persisted);
  bool scripted = false;
  for (const auto& script : webView_->evaluatedScripts()) scripted |= script.find("session_id") != std::string::npos;
  EXPECT_TRUE(scripted);
}

TEST_F(SchemeHandlerTest, ADelayedBodyHoldsTheLoadUntilItArrives) {
  std::string url = server().http("/echo?late=1");
  postBody(url, dict({{"url", url}, {"delay", "true"}}));
  auto task = driver_->startTask(requestFor(url, "POST"));
  handler_->serialQueue().sync([] {});
  EXPECT_EQ(handler_->schemeTaskCount(), 0u);  // no data task yet
  EXPECT_FALSE(task->ended());
  postBody(url, dict({{"url", url}, {"enctype", "text/plain"}, {"data", "late body"}}));
  ASSERT_TRUE(task->waitEnded());
  EXPECT_EQ(test::bodyOf(test::echoed(task->data())), "late body");
}

TEST_F(SchemeHandlerTest, TheHostMayTurnBodyRestoringOff) {
  struct Case {
    std::optional<bool> choice;
    bool lost;
    std::string body;
  };
  // Turned off, even a body the store lost leaves the request as the engine gave it.
  for (const Case& c : {Case{false, false, ""}, Case{true, false, "k=v"}, Case{false, true, ""}}) {
    SCOPED_TRACE(std::string(c.choice.value() ? "calculate" : "off") + (c.lost ? " lost" : ""));
    host_->bodyChoice = c.choice;
    std::string url = server().http("/echo?choice=" + std::to_string(*c.choice) + "&lost=" + std::to_string(c.lost));
    if (c.lost) QZPWKPostDataManager::sharedInstance().setBodyLostForURL(url);
    else postBody(url, dict({{"url", url}, {"enctype", "application/x-www-form-urlencoded"}, {"data", dict({{"k", "v"}})}}));
    auto task = load(requestFor(url, "POST"));
    ASSERT_TRUE(task->finished());
    EXPECT_EQ(test::bodyOf(test::echoed(task->data())), c.body);
  }
}

TEST_F(SchemeHandlerTest, RedirectsOfTheMainDocument) {
  struct Case {
    std::string name;
    bool mainDocument;
    std::string targetHost;
    bool reports;
    bool mainDocHeader;
  };
  const std::vector<Case> cases = {
      {"main document across hosts", true, "localhost", true, true},
      {"main document within the host", true, "127.0.0.1", true, false},
      {"sub-resource", false, "localhost", true, false},
      {"task without the report", true, "localhost", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    handler_->setWebcoreUA(std::nullopt);
    handler_->setMainDocURL(std::nullopt);
    std::string target = server().http("/echo?to=" + c.targetHost, c.targetHost);
    std::string start = server().http("/redirect?status=302&to=" + target);
    URLRequest request = requestFor(start);
    request.setValueForHTTPHeaderField("Velacord-UA", "User-Agent");
    if (!c.mainDocument) main_.sync([&] { webView_->setURL(URL::fromString(server().http("/page"))); });
    auto task = driver_->startTask(request, c.mainDocument, c.reports);
    ASSERT_TRUE(task->waitEnded());
    auto echo = test::echoed(task->data());
    EXPECT_EQ(echo["headers"].contains("QZMainDoc"), c.mainDocHeader);
    if (c.mainDocHeader) EXPECT_EQ(echo["headers"]["QZMainDoc"], "true");
    EXPECT_EQ(task->redirections().size(), c.reports ? 1u : 0u);
    if (c.mainDocument && c.reports) EXPECT_EQ(handler_->mainDocURL()->absoluteString(), target);
    if (!c.reports) EXPECT_EQ(handler_->mainDocURL()->absoluteString(), start);
    EXPECT_EQ(echo["headers"]["User-Agent"], "Velacord-UA");
  }
}

// The engine stamps its own user agent on the loads it hands over: the first
// main document's is kept and goes with a redirect that crosses hosts.
TEST_F(SchemeHandlerTest, TheEnginesUserAgentFollowsTheMainDocument) {
  handler_->setWebcoreUA(std::nullopt);
  handler_->setMainDocURL(std::nullopt);
  std::string target = server().http("/echo?ua=1", "localhost");
  auto task = driver_->startTask(requestFor(server().http("/redirect?status=302&to=" + target)), true);
  ASSERT_TRUE(task->waitEnded() && task->finished());
  EXPECT_EQ(handler_->webcoreUA(), std::optional<std::string>(webkit::kEngineUserAgent));
  auto echo = test::echoed(task->data());
  EXPECT_EQ(echo["headers"]["User-Agent"], webkit::kEngineUserAgent);
  EXPECT_EQ(echo["headers"]["QZMainDoc"], "true");
}

TEST_F(SchemeHandlerTest, ARedirectedPostKeepsTheProposedRequest) {
  std::string target = server().http("/echo?after=307");
  std::string url = server().http("/redirect?status=307&to=" + target);
  postBody(url, dict({{"url", url}, {"enctype", "text/plain"}, {"data", "kept"}}));
  auto task = load(requestFor(url, "POST"));
  auto echo = test::echoed(task->data());
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(test::bodyOf(echo), "kept");
}

TEST_F(SchemeHandlerTest, AStoppedTaskIsCancelledOnItsNextHandOver) {
  auto task = driver_->startTask(requestFor(server().http("/slow?chunks=200&size=100&ms=20")));
  ASSERT_TRUE(test::eventually([&] { return !task->data().empty(); }));
  driver_->stopTask(task);
  // The next piece raises and cancels; the cancel's failure raises again; the entry goes.
  ASSERT_TRUE(test::eventually([&] { return handler_->schemeTaskCount() == 0; }));
  EXPECT_GE(task->refusals(), 2);
  EXPECT_FALSE(task->ended());
  EXPECT_LT(task->data().size(), 20000u);
}

TEST_F(SchemeHandlerTest, ResponsesAreRebuiltForTheWebView) {
  struct Case {
    std::string path;
    std::string upper;  // "Content-Type" afterwards, "" when absent
    std::string lower;  // "content-type" afterwards
  };
  const std::vector<Case> cases = {
      {"/heic", "image/jpeg", ""},
      {"/lowertype?value=image/heic", "image/jpeg", "image/heic"},
      {"/lowertype?value=text/css", "", "text/css"},
      {"/echo", "application/json", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto task = load(requestFor(server().http(c.path)));
    auto response = std::dynamic_pointer_cast<const HTTPURLResponse>(task->response());
    ASSERT_TRUE(response && response->allHeaderFields());
    const auto& h = *response->allHeaderFields();
    EXPECT_EQ(h.count("Content-Type") ? h.at("Content-Type") : "", c.upper);
    EXPECT_EQ(h.count("content-type") ? h.at("content-type") : "", c.lower);
    // The rebuilt response keeps the version the server answered in.
    EXPECT_EQ(response->httpVersion(), std::optional<std::string>("HTTP/1.1"));
  }
  auto heic = load(requestFor(server().http("/heic")));
  EXPECT_EQ(heic->data(), std::string("\0\0\0\x18" "ftypheic", 12));
}

// A host that asked over https to be reached only so has its later http loads
// upgraded by the session; the handler lets every upgrade proceed, a POST
// with its restored body, and the policy's end stops the upgrades.
TEST_F(SchemeHandlerTest, AStrictTransportPolicyUpgradesLaterHttpLoads) {
  const std::string secure = "https://localhost:" + std::to_string(server().tlsPort());
  ASSERT_TRUE(load(requestFor(server().https("/sts?max-age=3600", "localhost")))->finished());
  // An address is never noted as such a host.
  ASSERT_TRUE(load(requestFor(server().https("/sts?max-age=3600")))->finished());
  struct Case {
    std::string method;
    std::string host;
    bool upgraded;
  };
  for (const Case& c : {Case{"GET", "localhost", true}, Case{"POST", "localhost", true}, Case{"GET", "127.0.0.1", false}}) {
    SCOPED_TRACE(c.method + " " + c.host);
    const std::string url = server().http("/echo?sts=" + c.method, c.host);
    if (c.method == "POST") {
      Dictionary fields;
      fields.set("f", "1");
      postBody(server().http("/page", c.host),
               dict({{"url", Value(url)}, {"enctype", Value("application/x-www-form-urlencoded")},
                     {"data", Value(fields)}}));
    }
    auto task = load(requestFor(url, c.method));
    ASSERT_TRUE(task->finished());
    ASSERT_TRUE(task->response() && task->response()->url());
    EXPECT_EQ(task->response()->url()->absoluteString().rfind(secure, 0) == 0, c.upgraded)
        << task->response()->url()->absoluteString();
    auto echo = test::echoed(task->data());
    EXPECT_EQ(echo["method"], c.method);
    if (c.method == "POST") EXPECT_EQ(test::bodyOf(echo), "f=1");
  }
  auto upgrades = [&](const std::string& host) {
    auto task = load(requestFor(server().http("/echo?sts=after", host)));
    EXPECT_TRUE(task->finished() && task->response() && task->response()->url());
    return task->response() && task->response()->url() && task->response()->url()->scheme() == "https";
  };
  auto forget = [&] { ASSERT_TRUE(load(requestFor(server().https("/sts?max-age=0", "localhost")))->finished()); };
  forget();
  EXPECT_FALSE(upgrades("localhost"));
  // What the server's policy says, as RFC 6797 reads it.
  struct Policy {
    std::string text;
    bool overHttps;
    bool noted;
    bool subdomains;
  };
  for (const Policy& p : {Policy{"max-age=\"60\"; includeSubDomains", true, true, true},
                          Policy{"MAX-AGE = 60", true, true, false}, Policy{"max-age=99999999999999999999", true, true, false},
                          Policy{"max-age=60", false, false, false}, Policy{"includeSubDomains", true, false, false},
                          Policy{"max-age=60; max-age=60", true, false, false}, Policy{"max-age=6o", true, false, false},
                          Policy{"max-age=", true, false, false}}) {
    SCOPED_TRACE(p.text);
    std::string path = "/sts?policy=" + encodeURIComponent(p.text);
    ASSERT_TRUE(load(requestFor(p.overHttps ? server().https(path, "localhost") : server().http(path, "localhost")))->finished());
    EXPECT_EQ(upgrades("localhost"), p.noted);
    EXPECT_EQ(upgrades("sub.localhost"), p.subdomains);
    forget();
  }
}

TEST_F(SchemeHandlerTest, TransportErrorsReachTheTaskAndTheSessionIsShared) {
  auto task = load(requestFor("http://127.0.0.1:1/nothing"));
  ASSERT_TRUE(task->error());
  EXPECT_EQ(task->error()->code, foundation::NSURLErrorCannotConnectToHost);
  auto other = QZPWKURLSESchemeHandler::init();
  other->setUrlProtocolClassArray({});
  EXPECT_EQ(QZPWKURLSESchemeHandler::sharedNoramlDemux(other->urlProtocolClassArray()),
            QZPWKURLSESchemeHandler::sharedNoramlDemux(handler_->urlProtocolClassArray()));
  EXPECT_EQ(QZPWKURLSESchemeHandler::sharedNoramlDemux({})->configuration().protocolClasses.size(), 1u);
}

// The second entry, for a host that runs its own data task for a scheme task.
TEST_F(SchemeHandlerTest, SecondEntryHandsOverAndForgetsTheDispatchEntry) {
  auto schemeTask = std::make_shared<webkit::WKURLSchemeTask>(requestFor(server().http("/x")));
  std::string key = QZPWKSchemeHandlerBase::keyFor(schemeTask.get());
  handler_->setDispatchProtocolForKey(std::make_shared<int>(1), key);
  auto response = std::make_shared<HTTPURLResponse>(*URL::fromString(server().http("/x")), 200, std::nullopt,
                                                    foundation::HeaderFields{{"Content-Type", "image/heic"}});
  handler_->URLSchemeTaskDataTaskDidReceiveResponse(schemeTask, nullptr, response);
  handler_->URLSchemeTaskDataTaskDidReceiveData(schemeTask, nullptr, "abc");
  handler_->URLSchemeTaskTaskDidCompleteWithError(schemeTask, nullptr, std::nullopt);
  EXPECT_TRUE(schemeTask->finished());
  EXPECT_EQ(schemeTask->data(), "abc");
  EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(schemeTask->response())->allHeaderFields()->at("Content-Type"),
            "image/jpeg");
  EXPECT_EQ(handler_->dispatchProtocolCount(), 0u);
  // A finished task refuses more; nothing escapes.
  EXPECT_NO_THROW(handler_->URLSchemeTaskDataTaskDidReceiveData(schemeTask, nullptr, "more"));
  EXPECT_EQ(schemeTask->refusals(), 1);
}

}  // namespace
}  // namespace webproxy
