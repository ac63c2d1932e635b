#include "casting/session/keychain_store.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace casting {
namespace {

using defaults::Value;

// The generic-password items, by service and account.
class Keychain {
 public:
  static Keychain& shared() {
    static auto* keychain = new Keychain();
    return *keychain;
  }

  void add(const Value& query, std::vector<uint8_t> data) {
    std::lock_guard lock(mutex_);
    items_.emplace(keyOf(query), std::move(data));  // an existing item stays, as a duplicate add
  }
  std::optional<std::vector<uint8_t>> copyMatching(const Value& query) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(keyOf(query));
    if (it == items_.end()) return std::nullopt;
    return it->second;
  }
  void remove(const Value& query) {
    std::lock_guard lock(mutex_);
    items_.erase(keyOf(query));
  }

 private:
  using ItemKey = std::pair<std::string, std::string>;
  static ItemKey keyOf(const Value& query) {
    auto text = [&](const char* name) {
      const Value* v = query.find(name);
      return v && v->isString() ? *v->string() : std::string();
    };
    return {text("svce"), text("acct")};
  }

  mutable std::mutex mutex_;
  std::map<ItemKey, std::vector<uint8_t>> items_;
};

Value queryFor(const std::string& key) {
  Value query = Value::dict();
  query.set("class", std::string("genp"));
  query.set("svce", key);
  query.set("acct", key);
  query.set("pdmn", std::string("ck"));  // after the first unlock
  return query;
}

}  // namespace

Value NXCastKeyChainStore::getKeychainQuery(const std::string& key) { return queryFor(key); }

void NXCastKeyChainStore::save(const std::string& key, const Value& data) {
  const Value query = queryFor(key);
  Keychain::shared().remove(query);
  if (auto archive = defaults::toBinaryPropertyList(data))
    Keychain::shared().add(query, std::move(*archive));
}

std::optional<Value> NXCastKeyChainStore::load(const std::string& key) {
  auto archive = Keychain::shared().copyMatching(queryFor(key));
  if (!archive) return std::nullopt;
  return defaults::parsePropertyList(*archive);
}

void NXCastKeyChainStore::deleteKeyData(const std::string& key) {
  Keychain::shared().remove(queryFor(key));
}

Value NXKeyChainStore::getKeychainQuery(const std::string& key) { return queryFor(key); }

void NXKeyChainStore::save(const std::string&, const Value&) {}

std::optional<Value> NXKeyChainStore::load(const std::string&) { return std::nullopt; }

void NXKeyChainStore::deleteKeyData(const std::string& key) {
  Keychain::shared().remove(queryFor(key));
}

}  // namespace casting
