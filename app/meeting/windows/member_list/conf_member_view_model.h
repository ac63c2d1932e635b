#pragma once
// The state of the meeting-room attendee window in its own engine: the
// meeting's name and its in-call members (without room TVs and Cisco
// devices) as the main engine's manager sends them, the calls back to that
// manager, and the members' profile menu.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/shell/controls/value_notifier.h"
#include "app/shell/desktop_event_broadcast.h"

// The data the manager sends: {"name", "members": [member maps]}, without
// room TVs and Cisco devices. Data that is not of that form, or a member that
// does not read, fails as a whole.
struct ConfMemberListData {
  std::string name;
  std::vector<MemberPtr> members;
  static ConfMemberListData fromJson(const nlohmann::ordered_json& map);
};

class ConfMemberViewModel : public std::enable_shared_from_this<ConfMemberViewModel> {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr const char* kMenuTag = "member_menu";

  // Takes the parent's calls, tells it the window is ready, learns the
  // window's id and listens for the menu's clicks.
  static std::shared_ptr<ConfMemberViewModel> create();
  ~ConfMemberViewModel();

  std::string name;
  std::vector<MemberPtr> members;

  // The route's data text; text that is not the JSON of that map fails.
  void initData(const std::string& text);
  // {"name", "members": [member maps]}: replaces both.
  void readData(const Json& map);
  static std::vector<MemberPtr> getMemberList(std::vector<MemberPtr> members);

  // Asks the manager for the list again.
  void pullLoad();
  void closeWindow();
  void showMenuForMember(const MemberPtr& member);
  void onMenuItemClick(const std::string& menuTag, const Json& menuValue);
  // The host's person card by kind of member; also the incoming-call window's.
  static void showContactInfoAction(const ConferenceMember& member);

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }

 private:
  ConfMemberViewModel() = default;
  void start();
  QCoro::Task<void> callParent(std::string method);
  channels::EncodableValue onReceiveNativeMsg(const std::string& name,
                                              const std::optional<std::string>& params);

  NativeEventHandler handler_;
  NotifierListeners<> listeners_;
};
