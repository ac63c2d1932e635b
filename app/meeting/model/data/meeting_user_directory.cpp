/*
 * Answers who the current user is and looks up users and phone contacts, through whichever
 * directory is installed. Until one is installed, a built-in in-memory directory answers from its
 * own maps. The other directory forwards to the app services' managers, wrapping their awaitable
 * list lookups into callbacks. Single lookups return at once from a cache, while list lookups
 * deliver through `done`.
 */
#include "app/meeting/model/data/meeting_user_directory.h"

#include "platform/engine/uncaught_errors.h"

namespace {
MeetingUserDirectory* g_installed = nullptr;

// Both parameters are taken by value because the coroutine may still need them after its caller
// has returned; references could dangle across the co_await.
QCoro::Task<void> usersThen(std::vector<int64_t> uids,
                            std::function<void(std::vector<User>)> done) {
  done(co_await UserManager::userWithUidList(std::move(uids)));
}

QCoro::Task<void> contactsThen(std::vector<std::string> phones,
                               std::function<void(std::vector<PhoneContact>)> done) {
  done(co_await PhoneContactManager::phoneContactWithPhoneList(std::move(phones)));
}
}  // namespace

// Both ends are included, so these are the ten-digit uids starting with 411: 4115550000 is one,
// 4120000000 is not. The values exceed a signed 32-bit integer, so uids must stay 64-bit on the
// way here.
bool isPhoneParticipantUid(int64_t uid) { return uid >= 4110000000LL && uid <= 4119999999LL; }

MeetingUserDirectory& MeetingUserDirectory::current() {
  static InMemoryUserDirectory builtIn;
  return g_installed ? *g_installed : builtIn;
}

// The pointer must stay valid for as long as it is installed.
void MeetingUserDirectory::setCurrent(MeetingUserDirectory* directory) { g_installed = directory; }

int64_t InMemoryUserDirectory::currentUid() {
  // A held user without an imid also gives 0, so 0 does not prove that no user is held.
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

// Calls `done` before returning. Unknown uids are skipped, so the result can be shorter than the
// request and must not be matched by position: for 1, 2, 3 with 2 unknown it holds the users 1 and
// 3. A repeated uid gives its user twice.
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
    // A phone without a contact is skipped in the same way; numbers match by their exact text.
    if (auto c = cachePhoneContact(p)) out.push_back(*c);
  }
  done(std::move(out));
}

UserManagerDirectory& UserManagerDirectory::shared() {
  static UserManagerDirectory directory;
  return directory;
}

int64_t UserManagerDirectory::currentUid() { return currentUser().imid.value_or(0); }

User UserManagerDirectory::currentUser() {
  return UserManager::instance().current.value_or(User{});
}

std::optional<User> UserManagerDirectory::cacheUserWithUid(int64_t uid) {
  return UserManager::cacheUserWithUid(uid);
}

std::optional<PhoneContact> UserManagerDirectory::cachePhoneContact(
    const std::optional<std::string>& phone) {
  return PhoneContactManager::cachePhoneContact(phone);
}

void UserManagerDirectory::userWithUidList(const std::vector<int64_t>& uids,
                                           std::function<void(std::vector<User>)> done) {
  // Starts the lookup without waiting for it, so `done` may run after this call has returned,
  // unlike in the in-memory directory. Whatever the callback captures has to live until then.
  engine::detach(usersThen(uids, std::move(done)));
}

void UserManagerDirectory::phoneContactWithPhoneList(
    const std::vector<std::string>& phones, std::function<void(std::vector<PhoneContact>)> done) {
  engine::detach(contactsThen(phones, std::move(done)));
}
