#include "app/services/user_manager.h"

#include "app/services/host_api/host_api_codec.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

bool& created() {
  static bool flag = false;
  return flag;
}

QCoro::Task<std::optional<User>> askHost() {
  Front2NAMessage message{"front_msg_type_normal", "event_get_cur_user", std::nullopt};
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  if (const User* user = host_api::unwrap<User>(answer)) co_return *user;
  co_return std::nullopt;
}

QCoro::Task<> askAndTake(UserManager* manager, void (*take)(UserManager*, const User&)) {
  if (auto user = co_await askHost()) take(manager, *user);
}

template <typename T>
std::optional<T> typed(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) throw UserUpdateTypeError(std::string("\"") + key + "\" is not a text");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean())
      throw UserUpdateTypeError(std::string("\"") + key + "\" is not a truth value");
  } else {
    if (!it->is_number_integer())
      throw UserUpdateTypeError(std::string("\"") + key + "\" is not an integer");
  }
  return it->get<T>();
}

template <typename T>
void copy(const Json& object, const char* key, std::optional<T>& field) {
  if (auto v = typed<T>(object, key)) field = *v;
}

Json parse(const std::string& text) { return Json::parse(text); }

}  // namespace

UserManager& UserManager::instance() {
  static UserManager* manager = new UserManager();
  return *manager;
}

bool UserManager::exists() { return created(); }

UserManager::UserManager() {
  created() = true;
  askCurrentUser();
}

void UserManager::askCurrentUser() {
  engine::detach(askAndTake(this, [](UserManager* m, const User& u) { m->takeCurrentUser(u); }));
}

void UserManager::takeCurrentUser(const User& user) {
  current_ = user;
  cache_[user.imid.value_or(0)] = user;
}

User UserManager::currentUser() {
  if (current_) return *current_;
  askCurrentUser();
  LogUtil::error("UserManager", "当前用户不存在");
  return User{};
}

int64_t UserManager::currentUid() {
  return current_ ? current_->imid.value_or(0) : currentUser().imid.value_or(0);
}

std::string UserManager::currentUidStr() { return std::to_string(instance().currentUid()); }

QCoro::Task<void> UserManager::initRealCurrentUser() {
  UserManager& m = instance();
  if (m.current_) co_return;
  if (auto user = co_await askHost()) m.takeCurrentUser(*user);
}

std::optional<User> UserManager::cacheUserWithUid(int64_t imid) {
  auto& cache = instance().cache_;
  auto it = cache.find(imid);
  if (it == cache.end()) return std::nullopt;
  return it->second;
}

void UserManager::registerListener(std::weak_ptr<UserInfoListener> listener) {
  instance().listeners_.push_back(std::move(listener));
}

void UserManager::registerUserInfoBatchChangedListener(
    std::weak_ptr<UserInfoBatchUpdateListener> listener) {
  batchListeners_.push_back(std::move(listener));
  std::erase_if(batchListeners_, [](const auto& w) { return w.expired(); });
}

void UserManager::unregisterUserInfoBatchChangedListener(
    const std::shared_ptr<UserInfoBatchUpdateListener>& listener) {
  std::erase_if(batchListeners_, [&](const auto& w) {
    auto alive = w.lock();
    return !alive || alive == listener;
  });
}

void UserManager::tellListeners(const User& user) {
  const auto listeners = listeners_;
  for (const auto& weak : listeners) {
    if (auto listener = weak.lock()) listener->onUserInfoDidChanged(user);
  }
}

std::optional<User> UserManager::updateFrom(const Json& object) {
  if (!object.is_object() || object.empty()) return std::nullopt;
  std::optional<int64_t> id;
  if (auto it = object.find("imid"); it != object.end() && !it->is_null()) {
    if (!it->is_number_integer()) throw UserUpdateTypeError("\"imid\" is not an integer");
    id = it->get<int64_t>();
  } else if (auto uid = object.find("uid"); uid != object.end() && uid->is_number_integer()) {
    id = uid->get<int64_t>();
  }
  if (!id) return std::nullopt;
  auto [it, fresh] = cache_.try_emplace(*id);
  User& user = it->second;
  if (fresh) user.imid = *id;
  copy(object, "head", user.head);
  copy(object, "nickName", user.nickName);
  copy(object, "displayName", user.displayName);
  copy(object, "commentName", user.commentName);
  copy(object, "account", user.account);
  copy(object, "staffName", user.staffName);
  copy(object, "staffMobile", user.staffMobile);
  copy(object, "staffEmail", user.staffEmail);
  copy(object, "displayNameSkipComment", user.displayNameSkipComment);
  copy(object, "staffUserId", user.staffUserId);
  copy(object, "corpId", user.corpId);
  copy(object, "personType", user.personType);
  copy(object, "hasLandline", user.hasLandline);
  copy(object, "allowPstn", user.allowPstn);
  copy(object, "staffTopMgr", user.staffTopMgr);
  copy(object, "corpAuthed", user.corpAuthed);
  if (auto a = object.find("isAnonymous"); a != object.end() && a->is_boolean())
    user.isAnonymous = a->get<bool>();
  User updated = user;
  if (current_ && current_->imid.value_or(0) == *id) {
    current_ = updated;
    cache_.clear();
    cache_[*id] = updated;
  }
  tellListeners(updated);
  return updated;
}

void UserManager::updateCurrentUser(const std::optional<std::string>& json) {
  if (!json) return;
  UserManager& m = instance();
  try {
    const Json object = parse(*json);
    if (!object.is_object() || object.empty()) return;
    auto imid = object.find("imid");
    if (imid == object.end() || !imid->is_number_integer()) return;
    if (m.updateFrom(object)) {
      m.current_ = m.cache_.at(imid->get<int64_t>());
    }
  } catch (const std::exception& e) {
    LogUtil::error("UserManager", std::string("init current user info error, ") + e.what());
  }
}

void UserManager::updateUser(const std::optional<std::string>& json) {
  if (!json || json->empty()) return;
  instance().updateFrom(parse(*json));
}

void UserManager::updateUsers(const std::optional<std::string>& json) {
  if (!json || json->empty()) return;
  UserManager& m = instance();
  const Json list = parse(*json);
  if (!list.is_array()) throw UserUpdateTypeError("a batch update is not a list");
  std::vector<User> updated;
  for (const auto& object : list) {
    if (auto user = m.updateFrom(object)) updated.push_back(*user);
  }
  const auto listeners = m.batchListeners_;
  for (const auto& weak : listeners) {
    if (auto listener = weak.lock()) listener->onUserInfoBatchChanged(updated);
  }
}
