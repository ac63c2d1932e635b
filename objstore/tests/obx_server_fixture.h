/*
 * Support for tests that need a live HTTP or HTTPS endpoint: a child process is forked, its port
 * is read from a pipe, and libcurl requests under /__control/ steer and inspect it. The server
 * constructor returns only once the port line has arrived, so endpoint() and options() can be used
 * at once. settle() and fault() go through control(), which goes through get(), so a failed
 * transfer or a status other than 200 reaches the test as an exception. A scratch directory,
 * repeatable test data and an MD5 helper stand beside it.
 */
#pragma once

// Starts tests/obx_server.py on loopback for one test and talks to its control
// interface. The server ends when the fixture closes its standard input.

#include <curl/curl.h>
#include <json/json.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "objstore/client.h"
#include "objstore/digest_util.h"
#include "objstore/string_util.h"

namespace obx_test {

// ObxServer passes this pair to the script on its command line; options() does not fill it in, so
// a test sets the credentials itself.
inline const char* kAccessKey = "AKTEST0123456789ABCDEFGHIJ";
inline const char* kSecretKey = "0123456789abcdef0123456789abcdef";

inline std::string md5_hex(const std::string& data) {
  using namespace tarvo::obx::cppsdk;
  MD5Util* md5 = create_md5_util();
  md5->Update(data.data(), data.size());
  unsigned char out[16];
  md5->Final(out);
  destroy_md5_util(md5);
  return StringUtil::hex(out, 16);
}

// The same n and seed give the same bytes, so a test can rebuild the expected content instead of
// keeping it.
inline std::string random_bytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (size_t i = 0; i < n; i += 4) {
    uint32_t v = gen();
    // The last word may be cut: for n = 10 the steps at 0 and 4 copy four bytes and the one at 8
    // copies two.
    memcpy(&out[i], &v, std::min<size_t>(4, n - i));
  }
  return out;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/obx-client-XXXXXX";
    _path = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(_path); }
  std::string file(const std::string& name, const std::string& content) const {
    std::string path = _path + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(_path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string path(const std::string& name) const { return _path + "/" + name; }

 private:
  std::string _path;
};

class ObxServer {
 public:
  explicit ObxServer(bool tls = false) : _tls(tls) {
    std::string script = OBX_SERVER_SCRIPT;
    // Has to come before fork(), because the child passes _cert and _key to the script.
    if (tls) make_certificate();
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    _pid = fork();
    if (_pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // If the child kept this write end, its own standard input would never reach end of file and
      // closing _stdin would not stop it.
      close(in[1]);
      close(out[0]);
      if (tls) {
        execlp("python3", "python3", script.c_str(), "--access-key", kAccessKey, "--secret",
               kSecretKey, "--cert", _cert.c_str(), "--key", _key.c_str(), nullptr);
      } else {
        execlp("python3", "python3", script.c_str(), "--access-key", kAccessKey, "--secret",
               kSecretKey, nullptr);
      }
      // Reached only when execlp fails; _exit skips the exit handlers and stdio buffers copied
      // from the parent.
      _exit(127);
    }
    close(in[0]);
    // With the parent's write end closed, fgets sees end of file if the child dies before printing
    // its port, rather than blocking.
    close(out[1]);
    _stdin = in[1];
    FILE* reader = fdopen(out[0], "r");
    char line[64] = {0};
    if (reader == nullptr || fgets(line, sizeof line, reader) == nullptr ||
        sscanf(line, "PORT %d", &_port) != 1) {
      throw std::runtime_error("test server did not start");
    }
    _reader = reader;
  }

  ~ObxServer() {
    close(_stdin);
    int status = 0;
    // Allows about two seconds (200 polls of 10 ms) for a normal exit. Once a poll has reaped the
    // child, the next waitpid returns -1, not 0, so the kill is skipped.
    for (int i = 0; i < 200 && waitpid(_pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(_pid, &status, WNOHANG) == 0) {
      kill(_pid, SIGKILL);
      waitpid(_pid, &status, 0);
    }
    if (_reader != nullptr) fclose(_reader);
    if (!_dir.empty()) std::filesystem::remove_all(_dir);
  }

  int port() const { return _port; }
  std::string endpoint() const {
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
  }
  const std::string& ca_file() const { return _cert; }

  tarvo::obx::cppsdk::ClientOptions options() const {
    tarvo::obx::cppsdk::ClientOptions options;
    options.endpoint = endpoint();
    options.timeout_seconds = 20;
    return options;
  }

  // One control call; the answer's JSON.
  Json::Value control(const std::string& verb_and_query) {
    std::string body;
    long code = get(endpoint() + "/__control/" + verb_and_query, &body);
    if (code != 200) throw std::runtime_error("control call failed: " + verb_and_query);
    Json::Value root;
    Json::Reader().parse(body, root);
    return root;
  }

  // Waits until the service has handled what reached it: nothing in flight and no new request
  // over a few polls (a client killed mid-request may leave one on its way).
  void settle() {
    // No real count equals this start value, so the first poll is never quiet and at least four
    // polls are made. After 500 polls the wait ends in any case.
    size_t seen = size_t(-1);
    for (int quiet = 0, polls = 0; quiet < 3 && polls < 500; ++polls) {
      const Json::Value stats = control("stats");
      const size_t count = stats["requests"].size();
      quiet = stats["in_flight"].asInt() == 0 && count == seen ? quiet + 1 : 0;
      seen = count;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // `method` empty: a request of any method.
  void fault(const std::string& kind, int times, const std::string& match = "", int status = 503,
             const std::string& method = "") {
    // The values enter the query unescaped, so callers pass text that is already fit for a URL.
    control("fault?kind=" + kind + "&times=" + std::to_string(times) + "&match=" + match +
            "&status=" + std::to_string(status) + "&method=" + method);
  }

  // A plain GET with libcurl; the HTTP status, or -1 when the transfer failed.
  long get(const std::string& url, std::string* body) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The plus sign turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning less than s * n would make libcurl abort the transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
      static_cast<std::string*>(u)->append(d, s * n);
      return s * n;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    if (_tls) curl_easy_setopt(curl, CURLOPT_CAINFO, _cert.c_str());
    long code = -1;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    return code;
  }

 private:
  void make_certificate() {
    char pattern[] = "/tmp/obx-cert-XXXXXX";
    char* dir = mkdtemp(pattern);
    if (dir == nullptr) throw std::runtime_error("mkdtemp failed");
    _dir = dir;
    _cert = _dir + "/cert.pem";
    _key = _dir + "/key.pem";
    // The address in subjectAltName matches the host in endpoint(), which libcurl checks; -nodes
    // leaves the key without a passphrase.
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 -keyout " + _key + " -out " + _cert +
                          " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
  }

  bool _tls;
  pid_t _pid = -1;
  int _stdin = -1;
  FILE* _reader = nullptr;
  int _port = 0;
  std::string _dir;
  std::string _cert;
  std::string _key;
};

}  // namespace obx_test
