#include "app/meeting/model/data/meeting_user_directory.h"

namespace {
MeetingUserDirectory* g_installed = nullptr;
}

std::optional<std::string> PhoneContact::contactDisplayName() const {
  if (name && !name->empty()) return name;
  return phone;
}

bool isPhoneParticipantUid(int64_t uid) { return uid >= 4110000000LL && uid <= 4119999999LL; }

MeetingUserDirectory& MeetingUserDirectory::current() {
  static InMemoryUserDirectory builtIn;
  return g_installed ? *g_installed : builtIn;
}

void MeetingUserDirectory::setCurrent(MeetingUserDirectory* directory) { g_installed = directory; }

int64_t InMemoryUserDirectory::currentUid() {
  return current_ && current_->imid ? *current_->imid : 0;
}

User InMemoryUserDirectory::currentUser() { return current_ ? *current_ : User{}; }

std::optional<User> InMemoryUserDirectory::cacheUserWithUid(int64_t uid) {
  auto it = users_.find(uid);
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::optional<PhoneContact> InMemoryUserDirectory::cachePhoneContact(
    const std::optional<std::string>& phone) {
  if (!phone) return std::nullopt;
  auto it = contacts_.find(*phone);
  if (it == contacts_.end()) return std::nullopt;
  return it->second;
}

void InMemoryUserDirectory::userWithUidList(const std::vector<int64_t>& uids,
                                            std::function<void(std::vector<User>)> done) {
  std::vector<User> out;
  for (int64_t uid : uids) {
    if (auto u = cacheUserWithUid(uid)) out.push_back(*u);
  }
  done(std::move(out));
}

void InMemoryUserDirectory::phoneContactWithPhoneList(
    const std::vector<std::string>& phones, std::function<void(std::vector<PhoneContact>)> done) {
  std::vector<PhoneContact> out;
  for (const auto& p : phones) {
    if (auto c = cachePhoneContact(p)) out.push_back(*c);
  }
  done(std::move(out));
}
