/*
 * Rebuilds the two member sections from the meeting model on each update, then asks the host for
 * names and pictures. updateData files the members in membersByKey, splits them by call state and
 * notifies before the detached look-up starts. The answer goes into usersByKey and notifies again.
 * Both maps are joined by the text from _imidStrWith, so its two overloads must give the same key
 * for the same person. Nothing here removes a key, so someone who has left the meeting can still
 * be asked about.
 */
#include "app/devices/models/smart_device_member_manage_view_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "app/devices/link/global.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/meeting/model/data/conference_member.h"
#include "app/services/log_utils.h"
#include "app/services/native_info.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

// Goes through an integer to get plain digits: 7002.0 gives "7002", with no fraction or exponent.
// An int64_t needs at most 20 characters, so the buffer is large enough.
std::string decimal(double imid) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<int64_t>(imid));
  return ec == std::errc() ? std::string(text, end) : std::string("null");
}

}  // namespace

// alive_ holds a pointer to this model and goes with it. A look-up keeps only a weak reference,
// which is how it notices that the model has gone.
SmartDeviceMemberManageViewModel::SmartDeviceMemberManageViewModel()
    : sections{std::make_shared<SmartDeviceMemberManageSectionModel>(),
               std::make_shared<SmartDeviceMemberManageSectionModel>()},
      alive_(std::make_shared<SmartDeviceMemberManageViewModel*>(this)) {}

SmartDeviceMemberManageViewModel::~SmartDeviceMemberManageViewModel() = default;

// With inCallState 1 the member's state decides: 2 gives rank 4, 0 gives rank 2. Unlisted call
// states get 3 and so sort ahead of 100 (rank 4) and 3 (rank 5).
int SmartDeviceMemberManageViewModel::notJoinedRank(const ConferenceMember& member) {
  switch (member.inCallState) {
    case 4:
      return 1;
    case 1:
      return member.state == 1 || member.state == 2 || member.state == 4 ? 4 : 2;
    case 100:
    case 1000:
    case 10001:
      return 4;
    case 3:
    case 6:
      return 5;
    default:
      return 3;
  }
}

void SmartDeviceMemberManageViewModel::updateData(const CurConfInfoModel* model) {
  if (!model) return;
  std::vector<ConferenceMember> joined, notJoined;
  const double host = model->adminState ? model->adminState->imid : 0;
  const double pinned = model->showDingState ? model->showDingState->imid : 0;
  if (model->confMembersState) {
    // Copied on purpose: the two flags are set on the copy, as the model is const.
    for (ConferenceMember member : model->confMembersState->members) {
      member.admin = member.imid == host;
      member.ding = member.imid == pinned;
      const std::string key = _imidStrWith(&member);
      // second is true only for a new key, so a repeated member refreshes its record without
      // entering keyOrder_ twice.
      if (membersByKey.insert_or_assign(key, member).second) keyOrder_.push_back(key);
      if (member.inCallState == 4) {
        joined.push_back(std::move(member));
      } else {
        notJoined.push_back(std::move(member));
      }
    }
  }
  // Stable, so members of equal rank keep the model's order.
  std::stable_sort(notJoined.begin(), notJoined.end(), [](const auto& a, const auto& b) {
    return notJoinedRank(a) < notJoinedRank(b);
  });
  LogUtils::i(kTag, "会议成员 入会:" + std::to_string(joined.size()) +
                        " 未入会:" + std::to_string(notJoined.size()));
  // The section objects stay and only their lists are replaced, so a held section pointer remains
  // valid.
  sections[0]->members = std::move(joined);
  sections[1]->members = std::move(notJoined);
  notifyListeners();
  _getUsersInfo();
}

void SmartDeviceMemberManageViewModel::_getUsersInfo() {
  // Every change asks again for whoever still has no picture, so a look-up
  // that never answered, or a picture whose file has gone, heals on the next
  // update.
  std::vector<std::string> keys;
  for (const std::string& key : keyOrder_) {
    // at() finds each key, because updateData adds a key to keyOrder_ only after inserting it in
    // the map.
    const ConferenceMember& member = membersByKey.at(key);
    if (::ConferenceMember::isMeetingRoom(member.roomIdXp, member.plat)) continue;
    const auto known = usersByKey.find(key);
    // An entry stored without a user counts as unknown and is asked for again.
    if (known != usersByKey.end() && known->second && getMemberHeadPath(member)) continue;
    keys.push_back(key);
  }
  engine::detach(askUsers(alive_, std::move(keys)));
}

QCoro::Task<void> SmartDeviceMemberManageViewModel::askUsers(
    std::weak_ptr<SmartDeviceMemberManageViewModel*> self, std::vector<std::string> keys) {
  // A failed look-up stores nothing, so a later update asks again; the
  // engine's report gets the failure.
  auto lookUp = NativeInfo::getUsersInfoWithTexts(std::move(keys));
  const std::vector<std::optional<User>> users = co_await std::move(lookUp);
  // The model may have been destroyed during the wait, so its members are touched only after this
  // lock succeeds.
  const auto owner = self.lock();
  if (!owner) co_return;
  SmartDeviceMemberManageViewModel& model = **owner;
  // Nobody known: the answer's gap is kept under the key of no member.
  for (const auto& user : users)
    model.usersByKey.insert_or_assign(user ? model._imidStrWith(*user) : std::string("null"), user);
  model.notifyListeners();
}

std::string SmartDeviceMemberManageViewModel::_imidStrWith(const ConferenceMember* member) const {
  if (!member) return "null";
  if (isStrangeNumber(member->imid)) return member->phoneNumber.value_or("null");
  return decimal(member->imid);
}

std::string SmartDeviceMemberManageViewModel::_imidStrWith(const User& user) const {
  if (!user.imid) return "null";
  const double id = static_cast<double>(*user.imid);
  const std::string key = decimal(id);
  // The host answers a phone participant by the number it was asked: a
  // record whose id is a number in the phone range belongs under the phone
  // number of the member filed under that text.
  if (isStrangeNumber(id)) {
    if (const auto it = membersByKey.find(key); it != membersByKey.end())
      return it->second.phoneNumber.value_or("null");
  }
  return key;
}

std::optional<std::string> SmartDeviceMemberManageViewModel::getMemberHeadPath(
    const ConferenceMember& member) const {
  const auto it = usersByKey.find(_imidStrWith(&member));
  if (it == usersByKey.end() || !it->second || !it->second->head || it->second->head->empty())
    return std::nullopt;
  std::error_code error;
  // With the error code, a path that can't be examined counts as no picture instead of throwing.
  if (!std::filesystem::is_regular_file(*it->second->head, error)) return std::nullopt;
  return it->second->head;
}

std::string SmartDeviceMemberManageViewModel::getMemberDisplayName(
    const ConferenceMember& member) const {
  const auto it = usersByKey.find(_imidStrWith(&member));
  // An empty display name falls back to the member's own name, just like an unknown user.
  if (it != usersByKey.end() && it->second && it->second->displayName &&
      !it->second->displayName->empty())
    return *it->second->displayName;
  return member.getShowName();
}

}  // namespace device_link
