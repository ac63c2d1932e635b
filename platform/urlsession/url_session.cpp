/*
 * Loads URL tasks over libcurl. Each session has an engine whose thread drives one curl multi
 * handle, and other threads reach it by posting commands, so the state of a load belongs to that
 * thread. A load passes an https upgrade, the host's protocol classes and a trust question before
 * curl takes it, and a followed redirect goes through the same steps again. Delegate callbacks
 * leave in order on the session's queue, and the delegate's answers come back as commands. The
 * default configuration, the strict-transport hosts and the list of running engines are shared by
 * the whole process, each under its own mutex.
 */
#include "platform/urlsession/url_session.h"

#include "platform/urlsession/response_head.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>

namespace urlsession {

using foundation::HeaderFields;
using foundation::HTTPURLResponse;
using foundation::URL;

namespace {

// redirect() counts first and compares afterwards: 16 redirects of one load go on, the 17th ends
// it with an error.
constexpr int kMaxRedirects = 16;

// The request's own "Content-Length" as a number, -1 when it has none that is
// one: the body is then sent in chunks.
curl_off_t declaredLength(const URLRequest& request) {
  const std::string* field = request.valueForHTTPHeaderField("Content-Length");
  // Eighteen digits at most, so that the sum below cannot overflow: 999999999999999999 still fits
  // a signed 64-bit number.
  if (!field || field->empty() || field->size() > 18) return -1;
  curl_off_t n = 0;
  for (char c : *field) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}
// Bodies past this are not offered for caching; the session keeps no copy.
constexpr size_t kMaxCacheableBytes = 1u << 20;

// Guards the object behind defaultConfiguration(). That function hands out a bare reference, so
// its callers hold this mutex for as long as they use it.
std::mutex defaultMutex;
URLSessionConfiguration& defaultConfiguration() {
  static URLSessionConfiguration configuration;
  return configuration;
}

NSError makeError(int code, std::string text) { return NSError{foundation::NSURLErrorDomain, code, std::move(text)}; }

NSError errorFromCurl(CURLcode code, const char* detail) {
  // curl's error buffer tells more than the generic text but may be empty, in which case the text
  // for the code stands in.
  std::string text = detail && *detail ? detail : curl_easy_strerror(code);
  switch (code) {
    case CURLE_COULDNT_CONNECT: return makeError(foundation::NSURLErrorCannotConnectToHost, text);
    case CURLE_COULDNT_RESOLVE_HOST: return makeError(foundation::NSURLErrorCannotFindHost, text);
    case CURLE_OPERATION_TIMEDOUT: return makeError(foundation::NSURLErrorTimedOut, text);
    case CURLE_PEER_FAILED_VERIFICATION: return makeError(foundation::NSURLErrorServerCertificateUntrusted, text);
    case CURLE_SSL_CONNECT_ERROR: return makeError(foundation::NSURLErrorSecureConnectionFailed, text);
    case CURLE_UNSUPPORTED_PROTOCOL: return makeError(foundation::NSURLErrorUnsupportedURL, text);
    case CURLE_URL_MALFORMAT: return makeError(foundation::NSURLErrorBadURL, text);
    // These four mean that a connection was made and then broke off, before or during the answer,
    // so they share one error.
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return makeError(foundation::NSURLErrorNetworkConnectionLost, text);
    case CURLE_WEIRD_SERVER_REPLY: return makeError(foundation::NSURLErrorBadServerResponse, text);
    default: return makeError(foundation::NSURLErrorUnknown, text);
  }
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::optional<std::string> versionText(long version) {
  switch (version) {
    case CURL_HTTP_VERSION_1_0: return "HTTP/1.0";
    case CURL_HTTP_VERSION_1_1: return "HTTP/1.1";
    case CURL_HTTP_VERSION_2_0: return "HTTP/2";
    default: return std::nullopt;
  }
}

// The system's strict-transport store: hosts that asked, over https, to be
// reached only over https (RFC 6797), with the port their policy came from.
struct StrictTransportHost {
  // The port of the https response that set the policy, 443 when its URL named none.
  // strictTransportPort() treats 443 as "no special port".
  uint16_t port;
  bool includeSubDomains;
  // On the steady clock, so a change of the system's date neither lengthens nor shortens a policy.
  std::chrono::steady_clock::time_point expires;
};
std::mutex strictTransportMutex;
std::map<std::string, StrictTransportHost>& strictTransportHosts() {
  static std::map<std::string, StrictTransportHost> hosts;
  return hosts;
}

struct StrictTransportPolicy {
  // In seconds. Zero is a valid value and asks for the host to be forgotten.
  long long maxAge;
  bool includeSubDomains;
};

// A policy with its one "max-age" directive; nothing when it has none, more
// than one, or one that is not a number.
std::optional<StrictTransportPolicy> strictTransportPolicy(std::string_view value) {
  // Text of blanks alone comes out empty: the first erase removes everything, and the second then
  // starts at npos + 1, which is 0.
  auto trimmed = [](std::string text) {
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
  };
  StrictTransportPolicy policy{0, false};
  int seen = 0;
  while (!value.empty()) {
    size_t end = value.find(';');
    std::string directive(value.substr(0, end));
    value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    size_t equals = directive.find('=');
    std::string name = foundation::lowercased(trimmed(directive.substr(0, equals)));
    if (name == "includesubdomains") policy.includeSubDomains = true;
    if (name != "max-age") continue;
    // Counted rather than flagged, so that "max-age=5; max-age=9" reaches 2 and the whole header
    // is refused after the loop.
    ++seen;
    if (equals == std::string::npos) return std::nullopt;
    std::string number = trimmed(directive.substr(equals + 1));
    if (number.size() >= 2 && number.front() == '"' && number.back() == '"') number = number.substr(1, number.size() - 2);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // Past some thirty years a policy outlives any process; the clock's range ends later.
    constexpr long long kLongest = 1000000000;
    // Leading zeros go, but the last digit stays: "0000" becomes "0" and "00031536000" becomes
    // "31536000". Without this the length test below would take a padded small number for a huge
    // one.
    number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
    // The length is tested before the conversion, since std::stoll throws when a number does not
    // fit. Ten digits always fit a long long, and the smaller of the two values then counts.
    policy.maxAge = number.size() > 10 ? kLongest : std::min(std::stoll(number), kLongest);
  }
  if (seen != 1) return std::nullopt;
  return policy;
}

// A colon marks an IPv6 address, and text of digits and dots alone an IPv4 one. An empty host also
// counts as an address, because nothing in it fails the second test.
bool isAddress(const std::string& host) {
  return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

// Notes or forgets the policy of a response that came over https.
void noteStrictTransport(const HTTPURLResponse& response) {
  const auto& url = response.url();
  // A policy is taken only from a named host reached over https; a header on a plain http response
  // or from a bare address changes nothing.
  if (!url || url->scheme() != "https" || url->host().empty() || isAddress(url->host()) || !response.allHeaderFields()) return;
  const std::string* header = foundation::headerValue(*response.allHeaderFields(), "Strict-Transport-Security");
  if (!header) return;
  std::optional<StrictTransportPolicy> policy = strictTransportPolicy(*header);
  if (!policy) return;
  std::lock_guard lock(strictTransportMutex);
  std::string host = foundation::lowercased(url->host());
  // "max-age=0" withdraws an earlier policy. Any other value replaces the entry whole, so port,
  // subdomain flag and expiry all come from the latest response.
  if (policy->maxAge == 0) strictTransportHosts().erase(host);
  else
    strictTransportHosts()[host] = {url->port().value_or(443), policy->includeSubDomains,
                                    std::chrono::steady_clock::now() + std::chrono::seconds(policy->maxAge)};
}

// The https port a known host's http load goes to: the policy's own port, or,
// for a policy from the default port, the load's port unless that is 80. The
// host's own policy counts first, then a parent's that includes subdomains.
std::optional<uint16_t> strictTransportPort(const URL& url) {
  if (isAddress(url.host())) return std::nullopt;
  // Held for the whole walk, because expired entries are erased on the way.
  std::lock_guard lock(strictTransportMutex);
  auto& hosts = strictTransportHosts();
  std::string name = foundation::lowercased(url.host());
  // Climbs one label at a time: "a.b.example.com", then "b.example.com", "example.com" and "com".
  // Only the first round is the host itself; from the second on, an entry counts only if it
  // includes subdomains.
  for (bool own = true; !name.empty(); own = false) {
    auto it = hosts.find(name);
    if (it != hosts.end() && it->second.expires <= std::chrono::steady_clock::now()) {
      // An expired entry is treated as absent, so the walk goes on and a parent's policy can still
      // apply.
      hosts.erase(it);
      it = hosts.end();
    }
    if (it != hosts.end() && (own || it->second.includeSubDomains)) {
      if (it->second.port != 443) return it->second.port;
      return url.port() && *url.port() != 80 ? *url.port() : uint16_t(443);
    }
    size_t dot = name.find('.');
    name = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  }
  return std::nullopt;
}

}  // namespace

URLSessionConfiguration URLSessionConfiguration::defaultSessionConfiguration() {
  std::lock_guard lock(defaultMutex);
  // The copy is made before the lock is released, so a concurrent setDefault() cannot change it
  // halfway. Sessions that already took their copy keep it.
  return defaultConfiguration();
}

void URLSessionConfiguration::setDefault(URLSessionConfiguration configuration) {
  std::lock_guard lock(defaultMutex);
  defaultConfiguration() = std::move(configuration);
}

// One load of a task, from the first request along its redirects.
struct Transfer {
  TaskPtr task;
  // Not owned. curl's callbacks get only the Transfer and find their way back to the engine
  // through this.
  struct SessionEngine* engine = nullptr;
  URLRequest request;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  // curl sends from this buffer without copying it, so it must stay unchanged while the easy
  // handle lives.
  std::string body;
  std::shared_ptr<foundation::InputStream> bodyStream;
  char errorText[CURL_ERROR_SIZE] = {0};

  ResponseHead head;
  int status = 0;
  HeaderFields headers;
  bool headersDone = false;
  bool isRedirect = false;
  // Kept in case the delegate declines the redirect, when this becomes the body of the final
  // answer.
  std::string redirectBody;
  std::string redirectTarget;
  std::shared_ptr<const HTTPURLResponse> redirectResponse;

  // Data waits until the delegate allowed the response.
  bool awaitingDisposition = false;
  bool curlPaused = false;
  // Body bytes that curl cannot hold back for us: those from a host protocol, and the body of a
  // declined redirect. Data from a running curl transfer is paused instead.
  std::string heldData;
  // The load ended while the delegate had yet to answer; disposition() then completes it.
  bool doneWhileAwaiting = false;
  std::optional<NSError> heldError;

  std::shared_ptr<URLProtocolClass> protocol;
  std::string cacheData;
  bool cacheable = false;
  int redirects = 0;
  // Set once, by complete(). Commands that arrive later through postFor() do nothing.
  bool finished = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  // Delegate callbacks of one task run one after another.
  std::mutex chainMutex;
  std::deque<std::function<void()>> chain;
  // True while an operation on the delegate queue is emptying the chain or is about to. Read and
  // written under chainMutex.
  bool chainBusy = false;
};
using TransferPtr = std::shared_ptr<Transfer>;

struct SessionEngine;

namespace {

// Every engine whose thread runs. Sessions that live as long as the process
// (a delegate that holds its session, as the web view's do) would keep their
// threads past exit, and with them the TLS library's per-thread state, which
// its own exit handler no longer frees for a thread still running: at exit
// the threads stop first. Never destroyed, so that an engine ending after the
// exit handler still finds it.
struct EngineRegistry {
  std::mutex mutex;
  std::set<SessionEngine*> engines;
  bool exited = false;
};
EngineRegistry& engineRegistry() {
  static auto* registry = new EngineRegistry();
  return *registry;
}
void stopEnginesAtExit();

}  // namespace

struct SessionEngine {
  explicit SessionEngine(URLSession& s) : session(s) {
    multi = curl_multi_init();
    EngineRegistry& registry = engineRegistry();
    std::lock_guard lock(registry.mutex);
    // Checked and listed under one lock: either the exit handler finds this engine in the set, or
    // the engine sees that the exit has begun and starts no thread.
    if (registry.exited) {
      stopping = true;  // made while the process ends: nothing would run it
      return;
    }
    registry.engines.insert(this);
    thread = std::thread([this] { loop(); });
  }
  ~SessionEngine() {
    // Listed until its thread has ended: the exit handler, finding it, waits
    // for that end even while another thread (the delegate queue's, where the
    // last reference may go) runs it.
    stop();
    {
      EngineRegistry& registry = engineRegistry();
      // Locked only after stop() has returned. The exit handler holds this mutex while it calls
      // stop(), so holding it here during the wait would reverse the order of the locks.
      std::lock_guard lock(registry.mutex);
      registry.engines.erase(this);
    }
    closeHandles();  // a thread that never ran, or was let go
  }
  // Ends the thread, which closes the handles on its way out; posts after it
  // are dropped. A second caller waits until the first has ended it.
  void stop() {
    std::lock_guard ending(endMutex);
    {
      std::lock_guard lock(mutex);
      // Woken under the lock: once the thread sees `stopping`, no one touches the handle again.
      if (!stopping && multi) curl_multi_wakeup(multi);
      stopping = true;
    }
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) thread.detach();
    else thread.join();
  }
  // Connections end on the thread that made them, so the TLS library's state
  // for them stays with that thread, which exit waits for.
  void closeHandles() {
    // Runs at the end of loop() and again from the destructor; the cleared pointers make the
    // second run do nothing. The easy handles go first, as each must leave the multi handle before
    // that is cleaned up.
    for (auto& [id, t] : transfers) releaseEasy(*t);
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
  }

  URLSession& session;
  CURLM* multi;
  std::thread thread;
  std::mutex endMutex;  // held while the thread is being ended
  std::mutex mutex;
  std::deque<std::function<void()>> commands;
  bool stopping = false;
  std::map<uint64_t, TransferPtr> transfers;  // engine thread only

  // The way into the engine from other threads. Commands run in the order they were posted, so a
  // start posted before a cancel is seen by that cancel.
  void post(std::function<void()> command) {
    std::lock_guard lock(mutex);
    if (stopping) return;
    commands.push_back(std::move(command));
    // The lock is still held and `stopping` is false, so the multi handle cannot be closed during
    // this call.
    curl_multi_wakeup(multi);
  }

  void loop() {
    pthread_setname_np(pthread_self(), "URLSession");
    for (;;) {
      std::deque<std::function<void()>> ready;
      {
        std::lock_guard lock(mutex);
        // Commands still waiting at this point are dropped without being run.
        if (stopping) break;
        // Taken out in one swap so that they run without the lock. A command may itself lead to
        // post(), for example when a host protocol answers from within startLoading(), and would
        // otherwise block on its own mutex.
        ready.swap(commands);
      }
      for (auto& command : ready) command();
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        // Copied now, because transferDone() removes the easy handle and the message is no longer
        // valid after that.
        CURLcode result = message->data.result;
        if (raw) transferDone(findTransfer(raw), result);
      }
      // Sleeps until a socket is ready, a curl timer is due or a second has passed. post() and
      // stop() cut it short, and a wakeup sent just before the call is not lost: the poll then
      // returns at once.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    closeHandles();
  }

  // Compares addresses only and does not look into `raw`, so a Transfer that has left the map
  // simply yields null, which transferDone() ignores.
  TransferPtr findTransfer(Transfer* raw) {
    for (auto& [id, t] : transfers) if (t.get() == raw) return t;
    return nullptr;
  }

  // Runs `block` on the delegate queue after the task's earlier callbacks.
  void deliver(const TransferPtr& t, std::function<void(URLSession&, const TaskPtr&)> block) {
    // A queued callback does not keep the session alive; if the session has gone by the time its
    // turn comes, the callback is skipped.
    std::weak_ptr<URLSession> weak = t->task->session_;
    auto run = [t, weak, block = std::move(block)] {
      if (auto s = weak.lock()) block(*s, t->task);
    };
    std::lock_guard lock(t->chainMutex);
    t->chain.push_back(std::move(run));
    if (t->chainBusy) return;
    t->chainBusy = true;
    scheduleNext(t);
  }

  // One operation empties the chain, so the callbacks of a task stay in order even on a queue that
  // runs several operations at once. Called with chainMutex held and chainBusy just set.
  void scheduleNext(const TransferPtr& t) {
    auto queue = session.delegateQueue();
    queue->addOperation([t] {
      for (;;) {
        std::function<void()> next;
        {
          std::lock_guard lock(t->chainMutex);
          if (t->chain.empty()) {
            // Cleared under the same lock that found the chain empty. A deliver() at the same
            // moment either adds its block before this check, and it is run here, or sees false
            // afterwards and schedules a new operation.
            t->chainBusy = false;
            return;
          }
          next = std::move(t->chain.front());
          t->chain.pop_front();
        }
        // Run without the lock, so the engine can add further callbacks while the delegate is busy
        // with this one.
        next();
      }
    });
  }

  bool responds(DelegateMessage m) const { return session.delegate() && session.delegate()->respondsToMessage(m); }

  // Commands from other threads about one transfer.
  void postFor(const TransferPtr& t, std::function<void(const TransferPtr&)> command) {
    post([this, t, command = std::move(command)] {
      // Tested when the command runs, not when it is posted: an answer from the delegate that
      // comes after a cancel is dropped here.
      if (!t->finished) command(t);
    });
  }

  void startTask(const TaskPtr& task) {
    auto t = std::make_shared<Transfer>();
    t->task = task;
    t->engine = this;
    // Entered before load(), which may complete the task at once, for instance on an unsupported
    // scheme, and then removes this entry. curl's callbacks also look the transfer up here.
    transfers[task->taskIdentifier()] = t;
    load(t, task->currentRequest());
  }

  // Upgrade, protocol classes, trust, network: each step may wait on the delegate.
  void load(const TransferPtr& t, URLRequest request) {
    const auto& config = session.configuration();
    const auto& url = request.url();
    if (url && url->scheme() == "http") {
      // Hosts named in the configuration come first; the strict-transport store is asked only
      // about the others.
      auto it = config.schemeUpgradeHosts.find(foundation::lowercased(url->host()));
      std::optional<uint16_t> port =
          it != config.schemeUpgradeHosts.end() ? std::optional<uint16_t>(it->second) : strictTransportPort(*url);
      if (port) {
        std::string upgradedText = "https://" + url->host() + ":" + std::to_string(*port) + url->path();
        if (!url->query().empty()) upgradedText += "?" + url->query();
        if (auto upgradedURL = URL::fromString(upgradedText)) {
          URLRequest upgraded = request;
          upgraded.setURL(upgradedURL);
          if (responds(DelegateMessage::kSchemeUpgraded)) {
            deliver(t, [this, t, upgraded](URLSession& s, const TaskPtr& task) {
              s.delegate()->schemeUpgraded(s, task, upgraded, [this, t, upgraded](std::optional<URLRequest> answer) {
                // An empty answer stands for the upgraded request, so the delegate may put another
                // request in its place but cannot undo the upgrade by giving none.
                postFor(t, [this, r = answer.value_or(upgraded)](const TransferPtr& t) { loadAfterUpgrade(t, r); });
              });
            });
            return;
          }
          request = upgraded;
        }
      }
    }
    loadAfterUpgrade(t, std::move(request));
  }

  void loadAfterUpgrade(const TransferPtr& t, URLRequest request) {
    setCurrent(t, request);
    // The first class that accepts the request gets it. They are asked before the scheme is
    // checked, which lets them serve schemes other than http and https.
    for (const auto& protocol : session.configuration().protocolClasses) {
      if (protocol && protocol->canInitWithRequest(request)) {
        startProtocol(t, protocol, request);
        return;
      }
    }
    const auto& url = request.url();
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
      complete(t, makeError(foundation::NSURLErrorUnsupportedURL, "unsupported URL"));
      return;
    }
    if (url->scheme() == "https" && responds(DelegateMessage::kDidReceiveChallenge)) {
      // Asked before any connection is made, so the challenge carries just host and port. Every
      // answer but cancel and reject starts the load, and curl's own certificate check still
      // applies to it.
      URLAuthenticationChallenge challenge{url->host(), url->port().value_or(443)};
      deliver(t, [this, t, challenge, request](URLSession& s, const TaskPtr& task) {
        s.delegate()->didReceiveChallenge(
            s, task, challenge, [this, t, request](URLSessionAuthChallengeDisposition d, std::optional<URLCredential>) {
              postFor(t, [this, d, request](const TransferPtr& t) {
                if (d == URLSessionAuthChallengeDisposition::kCancelAuthenticationChallenge ||
                    d == URLSessionAuthChallengeDisposition::kRejectProtectionSpace) {
                  complete(t, makeError(foundation::NSURLErrorCancelled, "cancelled"));
                } else {
                  startNetwork(t, request);
                }
              });
            });
      });
      return;
    }
    startNetwork(t, request);
  }

  void setCurrent(const TransferPtr& t, const URLRequest& request) {
    t->request = request;
    // The engine reads its own t->request without a lock; the task's copy is what other threads
    // see through currentRequest().
    std::lock_guard lock(t->task->mutex_);
    t->task->current_ = request;
  }

  void startNetwork(const TransferPtr& t, const URLRequest& request) {
    const auto& config = session.configuration();
    // Each hop gets a new easy handle and an empty head, so that no option, header or status of
    // the previous one carries over.
    releaseEasy(*t);
    t->head = ResponseHead();
    t->status = 0;
    t->headers.clear();
    t->headersDone = t->isRedirect = false;
    t->redirectBody.clear();
    CURL* easy = t->easy = curl_easy_init();
    const std::string& urlText = request.url()->absoluteString();
    curl_easy_setopt(easy, CURLOPT_URL, urlText.c_str());
    // curl holds a raw pointer here and in the callback data below. The transfers map keeps the
    // Transfer alive, and complete() releases the handle before it erases the entry.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
    // curl must not use signals for its timeouts, since it runs here on one thread among several.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // curl must not follow redirects on its own: each has to pass the delegate, the redirect limit
    // and the upgrade steps of load().
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(config.timeoutIntervalForRequest * 1000));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit of one byte per second this is an idle timeout: a long download goes
    // on as long as data flows. The time is in whole seconds and zero would switch the check off,
    // so 0.5 is raised to 1.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1.0, config.timeoutIntervalForRequest)));
    if (!config.additionalTrustAnchorsFile.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, config.additionalTrustAnchorsFile.c_str());
      curl_easy_setopt(easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    const std::string& method = request.HTTPMethod();
    t->body = request.HTTPBody().value_or("");
    if (method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      // This changes only the method's name. A PUT with a body still uses curl's POST machinery
      // below, while a DELETE without one goes out with no body at all.
      if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
      if (request.HTTPBodyStream()) {
        // Read while sending: with a declared length it goes out as one body of
        // that length, without one in chunks.
        t->bodyStream = request.HTTPBodyStream();
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &SessionEngine::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, declaredLength(request));
      } else if (method == "POST" || request.HTTPBody()) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
      }
    }
    // Fields that would break the request line apart are not sent.
    bool hasCookie = false;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
      if (name.empty() || hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos) continue;
      if (foundation::lowercased(name) == "cookie") hasCookie = true;
      // curl takes "Name:" with nothing after it as an order to leave the field out; "Name;" is
      // its form for a field with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    // A Cookie field set on the request itself wins. Stored cookies go into the header list but
    // not into the request, so they are looked up anew for the URL of each hop.
    if (config.HTTPShouldSetCookies && config.HTTPCookieStorage && !hasCookie) {
      std::string cookies = config.HTTPCookieStorage->cookieHeaderForURL(*request.url());
      if (!cookies.empty()) t->headerList = curl_slist_append(t->headerList, ("Cookie: " + cookies).c_str());
    }
    // Keeps curl from adding "Expect: 100-continue", which would make an upload wait for an
    // interim answer first.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    // curl keeps the pointer and not a copy, so the list is freed in releaseEasy() only after the
    // handle is gone.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &SessionEngine::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SessionEngine::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_multi_add_handle(multi, easy);
  }

  // May be called at any stage and more than once. The handle leaves the multi handle before its
  // clean-up.
  void releaseEasy(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headerList) {
      curl_slist_free_all(t.headerList);
      t.headerList = nullptr;
    }
    t.curlPaused = false;
  }


  // Unlike findTransfer() this reads the task through `raw`, which curl's callbacks may do while
  // the handle exists. The comparison makes sure that the entry is this very load and not another
  // one under the same identifier.
  TransferPtr shared(Transfer* raw) {
    auto it = transfers.find(raw->task->taskIdentifier());
    return it != transfers.end() && it->second.get() == raw ? it->second : nullptr;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* raw) {
    auto* t = static_cast<Transfer*>(raw);
    TransferPtr owner = t->engine->shared(t);
    if (owner) t->engine->headerLine(owner, std::string_view(data, size * count));
    return size * count;
  }

  static size_t onRead(char* buffer, size_t size, size_t count, void* raw) {
    auto* t = static_cast<Transfer*>(raw);
    const ssize_t n = t->bodyStream->read(buffer, size * count);
    // Zero ends the body. A failed read must not look like that end, so it aborts the transfer.
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
  }

  static size_t onWrite(char* data, size_t size, size_t count, void* raw) {
    auto* t = static_cast<Transfer*>(raw);
    TransferPtr owner = t->engine->shared(t);
    // Taking fewer bytes than offered makes curl end the transfer with an error.
    if (!owner) return 0;
    return t->engine->bodyBytes(owner, std::string_view(data, size * count));
  }

  void headerLine(const TransferPtr& t, std::string_view line) {
    // curl passes on the header lines of interim answers such as 100 as well, so a status line
    // means that another head begins.
    if (line.rfind("HTTP/", 0) == 0) t->headersDone = false;
    if (!t->head.feed(line)) return;
    t->status = t->head.status;
    t->headers = t->head.headers;
    t->headersDone = true;
    long version = 0;
    curl_easy_getinfo(t->easy, CURLINFO_HTTP_VERSION, &version);
    auto response = std::make_shared<HTTPURLResponse>(*t->request.url(), t->status, versionText(version), t->headers);
    storeCookies(*response);
    noteStrictTransport(*response);
    // Other codes, such as 300 or 304, and a redirect code without a Location field go to the
    // delegate as ordinary responses.
    bool redirectStatus = t->status == 301 || t->status == 302 || t->status == 303 || t->status == 307 || t->status == 308;
    const std::string* location = foundation::headerValue(t->headers, "Location");
    if (redirectStatus && location && !location->empty()) {
      // curl resolves the target against the request once the transfer ends.
      t->isRedirect = true;
      t->redirectResponse = response;
      return;
    }
    receivedResponse(t, response);
  }

  // Runs for redirect responses too, before the next hop is built, so a cookie set by a redirect
  // already goes out with the request that follows it.
  void storeCookies(const HTTPURLResponse& response) {
    const auto& config = session.configuration();
    if (!config.HTTPShouldSetCookies || !config.HTTPCookieStorage || !response.allHeaderFields() || !response.url()) return;
    for (const auto& cookie : foundation::HTTPCookie::cookiesWithResponseHeaderFields(*response.allHeaderFields(), *response.url(), config.HTTPCookieStorage->now()))
      config.HTTPCookieStorage->setCookie(cookie);
  }

  void receivedResponse(const TransferPtr& t, ResponsePtr response) {
    {
      std::lock_guard lock(t->task->mutex_);
      t->task->response_ = response;
    }
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    // Worked out before the delegate answers, because passData() relies on it from the first byte.
    t->cacheable = t->request.HTTPMethod() == "GET" && http && http->statusCode() == 200;
    if (http && http->allHeaderFields()) {
      if (const std::string* control = foundation::headerValue(*http->allHeaderFields(), "Cache-Control"))
        if (foundation::lowercased(*control).find("no-store") != std::string::npos) t->cacheable = false;
    }
    if (!responds(DelegateMessage::kDidReceiveResponse)) return;
    // Set here on the engine thread, before the callback is queued, so that body bytes arriving
    // next already find it. Without a delegate method to ask, data flows at once.
    t->awaitingDisposition = true;
    deliver(t, [this, t, response](URLSession& s, const TaskPtr& task) {
      s.delegate()->didReceiveResponse(s, task, response, [this, t](URLSessionResponseDisposition d) {
        postFor(t, [this, d](const TransferPtr& t) { disposition(t, d); });
      });
    });
  }

  void disposition(const TransferPtr& t, URLSessionResponseDisposition d) {
    // A second answer to the same response is ignored.
    if (!t->awaitingDisposition) return;
    t->awaitingDisposition = false;
    if (d != URLSessionResponseDisposition::kAllow) {
      cancelTransfer(t);
      return;
    }
    // The order matters: held bytes first, then the paused transfer, then the end, so the delegate
    // gets the data in sequence and the completion last.
    if (!t->heldData.empty()) {
      std::string held;
      held.swap(t->heldData);
      passData(t, std::move(held));
    }
    if (t->curlPaused && t->easy) {
      // Cleared before the call, since curl may hand over the waiting bytes through onWrite() from
      // inside curl_easy_pause().
      t->curlPaused = false;
      curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
    if (t->doneWhileAwaiting) complete(t, t->heldError);
  }

  size_t bodyBytes(const TransferPtr& t, std::string_view data) {
    if (t->isRedirect) {
      // Bytes past the limit are reported as taken all the same, so the transfer runs to its end,
      // where the target is read.
      if (t->redirectBody.size() < kMaxCacheableBytes) t->redirectBody.append(data);
      return data.size();
    }
    if (t->awaitingDisposition) {
      t->curlPaused = true;
      // curl keeps the refused bytes and offers them again after the pause, so they must not be
      // stored here as well.
      return CURL_WRITEFUNC_PAUSE;
    }
    passData(t, std::string(data));
    return data.size();
  }

  void passData(const TransferPtr& t, std::string data) {
    if (data.empty()) return;
    if (t->cacheable) {
      // A body of exactly 1048576 bytes is still kept. One byte more drops the whole copy, as part
      // of a body is no use to a cache; the delegate goes on getting the data either way.
      if (t->cacheData.size() + data.size() > kMaxCacheableBytes) {
        t->cacheable = false;
        t->cacheData.clear();
      } else {
        t->cacheData += data;
      }
    }
    if (!responds(DelegateMessage::kDidReceiveData)) return;
    deliver(t, [data = std::move(data)](URLSession& s, const TaskPtr& task) { s.delegate()->didReceiveData(s, task, data); });
  }

  void transferDone(const TransferPtr& t, CURLcode result) {
    if (!t) return;
    if (t->isRedirect && t->easy) {
      char* location = nullptr;
      // The text belongs to the easy handle, so it is copied before releaseEasy(). curl has
      // already resolved a relative Location against the request's URL.
      curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &location);
      t->redirectTarget = location ? location : "";
    }
    releaseEasy(*t);
    if (result != CURLE_OK) {
      complete(t, errorFromCurl(result, t->errorText));
      return;
    }
    if (t->isRedirect) {
      redirect(t);
      return;
    }
    if (!t->headersDone) {
      complete(t, makeError(foundation::NSURLErrorBadServerResponse, "no response"));
      return;
    }
    finishOrHold(t, std::nullopt);
  }

  void finishOrHold(const TransferPtr& t, std::optional<NSError> error) {
    // A short answer can be complete before the delegate has allowed it. Its end waits here, while
    // failures go straight to complete().
    if (t->awaitingDisposition) {
      t->doneWhileAwaiting = true;
      t->heldError = std::move(error);
      return;
    }
    complete(t, std::move(error));
  }

  // The request the platform proposes for a redirect (RFC 9110 15.4).
  URLRequest proposedRequest(const Transfer& t, const URL& target) const {
    URLRequest proposed = t.request;
    proposed.setURL(target);
    // A POST answered with 302 becomes a GET without a body, one answered with 307 stays a POST. A
    // PUT changes on 303 but not on 301, and a HEAD stays a HEAD throughout.
    bool toGet = ((t.status == 301 || t.status == 302) && t.request.HTTPMethod() == "POST") ||
                 (t.status == 303 && t.request.HTTPMethod() != "HEAD");
    if (toGet) {
      proposed.setHTTPMethod("GET");
      proposed.setHTTPBody(std::nullopt);
      proposed.setValueForHTTPHeaderField(std::nullopt, "Content-Type");
      proposed.setValueForHTTPHeaderField(std::nullopt, "Content-Length");
    }
    // Credentials meant for one host do not travel to another.
    if (!t.request.url() || foundation::lowercased(t.request.url()->host()) != foundation::lowercased(target.host())) {
      proposed.setValueForHTTPHeaderField(std::nullopt, "Cookie");
      proposed.setValueForHTTPHeaderField(std::nullopt, "Authorization");
    }
    return proposed;
  }

  void redirect(const TransferPtr& t) {
    auto target = URL::fromString(t->redirectTarget);
    if (!target) {
      complete(t, makeError(foundation::NSURLErrorBadServerResponse, "bad redirect location"));
      return;
    }
    if (++t->redirects > kMaxRedirects) {
      complete(t, makeError(foundation::NSURLErrorHTTPTooManyRedirects, "too many redirects"));
      return;
    }
    URLRequest proposed = proposedRequest(*t, *target);
    auto response = t->redirectResponse;
    if (!responds(DelegateMessage::kWillPerformHTTPRedirection)) {
      // Back to the start of the chain, so the new URL too is checked for an upgrade, a protocol
      // class and a challenge.
      load(t, proposed);
      return;
    }
    deliver(t, [this, t, response, proposed](URLSession& s, const TaskPtr& task) {
      s.delegate()->willPerformHTTPRedirection(s, task, response, proposed, [this, t](std::optional<URLRequest> answer) {
        postFor(t, [this, answer = std::move(answer)](const TransferPtr& t) { redirectAnswered(t, answer); });
      });
    });
  }

  void redirectAnswered(const TransferPtr& t, const std::optional<URLRequest>& answer) {
    if (answer && answer->url()) {
      load(t, *answer);
      return;
    }
    // Not followed: the redirect is the final answer.
    std::string body;
    body.swap(t->redirectBody);
    // Cleared first, so that from here on the load counts as an ordinary one.
    t->isRedirect = false;
    // If the delegate is asked about the response, this sets awaitingDisposition: the body is then
    // held, the end is noted, and disposition() later delivers both. Otherwise body and end go out
    // right away.
    receivedResponse(t, t->redirectResponse);
    if (t->awaitingDisposition) t->heldData = std::move(body);
    else passData(t, std::move(body));
    finishOrHold(t, std::nullopt);
  }

  void cancelTransfer(const TransferPtr& t) {
    if (t->finished) return;
    releaseEasy(*t);
    // The protocol is told before the end is reported. Anything it still sends meets a finished
    // transfer and is dropped in postFor().
    if (t->protocol) t->protocol->stopLoading(t->request);
    complete(t, makeError(foundation::NSURLErrorCancelled, "cancelled"));
  }

  // The one place where a load ends. The delegate hears of the cached response first, then the
  // metrics, then the completion, and the task already reads as completed by then.
  void complete(const TransferPtr& t, std::optional<NSError> error) {
    if (t->finished) return;
    t->finished = true;
    t->awaitingDisposition = false;
    releaseEasy(*t);
    {
      std::lock_guard lock(t->task->mutex_);
      t->task->state_ = URLSessionTaskState::kCompleted;
    }
    if (!error && t->cacheable && responds(DelegateMessage::kWillCacheResponse)) {
      // Offered only after a load without error. The delegate's answer is not used.
      auto cached = std::make_shared<CachedURLResponse>(CachedURLResponse{t->task->response(), std::move(t->cacheData)});
      deliver(t, [cached](URLSession& s, const TaskPtr& task) {
        s.delegate()->willCacheResponse(s, task, cached, [](std::shared_ptr<const CachedURLResponse>) {});
      });
    }
    if (responds(DelegateMessage::kDidFinishCollectingMetrics)) {
      // Measured from the creation of the Transfer, so redirects and the delegate's thinking time
      // are included. A declined redirect counts in the number as well.
      URLSessionTaskMetrics metrics{std::chrono::duration<double>(std::chrono::steady_clock::now() - t->started).count(),
                                    t->redirects};
      deliver(t, [metrics](URLSession& s, const TaskPtr& task) { s.delegate()->didFinishCollectingMetrics(s, task, metrics); });
    }
    if (responds(DelegateMessage::kDidCompleteWithError)) {
      deliver(t, [error](URLSession& s, const TaskPtr& task) { s.delegate()->didCompleteWithError(s, task, error); });
    }
    // Comes last: `t` may refer to the pointer stored in this very entry, as when
    // URLSession::cancel() passes it, so it must not be used after the erase. Queued callbacks
    // hold their own copies.
    transfers.erase(t->task->taskIdentifier());
  }

  // A host protocol answers through this; each call becomes an engine command.
  struct ProtocolClient : URLProtocolClient {
    ProtocolClient(SessionEngine* e, TransferPtr t) : engine(e), transfer(std::move(t)) {}
    SessionEngine* engine;
    TransferPtr transfer;
    void didReceiveResponse(ResponsePtr response) override {
      // Posted rather than run directly, so a protocol may answer from a thread of its own. A
      // response without HTTP fields brings no cookies.
      engine->postFor(transfer, [e = engine, response](const TransferPtr& t) {
        if (auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response)) e->storeCookies(*http);
        t->headersDone = true;
        e->receivedResponse(t, response);
      });
    }
    void didLoadData(std::string data) override {
      engine->postFor(transfer, [e = engine, data = std::move(data)](const TransferPtr& t) mutable {
        // A protocol cannot be paused the way curl can, so its data is collected until the
        // delegate has allowed the response.
        if (t->awaitingDisposition) t->heldData += data;
        else e->passData(t, std::move(data));
      });
    }
    void didFinishLoading() override {
      engine->postFor(transfer, [e = engine](const TransferPtr& t) { e->finishOrHold(t, std::nullopt); });
    }
    void didFailWithError(NSError error) override {
      engine->postFor(transfer, [e = engine, error](const TransferPtr& t) { e->complete(t, error); });
    }
  };

  void startProtocol(const TransferPtr& t, const std::shared_ptr<URLProtocolClass>& protocol, const URLRequest& request) {
    // Stored before loading starts, so that a cancel finds it. Even answers given from within
    // startLoading() wait as commands until the current one has returned.
    t->protocol = protocol;
    protocol->startLoading(request, std::make_shared<ProtocolClient>(this, t));
  }
};

URLSessionDataTask::URLSessionDataTask(std::weak_ptr<URLSession> session, uint64_t id, URLRequest request)
    : session_(std::move(session)), id_(id), original_(request), current_(std::move(request)) {}

URLRequest URLSessionDataTask::currentRequest() const {
  std::lock_guard lock(mutex_);
  return current_;
}

ResponsePtr URLSessionDataTask::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}

URLSessionTaskState URLSessionDataTask::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Only the first call on a suspended task starts it; later ones find another state and return. The
// lock is given up before the session is called.
void URLSessionDataTask::resume() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != URLSessionTaskState::kSuspended) return;
    state_ = URLSessionTaskState::kRunning;
  }
  if (auto s = session_.lock()) s->start(shared_from_this());
}

// A task that never ran is marked as running, not as canceling, so a resume() after this does not
// start it. The cancel itself is carried out later on the engine thread.
void URLSessionDataTask::cancel() {
  {
    std::lock_guard lock(mutex_);
    if (state_ == URLSessionTaskState::kCompleted || state_ == URLSessionTaskState::kCanceling) return;
    bool neverStarted = state_ == URLSessionTaskState::kSuspended;
    state_ = URLSessionTaskState::kCanceling;
    if (neverStarted) {
      // A task cancelled before it ran still reports its end.
      state_ = URLSessionTaskState::kRunning;
    }
  }
  if (auto s = session_.lock()) s->cancel(shared_from_this());
}

namespace {
void stopEnginesAtExit() {
  EngineRegistry& registry = engineRegistry();
  // Held until every engine has stopped: a destructor on another thread cannot take its engine off
  // the list, and thus not finish, while the loop still uses it.
  std::lock_guard lock(registry.mutex);
  registry.exited = true;
  for (SessionEngine* engine : registry.engines) engine->stop();
}
}  // namespace

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDataDelegate> delegate,
                       std::shared_ptr<foundation::OperationQueue> delegateQueue)
    : configuration_(std::move(configuration)), delegate_(std::move(delegate)),
      queue_(delegateQueue ? std::move(delegateQueue) : std::make_shared<foundation::OperationQueue>("URLSession delegate", 1)) {
  // The TLS library keeps per-thread state from its set-up; on a thread of its
  // own that ends at once, that state goes with the thread instead of staying
  // with whichever long-lived queue thread made the first session.
  static const bool curlReady = [] {
    // Waiting for this thread ensures that curl is set up before the engine makes its first
    // handle. The static makes it happen once per process, whichever session comes first.
    bool ready = false;
    std::thread([&] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }).join();
    return ready;
  }();
  (void)curlReady;
  // Registered after the TLS library's own exit handler, so it runs before it.
  static const bool stopsAtExit = std::atexit(stopEnginesAtExit) == 0;
  (void)stopsAtExit;
  // Made last, because the engine refers to this session and uses its configuration, delegate and
  // queue.
  engine_ = std::make_unique<SessionEngine>(*this);
}

// Defined here, where SessionEngine is a complete type, as the unique_ptr needs that to delete it.
URLSession::~URLSession() = default;

std::shared_ptr<URLSession> URLSession::sessionWithConfiguration(URLSessionConfiguration configuration,
                                                                 std::shared_ptr<URLSessionDataDelegate> delegate,
                                                                 std::shared_ptr<foundation::OperationQueue> delegateQueue) {
  // A session must be owned by a shared_ptr: its tasks hold weak pointers from weak_from_this(),
  // which are empty otherwise, and their resume() would reach no session.
  return std::make_shared<URLSession>(std::move(configuration), std::move(delegate), std::move(delegateQueue));
}

TaskPtr URLSession::dataTaskWithRequest(const URLRequest& request) {
  // A request without a URL gives no task, so callers must check for null. A task that is returned
  // loads nothing until resume().
  if (!request.url()) return nullptr;
  return std::make_shared<URLSessionDataTask>(weak_from_this(), nextId_++, request);
}

std::string URLSession::sessionDescription() const {
  std::lock_guard lock(mutex_);
  return description_;
}

void URLSession::setSessionDescription(std::string text) {
  std::lock_guard lock(mutex_);
  description_ = std::move(text);
}

void URLSession::start(const TaskPtr& task) {
  // Returns at once; the load begins on the engine thread.
  engine_->post([this, task] { engine_->startTask(task); });
}

void URLSession::cancel(const TaskPtr& task) {
  engine_->post([this, task] {
    // Looked up inside the command, since the map belongs to the engine thread.
    auto it = engine_->transfers.find(task->taskIdentifier());
    if (it != engine_->transfers.end()) {
      engine_->cancelTransfer(it->second);
      return;
    }
    // Cancelled before it started: it still reports its end once.
    auto t = std::make_shared<Transfer>();
    t->task = task;
    t->engine = engine_.get();
    engine_->transfers[task->taskIdentifier()] = t;
    engine_->complete(t, makeError(foundation::NSURLErrorCancelled, "cancelled"));
  });
}

}  // namespace urlsession
