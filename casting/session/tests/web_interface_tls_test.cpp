// The management server and the box's report site over HTTPS, against a
// loopback TLS server whose certificates are made for the test.
#include <atomic>
#include <thread>

#include "casting/session/curl_transfer.h"
#include "casting/session/tests/session_core_fixture.h"
#include "casting/session/web_interface.h"
#include "casting/test_tools/http/scripted_http_server.h"
#include "livenet/test_tools/test_certificates.h"
#include "platform/defaults/user_defaults.h"

namespace casting::testing {
namespace {

const char* kFoundBox =
    R"({"status":200,"data":{"ip":"127.0.0.9","hostName":"Room A","airplayPort":7000,"raopPort":7100}})";

// Points the static web interface at the fixture's core and names the test root as the trusted CA.
// Both settings outlive a single test object, so TearDown has to undo them or the next test would
// start with them.
class WebInterfaceTlsTest : public SessionCoreFixture {
 protected:
  void SetUp() override {
    SessionCoreFixture::SetUp();
    NXWebInterface::setSessionCore(&core_);
    defaults::UserDefaults::standard().set(kCastTrustedCAFileKey, certs_.root);
  }
  // Undone in the reverse order of SetUp. The interface lets go of core_ before the base fixture
  // takes its own state down, so it is not left pointing at a core that is being dismantled.
  void TearDown() override {
    defaults::UserDefaults::standard().remove(kCastTrustedCAFileKey);
    NXWebInterface::setSessionCore(nullptr);
    SessionCoreFixture::TearDown();
  }
  // An HTTPS management server presenting `cert`.
  void serve(const std::string& cert, const std::string& key) {
    ASSERT_TRUE(server_.useTls(cert, key));
    // Port 0 lets the system pick a free port, so the real number exists only after listen; that
    // is why server_.port() is read afterwards, in setServiceIp.
    ASSERT_TRUE(server_.listen("127.0.0.1", 0));
    server_.route("/apicode/codeAuth", [](const ScriptedHttpRequest&) {
      return ScriptedHttpReply{200, kFoundBox};
    });
    // The final true asks for https; the same address and port would otherwise be spoken to in
    // plain http.
    core_.setServiceIp("127.0.0.1", server_.port(), "u-7", "dept", true);
  }
  // What one lookup's callback delivered. The done flag is separate from the result code, so
  // waiting ends on the callback itself, whatever code it brings.
  struct Lookup {
    bool done = false;
    int64_t result = 0;
    std::shared_ptr<NXServiceModel> model;
    std::optional<LinkError> error;
  };
  Lookup lookUp(const std::string& code) {
    Lookup l;
    NXWebInterface::requestCastReceiveInfoWithCastCode(code, [&](int64_t r, auto m, auto e) {
      l = {true, r, m, e};
    });
    EXPECT_TRUE(pump([&] { return l.done; }));
    return l;
  }

  // Runs the blocking request on a thread of its own while this thread's
  // queue serves the scripted servers.
  CurlReply perform(const CurlRequest& request) {
    CurlReply reply;
    std::atomic<bool> finished{false};
    std::thread client([&] {
      // The reply is written before the flag is raised, and the test thread reads it only after
      // join, so it needs no lock of its own.
      reply = performCurlRequest(request);
      finished = true;
      queue_.async([] {});  // wakes the pump
    });
    EXPECT_TRUE(pump([&] { return finished.load(); }));
    client.join();
    return reply;
  }

  livenet_test::TestCertificates certs_;
  ScriptedHttpServer server_{queue_};
};

TEST_F(WebInterfaceTlsTest, ACodeIsLookedUpOverHttpsWhenTheServerIsTrusted) {
  serve(certs_.localhost_cert, certs_.localhost_key);
  // The ampersand proves that the code is escaped in the query: sent raw, "a&b" would reach the
  // server as code "a" followed by a second field "b".
  Lookup l = lookUp("a&b");
  EXPECT_EQ(l.result, 200);
  EXPECT_FALSE(l.error);
  ASSERT_TRUE(l.model);
  EXPECT_EQ(l.model->ipAddress.value_or(""), "127.0.0.9");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].method, "POST");
  EXPECT_EQ(server_.requests()[0].query.at("code"), "a&b");
  // A POST without a body must still state a length of zero. The count comes first because at()
  // would throw on a missing header, where an empty string gives a readable mismatch.
  EXPECT_EQ(server_.requests()[0].headers.count("content-length")
                ? server_.requests()[0].headers.at("content-length")
                : "",
            "0");
}

// A server the check refuses never sees the request, and the lookup fails
// with the platform's untrusted-certificate error.
TEST_F(WebInterfaceTlsTest, AServerThatFailsTheCertificateCheckGetsNoRequest) {
  // The first two rows keep the test root trusted, so a missing setting cannot explain their
  // refusal. The third presents the very certificate the successful lookup accepts and takes the
  // setting away instead.
  struct Case {
    const char* what;
    std::string cert, key;
    bool trustTestRoot;
  } cases[] = {
      {"another host's certificate", certs_.other_host_cert, certs_.other_host_key, true},
      {"a certificate of an authority nobody trusts", certs_.untrusted_cert, certs_.untrusted_key,
       true},
      {"the test authority, outside the system's store", certs_.localhost_cert,
       certs_.localhost_key, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row has its own server, so the empty request list checked below speaks for this row's
    // certificate alone.
    ScriptedHttpServer server{queue_};
    ASSERT_TRUE(server.useTls(c.cert, c.key));
    ASSERT_TRUE(server.listen("127.0.0.1", 0));
    server.route("/apicode/codeAuth", [](const ScriptedHttpRequest&) {
      return ScriptedHttpReply{200, kFoundBox};
    });
    core_.setServiceIp("127.0.0.1", server.port(), "u-7", "dept", true);
    // Set or removed on each pass, because the setting carries over from the row before.
    if (c.trustTestRoot)
      defaults::UserDefaults::standard().set(kCastTrustedCAFileKey, certs_.root);
    else
      defaults::UserDefaults::standard().remove(kCastTrustedCAFileKey);
    Lookup l = lookUp("abc");
    // This 400 does not come from the server, whose route would have answered 200; it is the code
    // the lookup reports when the transport itself fails.
    EXPECT_EQ(l.result, 400);
    EXPECT_FALSE(l.model);
    ASSERT_TRUE(l.error);
    EXPECT_EQ(l.error->domain, "NSURLErrorDomain");
    EXPECT_EQ(l.error->code, -1202);
    EXPECT_TRUE(server.requests().empty());
    settle();
  }
}

// A redirect may move an https request to another https address, never down
// to plain http, where the request would travel in clear.
TEST_F(WebInterfaceTlsTest, ARedirectFromHttpsNeverGoesToHttp) {
  // The plain server would answer with a good reply. If the redirect were followed, the lookup
  // would yield a model and this server would record a request, so either check exposes it.
  ScriptedHttpServer plain{queue_};
  ASSERT_TRUE(plain.listen("127.0.0.1", 0));
  plain.route("/apicode/codeAuth", [](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, kFoundBox};
  });
  ScriptedHttpServer secure{queue_};
  ASSERT_TRUE(secure.useTls(certs_.localhost_cert, certs_.localhost_key));
  ASSERT_TRUE(secure.listen("127.0.0.1", 0));
  secure.route("/moved/codeAuth", [](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, kFoundBox};
  });
  serve(certs_.localhost_cert, certs_.localhost_key);
  // The route below captures this by reference, so one redirecting route can send the first lookup
  // to http and the second to https.
  std::string target;
  server_.route("/apicode/codeAuth", [&](const ScriptedHttpRequest&) {
    // Status 307 tells the client to repeat the request with its method unchanged, so a followed
    // redirect stays a POST.
    ScriptedHttpReply r{307, ""};
    r.headers = {{"Location", target}};
    return r;
  });
  target = "http://127.0.0.1:" + std::to_string(plain.port()) + "/apicode/codeAuth?code=abc";
  Lookup l = lookUp("abc");
  EXPECT_FALSE(l.model);
  EXPECT_TRUE(plain.requests().empty()) << "the plain server saw the redirected request";
  // The second half shows that the first refusal was about the scheme: the same route, now
  // pointing to https, is followed to its end.
  target = "https://localhost:" + std::to_string(secure.port()) + "/moved/codeAuth?code=abc";
  l = lookUp("abc");
  EXPECT_EQ(l.result, 200);
  EXPECT_EQ(secure.requests().size(), 1u);
  settle();
}

// Schemes are case-insensitive: an https start written in capitals is https to
// libcurl, and its redirects stay on https as well, heads and all.
TEST_F(WebInterfaceTlsTest, AnHttpsStartInAnyCaseNeverRedirectsToHttp) {
  ScriptedHttpServer plain{queue_};
  ASSERT_TRUE(plain.listen("127.0.0.1", 0));
  plain.route("/apicode/codeAuth", [](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, kFoundBox};
  });
  serve(certs_.localhost_cert, certs_.localhost_key);
  server_.route("/apicode/codeAuth", [&](const ScriptedHttpRequest&) {
    ScriptedHttpReply r{307, ""};
    r.headers = {
        {"Location", "http://127.0.0.1:" + std::to_string(plain.port()) + "/apicode/codeAuth"}};
    return r;
  });
  for (const char* scheme : {"HTTPS", "Https", "hTTpS"}) {
    SCOPED_TRACE(scheme);
    // The transfer is called directly, without the web interface, so that the test controls the
    // spelling of the scheme.
    CurlRequest request;
    request.method = "POST";
    request.url = std::string(scheme) + "://localhost:" + std::to_string(server_.port()) +
                  "/apicode/codeAuth";
    request.headers = {{"X-Session", "kept-on-https"}};
    request.timeout = std::chrono::milliseconds(5000);
    // The three spellings share one server and its request list, so each pass checks growth by
    // exactly one: the start was made, and made once.
    const size_t before = server_.requests().size();
    // A followed redirect is served while the request runs.
    const CurlReply reply = perform(request);
    EXPECT_EQ(server_.requests().size(), before + 1) << "the https start was not made";
    // A refused redirect has to surface as a failure, or a caller could take the 307 for a
    // finished reply.
    EXPECT_NE(reply.failure, CurlReply::Failure::none);
    EXPECT_TRUE(plain.requests().empty()) << "the plain server saw the redirected request";
  }
  settle();
}

TEST(CurlTransferTest, HttpsSchemeIsReadWithoutCase) {
  const std::pair<const char*, bool> cases[] = {
      {"https://a.test/", true},  {"HTTPS://a.test/", true},
      {"HtTpS://a.test", true},   {"http://a.test/", false},
      {"HTTP://a.test/", false},  {"https:/a.test", false},
      {"httpsx://a.test", false}, {"", false},
      {"https", false},
  };
  for (const auto& [url, secure] : cases) EXPECT_EQ(isHttpsUrl(url), secure) << url;
}

// The setting's authority is trusted besides the system's roots, not instead:
// SSL_CERT_FILE stands in for the system's store here.
TEST_F(WebInterfaceTlsTest, TheTrustedCaSettingAddsToTheSystemRoots) {
  const char* previous = getenv("SSL_CERT_FILE");
  // Copied before setenv, which may invalidate the text getenv returned. Afterwards the pointer
  // serves only to tell whether the variable was set at all.
  std::string saved = previous ? previous : "";
  setenv("SSL_CERT_FILE", certs_.root.c_str(), 1);
  // Any other certificate as the deployment's own anchor.
  defaults::UserDefaults::standard().set(kCastTrustedCAFileKey, certs_.other_host_cert);
  // The setting now holds another host's certificate, so this server can be accepted only by way
  // of SSL_CERT_FILE. A setting that replaced the system's roots would make the lookup fail.
  serve(certs_.localhost_cert, certs_.localhost_key);
  Lookup l = lookUp("abc");
  EXPECT_EQ(l.result, 200);
  EXPECT_FALSE(l.error);
  EXPECT_EQ(server_.requests().size(), 1u);
  // An unset variable is unset again and not left empty, since the two are different states for
  // later tests.
  if (previous)
    setenv("SSL_CERT_FILE", saved.c_str(), 1);
  else
    unsetenv("SSL_CERT_FILE");
}

TEST_F(WebInterfaceTlsTest, AConnectionClosedWithoutAReplyFailsAsLost) {
  serve(certs_.localhost_cert, certs_.localhost_key);
  server_.route("/apicode/codeAuth", [](const ScriptedHttpRequest&) {
    ScriptedHttpReply r;
    r.drop = true;
    return r;
  });
  Lookup l = lookUp("abc");
  EXPECT_EQ(l.result, 400);
  ASSERT_TRUE(l.error);
  // This is the platform's "network connection was lost" code. The single recorded request below
  // shows that the request did arrive and was not silently sent a second time.
  EXPECT_EQ(l.error->code, -1005);
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(WebInterfaceTlsTest, AReplyOfAnySizeArrivesWhole) {
  serve(certs_.localhost_cert, certs_.localhost_key);
  // That is 9,437,184 bytes, far more than one read delivers, so the size check fails if the body
  // is cut short or capped along the way.
  const std::string body(9 << 20, 'c');  // 9 MiB
  server_.route("/big", [&](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, body, "text/plain"};
  });
  CurlRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(server_.port()) + "/big";
  const CurlReply reply = perform(request);
  EXPECT_EQ(reply.failure, CurlReply::Failure::none) << reply.error;
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.size(), body.size());
}

// The client report always goes to the box's HTTPS report site.
TEST_F(WebInterfaceTlsTest, TheClientReportReachesTheBoxsHttpsSite) {
  serve(certs_.localhost_cert, certs_.localhost_key);
  // Captured by reference in the route, so the loop below changes the server's answer without
  // registering the route again.
  std::string reply = R"({"mac":"AA:BB:CC:00:11:22"})";
  server_.route("/castapi/tv/app/reportclientinfo", [&](const ScriptedHttpRequest&) {
    return ScriptedHttpReply{200, reply};
  });
  auto box = quietBox();
  box->remotePort = server_.port();
  core_.startGlimmerWithServiceModel(box, nullptr);
  ASSERT_NE(core_.receiveService().onPort(), 0);
  // The outcome hangs on the mac and not on a status field: a reply with a mac and no status
  // counts as 200, while one that says status 200 but has no mac counts as 400.
  for (auto [body, expected] : {std::pair{std::string(R"({"mac":"AA:BB"})"), int64_t{200}},
                                std::pair{std::string(R"({"status":200})"), int64_t{400}}}) {
    reply = body;
    // Zero means not answered yet. Both expected codes differ from it, so it can serve as the
    // condition of the wait.
    int64_t result = 0;
    NXWebInterface::reportClientInfoCompleteBlock([&](int64_t r, auto) { result = r; });
    ASSERT_TRUE(pump([&] { return result != 0; }));
    EXPECT_EQ(result, expected);
  }
  ASSERT_EQ(server_.requests().size(), 2u);
  const auto& request = server_.requests().back();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.headers.at("accept-encoding"), "deflate");
  EXPECT_EQ(request.query.at("UserId"), core_.userId());
  EXPECT_EQ(request.query.at("eventPort"), "53990");
  core_.stopGlimmerCompleteBlock(nullptr);
  settle();
}

}  // namespace
}  // namespace casting::testing
