#pragma once
// Inviting more people into the running conference: app users, telephone
// numbers and meeting-room devices, and calling everybody invited who has not
// joined in one batch ("multimedia:add_member").
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_member.h"
#include "app/meeting/model/data/meeting_enums.h"

class Conference;

class AddMemberService {
 public:
  static constexpr char kTag[] = "AddMemberService";

  // Number → member, in the order the numbers were first named; the
  // allocation request lists them so.
  using NumberList = std::vector<std::pair<std::string, MemberPtr>>;
  // Temporary uids for the numbers of `numbers`, written into `resultList`;
  // installed by the start flow, which owns the allocation. False when none
  // is installed or the allocation failed.
  using TempUidAllocator = std::function<QCoro::Task<bool>(std::shared_ptr<Conference>, NumberList,
                                                           std::vector<MemberPtr>*)>;
  static TempUidAllocator& applyTempUid();

  // True when the request went out and the service accepted it (200 or 281);
  // false when nobody was invited or the service refused.
  static QCoro::Task<bool> addMembersImp(std::vector<MemberPtr> members);
  static QCoro::Task<bool> _requestAddMembers(std::vector<MemberPtr> members);
  static QCoro::Task<void> callAllMemberImp();

  // The batch-call outcome of a reply: 200 with "scene_info" "-1" none, "-2"
  // processing, any other 200 all; 281 part, 467 allNo, 402 overLimit.
  static ZelkBatchCallStatus batchCallStatus(int64_t code,
                                             const std::optional<std::string>& sceneInfo);
};
