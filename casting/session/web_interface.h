#pragma once
// HTTP requests of the casting kit to the receiver-management server (cast
// codes, keyword search, visitor sign-in, guest mode) and straight to a box
// (guest mode on and off, the client report). Server settings are read from
// the session core at every request; nothing is kept between calls. Every
// completion is called once: at once when a precondition fails, otherwise on
// the main queue after the reply.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/session/cast_error.h"
#include "casting/session/http_client.h"
#include "casting/session/receiver_records.h"

namespace casting {

class VUVezidoCast;

class NXWebInterface {
 public:
  using Model = std::shared_ptr<NXServiceModel>;
  using CodeCompletion = std::function<void(int64_t result, Model, std::optional<LinkError>)>;
  using MatchCompletion = std::function<void(bool ok, int64_t total,
                                             std::optional<std::vector<Model>>, std::optional<LinkError>)>;
  using AuthCompletion = std::function<void(bool ok, std::optional<std::string> token, std::optional<LinkError>)>;
  using DoneCompletion = std::function<void(bool ok, std::optional<LinkError>)>;
  using ReportCompletion = std::function<void(int64_t result, std::optional<LinkError>)>;
  // How a request leaves when set (a test's stand-in). Otherwise "http://"
  // requests go through the kit's HTTP client and "https://" ones through
  // libcurl, whose certificate check stands for the session core's answer to
  // server-trust challenges: a chain to a trusted authority and the requested
  // host name, else the request fails with NSURLErrorDomain -1202.
  using Transport = std::function<void(const std::string& method, const std::string& url,
                                       const std::vector<std::pair<std::string, std::string>>& headers,
                                       dispatch::Millis timeout, HttpClient::Completion done)>;

  // The word the management server shares for request tokens.
  static constexpr const char* kTokenPrefixKey = "NXWebInterfaceTokenPrefix";
  static constexpr const char* kDefaultTokenPrefix = "NXCASTKEY";
  // The box's report site, the path segment before "/tv/app/reportclientinfo".
  static constexpr const char* kReportSiteKey = "NXWebInterfaceReportSite";
  static constexpr const char* kDefaultReportSite = "/castapi";
  static constexpr uint16_t kFirstAgentPort = 30000;
  static constexpr uint16_t kLastAgentPort = 30010;
  // The event port the client report names.
  static constexpr int kReportEventPort = 53990;

  static void requestCastReceiveInfoWithCastCode(const std::string& code, CodeCompletion done);
  static void matchDeviceServiceModelWith(const std::string& keyword, int64_t page, int64_t pageSize,
                                          MatchCompletion done);
  static void requestCastReceiveServiceAryWithKeyword(const std::string& keyword, int64_t page,
                                                      int64_t pageSize, MatchCompletion done);
  static void adminAuthWithName(const std::string& name, const std::string& password, AuthCompletion done);
  static void setGuestModeWithServiceModel(const Model& model, const std::string& token, DoneCompletion done);

  static void setGuestModeWithServiceModelWayTwo(const Model& model, const std::string& token,
                                                 DoneCompletion done);
  static void setNormalModeWithCastCode(const std::string& code, DoneCompletion done);
  static void reportClientInfoCompleteBlock(ReportCompletion done);

  // "http://host" or "https://host:port" from the core's settings.
  static std::string serverBase();
  // The MD5 of "prefix_code_time" in lower-case hexadecimal.
  static std::string requestToken(const std::string& code, const std::string& time);
  // A URL with the values of its "password" and "token" query entries left out.
  static std::string redacted(const std::string& url);
  // A query value as the whole URL is encoded, with the URL-query character
  // set, and with "&", "=" and "+" encoded too, so that it stays one value.
  static std::string encodeQueryValue(const std::string& value);

  // The core whose settings are read (the shared one when null), and the
  // transport (the default ones when empty).
  static void setSessionCore(VUVezidoCast* core);
  static void setTransport(Transport transport);
};

}  // namespace casting
