#pragma once
// What the meeting records read of the main engine's RTC engine wrapper:
// its registration status, service look-ups, signalling addresses, the last
// status of each server and the engine's version. The meeting channels fill
// it; until then it holds its initial values.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/dns_server_data.h"

struct RtcServerStatus {
  std::optional<std::string> url;
  int64_t status = 0;
};

struct ZelkTeklSdkWrapper {
  static ZelkTeklSdkWrapper& instance();

  int64_t registerStatus = 0;
  std::optional<DNSServerData> mediaDnsResult;
  std::optional<DNSServerData> quicDnsResult;
  std::vector<std::string> wssUrls;
  std::vector<std::string> quicUrls;
  RtcServerStatus signalStatus;
  RtcServerStatus audioStatus;
  RtcServerStatus videoStatus;

  // The RTC engine's "getVersion"; none until the engine binding answers.
  using VersionSource = std::function<QCoro::Task<std::optional<std::string>>()>;
  VersionSource versionSource;
  QCoro::Task<std::optional<std::string>> getVersion() const;
};
