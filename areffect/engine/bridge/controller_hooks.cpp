#include "areffect/engine/bridge/controller_hooks.h"

#include <atomic>

namespace ae::controller_hooks {
namespace {

std::atomic<InterruptQuery> g_interrupt_query{nullptr};
std::atomic<ARPreferenceInterface*> g_preference_store{nullptr};

}  // namespace

void set_interrupt_query(InterruptQuery query) { g_interrupt_query.store(query); }

bool is_interrupted() {
  const InterruptQuery query = g_interrupt_query.load();
  return query != nullptr && query();
}

void set_preference_store(ARPreferenceInterface* store) { g_preference_store.store(store); }

ARPreferenceInterface* preference_store() { return g_preference_store.load(); }

}  // namespace ae::controller_hooks
