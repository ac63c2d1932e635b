/*
 * Tests the certificate request client at two levels. Free-standing tests call its pieces
 * directly: the body writer, path and signature builders, answer parser, configuration loaders,
 * libcurl callbacks and base64 coder. The fixture tests send whole requests over TLS to a Python
 * server on the loopback address, then read that server's request log to see what arrived. The
 * trusted CA file, the time limit and the SDK store are set through free functions, not on an
 * object, so the fixture sets them before each of its tests. Two closing groups cover calls made
 * without the device and applications that create a key.
 */
#include "security/device/inet/cert_server.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "security/crypto/certs/tests/spawned_server.h"
#include "security/device/inet/http_post.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/tests/fresh_sdk.h"
#include "security/tests/cli_reference.h"

namespace qzca {
namespace {

using testing::Bytes;
using testing::FreshSdk;
using testing::readFile;
using testing::run;
using testing::ScratchDir;

// The server gets this on its command line and the client as secret_key. Both must hold the same
// value, or the server answers "bad signature".
constexpr const char* kSecret = "server-secret";
constexpr const char* kPin = "pin-1234";

TEST(CertServerProtocolTest, BodyIsTheParametersInKeyOrderEscaped) {
  // The opening brace of no entry is replaced as the last comma would be.
  EXPECT_EQ(post_string({}), "}");
  // The pairs are listed as b, a and come out as a, b: the order is that of the keys, not of the
  // caller. Pairs are joined by a comma with no space after it.
  EXPECT_EQ(post_string({{"b", "2"}, {"a", "1"}}), "{\"a\": \"1\",\"b\": \"2\"}");
  // A value cannot close its string or add keys.
  EXPECT_EQ(post_string({{"k", "x\", \"admin\": \"1"}}),
            "{\"k\": \"x\\\", \\\"admin\\\": \\\"1\"}");
  EXPECT_EQ(post_string({{"k", "a\\b\n\x01"}}), "{\"k\": \"a\\\\b\\n\\u0001\"}");
  // Every other byte goes as it is.
  EXPECT_EQ(post_string({{"k%&#", "v\xC2\xA0/\xE4\xB8\xAD"}}),
            "{\"k%&#\": \"v\xC2\xA0/\xE4\xB8\xAD\"}");
}

TEST(CertServerProtocolTest, PathHeaderOfTheUrl) {
  const struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"https://ca.example:8443/api/v1/cert?order=7&x=1", "api/v1/cert?order=7&x=1"},
      {"http://ca.example/cert", "cert"},
      {"https://ca.example", "ca.example"},
      {"ftp://ca.example/a/b", ""},
      {"ca.example/a", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlparse(c.url), c.path) << c.url;
}

TEST(CertServerProtocolTest, SignatureIsHmacSha1OfTheSortedHeaders) {
  const Params params = {
      {"access_key", "ak"}, {"secret_key", "sk"}, {"sign_method", "HmacSHA1"}, {"user_name", "u"}};
  // The third argument fills both the nonce and the timestamp header, so a fixed value makes the
  // signature repeatable. secret_key only keys the signature and gets no header of its own.
  const auto h = get_request_header("https://h:1/a/b", params, "1700000000");
  EXPECT_EQ(h.at("X-Auth-Nonce"), "1700000000");
  EXPECT_EQ(h.at("X-Auth-Timestamp"), "1700000000");
  EXPECT_EQ(h.at("X-Auth-Path-Info"), "a/b");
  EXPECT_EQ(h.at("X-Account-Name"), "u");
  // Exactly the six headers the server recomputes the signature from, and the signature.
  std::vector<std::string> names;
  for (const auto& [name, value] : h) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"X-Account-Name", "X-Auth-Access-Key", "X-Auth-Nonce",
                                             "X-Auth-Path-Info", "X-Auth-Sign",
                                             "X-Auth-Signature-Method", "X-Auth-Timestamp"}));
  // The expected value comes from Python's own hmac over a text written out by hand: the six
  // headers in name order as name=value, joined by "&". X-Auth-Sign is the result and so is not
  // part of the text.
  const std::string reference = testing::runPython(
      "import base64,hashlib,hmac,sys\n"
      "t='X-Account-Name=u&X-Auth-Access-Key=ak&X-Auth-Nonce=1700000000"
      "&X-Auth-Path-Info=a/b&X-Auth-Signature-Method=HmacSHA1&X-Auth-Timestamp=1700000000'\n"
      "sys.stdout.write(base64.b64encode(hmac.new(sys.argv[1].encode(),t.encode(),"
      "hashlib.sha1).digest()).decode())\n",
      "sk");
  EXPECT_EQ(h.at("X-Auth-Sign"), reference);
  // No secret: signed under the empty key all the same.
  const auto unsigned_ = get_request_header("https://h:1/a/b", {}, "5");
  // A SHA-1 digest is 20 bytes: six groups of three and one of two, which base64 writes as 7 * 4 =
  // 28 characters with the padding.
  EXPECT_EQ(unsigned_.at("X-Auth-Sign").size(), 28u);
  // A parameter that is not given still yields its header, with an empty value; at() would throw
  // if the header were left out.
  EXPECT_EQ(unsigned_.at("X-Auth-Access-Key"), "");
}

TEST(CertServerProtocolTest, AnswersFollowTheResponseRules) {
  // The first error's message_cn becomes the message. An entry without one does not hide a textual
  // result, so "R" still comes through. When the answer offers no text, the message is "success"
  // for a nonzero success and "error" for zero. Booleans become 1 or 0, while a number such as 5
  // is kept.
  const struct {
    const char* text;
    int success;
    const char* message;
    const char* content;
  } cases[] = {
      {"{\"success\":false,\"errors\":[{\"message_cn\":\"M\"}]}", 0, "M", ""},
      {"{\"success\":true,\"result\":{\"cert_base64\":\"C\",\"order_number\":\"9\"}}", 1, "success",
       "C"},
      {"{\"success\":0,\"result\":\"R\"}", 0, "R", ""},
      {"{\"success\":0,\"result\":\"R\",\"errors\":[{}]}", 0, "R", ""},
      {"{\"success\":0,\"errors\":[]}", 0, "error", ""},
      {"{\"success\":5}", 5, "success", ""},
  };
  for (const auto& c : cases) {
    ServerAnswer a;
    // No case expects -3 or "unchanged", so an output the parser fails to write shows up. The
    // answer object is new in each round for the same reason.
    int success = -3;
    std::string message = "unchanged";
    parseJSON4ResponseQZ(c.text, &a, &success, &message);
    EXPECT_EQ(success, c.success) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(a.content, c.content) << c.text;
  }
  // Text that does not parse leaves both outputs alone. The request functions inherit this: after
  // an unreadable answer the caller's own starting success is still there and decides their
  // result, as the fixture tests below check.
  ServerAnswer a;
  int success = 7;
  std::string message = "unchanged";
  parseJSON4ResponseQZ("not json", &a, &success, &message);
  EXPECT_EQ(success, 7);
  EXPECT_EQ(message, "unchanged");
  parseJSON4ResponseQZ(
      "{\"success\":false,\"errors\":[{\"message_cn\":\"" + std::string(3000, 'x') + "\"}]}", &a,
      &success, &message);
  // A long message is cut, not refused: 3000 characters go in and 1023 are kept.
  EXPECT_EQ(message.size(), 1023u);
}

TEST(CertServerProtocolTest, ApiKeysFromTheConfigurationFile) {
  ScratchDir dir;
  const std::string file = (dir.path() / "config.ini").string();
  // Nothing has written the file yet, so this is the result for a file that cannot be opened.
  EXPECT_EQ(api_init(file.c_str()), static_cast<int>(QZCA_CONFIG_LOAD));
  // Random bytes are enough for the accepted case, so the sizes are what this test is about: 65
  // bytes for the public key and 32 for the private one. -w0 stops base64 from breaking lines,
  // which would split the value in the ini file.
  const std::string pub65 = run("head -c 65 /dev/urandom | base64 -w0");
  const std::string priv32 = run("head -c 32 /dev/urandom | base64 -w0");
  // The stream is a temporary, so it is closed and its text flushed at the end of the statement,
  // before the mode is set and before a loader opens the file. Each call replaces the whole file.
  const auto write = [&](const std::string& pub, const std::string& priv) {
    std::ofstream(file) << "[ssl]\nhttps = 0\n[security]\npubkey_str = " << pub
                        << "\nprikey_str = " << priv << "\n";
    chmod(file.c_str(), 0600);
  };
  write(pub65, priv32);
  EXPECT_EQ(api_init(file.c_str()), 0);
  EXPECT_EQ(https_init(file.c_str()), 0);
  EXPECT_EQ(sslProperties.https, 0);
  // 64 base64 characters decode to 48 bytes, short of the 65 needed.
  write(std::string(64, 'A'), priv32);
  EXPECT_EQ(api_init(file.c_str()), static_cast<int>(QZCA_INVALID_ARG));
  // 31 characters are not a whole number of base64's groups of four.
  write(pub65, std::string(31, 'A'));
  EXPECT_EQ(api_init(file.c_str()), static_cast<int>(QZCA_INVALID_ARG));
  // This has the same 44 characters as a valid private key, but with no padding they decode to one
  // byte too many. The check therefore has to count decoded bytes, not text.
  write(pub65, std::string(44, 'A'));  // 33 bytes
  EXPECT_EQ(api_init(file.c_str()), static_cast<int>(QZCA_INVALID_ARG));
}

class CertServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string d = dir_.path().string() + "/";
    // The URLs name the host by address, so the server certificate needs the address as a
    // subjectAltName to pass host verification. It is self-signed and thus also serves as the
    // trusted CA file. The leaf is a separate pair, also packed with its key as a PKCS#12 under
    // the password "kp", which tests pass as key_pass.
    run("cd " + d +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes "
        "-keyout server.key -out server.crt -subj /CN=127.0.0.1 -addext "
        "subjectAltName=IP:127.0.0.1 "
        "-days 2 2>/dev/null && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
        "-nodes -keyout leaf.key -out leaf.pem -subj /CN=leaf -days 2 2>/dev/null && "
        "openssl pkcs12 -export -inkey leaf.key -in leaf.pem -passout pass:kp -out leaf.p12");
    // The port is read from the log straight after the start, so the server's output must not wait
    // in a buffer; -u turns Python's buffering off.
    server_ = std::make_unique<testing::SpawnedServer>(
        std::vector<std::string>{"python3", "-u", QZCA_CERT_SERVER, d, kSecret}, d + "server.log",
        "listening");
    ASSERT_TRUE(server_->running());
    const Bytes log = readFile(d + "server.log");
    // "listening" has nine characters and one separator follows, so the port's digits begin at
    // index 10. stoi stops at the first character that is not a digit, so later log text does no
    // harm.
    port_ = std::stoi(std::string(log.begin(), log.end()).substr(10));
    setTrustedCaFile(d + "server.crt");
    setRequestTimeLimit(60);
    ASSERT_EQ(XQ_InitSDK((d + "store").c_str(), "device-0003"), 0);
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The quote in the order value makes every request built from these parameters depend on correct
  // escaping.
  Params params() const {
    return {{"access_key", "ak"},
            {"secret_key", kSecret},
            {"sign_method", "HmacSHA1"},
            {"user_name", "frank"},
            {"order", "a\"b"}};
  }
  // The body of the last request, as the server read it.
  std::string lastBody() const {
    // Each log line is a JSON object with the request body as a string. Decoding it removes the
    // log's own layer of escaping, so the result can be compared with the exact text sent.
    return testing::runPython(
        "import json,sys\n"
        "sys.stdout.write(json.loads(open(sys.argv[1]).read().splitlines()[-1])['body'])\n",
        (dir_.path() / "requests.log").string());
  }
  // Returns the raw log line, in which quotes of the body are escaped once more. At least one
  // request must have been logged, since pop_back needs a non-empty string. Dropping the final
  // newline first lets rfind reach the one before the last line; with a single line it returns
  // npos, and npos + 1 is 0, the whole text.
  std::string lastRequest() const {
    const Bytes log = readFile(dir_.path() / "requests.log");
    std::string s(log.begin(), log.end());
    s.pop_back();
    return s.substr(s.rfind('\n') + 1);
  }

  // Declared before the server because members are destroyed in reverse order: the server object
  // goes first, then the directory with its log and certificates.
  ScratchDir dir_;
  std::unique_ptr<testing::SpawnedServer> server_;
  int port_ = 0;
};

TEST_F(CertServerTest, CertificateRequestFlows) {
  int success = -1;
  std::string message;
  // The second round asks for the same user again, so a repeated request must succeed too. It also
  // makes /api/chunked the last logged request, which the checks after the loop look for.
  for (const char* path : {"/api/v1/cert?order=7", "/api/chunked"}) {
    ASSERT_EQ(XQ_RequestCertificate("frank", url(path), params(), "", &success, &message), 0)
        << message;
    EXPECT_EQ(success, 1);
    EXPECT_EQ(message, "success");
    char pem[4096];
    // Holds the buffer's capacity on the way in and the length of the PEM on the way out, so it
    // has to be set anew in each round.
    int len = sizeof pem;
    ASSERT_EQ(XQ_ExportCertificate("frank", pem, &len), 0);
    const Bytes leaf = readFile(dir_.path() / "leaf.pem");
    EXPECT_EQ(std::string(pem, static_cast<size_t>(len)), std::string(leaf.begin(), leaf.end()));
  }
  // The server saw the escaped body and the path without its "/".
  const std::string request = lastRequest();
  // The value a"b is escaped twice by now: a\"b in the body, then a\\\"b in the JSON line of the
  // log. The C++ literal doubles each backslash again.
  EXPECT_NE(request.find("\\\"order\\\": \\\"a\\\\\\\"b\\\""), std::string::npos) << request;
  EXPECT_NE(request.find("\"X-Auth-Path-Info\": \"api/chunked\""), std::string::npos) << request;
  EXPECT_NE(request.find("\"Connection\": \"close\""), std::string::npos) << request;
  // The body carries every parameter, the secret key too, in key order, as sent.
  EXPECT_EQ(lastBody(), "{\"access_key\": \"ak\",\"order\": \"a\\\"b\",\"secret_key\": "
                        "\"server-secret\",\"sign_method\": \"HmacSHA1\",\"user_name\": \"frank\"}");

  // Two ways to get no certificate: an answer that reports failure gives QZCA_SERVER_FAILURE with
  // the server's message, while /empty does not report failure but brings no certificate, which
  // has its own code.
  EXPECT_EQ(XQ_RequestCertificate("frank", url("/fail"), params(), "", &success, &message),
            static_cast<int>(QZCA_SERVER_FAILURE));
  EXPECT_EQ(success, 0);
  EXPECT_EQ(message, "M");
  EXPECT_EQ(XQ_RequestCertificate("frank", url("/empty"), params(), "", &success, &message),
            static_cast<int>(QZCA_SERVER_NO_CONTENT));
  Params wrong = params();
  // Only the signing key differs here, so the refusal shows that the server really recomputes the
  // signature.
  wrong["secret_key"] = "guess";
  EXPECT_EQ(XQ_RequestCertificate("frank", url("/api/v1/cert"), wrong, "", &success, &message),
            static_cast<int>(QZCA_SERVER_FAILURE));
  EXPECT_EQ(message, "bad signature");
}

TEST_F(CertServerTest, Pkcs12RequestFlows) {
  int success = -1;
  std::string message;
  // The parameters lack key_pass, which is needed to open the PKCS#12, and the request ends with a
  // code of its own for that.
  EXPECT_EQ(XQ_RequestP12Certificate("gina", url("/p12"), params(), kPin, "", &success, &message),
            static_cast<int>(QZCA_NO_KEY_PASS));
  Params withPass = params();
  withPass["key_pass"] = "kp";
  ASSERT_EQ(XQ_RequestP12Certificate("gina", url("/p12"), withPass, kPin, "", &success, &message),
            0);
  // Signing shows that the private key was imported along with the certificate and now opens under
  // kPin, not under the container's password.
  const unsigned char msg[] = {'p', '1', '2'};
  unsigned char sig[128];
  int sigLen = sizeof sig;
  EXPECT_EQ(XQ_Sign("gina", kPin, msg, 3, sig, &sigLen, 4), 0);
  EXPECT_EQ(XQ_RequestP12Certificate("gina", url("/fail"), withPass, kPin, "", &success, &message),
            static_cast<int>(QZCA_SERVER_FAILURE));
  EXPECT_EQ(message, "M");
  // The password of the PKCS#12 and the secret key travel in the body.
  EXPECT_NE(lastRequest().find("\\\"key_pass\\\": \\\"kp\\\""), std::string::npos) << lastRequest();
  EXPECT_NE(lastRequest().find("\\\"secret_key\\\": \\\"server-secret\\\""), std::string::npos)
      << lastRequest();
}

// The HTTP status is not looked at: a failing one's text that is not JSON
// leaves success and message as they were, and no certificate came.
TEST_F(CertServerTest, AFailingHttpStatusIsReadAsItsAnswer) {
  Params withPass = params();
  withPass["key_pass"] = "kp";
  // Because the unreadable answer leaves success alone, the caller's starting value picks the
  // result: 1 passes as success without a certificate, 0 as a failure. Both kinds of request
  // follow this.
  const struct {
    bool p12;
    int success;
    unsigned result;
  } cases[] = {{false, 1, QZCA_SERVER_NO_CONTENT},
               {true, 1, QZCA_SERVER_NO_CONTENT},
               {false, 0, QZCA_SERVER_FAILURE},
               {true, 0, QZCA_SERVER_FAILURE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p12 << " " << c.success);
    int success = c.success;
    std::string message = "before";
    const int r =
        c.p12 ? XQ_RequestP12Certificate("hal", url("/http500"), withPass, kPin, "", &success,
                                         &message)
              : XQ_RequestCertificate("hal", url("/http500"), params(), "", &success, &message);
    EXPECT_EQ(r, static_cast<int>(c.result));
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(message, "before");
  }
}

// Neither request speaks plain HTTP: the transfer refuses it before a
// connection is made. The certificate request returns that transfer error;
// the PKCS#12 request does not look at it and finds no answer.
TEST_F(CertServerTest, PlainHttpIsRefusedBeforeAnythingIsSent) {
  // A real listener makes a connection attempt observable. The port is left at zero so that the
  // system picks a free one, which getsockname then reports for the URL.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const std::string plain =
      "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/api/v1/cert";
  // The listener never answers, so a transfer that was not refused would hang until the limit; two
  // seconds keep such a failure short.
  setRequestTimeLimit(2);
  Params withPass = params();
  withPass["key_pass"] = "kp";
  for (const std::string& u :
       {plain, std::string("ftp://127.0.0.1/x"), std::string("127.0.0.1/x")}) {
    int success = -1;
    std::string message = "before";
    EXPECT_EQ(XQ_RequestCertificate("ivy", u, params(), "", &success, &message),
              static_cast<int>(CURLE_UNSUPPORTED_PROTOCOL))
        << u;
    EXPECT_EQ(success, -1);
    EXPECT_EQ(message, "before");
    EXPECT_EQ(XQ_RequestP12Certificate("ivy", u, withPass, kPin, "", &success, &message),
              static_cast<int>(QZCA_SERVER_NO_CONTENT))
        << u;
    // The earlier -1 counted as success because it is nonzero, hence the no-content code above.
    // With 0 the same unanswered request reports a failure.
    success = 0;
    EXPECT_EQ(XQ_RequestP12Certificate("ivy", u, withPass, kPin, "", &success, &message),
              static_cast<int>(QZCA_SERVER_FAILURE))
        << u;
    EXPECT_EQ(message, "before");
  }
  // Nobody calls accept, so a connection made at any point in the loop would still be queued and
  // make the listener readable. A result of 0 means that none came within the 200 ms either.
  pollfd p{listener, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 200), 0) << "a connection came in";
  close(listener);
}

TEST_F(CertServerTest, TheServerIsVerifiedAndADeadOneGivesTheTransferError) {
  int success = -1;
  std::string message = "before";
  setTrustedCaFile("");
  // Not in the platform's store: refused (peer verification), nothing changed.
  EXPECT_EQ(XQ_RequestCertificate("frank", url("/api/v1/cert"), params(), "", &success, &message),
            60);
  EXPECT_EQ(success, -1);
  EXPECT_EQ(message, "before");
  Params withPass = params();
  withPass["key_pass"] = "kp";
  // The PKCS#12 request parses what came, nothing: no content.
  EXPECT_EQ(XQ_RequestP12Certificate("frank", url("/p12"), withPass, kPin, "", &success, &message),
            static_cast<int>(QZCA_SERVER_NO_CONTENT));
  server_->stop();
  // 7 is libcurl's code for a failed connection, and the 60 above is its code for a failed peer
  // verification. The certificate request passes both on unchanged.
  EXPECT_EQ(XQ_RequestCertificate("frank", url("/api/v1/cert"), params(), "", &success, &message),
            7);
  success = 1;
  EXPECT_EQ(XQ_RequestP12Certificate("frank", url("/p12"), withPass, kPin, "", &success, &message),
            static_cast<int>(QZCA_SERVER_NO_CONTENT));
  EXPECT_EQ(success, 1);
  EXPECT_EQ(message, "before");
}

TEST_F(CertServerTest, ConfiguredTransfersFollowTheSslSection) {
  const std::string config = (dir_.path() / "config.ini").string();
  // Rewrites the file with only an [ssl] section and loads it, so each call sets the trust for the
  // transfers that follow it. The lambda returns nothing because ASSERT_EQ leaves by a plain
  // return.
  const auto configure = [&](const std::string& lines) {
    std::ofstream(config) << "[ssl]\n" << lines;
    chmod(config.c_str(), 0600);
    ASSERT_EQ(https_init(config.c_str()), 0);
  };
  const auto text = [](const HttpsResponse& r) {
    return std::string(reinterpret_cast<const char*>(r.body), r.length);
  };
  // The configured transfers take their CA file from here. The one SetUp passes to
  // setTrustedCaFile does not reach them, as the failures further down with no ca_info show.
  configure("ca_info = " + (dir_.path() / "server.crt").string() + "\n");
  HttpsResponse response;
  ASSERT_EQ(https_get({url("/echo?q=1"), {"X-Test: one"}, {}}, &response), 0);
  std::string answer = text(response);
  EXPECT_NE(answer.find("\"method\": \"GET\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"X-Test\": \"one\""), std::string::npos) << answer;
  // The echo came in chunks of 50 bytes and is whole, and reads as a C string.
  EXPECT_GT(response.length, 100u);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(response.body)), response.length);
  free_response(&response);
  EXPECT_EQ(response.length, 0u);
  EXPECT_EQ(response.body, nullptr);

  // The leading zero byte would end a C string, so the body has to travel by length. The echo
  // returns it in base64: 00 01 02 gives "AAEC" and FF gives "/w==".
  ASSERT_EQ(https_post({url("/echo"), {}, {0x00, 0x01, 0x02, 0xFF}}, &response), 0);
  answer = text(response);
  EXPECT_NE(answer.find("\"method\": \"POST\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"body\": \"AAEC/w==\""), std::string::npos) << answer;
  free_response(&response);
  ASSERT_EQ(https_post({url("/echo"), {}, {}}, &response), 0);
  EXPECT_NE(text(response).find("\"body\": \"\""), std::string::npos) << text(response);
  free_response(&response);

  // A transfer cut short fails and leaves what came in the record.
  ASSERT_EQ(https_get({url("/partial"), {}, {}}, &response), -1);
  // The 100 bytes received before the break stay in the response even though the call returned -1,
  // so the caller has to free it after a failure too.
  EXPECT_EQ(text(response), std::string(100, 'p'));
  free_response(&response);

  // Verification is on, whatever the section says.
  configure("");
  EXPECT_EQ(https_get({url("/echo"), {}, {}}, &response), -1);
  EXPECT_EQ(response.length, 0u);
  configure("https = 0\n");
  EXPECT_EQ(https_get({url("/echo"), {}, {}}, &response), -1);
  EXPECT_EQ(response.length, 0u);
  configure("ca_info = " + (dir_.path() / "server.crt").string() + "\n");
  // The configured transfers have no time limit of the whole exchange; the
  // certificate requests keep theirs.
  setRequestTimeLimit(1);
  // The slow echo takes longer than the one-second limit, as the certificate request to the same
  // path shows by timing out. This transfer completes under the same setting.
  ASSERT_EQ(https_get({url("/echo?slow=1"), {}, {}}, &response), 0);
  EXPECT_NE(text(response).find("\"method\": \"GET\""), std::string::npos) << text(response);
  free_response(&response);
  int success = -1;
  std::string message;
  EXPECT_EQ(XQ_RequestCertificate("frank", url("/echo?slow=1"), params(), "", &success, &message),
            static_cast<int>(CURLE_OPERATION_TIMEDOUT));
  setRequestTimeLimit(60);
  // Plain HTTP is not spoken either.
  EXPECT_EQ(https_get({"http://127.0.0.1:" + std::to_string(port_) + "/echo", {}, {}}, &response),
            -1);
  server_->stop();
  // These transfers report a failed connection as -1, where XQ_RequestCertificate would return
  // libcurl's own code.
  EXPECT_EQ(https_post({url("/echo"), {}, {'x'}}, &response), -1);
  EXPECT_EQ(response.length, 0u);
}

TEST(HttpsResponseTest, CallbacksCollectAnAnswerOfAnySize) {
  HttpsResponse r;
  char part[] = "abc";
  // libcurl passes a block as size times count and takes any return other than that product as an
  // error. 1 * 3 and 3 * 1 must therefore append the same three bytes.
  EXPECT_EQ(write_callback(part, 1, 3, &r), 3u);
  EXPECT_EQ(write_callback(part, 3, 1, &r), 3u);
  ASSERT_EQ(r.length, 6u);
  // A zero byte is kept behind the body and not counted in length, so the body reads as a C string
  // after every append.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.body)), "abcabc");
  // A body of more than 16 MiB is collected whole.
  std::vector<char> big((17u << 20) + 5, 'z');
  // 17 MiB plus 5 is 17,825,797 bytes, above the 16,777,216 of 16 MiB.
  EXPECT_EQ(write_callback(big.data(), 1, big.size(), &r), big.size());
  ASSERT_EQ(r.length, 6u + big.size());
  EXPECT_EQ(r.body[r.length - 1], 'z');
  EXPECT_EQ(r.body[r.length], 0);
  // One that no size can hold ends the transfer (a short count) and keeps what came.
  EXPECT_EQ(write_callback(part, 1, SIZE_MAX - 2, &r), 0u);
  // Adding SIZE_MAX - 2 to the current length would wrap around. The size has to be refused before
  // anything is copied, as part holds only four bytes.
  EXPECT_EQ(r.length, 6u + big.size());
  free_response(&r);
  std::string header = "old";
  // Unlike the body callback, this one replaces what it holds: "old" becomes "ab", not "oldab".
  EXPECT_EQ(header_callback(part, 1, 2, &header), 2u);
  EXPECT_EQ(header, "ab");
  // The certificate requests' answers likewise.
  std::string text = "abc";
  EXPECT_EQ(WritePostBodyResp(part, 1, 3, &text), 3u);
  EXPECT_EQ(WritePostBodyResp(big.data(), 1, big.size(), &text), big.size());
  EXPECT_EQ(text.size(), 6u + big.size());
  EXPECT_EQ(WritePostHeaderResp(part, 1, SIZE_MAX - 2, &text), 0u);
  EXPECT_EQ(text.size(), 6u + big.size());
}

// RFC 4648's vectors, and lines of 64 characters as PEM (RFC 7468) breaks them.
TEST(HttpsBase64Test, StreamCoderTextAndBytes) {
  const std::string a64(64, 'A');
  // 48 bytes fill one line of 64 characters exactly and get no newline after it. The 49th byte
  // opens a second line, and 96 bytes give two full lines with a single newline between them.
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string(48, '\0'), a64},
      {std::string(49, '\0'), a64 + "\nAA=="},
      {std::string(96, '\0'), a64 + "\n" + a64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(base64_encode(data, static_cast<int>(c.bytes.size())), c.text);
    // The same text is decoded again, so the decoder must skip the newlines the encoder put in.
    const auto back = base64_decode(c.text.data(), static_cast<int>(c.text.size()));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::string(back->begin(), back->end()), c.bytes);
  }
  // One character outside the alphabet refuses the whole text; the valid groups around it are not
  // returned.
  EXPECT_FALSE(base64_decode("Zm9v*mFy", 8).has_value());
}
// config.ini is read whatever its owner and mode, like any file that opens.
TEST(HttpsConfigTest, AFileOthersCanWriteIsRead) {
  ScratchDir dir;
  const std::string file = (dir.path() / "config.ini").string();
  std::ofstream(file) << "[ssl]\ndebug = 1\nca_info = /x\n";
  for (const mode_t mode : {0644, 0666, 0664, 0646}) {
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    // Cleared in each round so that the values checked below come from this read and not from an
    // earlier one.
    sslProperties = SslProperties{};
    EXPECT_EQ(https_init(file.c_str()), 0) << std::oct << mode;
    EXPECT_EQ(sslProperties.ca_info, "/x");
    EXPECT_EQ(sslProperties.debug, 1);
  }
}

TEST(CertServerUninitialisedTest, RequestsNeedTheDevice) {
  // Other tests in this program call XQ_InitSDK, so the uninitialised state has to be set up here
  // and cannot be assumed.
  const FreshSdk fresh;
  int success = 0;
  std::string message;
  EXPECT_EQ(XQ_RequestCertificate("u", "https://127.0.0.1:1/", {}, "", &success, &message),
            static_cast<int>(QZCA_NOT_INITIALISED));
  STRUCT_USERINFO user{};
  user.userType = 1;
  std::strcpy(user.info.person.userName, "Ann");
  STRUCT_SUBJECTINFO subject{};
  std::strcpy(subject.commonName, "Ann");
  std::strcpy(subject.locality, "City");
  const unsigned char key[] = {0x30, 0x59, 0x30};
  // The application calls return 1 when they succeed, where the requests return 0. This one is
  // handed a finished public key and works without the device; an empty key is refused.
  EXPECT_EQ(XQ_Sof_ApplyCertificateCA("c", "T1", key, 3, "ext", 0, user, subject), 1);
  EXPECT_EQ(XQ_Sof_ApplyCertificateCA("c", "T1", key, 0, "ext", 0, user, subject),
            static_cast<int>(QZCA_INVALID_ARG));
  std::string body, flat;
  ASSERT_EQ(Protocol_CreateCertificateCA("T1", key, 3, "ext", user, subject, &body, &flat), 1);
  // The flat text joins the values without separators: user type 1, the person's name, the key in
  // base64 (30 59 30 gives "MFkw"), locality, common name, template and extension.
  EXPECT_EQ(flat, "1Ann" + std::string("MFkw") + "CityAnnT1ext");
  EXPECT_NE(body.find("\"locality\":\t[\"City\"]"), std::string::npos) << body;
  EXPECT_LT(body.find("\"userInfo\""), body.find("\"subjectPublicKeyInfo\""));
  EXPECT_LT(body.find("\"templateId\""), body.find("\"extendsion\""));
  // This variant has to generate the key itself, so it needs the device, unlike the two calls
  // above.
  EXPECT_EQ(XQ_ApplyCertificate("u", kPin, 4, 256, user, subject, "T1", "ext"),
            static_cast<int>(QZCA_NOT_INITIALISED));
}

TEST(CertServerApplicationTest, ApplicationMakesTheKeyFirst) {
  ScratchDir dir;
  ASSERT_EQ(XQ_InitSDK((dir.path() / "store").string().c_str(), "device-0004"), 0);
  STRUCT_USERINFO user{};
  user.userType = 2;
  STRUCT_SUBJECTINFO subject{};
  std::strcpy(subject.commonName, "Org");
  // No key is generated for "ann" beforehand, so the signature below can only succeed with the one
  // this call makes under kPin.
  EXPECT_EQ(XQ_ApplyCertificate("ann", kPin, 4, 256, user, subject, "T1", "ext"), 1);
  // The key is the user's now.
  const unsigned char msg[] = {'m'};
  unsigned char sig[128];
  int sigLen = sizeof sig;
  EXPECT_EQ(XQ_Sign("ann", kPin, msg, 1, sig, &sigLen, 4), 0);
  // A bad size is the generation's refusal, and no application is made.
  EXPECT_EQ(XQ_ApplyCertificate("bob", kPin, 0, 384, user, subject, "T1", "ext"),
            static_cast<int>(QZCA_INVALID_ARG));
  // The PIN is checked on the same path: a refused one comes back as the error code instead of the
  // 1 of a finished application.
  EXPECT_EQ(XQ_ApplyCertificate("cid", "short", 4, 256, user, subject, "T1", "ext"),
            static_cast<int>(QZCA_PIN_INVALID));
}

}  // namespace
}  // namespace qzca
