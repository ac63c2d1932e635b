#include "platform/service/room_device_service.h"

#include <algorithm>
#include <random>

#include "platform/service/scenario_world.h"

namespace service {
namespace {

constexpr size_t kMaxEvents = 1000;

std::optional<std::string> attributeOf(const world_text::Attributes& attributes,
                                       std::string_view key) {
  for (const auto& [k, v] : attributes)
    if (k == key) return v;
  return std::nullopt;
}

std::optional<int64_t> decimal(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + world_text::escapeAttribute(value) + "\"";
}

std::string freshToken() {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::random_device entropy;
  std::uniform_int_distribution<int> pick(0, 61);
  std::string token;
  for (int i = 0; i < 32; ++i) token += kAlphabet[pick(entropy)];
  return token;
}

}  // namespace

RoomDeviceService::RoomDeviceService(Reply reply, Push push)
    : reply_(std::move(reply)), push_(std::move(push)) {}

std::optional<RoomDevice> RoomDeviceService::lookUp(const std::string& roomCode,
                                                    int64_t deviceType) const {
  if (deviceType != 3 || roomCode != device_.roomCode) return std::nullopt;
  return device_;
}

std::optional<std::string> RoomDeviceService::authorise(int64_t agentId,
                                                        const std::string& deviceId) {
  if (agentId != device_.agentId || deviceId != device_.deviceId) return std::nullopt;
  token_ = freshToken();
  return token_;
}

void RoomDeviceService::send(const TcpCommand& command) {
  std::optional<std::string> token;
  for (const auto& [k, v] : command.heads)
    if (k == "auth_token") token = v;
  if (!token_ || token != token_) return reply_(command, kStaleToken, "auth token not accepted");
  const auto devices = world_text::elementsOf(command.body, "device");
  const auto funcId =
      devices.size() == 1 ? decimal(attributeOf(devices[0], "func_id")) : std::nullopt;
  const auto funcSeq =
      devices.size() == 1 ? decimal(attributeOf(devices[0], "func_seq")) : std::nullopt;
  const auto funcType =
      devices.size() == 1 ? decimal(attributeOf(devices[0], "func_type")) : std::nullopt;
  if (!funcId || !funcSeq || funcType != 1 || *funcSeq != command.seq)
    return reply_(command, kBadRequest, "bad device event");
  if (events_.size() < kMaxEvents) events_.push_back(command);
  reply_(command, kOk, {});
  if (silent_) return;
  TcpPacket answer = answerTo(command, *funcId, *funcSeq);
  if (hold_) {
    if (held_.size() < kMaxHeldAnswers) held_.push_back(std::move(answer));
    return;
  }
  push_(std::move(answer));
}

void RoomDeviceService::releaseAnswers(bool reversed) {
  auto held = std::move(held_);
  held_.clear();
  if (reversed) std::reverse(held.begin(), held.end());
  for (auto& packet : held) push_(std::move(packet));
}

TcpPacket RoomDeviceService::answerTo(const TcpCommand& command, int64_t funcId,
                                      int64_t funcSeq) const {
  std::string children;
  if (funcId == 7) {
    for (int64_t id : device_.functions)
      children += "<func" + attr("func_id", std::to_string(id)) +
                  attr("func_name", "func_" + std::to_string(id)) + "/>";
  }
  std::string body = "<device" + attr("type", "3") + attr("func_id", std::to_string(funcId)) +
                     attr("func_type", "2") + attr("func_seq", std::to_string(funcSeq)) +
                     attr("func_fromuid", std::to_string(device_.deviceUid)) +
                     attr("res_code", "200") + attr("res_msg", "success");
  body += children.empty() ? "/>" : ">" + children + "</device>";
  TcpPacket packet;
  packet.superCommand = "device";
  packet.command = "event_notify";
  packet.version = command.version;
  packet.heads = {{"auth_token", *token_}};
  packet.body = std::move(body);
  packet.code = kOk;
  return packet;
}

}  // namespace service
