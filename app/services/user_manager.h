#pragma once
// The engine's cache of users as the host knows them: the current user,
// everyone else by imid, and listeners of changes (held weakly).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/host_api/host_api_records.h"

class UserInfoListener {
 public:
  virtual ~UserInfoListener() = default;
  virtual void onUserInfoDidChanged(const User& user) = 0;
};

class UserInfoBatchUpdateListener {
 public:
  virtual ~UserInfoBatchUpdateListener() = default;
  virtual void onUserInfoBatchChanged(const std::vector<User>& users) = 0;
};

// A user update whose member has another type than the record's field.
class UserRecordTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UserManager {
 public:
  // Made on first use; asks the host for the current user then, and takes
  // the host's user events from then on.
  static UserManager& instance();
  UserManager();

  // An empty, uncached user (and a new host request) while none is known.
  User currentUser();
  int64_t currentUid();
  static std::string currentUidStr();
  static QCoro::Task<void> initRealCurrentUser();
  static QCoro::Task<std::optional<User>> userWithUid(std::optional<int64_t> uid);
  static QCoro::Task<std::vector<User>> userWithUidList(std::vector<int64_t> uids);
  static std::optional<User> cacheUserWithUid(int64_t uid);

  static void registerListener(const std::shared_ptr<UserInfoListener>& listener);
  void registerUserInfoBatchChangedListener(
      const std::shared_ptr<UserInfoBatchUpdateListener>& listener);
  void unregisterUserInfoBatchChangedListener(
      const std::shared_ptr<UserInfoBatchUpdateListener>& listener);

  static void updateCurrentUser(const std::optional<std::string>& json);
  static void updateUser(const std::optional<std::string>& json);
  static void updateUsers(const std::optional<std::string>& json);

  std::optional<User> current;
  std::map<int64_t, User> users;

 private:
  QCoro::Task<void> fetchCurrentUser();
  void setCurrent(const User& user);
  std::optional<User> updateFrom(const nlohmann::ordered_json& object);
  void tell(const User& user);
  std::vector<std::weak_ptr<UserInfoListener>> listeners_;
  std::vector<std::weak_ptr<UserInfoBatchUpdateListener>> batchListeners_;
};

class UserExtension {
 public:
  // Not for top managers; otherwise with PSTN rights or a landline.
  static bool hasLandlinePermission(const User& user);
};

// A phone contact: a user that has only a number and a name.
struct PhoneContact : User {
  std::string phone;
  std::optional<std::string> name;
  // The name, or the number when the name is empty.
  std::string contactDisplayName() const;
  // As it travels on the host channel.
  User toUser() const;
};

class PhoneContactManager {
 public:
  static PhoneContactManager& instance();
  static QCoro::Task<std::vector<PhoneContact>> phoneContactWithPhoneList(
      std::vector<std::string> phones);
  static std::optional<PhoneContact> cachePhoneContact(const std::optional<std::string>& phone);

  std::map<std::string, PhoneContact> contacts;
};
