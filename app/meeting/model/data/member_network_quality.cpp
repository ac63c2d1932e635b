/*
 * Rates a member's connection from audio statistics and carries the result as a comma-separated
 * text of status, send loss, receive loss and delay. Statistics are read from JSON, turned into a
 * rated record, and written as text; the text reader rebuilds a record from those four parts in
 * the same order.
 */
#include "app/meeting/model/data/member_network_quality.h"

#include <vector>

#include "app/meeting/model/config/voip_network_config.h"
#include "app/meeting/model/data/model_text.h"

// An absent key leaves the struct's own default in place, so a missing figure is not turned into 0
// here.
ZKRtcAudioStatistics audioStatisticsFromJson(const Json& map) {
  ZKRtcAudioStatistics s;
  if (auto v = model_json::optInt(map, "delay")) s.delay = *v;
  if (auto v = model_json::optReal(map, "sendLostRate")) s.sendLostRate = *v;
  if (auto v = model_json::optReal(map, "recvLostRate")) s.recvLostRate = *v;
  return s;
}

std::optional<MemberNetworkQuality> MemberNetworkQuality::fromString(
    const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t comma = text->find(',', start);
    std::string part = text->substr(start, comma == std::string::npos ? comma : comma - start);
    // Parts reading "null" are dropped before the count below, so "1,null,0.5,20" has three parts
    // and gives none.
    if (part != "null") parts.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  auto asInt = [](const std::string& s) -> std::optional<int64_t> {
    // An empty part stands for 0, here and for the rates: "1,,0.5,20" reads as a send loss of 0.
    // Text that is not a number fails the whole read.
    return s.empty() ? std::optional<int64_t>(0) : model_text::parseDecimal(s);
  };
  auto asReal = [](const std::string& s) -> std::optional<double> {
    return s.empty() ? std::optional<double>(0) : model_text::parseReal(s);
  };
  auto code = asInt(parts[0]);
  auto send = asReal(parts[1]);
  auto recv = asReal(parts[2]);
  auto delay = asInt(parts[3]);
  if (!code || !send || !recv || !delay) return std::nullopt;
  MemberNetworkQuality q;
  // Only codes 0 to 3 are cast to the enum; a number outside them, such as 7, keeps the record but
  // makes its status unKnow.
  q.status = (*code >= 0 && *code <= 3) ? static_cast<MemberNetworkStatus>(*code)
                                        : MemberNetworkStatus::unKnow;
  q.sendLostRate = send;
  q.recvLostRate = recv;
  q.delay = delay;
  return q;
}

// A missing field is written as "null" to keep the four positions, though fromString gives none
// for such a text.
std::string MemberNetworkQuality::toString() const {
  std::string out = status ? std::to_string(wireInt(*status)) : "null";
  out += ",";
  out += sendLostRate ? model_text::formatReal(*sendLostRate) : "null";
  out += ",";
  out += recvLostRate ? model_text::formatReal(*recvLostRate) : "null";
  out += ",";
  out += delay ? std::to_string(*delay) : "null";
  return out;
}

// Good needs all three figures below their limits, while a single figure above its limit is enough
// for bad. A figure exactly on a limit counts as neither, so it leads to medium unless another one
// is bad.
MemberNetworkQuality MemberNetworkQuality::fromAudioStatis(const ZKRtcAudioStatistics& s) {
  MemberNetworkQuality q;
  q.sendLostRate = s.sendLostRate;
  q.recvLostRate = s.recvLostRate;
  q.delay = s.delay;
  // Comparisons with NaN are false both ways, so a missing rate never
  // counts as below or above a threshold.
  if (s.sendLostRate < VoipNetworkConfig::goodLostRate &&
      s.recvLostRate < VoipNetworkConfig::goodLostRate &&
      s.delay < VoipNetworkConfig::goodDelayTime) {
    q.status = MemberNetworkStatus::good;
  } else if (s.sendLostRate > VoipNetworkConfig::badLostRate ||
             s.recvLostRate > VoipNetworkConfig::badLostRate ||
             s.delay > VoipNetworkConfig::badDelayTime) {
    q.status = MemberNetworkStatus::bad;
  } else {
    q.status = MemberNetworkStatus::medium;
  }
  return q;
}
