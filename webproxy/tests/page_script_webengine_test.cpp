// The page script in a real engine: Qt WebEngine under Xvfb loads a page from
// the loopback server that posts by XHR, fetch and forms. The script's
// messages reach the bridge over Qt WebChannel, shimmed onto
// window.webkit.messageHandlers; the bodies the bridge rebuilds must equal
// the bytes the engine sent (multipart up to its boundary).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QFile>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>

#include "platform/base64/base64.h"
#include "platform/foundation/http_cookie.h"
#include "platform/foundation/percent_coding.h"
#include "platform/input/testing/xvfb_server.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
#include "webproxy/test_tools/json_value.h"
#include "webproxy/test_tools/proxy_server_fixture.h"
#include "webproxy/tests/proxy_test_support.h"
#include "webproxy/wk_net_handle/qzp_wk_js_message_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"
#include "webproxy/wk_net_handle/qzp_wk_web_view_js_update_tool.h"

namespace webproxy {

// What window.webkit.messageHandlers[name].postMessage reaches natively.
class NativeBridge : public QObject {
  Q_OBJECT
 public:
  explicit NativeBridge(std::shared_ptr<webkit::WKWebView> view) : view_(std::move(view)) {}
  Q_INVOKABLE void post(const QString& name, const QString& json, const QString& frame) {
    auto parsed = nlohmann::ordered_json::parse(json.toStdString(), nullptr, false);
    foundation::Value body = proxy_test::toValue(parsed);
    webkit::WKScriptMessage message{name.toStdString(), body,
                                    webkit::WKFrameInfo{true, foundation::URL::fromString(frame.toStdString())}};
    view_->userContentController().postMessage(message);
    const foundation::Dictionary* d = body.dictionary();
    if (name != "HSWebProxyBridge" || !d) return;
    const foundation::Value* url = d->find("url");
    const std::string decoded = url && url->text() ? foundation::removingPercentEncoding(*url->text()).value_or("") : "";
    if (d->find("delay")) {
      if (onDelay) onDelay(decoded);
      return;
    }
    if (d->find("error")) {
      errors.push_back(decoded);
      return;
    }
    const foundation::Value* slice = d->find("slice");
    const foundation::Value* complete = d->find("requestDataComplete");
    if (slice && slice->boolValue() && complete && !complete->boolValue()) return;
    if (url && url->text()) bodies.push_back(decoded);
  }
  // URLs of the bodies posted whole, and of the bodies the page could not capture.
  std::vector<std::string> bodies;
  std::vector<std::string> errors;
  // Called with the URL once a body is announced.
  std::function<void(const std::string&)> onDelay;

 private:
  std::shared_ptr<webkit::WKWebView> view_;
};

namespace {

std::string httpGet(const std::string& url, long* status) {
  // Through the app's own session would hide what we test; plain libcurl is the yardstick.
  std::string body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
    static_cast<std::string*>(u)->append(d, s * n);
    return s * n;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  *status = -1;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
  curl_easy_cleanup(curl);
  return body;
}

std::string boundaryOf(const std::string& contentType) {
  auto at = contentType.find("boundary=");
  return at == std::string::npos ? "" : contentType.substr(at + 9);
}

// The bytes percent escapes stand for, whatever their encoding.
std::string escapesDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The shim: the page script posts through it, queued until the channel is up.
// Frames without the channel's transport (the forms' targets) keep their messages.
// It notes in window.__order, as they happen, each body message ("body URL")
// and each XHR or fetch that leaves ("send URL"), below the page script's hooks.
std::string shim(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "'" : ",'") + n + "'";
  return "(function(){var queue=[],bridge=null,order=window.__order=[];window.webkit={messageHandlers:{}};"
         "function abs(u){return new URL(String(u),document.baseURI).href;}"
         "var open=XMLHttpRequest.prototype.open,send=XMLHttpRequest.prototype.send,fetch=window.fetch;"
         "XMLHttpRequest.prototype.open=function(m,u){this.__sent=abs(u);return open.apply(this,arguments);};"
         "XMLHttpRequest.prototype.send=function(){order.push('send '+this.__sent);return send.apply(this,arguments);};"
         "window.fetch=function(i){order.push('send '+abs(i instanceof Request?i.url:i));return fetch.apply(this,arguments);};"
         "[" + list + "].forEach(function(name){window.webkit.messageHandlers[name]={postMessage:function(body){"
         "if(name==='HSWebProxyBridge'&&body&&body.url)order.push('body '+decodeURIComponent(body.url));"
         "var m=[name,JSON.stringify(body),location.href];if(bridge)bridge.post(m[0],m[1],m[2]);else queue.push(m);}};});"
         "if(window.qt&&qt.webChannelTransport)new QWebChannel(qt.webChannelTransport,function(channel){"
         "bridge=channel.objects.native;queue.forEach(function(m){bridge.post(m[0],m[1],m[2]);});queue=[];});})();";
}

// Lets every request through to the network.
class PassThrough : public urlsession::URLProtocolClass {
 public:
  bool canInitWithRequest(const foundation::URLRequest&) override { return false; }
  void startLoading(const foundation::URLRequest&, std::shared_ptr<urlsession::URLProtocolClient>) override {}
};

// A proxied web view whose page runs in the engine with the page script in;
// the script's messages reach the view's bridge.
struct ProxiedPage {
  proxy_test::ProxyServer server{false, PROXY_PAGES_DIR};
  std::shared_ptr<webkit::WKWebView> view;
  QWebEngineProfile profile;
  QWebEnginePage page{&profile};
  QWebChannel channel;
  std::unique_ptr<NativeBridge> bridge;
  bool done = false;

  // Makes the view; its page is not loaded yet.
  void create() {
    // The page script as the library ships it, beside the library.
    QZPWKWebViewJSUpdateTool::sharedInstance().setBundleDirectory(PAGE_SCRIPT_BUNDLE_DIR);
    webkit::WKWebViewConfiguration config;
    view = QZPBASEWKWebView::initWithFrameConfigurationForNetHandleUrlProtocolClassArray(
        {0, 0, 800, 600}, config, {std::make_shared<PassThrough>()});
    ASSERT_TRUE(view);
    bridge = std::make_unique<NativeBridge>(view);
  }
  // Loads the page at `pagePath`; its title "done" sets `done`.
  void load(const std::string& pagePath) {
    const auto& scripts = view->userContentController().userScripts();
    ASSERT_EQ(scripts.size(), 1u);
    auto names = messageHandleNameArr(*view);
    ASSERT_TRUE(names);
    channel.registerObject("native", bridge.get());
    page.setWebChannel(&channel);
    QFile channelScript(":/qtwebchannel/qwebchannel.js");
    ASSERT_TRUE(channelScript.open(QIODevice::ReadOnly));
    QWebEngineScript script;
    script.setName("page hook");
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()) + QString::fromStdString(shim(*names)) +
                         QString::fromStdString(scripts[0].source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    page.scripts().insert(script);
    QObject::connect(&page, &QWebEnginePage::titleChanged, [this](const QString& title) { done |= title == "done"; });
    page.load(QUrl(QString::fromStdString(server.http(pagePath))));
  }
  // Runs the engine until `until` holds or `timer` passes 90 s.
  void runUntil(const QElapsedTimer& timer, const std::function<bool()>& until) {
    while (!until() && timer.elapsed() < 90000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
};

// Loads the page at `pagePath` with the page script in, waits for its bodies and
// checks that the bridge rebuilds each body under `ids` as the engine sent it
// (with `escapesMayDiffer`, the same once percent-decoded); `sentById` gets the
// engine's bytes by id and `rebuiltById`, when given, the bridge's. `order`,
// when given, gets the page's window.__order.
void expectBodiesRebuilt(const std::string& pagePath, const std::vector<std::string>& ids,
                         std::map<std::string, std::string>* sentById,
                         std::vector<std::string>* order = nullptr,
                         std::map<std::string, std::string>* rebuiltById = nullptr,
                         bool escapesMayDiffer = false) {
  ProxiedPage proxied;
  ASSERT_NO_FATAL_FAILURE(proxied.create());
  ASSERT_NO_FATAL_FAILURE(proxied.load(pagePath));
  const auto& server = proxied.server;
  const auto& bridge = *proxied.bridge;

  QElapsedTimer timer;
  timer.start();
  proxied.runUntil(timer, [&] { return proxied.done && bridge.bodies.size() >= ids.size(); });
  ASSERT_TRUE(proxied.done) << "the page did not finish";
  ASSERT_EQ(bridge.bodies.size(), ids.size());
  if (order) {
    bool read = false;
    proxied.page.runJavaScript("JSON.stringify(window.__order)", [&](const QVariant& result) {
      for (const auto& entry : nlohmann::json::parse(result.toString().toStdString())) order->push_back(entry);
      read = true;
    });
    proxied.runUntil(timer, [&] { return read; });
    ASSERT_TRUE(read);
  }

  for (const auto& id : ids) {
    SCOPED_TRACE(id);
    long status = 0;
    auto kept = nlohmann::json::parse(httpGet(server.http("/recorded?id=" + id), &status), nullptr, false);
    ASSERT_EQ(status, 200);
    std::string sent = velacord::base64::decode(kept["body"].get<std::string>()).bytes;
    std::string engineType = kept["content_type"].is_string() ? kept["content_type"].get<std::string>() : "";
    // The request as the engine sent it, its URL escaped as the engine escaped it.
    foundation::URLRequest request(foundation::URL::fromString(server.http(kept["path"].get<std::string>())));
    if (kept["random"].is_string()) request.setValueForHTTPHeaderField(kept["random"].get<std::string>(), "random");
    request.setHTTPMethod("POST");
    QZPWKPostDataManager::sharedInstance().buildPostRequestBodyForRequest(request);
    std::string rebuilt = request.HTTPBody().value_or("");
    if (engineType.rfind("multipart/form-data", 0) == 0) {
      const std::string* ours = request.valueForHTTPHeaderField("Content-Type");
      ASSERT_TRUE(ours);
      replaceAll(sent, boundaryOf(engineType), boundaryOf(*ours));
    }
    EXPECT_FALSE(sent.empty());
    if (escapesMayDiffer)
      EXPECT_EQ(escapesDecoded(rebuilt), escapesDecoded(sent));
    else
      EXPECT_EQ(rebuilt, sent);
    (*sentById)[id] = sent;
    if (rebuiltById) (*rebuiltById)[id] = rebuilt;
  }
}

TEST(PageScriptWebEngineTest, BodiesRebuiltByTheBridgeEqualWhatTheEngineSent) {
  std::map<std::string, std::string> sent;
  expectBodiesRebuilt("/page?name=post.html",
                      {"xhr", "fetch", "multipart", "long", "plain", "form", "multiform", "button"}, &sent);
  EXPECT_EQ(sent["button"], "before=1&act=save&after=2");
  EXPECT_EQ(sent["long"].size(), 720000u);
}

// Every kind of body a page sends reaches native code as the engine sends it:
// a document serialized (HTML markup or XML), a blob, a stream (this engine
// sends its text), and a form sent by an image button with the point clicked,
// in the button's place, in every encoding.
TEST(PageScriptWebEngineTest, EveryKindOfBodyIsRebuiltAsTheEngineSentIt) {
  std::map<std::string, std::string> sent;
  expectBodiesRebuilt("/page?name=kinds.html",
                      {"htmldoc", "xmldoc", "framedoc", "blob", "stream", "image", "imagebare", "imagemulti",
                       "imageplain", "imagekey"},
                      &sent);
  EXPECT_EQ(sent["htmldoc"],
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
            "<!-- a note --><html><head><title>a title</title></head><body><p class=\"x\">"
            "gr\xC3\xBC\xC3\x9F" "e &amp; <b>more</b><br><template><i>t</i></template></p></body></html>");
  EXPECT_EQ(sent["xmldoc"], "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><?pi data?>"
                            "<a xmlns=\"urn:x\" x=\"1\"><b>\xC3\xA9 &amp; &lt;</b><c/></a>");
  EXPECT_EQ(sent["framedoc"], "<html><head></head><body>another frame</body></html>");
  // Clicked 12, 8 from the border box's corner: 9, 5 inside its 3 pixel border.
  EXPECT_EQ(sent["image"], "before=1&pic.x=9&pic.y=5&after=2");
  EXPECT_EQ(sent["imagebare"], "q=1&x=13&y=7");
  EXPECT_NE(sent["imagemulti"].find("name=\"go.x\"\r\n\r\n4\r\n"), std::string::npos);
  EXPECT_NE(sent["imagemulti"].find("name=\"go.y\"\r\n\r\n11\r\n"), std::string::npos);
  EXPECT_EQ(sent["imageplain"], "p.x=-1\r\np.y=27\r\n");
  EXPECT_EQ(sent["imagekey"], "k.x=0&k.y=0");
}

// A GBK page's form is escaped in GBK, and so is the query of the URL its XHR
// opens: the body is filed under the URL the engine requests.
TEST(PageScriptWebEngineTest, AFormOfAGbkPageIsRebuiltInGbk) {
  std::map<std::string, std::string> sent;
  expectBodiesRebuilt("/page?name=form_gbk.html", {"gbkform", "gbkxhr"}, &sent);
  // U+4E2D U+6587 are D6 D0 and CE C4 in GBK.
  EXPECT_EQ(sent["gbkform"], "q=%D6%D0%CE%C4&n=2&s=a%26b%3Dc%2Bd+50%25");
}

// A gb18030 page's form goes in GB 18030 escapes, as the engine escapes it;
// the engine leaves ASCII bytes inside a four-byte code bare, the bridge
// escapes every byte of a character: once decoded the bodies are the same.
TEST(PageScriptWebEngineTest, AFormOfAGb18030PageIsRebuiltInGb18030) {
  std::map<std::string, std::string> sent, rebuilt;
  expectBodiesRebuilt("/page?name=form_gb18030.html", {"gb18030form"}, &sent, nullptr, &rebuilt, true);
  // U+4E2D U+6587 are D6 D0 and CE C4, U+20AC is A2 E3 and U+1F600 is 94 39 FC 36 in GB 18030.
  EXPECT_EQ(rebuilt["gb18030form"], "q=%D6%D0%CE%C4+%A2%E3+%94%39%FC%36&s=a%26b%3Dc%2Bd+50%25");
}

// A body the page announces and then cannot read (its file changed on disk)
// fails its load, which the page sees, instead of holding it for ever: a load
// parked for the body before the page gave up, and one that starts after.
TEST(PageScriptWebEngineTest, ABodyThePageCannotReadFailsItsLoad) {
  test::MainThread main;
  ProxiedPage proxied;
  ASSERT_NO_FATAL_FAILURE(proxied.create());
  auto handler = std::dynamic_pointer_cast<QZPWKSchemeHandlerBase>(
      proxied.view->configuration().urlSchemeHandlerForURLScheme("http"));
  ASSERT_TRUE(handler);
  webkit::WKEngineDriver driver(proxied.view);
  const auto post = [](const std::string& url) {
    foundation::URLRequest request(foundation::URL::fromString(url));
    request.setHTTPMethod("POST");
    return request;
  };
  const std::string xhrURL = proxied.server.http("/record?id=unreadxhr");
  const std::string formURL = proxied.server.http("/record?id=unreadform");
  std::shared_ptr<webkit::WKURLSchemeTask> parked;
  proxied.bridge->onDelay = [&](const std::string& url) {
    if (url != xhrURL) return;
    parked = driver.startTask(post(url));
    handler->serialQueue().sync([] {});
  };
  ASSERT_NO_FATAL_FAILURE(proxied.load("/page?name=unreadable.html"));
  QElapsedTimer timer;
  timer.start();
  proxied.runUntil(timer, [&] { return proxied.bridge->errors.size() >= 2; });
  std::vector<std::string> errors = proxied.bridge->errors;
  std::sort(errors.begin(), errors.end());
  ASSERT_EQ(errors, (std::vector<std::string>{formURL, xhrURL}));
  ASSERT_TRUE(parked);
  auto late = driver.startTask(post(formURL));
  for (const auto& task : {parked, late}) {
    SCOPED_TRACE(task->request().url()->absoluteString());
    if (!task->waitEnded(std::chrono::seconds(10))) {
      ADD_FAILURE() << "the load waits for a body that never comes";
      continue;
    }
    EXPECT_FALSE(task->finished());
    ASSERT_TRUE(task->error());
    EXPECT_EQ(task->error()->code, foundation::NSURLErrorRequestBodyStreamExhausted);
  }
  QZPWKPostDataManager::sharedInstance().resetForTesting();
}

// Bodies the script can describe at once reach native code before their XHR or
// fetch leaves, so the scheme handler finds them; bodies in flight to one URL
// are told apart by their tag; a request's own body is read first; a long text keeps a character of two code units whole across slices;
// and a cookie set without a path gets the page's directory, as in the engine.
TEST(PageScriptWebEngineTest, BodiesGoBeforeTheirRequestsWholeAndCookiesKeepTheirPath) {
  auto& storage = foundation::HTTPCookieStorage::sharedHTTPCookieStorage();
  storage.removeAll();
  std::map<std::string, std::string> sent;
  std::vector<std::string> order;
  // The later of three bodies to one URL first, so that each must be found by its tag.
  expectBodiesRebuilt("/pages/dir/order.html",
                      {"xhrform", "fetchform", "request", "emoji", "same", "same/2", "same/1"}, &sent, &order);
  EXPECT_EQ(sent["same"], "first");
  EXPECT_EQ(sent["same/1"], "second");
  EXPECT_EQ(sent["same/2"], "third");
  EXPECT_EQ(sent["request"], "from a request \xC3\xA9");
  EXPECT_NE(sent["emoji"].find("\xF0\x9F\x98\x80tail"), std::string::npos);
  int sends = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i].rfind("send ", 0) != 0) continue;
    ++sends;
    const std::string url = order[i].substr(5);
    SCOPED_TRACE(url);
    EXPECT_NE(std::find(order.begin(), order.begin() + i, "body " + url), order.begin() + i)
        << "its body was not posted before it left";
  }
  EXPECT_EQ(sends, 6);

  QElapsedTimer timer;
  timer.start();
  while (storage.cookies().empty() && timer.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const auto cookies = storage.cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name(), "pagecookie");
  EXPECT_EQ(cookies[0].path(), "/pages/dir");
  storage.removeAll();
}

}  // namespace
}  // namespace webproxy

#include "page_script_webengine_test.moc"

// Under AddressSanitizer: the engine's own allocator frees with sizes of its
// own, which the sanitizer would report as mismatched; that code is not ours.
// A plug-in the engine loads is unloaded before the leak check, and the fast
// unwinder stops at its frames, so an allocation it made under the engine
// names neither; the full unwinder reaches the engine's own frames.
extern "C" const char* __asan_default_options() {
  return "new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
}
// What the engine and the libraries under it keep until exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libQt6Gui.so\nleak:libQt6Core.so\n";
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  input::testing::XvfbServer xvfb("1024x768x24");
  if (xvfb.display().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The engine's sandbox needs privileges a test run does not have.
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 1);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
