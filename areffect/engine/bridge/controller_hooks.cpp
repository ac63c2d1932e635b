/*
 * Holds three process-wide atomic pointers through which lower layers call upward, each starting
 * null and replaced on its own.
 */
#include "areffect/engine/bridge/controller_hooks.h"

#include <atomic>

namespace ae::controller_hooks {
namespace {

std::atomic<InterruptQuery> g_interrupt_query{nullptr};
std::atomic<ARPreferenceInterface*> g_preference_store{nullptr};
std::atomic<FrameUpdate> g_frame_update{nullptr};

}  // namespace

void set_interrupt_query(InterruptQuery query) { g_interrupt_query.store(query); }

bool is_interrupted() {
  const InterruptQuery query = g_interrupt_query.load();
  return query != nullptr && query();
}

void set_preference_store(ARPreferenceInterface* store) { g_preference_store.store(store); }

ARPreferenceInterface* preference_store() { return g_preference_store.load(); }

void set_frame_update(FrameUpdate update) { g_frame_update.store(update); }

void run_frame_update() {
  // The pointer is loaded once, so clearing the hook on another thread between test and call
  // cannot make this call null.
  if (const FrameUpdate update = g_frame_update.load()) update();
}

}  // namespace ae::controller_hooks
