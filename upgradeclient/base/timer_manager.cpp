#include "upgradeclient/base/timer_manager.h"

#include "upgradeclient/base/time_util.h"

namespace rodezi_tekl {
namespace comm_base {

namespace {
// Width in ms of one slot of each level.
constexpr uint64_t kWidth[CTimerManager::kLevels] = {10, 2560, 163840, 10485760, 671088640};
}  // namespace

bool CTimerEntry::reserve_timer_node(ETimerType type) {
  node_id_ = wheel_ == nullptr ? -1 : wheel_->reserve_timer_node(this, type);
  return node_id_ >= 0;
}

CTimerManager::CTimerManager(int node_count, Clock clock)
    : node_count_(node_count < 0 ? 0 : node_count), clock_(std::move(clock)) {
  for (int k = 0; k < kLevels; ++k) {
    levels_[k].slots = k == 0 ? 256 : 64;
    levels_[k].heads.reset(new STimerNode[levels_[k].slots]);
    for (int s = 0; s < levels_[k].slots; ++s) {
      levels_[k].heads[s].previous = levels_[k].heads[s].next = &levels_[k].heads[s];
    }
  }
  expired_.previous = expired_.next = &expired_;
  nodes_.reset(new STimerNode[node_count_]);
  for (int i = 0; i < node_count_; ++i) nodes_[i].id = i;
  last_tick_ = now();
}

CTimerManager::~CTimerManager() = default;

uint64_t CTimerManager::now() const { return clock_ ? clock_() : get_monotonic_time_millisecond(); }

void CTimerManager::link_tail(STimerNode* head, STimerNode* node) {
  node->previous = head->previous;
  node->next = head;
  head->previous->next = node;
  head->previous = node;
}

void CTimerManager::unlink(STimerNode* node) {
  if (node->next != nullptr) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
  }
  node->previous = node->next = nullptr;
}

int CTimerManager::reserve_timer_node(CTimerEntry* owner, ETimerType type) {
  for (int i = 0; i < node_count_; ++i) {
    STimerNode& node = nodes_[i];
    if (node.in_use) continue;
    node.in_use = true;
    node.owner = owner;
    node.type = type;
    node.previous = node.next = nullptr;
    return i;
  }
  return -1;
}

bool CTimerManager::add_timer(int id, uint32_t interval_ms) {
  if (id < 0 || id >= node_count_) return false;
  STimerNode* node = &nodes_[id];
  // A node that is still armed (a remove that was never applied) moves instead of being
  // linked twice.
  unlink(node);
  // Arming takes the node again: the timer thread removes its timers when it
  // stops (whether the loop applies those removes before it ends is a matter
  // of timing) and arms them anew when it starts, and a periodic timer whose
  // node stayed free would fire once and never be re-armed.
  node->in_use = true;
  node->expiry = now() + interval_ms;
  node->interval = interval_ms;
  // Counted from the wheel's position, so the timer never fires before its expiry.
  add_timer_node(static_cast<uint32_t>(node->expiry - last_tick_), node);
  return true;
}

void CTimerManager::add_timer_node(uint32_t delta_ms, STimerNode* node) {
  int level = kLevels - 1;
  for (int k = 0; k < kLevels - 1; ++k) {
    if (delta_ms < kWidth[k + 1]) {
      level = k;
      break;
    }
  }
  Level& l = levels_[level];
  uint64_t ahead = delta_ms / kWidth[level];
  if (level > 0) ahead -= 1;
  int slot = static_cast<int>((static_cast<uint64_t>(l.index) + ahead) % l.slots);
  link_tail(&l.heads[slot], node);
}

bool CTimerManager::remove_timer(int id) {
  if (id < 0 || id >= node_count_) return false;
  unlink(&nodes_[id]);
  nodes_[id].in_use = false;
  return true;
}

void CTimerManager::cascade(int level) {
  for (int k = level; k < kLevels; ++k) {
    Level& l = levels_[k];
    STimerNode* head = &l.heads[l.index];
    ++l.index;
    STimerNode list;
    list.previous = list.next = &list;
    if (head->next != head) {
      list.next = head->next;
      list.previous = head->previous;
      list.next->previous = &list;
      list.previous->next = &list;
      head->previous = head->next = head;
    }
    // The wheel's own time at the end of this tick.
    uint64_t wheel_now = last_tick_ + kTick;
    while (list.next != &list) {
      STimerNode* node = list.next;
      unlink(node);
      if (node->expiry > wheel_now) {
        add_timer_node(static_cast<uint32_t>(node->expiry - wheel_now), node);
      } else {
        link_tail(&expired_, node);
      }
    }
    if (l.index < l.slots) return;
    l.index = 0;
  }
}

void CTimerManager::detect_timer_wheel() {
  uint64_t current = now();
  if (current >= last_tick_ + kTick) {
    uint64_t ticks = (current - last_tick_) / kTick;
    for (uint64_t t = 0; t < ticks; ++t) {
      Level& first = levels_[0];
      STimerNode* head = &first.heads[first.index];
      while (head->next != head) {
        STimerNode* node = head->next;
        unlink(node);
        link_tail(&expired_, node);
      }
      if (++first.index >= first.slots) {
        first.index = 0;
        cascade(1);
      }
      last_tick_ += kTick;
    }
  }
  run_expired();
}

void CTimerManager::run_expired() {
  while (expired_.next != &expired_) {
    STimerNode* node = expired_.next;
    unlink(node);
    if (node->owner != nullptr) node->owner->timer_callback();
    // The next expiry counts from the end of the callback. A callback may have removed its own
    // timer; only a node still in use is re-armed.
    if (node->type == kTimerPeriodic && node->in_use && node->next == nullptr)
      add_timer(node->id, node->interval);
  }
}

int CTimerManager::level_of(int id) const {
  if (id < 0 || id >= node_count_) return -1;
  const STimerNode* node = &nodes_[id];
  if (node->next == nullptr) return 0;
  for (int k = 0; k < kLevels; ++k) {
    const Level& l = levels_[k];
    for (int s = 0; s < l.slots; ++s) {
      for (const STimerNode* n = l.heads[s].next; n != &l.heads[s]; n = n->next) {
        if (n == node) return k + 1;
      }
    }
  }
  return 0;
}

int CTimerManager::slot_of(int id) const {
  if (id < 0 || id >= node_count_) return -1;
  const STimerNode* node = &nodes_[id];
  if (node->next == nullptr) return -1;
  for (int k = 0; k < kLevels; ++k) {
    const Level& l = levels_[k];
    for (int s = 0; s < l.slots; ++s) {
      for (const STimerNode* n = l.heads[s].next; n != &l.heads[s]; n = n->next) {
        if (n == node) return s;
      }
    }
  }
  return -1;
}

}  // namespace comm_base
}  // namespace rodezi_tekl
