/*
 * Formats members into one line, hosts before the others. The asynchronous entry first collects
 * uids and phone numbers, updates the members from both directories in turn, and then formats the
 * same list.
 */
#include "app/meeting/extras/attendee_list_text.h"

#include <map>

#include "app/l10n/s.h"
#include "app/services/user_manager.h"

namespace {

const std::string kComma = "、";

// Empty parts keep their comma: "A", "" and "B" give "A、、B".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += kComma;
    out += parts[i];
  }
  return out;
}

}  // namespace

// A host Ann, a member Bob and the mark "host" give "Ann(host)、Bob". Null members are skipped, and
// an empty group is dropped so that it adds no comma.
std::string formatMembers(const std::optional<std::vector<MemberPtr>>& members,
                          const std::string& hostMark) {
  if (!members || members->empty()) return "";
  std::vector<std::string> hosts, others;
  for (const MemberPtr& m : *members) {
    if (!m) continue;
    if (m->isHost) {
      hosts.push_back(m->_getShowName() + "(" + hostMark + ")");
    } else {
      others.push_back(m->_getShowName());
    }
  }
  std::vector<std::string> groups;
  for (const std::string& group : {joined(hosts), joined(others)})
    if (!group.empty()) groups.push_back(group);
  std::string line = joined(groups);
  // An empty name at either end would leave a stray comma there.
  if (line.rfind(kComma, 0) == 0) line.erase(0, kComma.size());
  // Sizes count bytes, and the comma is several bytes in UTF-8, so it is removed whole. One comma
  // at most goes from each end.
  if (line.size() >= kComma.size() && line.compare(line.size() - kComma.size(), kComma.size(), kComma) == 0)
    line.erase(line.size() - kComma.size());
  return line;
}

std::string formatMembers(const std::optional<std::vector<MemberPtr>>& members) {
  return formatMembers(members, S::current().smart_device_manager_host());
}

QCoro::Task<std::string> generateAttendeesInMeetingStr(
    std::optional<std::vector<MemberPtr>> members) {
  if (!members || members->empty()) co_return "";
  // By uid: a later member of the same uid takes the earlier one's place.
  std::map<int64_t, MemberPtr> byUid;
  // Keeps the uids in the order first seen, since the map sorts them; the phone search below
  // depends on it.
  std::vector<int64_t> order;
  std::vector<int64_t> uids;
  std::vector<std::string> phones;
  for (const MemberPtr& m : *members) {
    if (!m) continue;
    if (!byUid.count(m->uid)) order.push_back(m->uid);
    byUid[m->uid] = m;
    // These members still appear in the line, under the names they already have.
    if (m->isAnonymous || m->isWebIM() || m->roomInfo) continue;
    if (m->isPhoneContact()) {
      if (m->phone && !m->phone->empty()) phones.push_back(*m->phone);
    } else {
      uids.push_back(m->uid);
    }
  }
  const std::vector<User> users = co_await UserManager::userWithUidList(uids);
  for (const User& user : users) {
    if (!user.imid) continue;
    if (auto it = byUid.find(*user.imid); it != byUid.end()) it->second->updateWithUser(&user);
  }
  const std::vector<PhoneContact> contacts =
      co_await PhoneContactManager::phoneContactWithPhoneList(phones);
  for (const PhoneContact& contact : contacts) {
    if (contact.phone.empty()) continue;
    MemberPtr match;
    for (int64_t uid : order) {
      const MemberPtr& m = byUid[uid];
      // There is no break, so when several members share a number, the last one in order is
      // updated.
      if (m->phone && *m->phone == contact.phone) match = m;
    }
    if (match) match->updateWithUser(&contact);
  }
  // Formats the full list rather than byUid, so members sharing a uid each appear.
  co_return formatMembers(members);
}
