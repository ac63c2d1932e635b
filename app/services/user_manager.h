#pragma once
// The engine's cache of the current user, learnt from the host at creation
// and updated by the host's pushes and by the route that starts a window.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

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

// A user update whose values are not of the types the record defines.
class UserUpdateTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UserManager {
 public:
  // Created at first use; creation asks the host for the current user.
  static UserManager& instance();
  static bool exists();

  // The current user; when none is known, asks the host again, logs, and
  // returns a new empty user (not cached).
  User currentUser();
  int64_t currentUid();
  static std::string currentUidStr();
  // Completes once the current user is known.
  static QCoro::Task<void> initRealCurrentUser();
  static std::optional<User> cacheUserWithUid(int64_t imid);

  static void registerListener(std::weak_ptr<UserInfoListener> listener);
  void registerUserInfoBatchChangedListener(std::weak_ptr<UserInfoBatchUpdateListener> listener);
  void unregisterUserInfoBatchChangedListener(
      const std::shared_ptr<UserInfoBatchUpdateListener>& listener);

  // Errors are logged, not raised.
  static void updateCurrentUser(const std::optional<std::string>& json);
  // Invalid JSON and wrongly typed values raise.
  static void updateUser(const std::optional<std::string>& json);
  static void updateUsers(const std::optional<std::string>& json);

  const std::optional<User>& knownCurrentUser() const { return current_; }

 private:
  UserManager();
  void askCurrentUser();
  void takeCurrentUser(const User& user);
  std::optional<User> updateFrom(const nlohmann::ordered_json& object);
  void tellListeners(const User& user);

  std::optional<User> current_;
  std::map<int64_t, User> cache_;
  std::vector<std::weak_ptr<UserInfoListener>> listeners_;
  std::vector<std::weak_ptr<UserInfoBatchUpdateListener>> batchListeners_;
};
