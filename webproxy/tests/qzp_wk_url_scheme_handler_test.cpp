// The earlier-system handler: main-queue callbacks, the version-dependent
// completion and the white-screen reload.
#include "webproxy/wk_net_handle/qzp_wk_url_scheme_handler.h"

#include <gtest/gtest.h>

#include "platform/foundation/process_info.h"
#include "webproxy/request_session/vqa_net_handle_url_session_demux.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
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

URLRequest requestFor(const std::string& url, const std::string& method = "GET") {
  URLRequest r(URL::fromString(url));
  r.setHTTPMethod(method);
  return r;
}

// A host that counts the reloads it is asked for. Returning true says it has taken care of the
// reload, so the web view must not be reloaded as well. The counter is atomic because the test
// thread reads it while the handler may call from another thread.
class ReloadingHost : public QZPWKWebViewDelegate {
 public:
  std::atomic<int> reloads{0};
  bool handlerReloadFixIOSNavigation() override {
    ++reloads;
    return true;
  }
};

// Wires a handler, a web view and an engine driver together as a host would. The handler has to be
// in the configuration before the web view is made from it, and can be given the web view only
// afterwards.
class EarlierHandlerTest : public ::testing::Test {
 protected:
  EarlierHandlerTest() {
    server();
    // The shared store outlives each test, so it is emptied here and again in the destructor. A
    // leftover record could otherwise be applied to a request of a later test.
    QZPWKPostDataManager::sharedInstance().resetForTesting();
    handler_->setUrlProtocolClassArray({test::HostProtocol::shared()});
    QZPBASEWKWebView::initialize();
    webkit::WKWebViewConfiguration config;
    config.setURLSchemeHandlerForURLScheme(handler_, "http");
    config.setURLSchemeHandlerForURLScheme(handler_, "https");
    webView_ = std::make_shared<webkit::WKWebView>(config);
    handler_->setWebView(webView_);
    main_.sync([&] { QZPWKJSMessageManager::registerJSHandlerInWithUserContentController(*webView_, webView_->userContentController()); });
    driver_ = std::make_unique<webkit::WKEngineDriver>(webView_);
  }
  ~EarlierHandlerTest() override {
    // The system version is global to the process. Without this, a version chosen by setVersion
    // would carry over into later tests.
    foundation::setOperatingSystemVersion({13, 0, 0});
    QZPWKPostDataManager::sharedInstance().resetForTesting();
  }
  // Reads fixed positions: two digits of major version, a separator, one digit of minor version.
  // "12.4 (Build 1)" gives 12 and 4, while "12.10" would give minor 1. The full text is passed on
  // too, since the handler's answers depend on it.
  void setVersion(const std::string& text) {
    foundation::setOperatingSystemVersion({std::stoi(text.substr(0, 2)), std::stoi(text.substr(3, 1)), 0}, text);
  }

  test::ScriptBundle bundle_;
  // Members are destroyed in reverse order, so the driver goes first and the main thread outlives
  // the fixture's hold on the web view and the handler.
  test::MainThread main_;
  std::shared_ptr<QZPWKURLSchemeHandler> handler_ = QZPWKURLSchemeHandler::init();
  std::shared_ptr<webkit::WKWebView> webView_;
  std::unique_ptr<webkit::WKEngineDriver> driver_;
};

TEST_F(EarlierHandlerTest, PostIsAnsweredOnTheMainThread) {
  std::string url = server().https("/echo?old=1");
  Dictionary body;
  body.set("url", url);
  body.set("enctype", "text/plain");
  body.set("data", "old system body");
  body.set("cookie", "pc=2");
  // The body goes in through the script bridge, as a page would send it, and has to arrive before
  // the task starts, or the POST would find no record.
  ASSERT_TRUE(driver_->postMessage("HSWebProxyBridge", Value(body), url));
  auto task = driver_->startTask(requestFor(url, "POST"));
  ASSERT_TRUE(task->waitEnded());
  ASSERT_TRUE(task->finished());
  auto echo = test::echoed(task->data());
  EXPECT_EQ(test::bodyOf(echo), "old system body");
  EXPECT_EQ(echo["cookie"], "pc=2");
  // "old system body" is 15 bytes long.
  EXPECT_EQ(echo["content_length"], "15");
  // Comparing the whole set proves that no callback came from a thread other than the main one.
  EXPECT_EQ(task->answeringThreads(), (std::set<std::thread::id>{main_.id()}));
  EXPECT_TRUE(test::HostProtocol::shared()->saw(url));
  EXPECT_TRUE(QZPWKURLSchemeHandler::sharedNoramlDemux({})->session()->delegateQueue()->isMain());
  // The handler may drop its entry shortly after the task has ended, so the count is polled
  // instead of read once.
  EXPECT_TRUE(test::eventually([&] { return handler_->schemeTaskCount() == 0; }));
}

// The page announces a body and then fails to capture it: the load parked for it
// fails on the main thread instead of waiting for ever. A failure without an
// announcement parks nothing, so its load goes out as it is; a body filed later
// goes through.
TEST_F(EarlierHandlerTest, AnAnnouncedBodyThePageCannotCaptureFailsItsLoad) {
  const std::string url = server().http("/echo?unread=1");
  // An ASSERT inside this lambda leaves only the lambda. The test goes on after a failed post,
  // although it is already marked as failed.
  auto post = [&](Value body) { ASSERT_TRUE(driver_->postMessage("HSWebProxyBridge", body, url)); };
  Dictionary announce, failed, filed;
  announce.set("url", url);
  announce.set("delay", true);
  failed.set("url", url);
  failed.set("error", "NotReadableError");
  filed.set("url", url);
  filed.set("enctype", "text/plain");
  filed.set("data", "read at last");

  post(Value(announce));
  auto parked = driver_->startTask(requestFor(url, "POST"));
  // Runs what is queued on the main thread first. Only then does "not ended" mean that the load is
  // parked and not merely that nothing has happened yet.
  main_.flush();
  EXPECT_FALSE(parked->ended());
  post(Value(failed));
  ASSERT_TRUE(parked->waitEnded());
  ASSERT_TRUE(parked->error());
  EXPECT_EQ(parked->error()->code, foundation::NSURLErrorRequestBodyStreamExhausted);
  EXPECT_EQ(parked->answeringThreads(), (std::set<std::thread::id>{main_.id()}));

  post(Value(failed));
  auto unannounced = driver_->startTask(requestFor(url, "POST"));
  ASSERT_TRUE(unannounced->waitEnded());
  ASSERT_TRUE(unannounced->finished());
  EXPECT_EQ(test::bodyOf(test::echoed(unannounced->data())), "");

  // Here the body arrives before the load starts, so the earlier announcement must no longer hold
  // it back.
  post(Value(announce));
  post(Value(filed));
  auto next = driver_->startTask(requestFor(url, "POST"));
  ASSERT_TRUE(next->waitEnded());
  ASSERT_TRUE(next->finished());
  EXPECT_EQ(test::bodyOf(test::echoed(next->data())), "read at last");
}

// Several bodies in flight to one tagged URL: one the page announces and then
// cannot capture fails its own load only; the body another request of the URL
// was given before stays for it.
TEST_F(EarlierHandlerTest, AnUncapturedBodyLeavesTheOtherBodiesOfItsUrl) {
  const std::string url = server().http("/echo?vqaNetHandleCheck=1");
  auto post = [&](Value body) { ASSERT_TRUE(driver_->postMessage("HSWebProxyBridge", body, url)); };
  Dictionary given, announce, failed;
  given.set("url", url);
  given.set("enctype", "text/plain");
  given.set("data", "the other body");
  // Tag 2 belongs to the request started last. The load tagged 3 must not pick this body up, even
  // though the URL is the same.
  given.set("random", 2);
  // The announcement and the failure name only the URL, without a tag, so the store cannot tell
  // from them which of the URL's records is meant.
  announce.set("url", url);
  announce.set("delay", true);
  failed.set("url", url);
  failed.set("error", "NotReadableError");
  auto tagged = [&](const char* tag) {
    auto r = requestFor(url, "POST");
    r.setValueForHTTPHeaderField(std::string(tag), "random");
    return r;
  };

  post(Value(given));
  post(Value(announce));
  auto parked = driver_->startTask(tagged("3"));
  main_.flush();
  EXPECT_FALSE(parked->ended());
  post(Value(failed));
  ASSERT_TRUE(parked->waitEnded());
  ASSERT_TRUE(parked->error());
  EXPECT_EQ(parked->error()->code, foundation::NSURLErrorRequestBodyStreamExhausted);

  auto other = driver_->startTask(tagged("2"));
  ASSERT_TRUE(other->waitEnded());
  ASSERT_TRUE(other->finished());
  EXPECT_EQ(test::bodyOf(test::echoed(other->data())), "the other body");
}

TEST_F(EarlierHandlerTest, CompletionAnswersDependOnTheVersionText) {
  struct Case {
    std::string version;
    bool fails;
    bool mainDocument;
    bool plainResponse;  // an empty URLResponse before the failure
    // Sizes of the data pieces in order of delivery; {2, 0} is a two-byte piece followed by an
    // empty one.
    std::vector<size_t> pieces;
  };
  // The extra empty piece appears on the 12.x rows, after the data on success and before the error
  // on failure, but not for a failing main document. On 13.0 a failure is reported alone, and on
  // 11.4 a success ends without the empty piece.
  const std::vector<Case> cases = {
      {"12.2 (Build 1)", false, false, false, {2, 0}},
      {"12.1 (Build 1)", true, false, true, {0}},
      {"12.0 (Build 1)", true, true, false, {}},
      {"13.0 (Build 1)", true, false, false, {}},
      {"11.4 (Build 1)", false, false, false, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version + (c.fails ? " failing" : "") + (c.mainDocument ? " main" : " sub"));
    setVersion(c.version);
    main_.sync([&] { webView_->setURL(URL::fromString(server().http("/page"))); });
    // Nothing is expected to listen on port 1, so the connection fails before a response arrives.
    // A response seen in a failing case must then come from the handler itself.
    std::string url = c.fails ? "http://127.0.0.1:1/x" : server().http("/big?size=2");
    auto task = driver_->startTask(requestFor(url), c.mainDocument);
    ASSERT_TRUE(task->waitEnded());
    EXPECT_EQ(task->error().has_value(), c.fails);
    EXPECT_EQ(task->dataPieces(), c.pieces);
    auto response = task->response();
    if (c.plainResponse) {
      ASSERT_TRUE(response);
      // The failed cast shows a bare URLResponse, which has no status code or headers.
      EXPECT_FALSE(std::dynamic_pointer_cast<const HTTPURLResponse>(response));
    } else if (c.fails) {
      EXPECT_FALSE(response);
    }
  }
}

TEST_F(EarlierHandlerTest, AStoppedPlainMainDocumentAsksForAReload) {
  struct Case {
    std::string name;
    std::string version;
    std::string path;
    bool range;
    bool hostReloads;
    bool reload;
  };
  // A reload takes a version with the workaround, no Range header and a URL that does not look
  // like video. The last three rows each break one of these conditions and leave the others as in
  // the first row.
  const std::vector<Case> cases = {
      {"web view reloads", "12.3 (Build 1)", "/slow?chunks=30&size=100&ms=20", false, false, true},
      {"host reloads", "12.4 (Build 1)", "/slow?chunks=30&size=100&ms=20", false, true, true},
      {"range request", "12.3 (Build 1)", "/slow?chunks=30&size=100&ms=20", true, false, false},
      {"video", "12.3 (Build 1)", "/slow?chunks=30&size=100&ms=20&f=a.mp4", false, false, false},
      {"workaround off", "13.1 (Build 1)", "/slow?chunks=30&size=100&ms=20", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setVersion(c.version);
    auto host = std::make_shared<ReloadingHost>();
    // The handler holds its delegate weakly, so "host" must stay alive in this scope for the whole
    // case.
    handler_->delegate = c.hostReloads ? std::weak_ptr<QZPWKWebViewDelegate>(host) : std::weak_ptr<QZPWKWebViewDelegate>();
    // All cases share one handler, so the flag is cleared here; a true left by the case before
    // would hide a missing reload. The web view is shared as well, which is why its reload count
    // is compared as a difference.
    handler_->setReloadForIOS12NavigationWhiteScreenFix(false);
    int reloadsBefore = webView_->reloadCount();
    URLRequest request = requestFor(server().http(c.path));
    if (c.range) request.setValueForHTTPHeaderField("bytes=0-", "Range");
    auto task = driver_->startTask(request, true);
    // The stop has to land in the middle of the transfer: after the first data, while further
    // pieces are still to come.
    ASSERT_TRUE(test::eventually([&] { return !task->data().empty(); }));
    driver_->stopTask(task);
    // A load kept running after the stop stays counted until it is done. The flush then lets work
    // queued on the main thread finish before the counts are read.
    ASSERT_TRUE(test::eventually([&] { return handler_->schemeTaskCount() == 0; }));
    main_.flush();
    EXPECT_EQ(handler_->reloadForIOS12NavigationWhiteScreenFix(), c.reload);
    // At most one side reloads: the first row gives 1 for the web view and 0 for the host, the
    // second row 0 and 1.
    EXPECT_EQ(webView_->reloadCount() - reloadsBefore, c.reload && !c.hostReloads ? 1 : 0);
    EXPECT_EQ(host->reloads.load(), c.reload && c.hostReloads ? 1 : 0);
    // Kept running, every later piece was refused; cancelled, only one piece and the failure were.
    EXPECT_EQ(task->refusals() > 2, c.reload);
  }
}

TEST_F(EarlierHandlerTest, SecondEntryMovesTheMainDocumentWithoutTheReport) {
  handler_->setMainDocURL(URL::fromString("http://a.test/start"));
  // This task is made by hand and the redirect callback is called directly, with no session task,
  // so the outcome rests on the response and the new request alone.
  auto schemeTask = std::make_shared<webkit::WKURLSchemeTask>(requestFor("http://a.test/start"), false);
  auto response = std::make_shared<HTTPURLResponse>(*URL::fromString("http://a.test/start"), 302, std::nullopt,
                                                    foundation::HeaderFields{{"Location", "http://b.test/next"}});
  handler_->URLSchemeTaskTaskWillPerformHTTPRedirectionNewRequest(schemeTask, nullptr, response,
                                                                  requestFor("http://b.test/next"));
  // The redirected URL was the main document, so the main document moves on to the new request's
  // URL. No refusal means that nothing was sent to the scheme task that it would not accept.
  EXPECT_EQ(handler_->mainDocURL()->absoluteString(), "http://b.test/next");
  EXPECT_EQ(schemeTask->refusals(), 0);
  EXPECT_FALSE(handler_->fixIOS12NavigationWhiteScreen());
}

}  // namespace
}  // namespace webproxy
