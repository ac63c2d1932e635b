#pragma once
// REVorUreva: the kit's usage reports to the casting firm's report service.
// Each report is one GET whose query carries its fields; all but the plain
// fallback carry them scrambled by the column transposition under a version
// marker ("v=2.1&s=..."). Reports are fire-and-forget: nothing waits for them,
// nothing retries them and nothing comes back to the caller.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dispatch/queue.h"

namespace casting {

class REVorUreva {
 public:
  using Text = std::optional<std::string>;
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Where built report addresses go; the default sends them with HttpClient.
  using Sender = std::function<void(const std::string& url)>;
  // A sent report's outcome: the transport's error text, "" when the service
  // answered. Not called for addresses that go to a test's sender.
  using Handler = std::function<void(const std::string& error)>;

  static REVorUreva& shareInstance();
  static void setStatics(bool on);
  static void startWithAppkey(const Text& appKey, const Text& sdkChannel, const Text& sdkVersion);
  static std::string md5(const std::string& text);
  static std::string UUID();
  static std::string newUUID();
  static std::string deviceVersion();
  static std::string networkStatusFromReachability();
  static int64_t getNetworkStatus();

  void reportLogin();
  void reportLogout();
  // The short form leaves the session id, status and error type and code out.
  void reportBusinessWithSt(const Text& st, const Text& sn, const Text& pos,
                            const Text& sessionID = std::nullopt, const Text& status = std::nullopt,
                            const Text& errorType = std::nullopt,
                            const Text& errorCode = std::nullopt);
  void reportConnWithSn(const Text& sn, const Text& latsettime, const Text& status,
                        const Text& errortype);
  void reportPushWithSessionID(const Text& sessionID, const Text& urlID, const Text& protocol,
                               const Text& status, const Text& sn, const Text& mt = std::nullopt,
                               const Text& reu = std::nullopt, const Text& rem = std::nullopt);
  void reportMirrorWithSessionID(const Text& sessionID, const Text& status);
  // The relation of users and devices; the values are sent in their text
  // forms and absent ones are left out.
  void reportRelationWithUlist(const Text& ulist, const Text& mlist, const Text& tch = std::nullopt,
                               const Text& ltp = std::nullopt, const Text& dlst = std::nullopt);
  std::optional<Fields> getCommonHeaderWithST(const Text& st, const Text& sn);
  // Builds the address of one report and hands it to the sender.
  void reportDataWithURLString(const Text& url, const std::optional<Fields>& param,
                               Handler completionHandler = nullptr);
  // The address reportDataWithURLString would send; nullopt when nothing
  // would be sent.
  std::optional<std::string> requestAddress(const std::string& url, const Fields& param);
  bool isNewMonth();
  // The hosting app's background and foreground notices: a logout and a login
  // report. The reporter subscribes them to nothing itself.
  void applicationDidEnterBackgroundNotification();
  void applicationWillEnterForegroundNotification();

  bool isLogin() const;
  bool isStatics() const;
  const std::string& authsessionid() const { return authsessionid_; }
  void setSender(Sender sender);

  // Report addresses: the report service's base plus a fixed path.
  static Text loginUrlString();
  static Text logoutUrlString();
  static Text businessUrlString();
  static Text pushUrlString();
  static Text mirrorUrlString();
  static Text connUrlString();
  static Text relationUrlString();
  // No report is sent to these two.
  static Text heartbeatUrlString();
  static Text adReportUrlString();

 private:
  REVorUreva();
  mutable std::mutex mutex_;
  bool isLogin_ = false;
  bool isStatics_ = false;
  bool isNewMonth_ = false;
  std::string app_id_;
  Text appID_;
  std::string uid_, os_, model_;
  int64_t interval_ = 60;
  std::string authsessionid_;
  Sender sender_;
};

}  // namespace casting
