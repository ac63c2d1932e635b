/*
 * Holds the services of this process in one map under a mutex and sends registration replies to
 * their owners' queues. Registering stores an entry under a new reference and passes the outcome
 * to a posting step, which finds the entry again when its block runs, so an entry erased in
 * between gets no reply. A service that loses its name keeps its entry but is hidden from
 * browsing.
 */
#include "platform/dnssd/local_registry.h"

#include <algorithm>
#include <cctype>

namespace dnssd {
namespace {

// For comparisons; stored names keep their spelling. The unsigned char matters because tolower is
// undefined for negative char values.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string withDot(std::string s) {
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

}  // namespace

LocalRegistry& LocalRegistry::shared() {
  // Never deleted, so code still running during process exit finds it alive.
  static LocalRegistry* registry = new LocalRegistry();
  return *registry;
}

std::vector<std::string> LocalRegistry::txtEntries(const std::vector<uint8_t>& txt, bool* ok) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < txt.size()) {
    const size_t n = txt[at];
    // Checked before any iterator is formed. {3,'a','=','1',0} gives "a=1" and ""; {5,'a'} needs 6
    // bytes of 2 and fails as a whole.
    if (at + 1 + n > txt.size()) {
      if (ok) *ok = false;
      return {};
    }
    out.emplace_back(txt.begin() + static_cast<long>(at + 1),
                     txt.begin() + static_cast<long>(at + 1 + n));
    at += 1 + n;
  }
  if (ok) *ok = true;
  return out;
}

int32_t LocalRegistry::registerService(ServiceRef* ref, const std::string& name,
                                       const std::string& type, const std::string& domain,
                                       const std::string& host, uint16_t port,
                                       const std::vector<uint8_t>& txt, dispatch::Queue& queue,
                                       RegisterReplyHandler reply) {
  bool wellFormed = false;
  txtEntries(txt, &wellFormed);
  if (!ref || type.empty() || port == 0 || txt.size() > 65535 || !wellFormed) return kBadParam;
  RegisterReply answer;
  answer.name = name;
  answer.type = withDot(type);
  answer.domain = domain.empty() ? "local." : withDot(domain);
  {
    std::lock_guard lock(mutex_);
    // Entries that lost their name don't count, and case is ignored: "Foo" conflicts with "foo".
    const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) {
      const LocalService& s = e.second.service;
      return e.second.registered && lower(s.name) == lower(name) &&
             lower(s.type) == lower(answer.type) && lower(s.domain) == lower(answer.domain);
    });
    const ServiceRef id = next_++;
    Entry& entry = entries_[id];
    entry.service = LocalService{id, name, answer.type, answer.domain, host, port, txt, {}};
    entry.queue = &queue;
    entry.reply = std::move(reply);
    // On a conflict the entry stays, so the reply finds its queue and handler. Nothing sets this
    // to true later; the owner has to register again.
    entry.registered = !taken;
    *ref = id;
    if (taken) {
      answer.error = kNameConflict;
    } else {
      answer.flags = kFlagsAdd;
    }
  }
  // Posted after the lock is released, since post takes the same non-recursive mutex.
  post(*ref, answer);
  return kNoError;
}

void LocalRegistry::post(ServiceRef ref, RegisterReply reply) {
  dispatch::Queue* queue = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(ref);
    if (it == entries_.end()) return;
    queue = it->second.queue;
  }
  queue->async([this, ref, reply = std::move(reply)] {
    // The handler is copied under the lock and called without it, so it may call back into the
    // registry, even to deallocate its own entry.
    RegisterReplyHandler handler;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(ref);
      // A deallocated service hears nothing more.
      if (it == entries_.end()) return;
      handler = it->second.reply;
    }
    if (handler) handler(ref, reply);
  });
}

int32_t LocalRegistry::addRecord(ServiceRef ref, uint16_t rrtype, std::vector<uint8_t> rdata,
                                 uint32_t ttl) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(ref);
  if (it == entries_.end()) return kBadReference;
  if (rdata.empty() || rdata.size() > 65535 || (rrtype == kTypeA && rdata.size() != 4))
    return kBadParam;
  it->second.service.records.push_back({rrtype, std::move(rdata), ttl});
  return kNoError;
}

void LocalRegistry::deallocate(ServiceRef ref) {
  std::lock_guard lock(mutex_);
  entries_.erase(ref);
}

std::vector<LocalService> LocalRegistry::browse(const std::string& type) const {
  std::lock_guard lock(mutex_);
  std::vector<LocalService> out;
  // Copies come out in order of registration, as references only grow. The domain is left to the
  // caller to filter.
  for (const auto& [ref, e] : entries_)
    if (e.registered && lower(e.service.type) == lower(withDot(type))) out.push_back(e.service);
  return out;
}

void LocalRegistry::withdrawForConflict(ServiceRef ref) {
  RegisterReply reply;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(ref);
    if (it == entries_.end()) return;
    // The entry stays but frees its name. The reply carries no flags and kNoError, unlike a
    // conflict at registration.
    it->second.registered = false;
    reply.name = it->second.service.name;
    reply.type = it->second.service.type;
    reply.domain = it->second.service.domain;
  }
  post(ref, reply);
}

}  // namespace dnssd
