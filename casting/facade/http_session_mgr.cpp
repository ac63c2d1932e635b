/*
 * Turns each call into a JSON body or query on the caller's thread, sends it from one serial queue
 * through perform(), and hands the results of look-ups to the main queue, while reports end on the
 * request queue. The server look-ups start from newClient(), which gives nothing without a server
 * address; the box reports build their address from the box itself, and the trace batch goes to a
 * configured collector. The rest gathers what the bodies say about this machine: addresses, model,
 * processor and versions. The hardware listing is run through a shell and cached under a lock, so
 * the first report that needs it may wait for that command.
 */
#include "casting/facade/http_session_mgr.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "casting/facade/bk_log.h"
#include "casting/facade/box_info.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/curl_transfer.h"
#include "casting/session/ip_convert_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/sysctl/sysctl_values.h"

namespace casting {
namespace {

// For a decoded request exactly one of the two is set, so callers test error first and may then
// read json. A raw request that got through leaves both empty.
struct Reply {
  std::optional<defaults::Value> json;  // when the body decoded
  std::optional<BKHttpError> error;     // transport failure
};

// Built with positional braces by the callers, so the order of the members matters: {"POST", path,
// "", json, true} asks for a raw reply, and leaving out the last value asks for decoding.
struct Request {
  std::string method = "GET";
  std::string path;
  std::string query;
  std::optional<std::string> jsonBody;  // a POST with a JSON body
  bool rawReply = false;                // the body as it came, not decoded
};

}  // namespace

// The weight falls by 0.1 per place: two languages "fr" and "en" give "fr;q=1, en;q=0.9". The
// list's order is therefore the order of preference.
std::string BKHTTPSessionMgr::acceptLanguage() {
  std::string header;
  const auto languages = preferredLanguages();
  for (size_t i = 0; i < languages.size(); ++i)
    header += formatText("%s%s;q=%0.1g", i ? ", " : "", languages[i].c_str(),
                         1.0 - 0.1 * static_cast<double>(i));
  return header;
}

// Bytes from 0x80 up are dropped one by one, so a letter that takes two bytes in UTF-8 vanishes
// whole and the rest of the text stays.
std::string BKHTTPSessionMgr::userAgent() {
  const std::string text =
      formatText("%s/%s (Mac OS X %s)", program_invocation_short_name,
                 NXCastFoundationTool::bundleInfo().shortVersion.c_str(),
                 NXCastFoundationTool::getSystemVersion().value_or("").c_str());
  // A header carries ASCII only.
  std::string ascii;
  for (char ch : text)
    if (static_cast<unsigned char>(ch) < 0x80) ascii.push_back(ch);
  return ascii;
}

namespace {

// One request, blocking; run on the request queue. Every request, with or
// without the fixed headers, names the user's languages and this client.
Reply perform(const BKHttpClient& client, const Request& request, std::string* raw = nullptr) {
  CurlRequest c;
  c.method = request.method;
  // The parts are joined as they are: the base brings its closing "/", the path has none in front,
  // and the query must already be percent-encoded by the caller.
  c.url = client.baseUrl + request.path + (request.query.empty() ? "" : "?" + request.query);
  c.headers = client.headers;
  c.headers.emplace_back("Accept-Language", BKHTTPSessionMgr::acceptLanguage());
  c.headers.emplace_back("User-Agent", BKHTTPSessionMgr::userAgent());
  c.body = request.jsonBody;
  c.timeout = client.timeout;
  CurlReply reply = performCurlRequest(c);
  Reply r;
  // A transport failure has no usable status or body, so it is settled before either is looked at.
  // The time-out keeps its own code because getScreenBoxInfo reports it as a separate reason.
  if (reply.failure != CurlReply::Failure::none) {
    r.error =
        BKHttpError{reply.failure == CurlReply::Failure::timedOut ? -1001 : -1004, reply.error};
    return r;
  }
  // This comes before the checks of status and type, so a raw request counts as answered even with
  // HTTP 500, and the caller logs the body that came with it.
  if (request.rawReply) {
    if (raw) *raw = std::move(reply.body);
    return r;
  }
  // Parameters are cut off before the comparison: "application/json; charset=utf-8" becomes
  // "application/json". Without a ";" find gives npos and the whole text is kept.
  const std::string contentType = reply.contentType.substr(0, reply.contentType.find(';'));
  if (reply.status < 200 || reply.status > 299 ||
      (contentType != "application/json" && contentType != "text/json" &&
       contentType != "text/javascript")) {
    r.error = BKHttpError{-1011, formatText("HTTP %ld %s", reply.status, contentType.c_str())};
    return r;
  }
  // The body's length is passed along, so the parser does not depend on a terminating zero.
  r.json = parseJsonValue(reinterpret_cast<const uint8_t*>(reply.body.data()), reply.body.size());
  if (!r.json) r.error = BKHttpError{-1011, "reply is not JSON"};
  return r;
}

// "status" as an integer or decimal text, 0 otherwise.
int64_t statusOf(const defaults::Value& reply) {
  // A missing status reads as 0, which matches none of the values the callers compare with and so
  // falls through to their failure path.
  const defaults::Value* s = reply.find("status");
  return s && (s->isNumber() || s->isString()) ? s->intValue() : 0;
}

}  // namespace

// One serial queue carries the look-ups and the reports alike, so a request that runs into its
// time-out holds back those queued behind it.
struct BKHTTPSessionMgr::Impl {
  dispatch::SerialQueue requestQueue{"BKHTTPSessionMgr.requests"};
};

// The empty block is queued behind the earlier requests, and sync returns once it has run; that is
// the whole wait.
void BKHTTPSessionMgr::waitForRequests() {
  impl_->requestQueue.sync([] {});
}

// The instance is allocated once and never deleted, so its destructor, and with it the end of the
// request queue, does not run at process exit.
BKHTTPSessionMgr& BKHTTPSessionMgr::manager() {
  static auto* shared = new BKHTTPSessionMgr();
  return *shared;
}

// Parts that the system version lacks stay 0: model "Mac1,1" with version "10.15" gives
// "Mac1,1,10.15.0", and an unknown version gives 0.0.0. Both texts are fixed here and later sent
// by reportScreenRecord.
BKHTTPSessionMgr::BKHTTPSessionMgr() : impl_(std::make_unique<Impl>()) {
  version_ = NXCastFoundationTool::bundleInfo().shortVersion;
  int major = 0, minor = 0, patch = 0;
  std::sscanf(NXCastFoundationTool::getSystemVersion().value_or("").c_str(), "%d.%d.%d", &major,
              &minor, &patch);
  osVersion_ = formatText("%s,%d.%d.%d", modelIdentifier().c_str(), major, minor, patch);
}
BKHTTPSessionMgr::~BKHTTPSessionMgr() = default;

// Blocks until the command closes its output and has ended. Only standard output is captured;
// standard error stays that of this process.
std::optional<std::string> BKShellTask::runAndReadOutput() const {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // argv[0] is the executable itself, and the list must end with a null pointer. The pointers
  // refer to the strings of this object, which outlive the spawn call.
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go before the reading starts: read() reports the end
  // only when no write end is open, so the loop below would otherwise wait forever.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buffer[4096];
  ssize_t n;
  // A read interrupted by a signal gives -1 with EINTR and is tried again; 0 is the end of the
  // output, and any other error ends the loop with what was read so far.
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Collects the child so that it does not remain as a zombie. The exit status is not judged: a
  // command that fails still returns what it printed, perhaps an empty text, unlike the nullopt of
  // a failed start.
  waitpid(pid, &status, 0);
  return out;
}

// The whole line is one argument after "-c", so the shell itself splits it and handles its quotes,
// pipes and conditions.
std::optional<BKShellTask> BKHTTPSessionMgr::buildSHTask(const std::string& commandLine) {
  if (commandLine.empty()) return std::nullopt;
  return BKShellTask{"/bin/sh", {"-c", commandLine}};
}

// A line "  Processor Name: Example CPU" is trimmed and gives the pair "Processor Name" and
// "Example CPU". Labels that the listing does not hold give no pair.
BKHTTPSessionMgr::HardwareInfo BKHTTPSessionMgr::parseHardwareListing(const std::string& listing) {
  auto trim = [](std::string t) {
    const auto first = t.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return t.substr(first, t.find_last_not_of(" \t") - first + 1);
  };
  std::vector<std::string> lines;
  // The "<=" lets an empty listing, or one that ends in a newline, yield a last empty line, which
  // matches no label. The break at npos ends the loop after the last line.
  for (size_t start = 0; start <= listing.size();) {
    auto end = listing.find('\n', start);
    lines.push_back(
        trim(listing.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  HardwareInfo info;
  // The outer loop runs over the labels, so the pairs come in this order whatever the order of the
  // listing, and the first line that matches a label wins.
  for (std::string label : {"Model Identifier:", "Processor Name:", "Processor Speed:"}) {
    for (const auto& line : lines) {
      // rfind with position 0 tests only the start of the line, so a label in the middle of a line
      // does not count.
      if (line.rfind(label, 0) != 0) continue;
      // The label, then one separating character; the rest as it stands.
      info.emplace_back(label.substr(0, label.size() - 1),
                        line.size() > label.size() ? line.substr(label.size() + 1) : "");
      break;
    }
  }
  return info;
}

// The lock is held while the command runs, so a second thread waits here and then finds the cached
// answer instead of starting another listing.
BKHTTPSessionMgr::HardwareInfo BKHTTPSessionMgr::getHardwareInfo() {
  std::lock_guard guard(hdInfoLock_);
  if (hdInfo_) return *hdInfo_;
  // The system's hardware listing; where there is none (off a Mac) the same
  // lines are made from the kernel's processor table.
  static const char* kDefaultListing =
      "if command -v system_profiler >/dev/null 2>&1; then system_profiler SPHardwareDataType; "
      "else "
      "printf 'Model Identifier: %s\\n' \"$(cat /sys/class/dmi/id/product_name 2>/dev/null)\"; "
      "printf 'Processor Name: %s\\n' \"$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head "
      "-n1)\"; "
      "printf 'Processor Speed: %s MHz\\n' \"$(sed -n 's/^cpu MHz[^:]*: //p' /proc/cpuinfo | head "
      "-n1)\"; fi";
  // A command stored in the defaults replaces the built-in one entirely; its output must still use
  // the labels that parseHardwareListing looks for.
  const std::string command =
      defaults::UserDefaults::standard().string(kHardwareListingKey).value_or(kDefaultListing);
  HardwareInfo info;
  if (auto task = buildSHTask(command))
    if (auto out = task->runAndReadOutput()) info = parseHardwareListing(*out);
  // Stored even when the command could not be started or printed nothing useful, so an empty
  // answer also stands for the life of this object.
  hdInfo_ = info;
  return info;
}

// The speed goes in front: "2.6 GHz" and "Example CPU" give "2.6 GHz Example CPU". With neither
// known the result is an empty text rather than a lone blank.
std::string BKHTTPSessionMgr::getProcessorName() {
  std::string name, speed;
  for (const auto& [k, v] : getHardwareInfo()) {
    if (k == "Processor Name") name = v;
    if (k == "Processor Speed") speed = v;
  }
  if (name.empty() && speed.empty()) return "";
  return speed + " " + name;
}

std::string BKHTTPSessionMgr::modelIdentifier() const {
  // The model name ("MacBookPro16,1"), not the processor family.
  std::string model;
  size_t length = 0;
  // Asked twice: the call without a buffer gives the size, the second fills a buffer of that size.
  // strnlen then drops the terminating zero, which the reported length may include.
  if (velacord::platform::sysctl_by_name("hw.model", nullptr, &length) == 0 && length > 0) {
    std::vector<char> text(length);
    if (velacord::platform::sysctl_by_name("hw.model", text.data(), &length) == 0)
      model.assign(text.data(), strnlen(text.data(), length));
  }
  return model.empty() ? "Unknown Mac" : model;
}

namespace {

// The dotted IPv4 address of a named entry, none for any other entry.
std::optional<std::string> ipv4Of(const ifaddrs* a) {
  // getifaddrs may list an interface without an address, so the pointer is tested before the
  // family is read; the cast to sockaddr_in holds only for AF_INET.
  if (!a->ifa_name || !a->ifa_addr || a->ifa_addr->sa_family != AF_INET) return std::nullopt;
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
  return std::string(buf);
}

}  // namespace

// An interface has one list entry per address, so two IPv4 entries under the same name come out as
// "first,second" in list order. No match gives an empty text.
std::string BKHTTPSessionMgr::ipv4AddressesOf(const ifaddrs* list, const std::string& name) {
  std::string joined;
  for (const ifaddrs* a = list; a; a = a->ifa_next)
    if (auto ip = ipv4Of(a); ip && name == a->ifa_name) joined += (joined.empty() ? "" : ",") + *ip;
  return joined;
}

std::string BKHTTPSessionMgr::getIPAddresses() {
  const std::string name = defaults::UserDefaults::standard()
                               .string(NXIpConvertTool::kInterfaceNameKey)
                               .value_or(NXIpConvertTool::kDefaultInterfaceName);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "0.0.0.0";
  std::string joined = ipv4AddressesOf(list, name);
  if (joined.empty()) {
    // No interface carries the name itself: the one that the foundation
    // tool answers for under that name gives all its addresses.
    std::optional<std::string> answered;
    if (auto all = NXCastFoundationTool::getIPAddresses())
      if (auto it = all->find(name + "/ipv4"); it != all->end()) answered = it->second;
    // Testing "answered" is essential: ipv4Of gives nullopt for an entry that is not IPv4, and two
    // empty optionals compare equal, so without an answer the first such entry would match. The
    // loop stops at the first interface that yields addresses.
    for (const ifaddrs* a = list; answered && a && joined.empty(); a = a->ifa_next)
      if (ipv4Of(a) == answered) joined = ipv4AddressesOf(list, a->ifa_name);
  }
  // The joined text holds copies, so the list can be released before it is returned.
  freeifaddrs(list);
  return joined.empty() ? "0.0.0.0" : joined;
}

// "AA:BB:CC:DD:EE:FF" becomes "aabbccddeeff". Twelve characters are the only condition; an absent
// address or one of another length becomes twelve zeros.
std::string BKHTTPSessionMgr::getMACAddress() {
  std::string mac;
  for (char c : NXCastFoundationTool::getMacAddress().value_or(""))
    if (c != ':') mac.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return mac.size() == 12 ? mac : "000000000000";
}

// Called by reportTraceData on its caller's thread. The processor entry may run the hardware
// listing the first time.
defaults::Value BKHTTPSessionMgr::hostExt() {
  defaults::Value ext = defaults::Value::dict();
  ext.set("ip", getIPAddresses());
  ext.set("sdkVersion", BKPreferencesMgr::shared().sdkVersion.value_or(""));
  ext.set("osInfo", NXCastFoundationTool::getSystemVersion().value_or(""));
  ext.set("deviceTypeDetail", modelIdentifier());
  ext.set("cpuType", getProcessorName());
  return ext;
}

namespace {

// An absent name and an empty one are treated alike, so the reports always carry some text for the
// user.
std::string userNameOrUnknown() {
  const auto& name = BKPreferencesMgr::shared().userName;
  return name && !name->empty() ? *name : "unknown";
}

// tm_year counts from 1900 and tm_mon from 0, hence the additions. Month and day are not padded
// while the time is: the fifth of March at seven past nine ends in "-3-5 09:07:00".
std::string localTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return formatText("%d-%d-%d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

// Without a server address neither block runs. Otherwise one of them runs on the main queue:
// failure gets the error when the request failed, and nullopt when a decoded reply lacks status
// 201 or a result.
void BKHTTPSessionMgr::getMQTTInfo(ValueBlock success, ErrorBlock failure) {
  auto client = newClient();
  if (!client) return;
  defaults::Value body = defaults::Value::dict();
  body.set("lan_ip", getIPAddresses());
  body.set("client_mac", getMACAddress());
  body.set("is_box", 0);
  // A JSON body goes without the fixed headers, on the default time-out.
  client->headers.clear();
  client->timeout = jsonPostTimeout;
  // The body becomes text before the block is queued, and the client is captured by value, so the
  // request queue touches neither the preferences nor the caller's data.
  impl_->requestQueue.async(
      [client = *client, json = toJsonText(body, false).value_or("{}"), success, failure] {
        Reply r = perform(client, {"POST", "kornel/mqtt/client/", "", json});
        dispatch::mainQueue().async([r, success, failure] {
          if (r.error) return failure(r.error);
          const defaults::Value* result = r.json->find("result");
          if (r.json->isDict() && statusOf(*r.json) == 201 && result) return success(*result);
          failure(std::nullopt);
        });
      });
}

namespace {

// The box address comes from the server's reply and becomes the host of a
// request: a character that ends the host or starts a path, query, fragment
// or user part would send the report elsewhere.
bool refusedBoxAddress(const char* report, const std::string& address) {
  const auto unsafe = std::find_if(address.begin(), address.end(), [](char ch) {
    // Made unsigned first: where char is signed, a byte from 0x80 up would be negative, pass the
    // test for "up to blank" and be refused as a control character.
    const auto c = static_cast<unsigned char>(ch);
    return c <= ' ' || c == 0x7f || c == '/' || c == '@' || c == '?' || c == '#';
  });
  if (unsafe == address.end()) return false;
  // The address itself may hold control characters: the log names the one refused.
  BKLog::error(formatText("%s: unsafe box address refused (character 0x%02x at %zu)", report,
                      static_cast<unsigned>(static_cast<unsigned char>(*unsafe)),
                      static_cast<size_t>(unsafe - address.begin())));
  return true;
}

// Gives no closing "/"; newClientWithUrl adds it before a path is appended.
std::string boxReportBase(const std::string& address) {
  return formatText("http://%s:%u", address.c_str(), unsigned(BKHTTPSessionMgr::kBoxReportPort));
}

}  // namespace

// Works on a copy, so the caller's batch does not gain the "ext" member. No batch means no
// request.
void BKHTTPSessionMgr::reportTraceData(const std::optional<defaults::Value>& batch) {
  if (!batch) return;
  // The collector is a deployment setting without a default: without it the
  // post goes nowhere and its failure is logged like any other.
  const std::string base =
      defaults::UserDefaults::standard().string(kTraceCollectorKey).value_or("");
  defaults::Value copy = *batch;
  copy.set("ext", hostExt());
  // Built directly rather than by newClientWithUrl, so no "/" is added and, with the empty path
  // below, the post goes to the configured address exactly as stored.
  BKHttpClient client{base, {}, jsonPostTimeout};
  impl_->requestQueue.async([client, json = toJsonText(copy, false).value_or("{}")] {
    BKLog::info("reportTraceData traceData=" + json);
    std::string raw;
    Reply r = perform(client, {"POST", "", "", json, true}, &raw);
    BKLog::info(r.error ? "reportTraceData error:" + r.error->text
                     : "reportTraceData responseObject:" + raw);
  });
}

// The address is checked before anything is gathered, so a refused one costs no hardware listing
// and queues no request.
void BKHTTPSessionMgr::reportTraceID(const std::optional<std::string>& traceId,
                                     const std::string& ip) {
  if (refusedBoxAddress("reportTraceID", ip)) return;
  // The body is made here: the preferences and the hardware cache belong to
  // the caller's thread, not to the request queue.
  defaults::Value body = defaults::Value::dict();
  body.set("traceId", traceId.value_or(""));
  body.set("userName", userNameOrUnknown());
  body.set("ip", getIPAddresses());
  body.set("sdkVersion", BKPreferencesMgr::shared().sdkVersion.value_or(""));
  body.set("osInfo", NXCastFoundationTool::getSystemVersion().value_or(""));
  body.set("deviceTypeDetail", modelIdentifier());
  body.set("cpuType", getProcessorName());
  body.set("type", "mac");
  BKHttpClient client = newClientWithUrl(boxReportBase(ip));
  client.headers.clear();
  client.timeout = jsonPostTimeout;
  impl_->requestQueue.async([client, json = toJsonText(body, false).value_or("{}")] {
    BKLog::info("reportTraceID url=" + client.baseUrl + "kornel/tracking, inParameters=" + json);
    std::string raw;
    // Asks for the raw body because it is only logged; a reply that is not JSON is then no error.
    Reply r = perform(client, {"POST", "kornel/tracking", "", json, true}, &raw);
    BKLog::info(r.error ? "reportTraceID error:" + r.error->text
                     : "reportTraceID responseObject:" + raw);
  });
}

// The reply is dropped inside the queued block, so the caller learns nothing of the outcome. A
// refused address returns before recordID() is called.
void BKHTTPSessionMgr::reportScreenRecord(const std::string& category, const std::string& ip,
                                          const std::string& code, int64_t isMain) {
  if (refusedBoxAddress("reportScreenRecord", ip)) return;
  auto& prefs = BKPreferencesMgr::shared();
  defaults::Value body = defaults::Value::dict();
  body.set("record_id", prefs.recordID());
  body.set("category", category);
  body.set("username", userNameOrUnknown());
  body.set("tp_code", code);
  body.set("client_soft_ver", version_);
  body.set("client_sys_ver", osVersion_);
  body.set("client_ip", getIPAddresses());
  // Sent as decimal text, so 1 goes out as "1", unlike client_category below, which is a JSON
  // number.
  body.set("is_main", std::to_string(isMain));
  body.set("client_category", 4);
  body.set("tp_time", localTimeText());
  BKHttpClient client = newClientWithUrl(boxReportBase(ip));
  client.headers.clear();
  client.timeout = jsonPostTimeout;
  impl_->requestQueue.async([client, json = toJsonText(body, false).value_or("{}")] {
    perform(client, {"POST", "kornel/screen-record", "", json});
  });
}

// The Date header is the time in seconds when the client is made, not when its request leaves the
// queue. An empty base stays empty instead of becoming "/".
BKHttpClient BKHTTPSessionMgr::newClientWithUrl(const std::string& base) const {
  BKHttpClient c;
  c.baseUrl = base;
  if (!c.baseUrl.empty() && c.baseUrl.back() != '/') c.baseUrl += '/';
  c.timeout = requestTimeout;
  c.headers = {{"Appname", "beamkit"},
               {"Date", std::to_string(static_cast<long>(std::time(nullptr)))},
               {"Platform", "Mac"}};
  return c;
}

std::optional<BKHttpClient> BKHTTPSessionMgr::newClient() const {
  const auto& addr = BKPreferencesMgr::shared().serverAddr;
  if (!addr || addr->empty()) return std::nullopt;
  BKHttpClient c = newClientWithUrl(withHttpScheme(*addr));
  // Relies on Appname being the first header that newClientWithUrl lists; putting another in front
  // there would overwrite that one here.
  c.headers[0].second = "beamkitsdk";
  return c;
}

// An empty code returns at once and calls neither block. Otherwise, with a server address, exactly
// one block runs on the main queue.
void BKHTTPSessionMgr::getScreenBoxInfo(const std::string& code, ArrayBlock success,
                                        ReasonBlock failure) {
  if (code.empty()) return;
  BKLog::info("getScreenBoxInfo code:" + code);
  // Without a server address nothing is sent and neither block runs; the
  // caller's own wait ends the attempt.
  auto client = newClient();
  if (!client) return;
  impl_->requestQueue.async([client = *client, code, success, failure] {
    Reply r = perform(client,
                      {"GET", "kornel/devices/tpcode/", "tp_code=" + percentEncodeComponent(code)});
    dispatch::mainQueue().async([r, success, failure] {
      // Every error of perform() except the time-out ends as 4, including an HTTP status outside
      // 200 to 299 and a body that does not decode.
      if (r.error) return failure(r.error->code == -1001 ? 3 : 4);
      if (!r.json->isDict()) return failure(2);
      const int64_t status = statusOf(*r.json);
      const defaults::Value* result = r.json->find("result");
      // This 422 is the "status" member inside a reply that HTTP itself delivered with success. An
      // HTTP 422 has already become an error in perform() and gives reason 4.
      if (status == 422) return failure(1);
      if (status == 200 && result && result->array()) return success(*result->array());
      failure(2);
    });
  });
}

// An empty query is the one case in which neither block runs.
void BKHTTPSessionMgr::queryScreenBoxInformation(const std::string& query, ArrayBlock success,
                                                 ErrorBlock failure) {
  if (query.empty()) return;
  BKLog::info("queryScreenBoxInformation input:" + query);
  auto client = newClient();
  if (!client) {
    // Unlike the look-up, the search still ends: the casting channel answers
    // a search only from this failure, and every call there gets one answer.
    dispatch::mainQueue().async([failure] { failure(std::nullopt); });
    return;
  }
  impl_->requestQueue.async([client = *client, query, success, failure] {
    Reply r =
        perform(client, {"GET", "kornel/devices/code/", "q=" + percentEncodeComponent(query)});
    dispatch::mainQueue().async([r, success, failure] {
      if (r.error) {
        BKLog::info("queryScreenBoxInformation error:" + r.error->text);
        // The error is passed on only for a failed request; a decoded reply of the wrong shape or
        // status gives nullopt below.
        return failure(r.error);
      }
      BKLog::info("queryScreenBoxInformation response:" + toJsonText(*r.json, false).value_or(""));
      const defaults::Value* result = r.json->find("result");
      if (r.json->isDict() && statusOf(*r.json) == 200 && result && result->array())
        return success(*result->array());
      failure(std::nullopt);
    });
  });
}

}  // namespace casting
