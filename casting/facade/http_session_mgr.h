#pragma once
// The cast-code server client: which box a room's cast code names and the
// search of the box directory, over libcurl. Requests are made one at a time
// on a queue of their own; every callback runs on the main queue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"

struct ifaddrs;

namespace casting {

struct BKHttpClient {
  std::string baseUrl;  // ends with "/"
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds timeout{20000};
};

// A shell command line prepared to run, not yet started.
struct BKShellTask {
  std::string executable;
  std::vector<std::string> arguments;
  // Runs it and reads its standard output to the end; nullopt when it could
  // not be started.
  std::optional<std::string> runAndReadOutput() const;
};

struct BKHttpError {
  int64_t code = 0;  // -1001 timed out, -1011 bad reply, -1004 other failures
  std::string text;
};

class BKHTTPSessionMgr {
 public:
  using ArrayBlock = std::function<void(const defaults::Value::Array&)>;
  using ReasonBlock = std::function<void(int64_t reason)>;
  using ErrorBlock = std::function<void(std::optional<BKHttpError>)>;
  using ValueBlock = std::function<void(const defaults::Value&)>;
  using HardwareInfo = std::vector<std::pair<std::string, std::string>>;

  // The trace collector's base address ("http://host:port"), a deployment
  // setting without a default.
  static constexpr const char* kTraceCollectorKey = "BKTraceCollectorAddress";
  // The command whose output lists the hardware, as "Label: value" lines.
  static constexpr const char* kHardwareListingKey = "BKHardwareListingCommand";
  static constexpr uint16_t kBoxReportPort = 50102;

  static BKHTTPSessionMgr& manager();
  BKHTTPSessionMgr();
  ~BKHTTPSessionMgr();

  // Failure reasons: 1 unknown code (422), 2 not the expected reply, 3 timed
  // out, 4 any other failure.
  void getScreenBoxInfo(const std::string& code, ArrayBlock success, ReasonBlock failure);
  void queryScreenBoxInformation(const std::string& query, ArrayBlock success, ErrorBlock failure);

  // The remote-control parameters: "result" of a reply with status 201.
  void getMQTTInfo(ValueBlock success, ErrorBlock failure);
  // Reports; their replies are only logged. The box reports go to port
  // 50102 of the box's address or name; one holding a "/", "@", "?", "#",
  // blank or control character, which would move the request elsewhere, is
  // refused and logged as unsafe.
  void reportTraceData(const std::optional<defaults::Value>& batch);
  void reportTraceID(const std::optional<std::string>& traceId, const std::string& ip);
  void reportScreenRecord(const std::string& category, const std::string& ip, const std::string& code,
                          int64_t isMain);
  // Kept for callers; it checks nothing and calls neither block.
  void verifyServerAddress(const std::string&, const std::function<void()>&, const std::function<void()>&) {}

  // Every IPv4 address of the configured interface ("en0"), joined with
  // ","; "0.0.0.0" when it has none.
  // The headers every request carries: "lang;q=1, lang;q=0.9, …" for at
  // most six languages, and "name/version (Mac OS X os-version)".
  static std::string acceptLanguage();
  static std::string userAgent();
  static std::string getIPAddresses();
  // The IPv4 addresses of interface `name` in `list`, joined with ",".
  static std::string ipv4AddressesOf(const ifaddrs* list, const std::string& name);
  static std::string getMACAddress();
  static std::optional<BKShellTask> buildSHTask(const std::string& commandLine);
  // "Label: value" lines of a hardware listing, for the three labels it reads.
  static HardwareInfo parseHardwareListing(const std::string& listing);
  std::string modelIdentifier() const;
  std::string getProcessorName();
  // Read once; later calls return the first answer. Callers on several
  // threads at once share the one run of the listing.
  HardwareInfo getHardwareInfo();

  const std::string& version() const { return version_; }
  const std::string& OSVersion() const { return osVersion_; }

  // For the cast-code server at the preferences' server address, none without one.
  std::optional<BKHttpClient> newClient() const;
  BKHttpClient newClientWithUrl(const std::string& base) const;

  // Returns once the requests queued so far have run; their callbacks may
  // still wait on the main queue. For an orderly end of a short-lived run.
  void waitForRequests();

  // Tests shorten them.
  std::chrono::milliseconds requestTimeout{20000};
  std::chrono::milliseconds jsonPostTimeout{60000};

 private:
  defaults::Value hostExt();
  std::string version_;
  std::string osVersion_;
  std::mutex hdInfoLock_;  // reports build their bodies on their callers' threads
  std::optional<HardwareInfo> hdInfo_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace casting
