#pragma once
// How the meeting records reach the current user, the user directory and the
// phone contacts. The app services' user manager stands behind it in the
// running client (`UserManagerDirectory`); the in-memory directory serves
// before that is installed, and in tests.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "app/services/user_manager.h"

// Uids of phone-network participants, matched by phone rather than by uid.
bool isPhoneParticipantUid(int64_t uid);

class MeetingUserDirectory {
 public:
  virtual ~MeetingUserDirectory() = default;
  // The current user's imid, 0 while none is held.
  virtual int64_t currentUid() = 0;
  // The cached current user; a record with every field unset when none.
  virtual User currentUser() = 0;
  virtual std::optional<User> cacheUserWithUid(int64_t uid) = 0;
  virtual std::optional<PhoneContact> cachePhoneContact(
      const std::optional<std::string>& phone) = 0;
  virtual void userWithUidList(const std::vector<int64_t>& uids,
                               std::function<void(std::vector<User>)> done) = 0;
  virtual void phoneContactWithPhoneList(const std::vector<std::string>& phones,
                                         std::function<void(std::vector<PhoneContact>)> done) = 0;

  static MeetingUserDirectory& current();
  // Installs a directory (not owned); nullptr goes back to the built-in one.
  static void setCurrent(MeetingUserDirectory* directory);
};

// Holds what it was given; answers list requests at once from its caches.
class InMemoryUserDirectory : public MeetingUserDirectory {
 public:
  std::optional<User> current_;
  std::map<int64_t, User> users_;
  std::map<std::string, PhoneContact> contacts_;

  int64_t currentUid() override;
  User currentUser() override;
  std::optional<User> cacheUserWithUid(int64_t uid) override;
  std::optional<PhoneContact> cachePhoneContact(const std::optional<std::string>& phone) override;
  void userWithUidList(const std::vector<int64_t>& uids,
                       std::function<void(std::vector<User>)> done) override;
  void phoneContactWithPhoneList(const std::vector<std::string>& phones,
                                 std::function<void(std::vector<PhoneContact>)> done) override;
};

// The running client's directory: what the app services' user and phone
// contact managers hold, as the host keeps them filled. The current user is
// read from the manager's cache: the meeting records read it many times per
// change, and the manager already asks the host for it when it is made.
class UserManagerDirectory : public MeetingUserDirectory {
 public:
  int64_t currentUid() override;
  User currentUser() override;
  std::optional<User> cacheUserWithUid(int64_t uid) override;
  std::optional<PhoneContact> cachePhoneContact(const std::optional<std::string>& phone) override;
  void userWithUidList(const std::vector<int64_t>& uids,
                       std::function<void(std::vector<User>)> done) override;
  void phoneContactWithPhoneList(const std::vector<std::string>& phones,
                                 std::function<void(std::vector<PhoneContact>)> done) override;

  // The one the engine installs at start.
  static UserManagerDirectory& shared();
};
