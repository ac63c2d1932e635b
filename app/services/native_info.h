#pragma once
// Questions the app asks the host.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/encodable_value.h"

class NativeInfo {
 public:
  static QCoro::Task<User> getCurrentUserInfo();
  static QCoro::Task<std::string> getServerUrl(std::string domain, std::string path,
                                               std::string configKey);
  static QCoro::Task<std::vector<User>> getUsersInfoWith(std::vector<int64_t> imids);
  // The same question with the ids as the host takes them, decimal texts (a
  // phone participant's number too); an id the host does not know answers none.
  static QCoro::Task<std::vector<std::optional<User>>> getUsersInfoWithTexts(
      std::vector<std::string> ids);
  // An answer that is not a list is logged and read as an empty list.
  static QCoro::Task<channels::EncodableList> getPhoneContactInfoWith(channels::EncodableList list);
  static QCoro::Task<std::string> getDynamicConfigEnv();
  // The script bridge's version as a text; an integer answer as its decimal
  // text. Any other answer fails with HostAnswerTypeError.
  static QCoro::Task<std::string> getJsSdkVersion();
};
