#pragma once
// The members of the linked device's meeting as the manage page lists them:
// those in the call in the model's order, then everybody else by urgency,
// with names and avatars from the host's user directory.
#include <qcoro/qcorotask.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/conference_member.h"
#include "app/devices/models/base_view_model.h"
#include "app/services/host_api/host_api_records.h"

namespace device_link {

class CurConfInfoModel;

class SmartDeviceMemberManageSectionModel : public BaseViewModel {
 public:
  std::vector<ConferenceMember> members;
};

class SmartDeviceMemberManageViewModel : public BaseViewModel {
 public:
  static constexpr char kTag[] = "SmartDeviceMemberManageViewModel";

  SmartDeviceMemberManageViewModel();
  ~SmartDeviceMemberManageViewModel() override;

  // Rebuilds both sections from the model's members (nothing without one),
  // then asks the host about every member still without a picture.
  void updateData(const CurConfInfoModel* model);
  // The user's picture when its file exists.
  std::optional<std::string> getMemberHeadPath(const ConferenceMember& member) const;
  std::string getMemberDisplayName(const ConferenceMember& member) const;

  // A phone participant is known by its number, everybody else by the
  // decimal id.
  std::string _imidStrWith(const ConferenceMember* member) const;
  std::string _imidStrWith(const User& user) const;
  // Where a member who is not in the call sorts: lower comes first.
  static int notJoinedRank(const ConferenceMember& member);

  // [0] in the call, [1] everybody else.
  std::array<std::shared_ptr<SmartDeviceMemberManageSectionModel>, 2> sections;
  std::map<std::string, ConferenceMember> membersByKey;
  std::map<std::string, std::optional<User>> usersByKey;

 private:
  void _getUsersInfo();
  static QCoro::Task<void> askUsers(std::weak_ptr<SmartDeviceMemberManageViewModel*> self,
                                    std::vector<std::string> keys);

  // The keys of membersByKey in the order they were first seen: the host is
  // asked in that order.
  std::vector<std::string> keyOrder_;
  std::shared_ptr<SmartDeviceMemberManageViewModel*> alive_;
};

}  // namespace device_link
