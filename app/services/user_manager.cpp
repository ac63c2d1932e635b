/*
 * Keeps an in-memory cache of user records and a separate copy of the current user, filled by
 * asking the host and merged with the updates it pushes. The constructor hooks the push handler
 * and starts the first request; list lookups then serve cached records and ask the host for the
 * rest. Pushed JSON goes through updateFrom, which merges it into the cache and tells the
 * listeners; a change to the current user's own record empties the cache of everyone else. Phone
 * contacts have a simpler cache of their own, keyed by number.
 */
#include "app/services/user_manager.h"

#include <algorithm>

#include "app/services/api2_front_impl.h"
#include "app/services/api2_host.h"
#include "app/services/host_api/host_api_codec.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "UserManager";

QCoro::Task<std::optional<User>> askCurrentUser() {
  Front2NAMessage ask{"front_msg_type_normal", "event_get_cur_user", std::nullopt};
  const auto answer = co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask));
  if (answer.isNull()) co_return std::nullopt;
  const User* user = host_api::unwrap<User>(answer);
  if (!user) {
    throw HostAnswerTypeError("event_get_cur_user answered a " + hostValueTypeName(answer) +
                              ", not a User");
  }
  co_return *user;
}

// A cached record without a head, or one marked anonymous, counts as incomplete: userWithUidList
// asks for it again on each lookup until a fuller record is cached.
bool needsHost(const User& user) {
  return !user.head || user.head->empty() || user.isAnonymous.value_or(false);
}

// An absent or null key leaves the field as it was, so a push carrying one key changes one field.
// The type is checked first because get<T> converts between numeric kinds: 1.5 would quietly
// become 1 in an integer field.
template <typename T>
void copyField(const nlohmann::ordered_json& object, const char* key, std::optional<T>& field) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!it->is_string()) throw UserRecordTypeError(std::string(key) + " is no text");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) throw UserRecordTypeError(std::string(key) + " is no truth value");
  } else {
    if (!it->is_number_integer()) throw UserRecordTypeError(std::string(key) + " is no integer");
  }
  field = it->get<T>();
}

std::string joined(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out + "]";
}

nlohmann::ordered_json parsed(const std::optional<std::string>& json) {
  if (!json || json->empty()) return nullptr;
  return bounded_json::parseOrThrow<nlohmann::ordered_json>(*json);
}

}  // namespace

UserManager& UserManager::instance() {
  static UserManager manager;
  return manager;
}

UserManager::UserManager() {
  AppRuntime::api2FrontImpl().userInfoHandler = [](const NA2FrontMessage& message) {
    const std::string event = message.event.value_or("");
    if (event == "current_user_info_update")
      updateCurrentUser(message.params);
    else if (event == "user_info_update")
      updateUser(message.params);
    else if (event == "user_info_batch_update")
      updateUsers(message.params);
  };
  // The fetch works on this object's members and must not call instance(): the static there is
  // still being constructed, and re-entering its initialisation is undefined.
  engine::detach(fetchCurrentUser());
}

// Detached: a host that fails to answer is the engine's uncaught error.
QCoro::Task<void> UserManager::fetchCurrentUser() {
  if (auto user = co_await askCurrentUser()) setCurrent(*user);
}

void UserManager::setCurrent(const User& user) {
  current = user;
  users[user.imid.value_or(0)] = user;
}

// Answers at once, without waiting: with no current user each call starts another detached request
// and returns an empty record, from which currentUid() makes 0.
User UserManager::currentUser() {
  if (current) return *current;
  engine::detach(fetchCurrentUser());
  LogUtil::error(kTag, "当前用户不存在");
  return User{};
}

int64_t UserManager::currentUid() { return currentUser().imid.value_or(0); }

std::string UserManager::currentUidStr() { return std::to_string(instance().currentUid()); }

// Unlike the constructor's detached fetch, this one hands host errors to its awaiter. A null
// answer also completes it, with current still empty.
QCoro::Task<void> UserManager::initRealCurrentUser() {
  auto& self = instance();
  if (self.current) co_return;
  if (auto user = co_await askCurrentUser()) self.setCurrent(*user);
}

// Looks in the cache alone and returns a copy, which stays valid when updateFrom later clears the
// map.
std::optional<User> UserManager::cacheUserWithUid(int64_t uid) {
  auto& cache = instance().users;
  auto it = cache.find(uid);
  if (it == cache.end()) return std::nullopt;
  return it->second;
}

// Cached users come first and the host's answers after them, so the result need not follow the
// order of the request: for 1, 2, 3 with just 2 cached it is 2, then what the host gives for 1 and
// 3. It may also be shorter than the request.
QCoro::Task<std::vector<User>> UserManager::userWithUidList(std::vector<int64_t> uids) {
  auto& self = instance();
  std::vector<User> result;
  if (uids.empty()) co_return result;
  std::vector<std::string> missingText;
  for (int64_t uid : uids) {
    auto it = self.users.find(uid);
    if (it == self.users.end() || needsHost(it->second)) {
      missingText.push_back(std::to_string(uid));
    } else {
      result.push_back(it->second);
    }
  }
  if (missingText.empty()) co_return result;
  LogUtil::waring(kTag, "_getUserFromNative imids: " + joined(missingText));
  // The host answers null for an imid it cannot resolve; that entry is skipped.
  const auto answered = co_await NativeInfo::getUsersInfoWithTexts(missingText);
  std::vector<std::string> received;
  for (const auto& entry : answered) {
    if (!entry || *entry == User{}) continue;
    const User& user = *entry;
    self.users[user.imid.value_or(0)] = user;
    result.push_back(user);
    self.tell(user);
    received.push_back(std::to_string(user.imid.value_or(0)));
  }
  LogUtil::waring(kTag, "_getUserFromNative result resultImids: " + joined(received));
  co_return result;
}

QCoro::Task<std::optional<User>> UserManager::userWithUid(std::optional<int64_t> uid) {
  if (!uid) co_return std::nullopt;
  std::vector<int64_t> one{*uid};
  const auto found = co_await userWithUidList(std::move(one));
  if (found.empty()) co_return std::nullopt;
  // userWithUidList does not match the host's answer against the request, so a record for another
  // imid is turned away here.
  if (found.front().imid.value_or(0) != *uid) {
    LogUtil::error(kTag, "当前用户不存在 uid:" + std::to_string(*uid));
    co_return std::nullopt;
  }
  co_return found.front();
}

void UserManager::tell(const User& user) {
  // Iterating over a copy lets a listener register another during the call without invalidating
  // the loop; lock() keeps each listener alive while it runs and skips those already gone.
  const auto snapshot = listeners_;
  for (const auto& weak : snapshot)
    if (auto listener = weak.lock()) listener->onUserInfoDidChanged(user);
}

void UserManager::registerListener(const std::shared_ptr<UserInfoListener>& listener) {
  instance().listeners_.push_back(listener);
}

void UserManager::registerUserInfoBatchChangedListener(
    const std::shared_ptr<UserInfoBatchUpdateListener>& listener) {
  batchListeners_.push_back(listener);
  std::erase_if(batchListeners_, [](const auto& weak) { return weak.expired(); });
}

void UserManager::unregisterUserInfoBatchChangedListener(
    const std::shared_ptr<UserInfoBatchUpdateListener>& listener) {
  std::erase_if(batchListeners_, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive == listener;
  });
}

// Merges one JSON object into the cached record and returns a copy, or nothing when no id is
// found. The id is imid, with uid as the fallback when imid is absent or null; an imid of another
// type throws, while such a uid is merely ignored.
std::optional<User> UserManager::updateFrom(const nlohmann::ordered_json& object) {
  if (!object.is_object() || object.empty()) return std::nullopt;
  std::optional<int64_t> id;
  if (auto imid = object.find("imid"); imid != object.end()) {
    if (imid->is_number_integer())
      id = imid->get<int64_t>();
    else if (!imid->is_null())
      throw UserRecordTypeError("imid is no integer");
  }
  if (!id) {
    if (auto uid = object.find("uid"); uid != object.end() && uid->is_number_integer())
      id = uid->get<int64_t>();
  }
  if (!id) return std::nullopt;
  auto it = users.find(*id);
  if (it == users.end()) {
    User fresh;
    fresh.imid = *id;
    it = users.emplace(*id, fresh).first;
  }
  User& user = it->second;
  for (auto [key, field] : {std::pair{"head", &user.head}, {"nickName", &user.nickName},
                            {"displayName", &user.displayName}, {"commentName", &user.commentName},
                            {"account", &user.account}, {"staffName", &user.staffName},
                            {"staffMobile", &user.staffMobile}, {"staffEmail", &user.staffEmail},
                            {"displayNameSkipComment", &user.displayNameSkipComment},
                            {"staffUserId", &user.staffUserId}}) {
    copyField(object, key, *field);
  }
  copyField(object, "corpId", user.corpId);
  copyField(object, "personType", user.personType);
  for (auto [key, field] : {std::pair{"hasLandline", &user.hasLandline}, {"allowPstn", &user.allowPstn},
                            {"staffTopMgr", &user.staffTopMgr}, {"corpAuthed", &user.corpAuthed}}) {
    copyField(object, key, *field);
  }
  // Unlike the fields above, a value of another type is skipped here without throwing.
  if (auto anon = object.find("isAnonymous"); anon != object.end() && anon->is_boolean())
    user.isAnonymous = anon->get<bool>();
  // The copy is needed because users.clear() below would leave the reference dangling, while the
  // listeners and the return value still need the record.
  const User updated = user;
  // While the current user is unknown, reading its imid asks the host for it again.
  if (*id == currentUid()) {
    // The user's own record changed: everyone else is learnt again.
    if (current) current = updated;
    // With 7 as the current user and 7 and 9 cached, a push for 7 leaves only 7. The current user
    // must be updated before this, since its entry is rebuilt from that copy below.
    users.clear();
    const int64_t uid = currentUid();
    users[uid] = currentUser();
  }
  tell(updated);
  return updated;
}

void UserManager::updateCurrentUser(const std::optional<std::string>& json) {
  if (!json) return;
  try {
    // An empty text is no JSON: its parse error is logged like any other.
    const auto object = bounded_json::parseOrThrow<nlohmann::ordered_json>(*json);
    if (!object.is_object() || object.empty() || !object.contains("imid") ||
        !object["imid"].is_number_integer())
      return;
    auto& self = instance();
    // updateFrom still compares with the previous current user, so a push that switches from 7 to
    // 9 keeps the cache; the merged record for 9 becomes current afterwards.
    self.updateFrom(object);
    const int64_t id = object["imid"].get<int64_t>();
    if (auto it = self.users.find(id); it != self.users.end()) self.current = it->second;
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("init current user info error, ") + e.what());
  }
}

void UserManager::updateUser(const std::optional<std::string>& json) {
  const auto object = parsed(json);
  if (object.is_null()) return;
  instance().updateFrom(object);
}

void UserManager::updateUsers(const std::optional<std::string>& json) {
  const auto list = parsed(json);
  if (list.is_null()) return;
  if (!list.is_array()) throw UserRecordTypeError("user_info_batch_update is no list");
  auto& self = instance();
  std::vector<User> updated;
  for (const auto& object : list) {
    // Each merged entry already tells the single-user listeners; the batch listeners are told once
    // afterwards, with the entries that had an id.
    if (auto user = self.updateFrom(object)) updated.push_back(*user);
  }
  const auto snapshot = self.batchListeners_;
  for (const auto& weak : snapshot)
    if (auto listener = weak.lock()) listener->onUserInfoBatchChanged(updated);
}

bool UserExtension::hasLandlinePermission(const User& user) {
  // staffTopMgr outranks the other two flags: with it set, even a true allowPstn gives false.
  if (user.staffTopMgr.value_or(false)) return false;
  return user.allowPstn.value_or(false) || user.hasLandline.value_or(false);
}

std::string PhoneContact::contactDisplayName() const {
  return name && !name->empty() ? *name : phone;
}

User PhoneContact::toUser() const {
  User user;
  user.displayName = contactDisplayName();
  return user;
}

PhoneContactManager& PhoneContactManager::instance() {
  static PhoneContactManager manager;
  return manager;
}

std::optional<PhoneContact> PhoneContactManager::cachePhoneContact(
    const std::optional<std::string>& phone) {
  if (!phone) return std::nullopt;
  auto& contacts = instance().contacts;
  auto it = contacts.find(*phone);
  if (it == contacts.end()) return std::nullopt;
  return it->second;
}

// Same scheme as userWithUidList: cached contacts first, then the host's, which are also cached
// under the number the host returns.
QCoro::Task<std::vector<PhoneContact>> PhoneContactManager::phoneContactWithPhoneList(
    std::vector<std::string> phones) {
  std::vector<PhoneContact> result;
  if (phones.empty()) co_return result;
  auto& contacts = instance().contacts;
  channels::EncodableList missing;
  std::vector<std::string> missingText;
  for (const auto& phone : phones) {
    if (auto it = contacts.find(phone); it != contacts.end()) {
      result.push_back(it->second);
    } else {
      missing.push_back(phone);
      missingText.push_back(phone);
    }
  }
  if (missing.empty()) co_return result;
  LogUtil::waring("PhoneContactManager", "_getPhoneContactFromNative phones: " + joined(missingText));
  const auto answer = co_await NativeInfo::getPhoneContactInfoWith(std::move(missing));
  std::vector<std::string> received;
  for (const auto& item : answer) {
    const auto* map = item.getIf<channels::EncodableMap>();
    if (!map) continue;
    const auto* phone = map->find(channels::EncodableValue("phone"));
    if (!phone || phone->isNull()) continue;
    const auto* phoneText = phone->getIf<std::string>();
    // An entry that is no map or lacks a phone is skipped above, but a phone of another type
    // throws and ends the whole lookup.
    if (!phoneText) throw HostAnswerTypeError("phone contact whose phone is no text");
    PhoneContact contact;
    contact.phone = *phoneText;
    if (const auto* name = map->find(channels::EncodableValue("name"))) {
      if (const auto* text = name->getIf<std::string>()) contact.name = *text;
    }
    contacts[contact.phone] = contact;
    result.push_back(contact);
    received.push_back(contact.phone);
  }
  LogUtil::waring("PhoneContactManager",
                  "_getPhoneContactFromNative result resultPhones: " + joined(received));
  co_return result;
}
