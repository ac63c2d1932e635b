#pragma once
// The link with a meeting-room device by its room code, and the link state
// the entrance page renders. After a link the host asked for with members,
// it starts a meeting with them on the device. One per window build.
#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/models/base_view_model.h"

namespace device_link {

enum class LinkStatus { Idle, Connecting, Connected, Error };

struct ConnectState {
  LinkStatus linkStatus = LinkStatus::Idle;
  // False only in Error: the code input shows its error line.
  bool isNormal = true;
  // True only for an Error of a refused room code.
  bool isCodeError = false;
  bool operator==(const ConnectState&) const = default;
};

// What the host's automatic link asks for.
struct AutoLinkRequest {
  std::string linkCode;
  // A JSON list of members to call once linked.
  std::optional<std::string> members;
};

// The members of an automatic link: accounts, else phone numbers.
struct AutoLinkMembers {
  std::vector<int64_t> imids;
  std::vector<std::string> phones;
};

class SmartDeviceConnViewModel : public BaseViewModel {
 public:
  // None when the parameters do not link.
  static std::optional<AutoLinkRequest> readAutoLink(const nlohmann::ordered_json& parameters);
  // Text that is no list gives no members.
  static AutoLinkMembers readMembers(const std::string& members);

  SmartDeviceConnViewModel();
  ~SmartDeviceConnViewModel() override;

  // Links by the code, waiting at most 5 s for the device; returns at once.
  void startConnect(const std::string& code, bool showLoading = true);
  void connectSuccessByCode();
  void connectByCodeError(std::exception_ptr error);
  // {"linkCode": text, "members": text (a JSON list, optional)}; anything
  // else does not link.
  void autoLinking(const nlohmann::ordered_json& parameters);
  void reset();

  ConnectState connectState;
  std::optional<std::string> _members;
  std::function<void(LinkStatus)> linkStatusCallback;

 private:
  void publish(ConnectState state);
  void _autoCreateMeeting();

  // Outcomes that arrive after the window's build went are dropped.
  std::shared_ptr<SmartDeviceConnViewModel*> self_;
};

}  // namespace device_link
