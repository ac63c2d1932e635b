// A hierarchical timer wheel: five levels of slots (256 of 10 ms, then four of 64 slots each
// 64 times wider), preallocated nodes, constant-time insertion and removal. Only the thread
// that owns the wheel calls it.
#ifndef UPGRADECLIENT_BASE_TIMER_MANAGER_H_
#define UPGRADECLIENT_BASE_TIMER_MANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>

namespace rodezi_tekl {
namespace comm_base {

class CTimerManager;

// 1 is re-armed after every expiry; any other value runs once.
enum ETimerType : uint8_t { kTimerOnce = 0, kTimerPeriodic = 1 };

// Anything that can sit in the wheel.
class CTimerEntry {
 public:
  explicit CTimerEntry(CTimerManager* wheel) : wheel_(wheel) {}
  virtual ~CTimerEntry() = default;
  virtual void timer_callback() = 0;
  // Asks the wheel for a node; false when every node is in use.
  bool reserve_timer_node(ETimerType type);
  int node_id() const { return node_id_; }
  CTimerManager* wheel() const { return wheel_; }

 protected:
  int node_id_ = -1;
  CTimerManager* wheel_;
};

struct STimerNode {
  STimerNode* previous = nullptr;
  STimerNode* next = nullptr;
  uint64_t expiry = 0;
  CTimerEntry* owner = nullptr;
  int id = 0;
  bool in_use = false;
  ETimerType type = kTimerOnce;
  uint32_t interval = 0;
};

class CTimerManager {
 public:
  static constexpr int kLevels = 5;
  static constexpr uint32_t kTick = 10;
  // Milliseconds; the monotonic clock unless a test gives its own.
  using Clock = std::function<uint64_t()>;

  explicit CTimerManager(int node_count, Clock clock = Clock());
  virtual ~CTimerManager();
  CTimerManager(const CTimerManager&) = delete;
  CTimerManager& operator=(const CTimerManager&) = delete;
  virtual void dump() {}

  // The first free node, now in use with this owner and type; -1 when none is free.
  int reserve_timer_node(CTimerEntry* owner, ETimerType type);
  // Arms the node to expire `interval_ms` from now; false for an id out of range.
  bool add_timer(int id, uint32_t interval_ms);
  // Places a node `delta_ms` ahead of the wheel's position.
  void add_timer_node(uint32_t delta_ms, STimerNode* node);
  // Disarms the node and frees it for reservation; false for an id out of range.
  bool remove_timer(int id);
  // Advances the wheel to now and runs the timers that expired.
  void detect_timer_wheel();

  // The level (1 to 5) whose slot holds the node, 0 when it waits in the expired list or is
  // not armed; -1 for an id out of range.
  int level_of(int id) const;
  int slot_of(int id) const;
  uint64_t last_tick() const { return last_tick_; }
  int node_count() const { return node_count_; }

 private:
  struct Level {
    int slots;
    int index = 0;
    std::unique_ptr<STimerNode[]> heads;
  };
  static void link_tail(STimerNode* head, STimerNode* node);
  static void unlink(STimerNode* node);
  void cascade(int level);
  void run_expired();
  uint64_t now() const;

  Level levels_[kLevels];
  uint64_t last_tick_ = 0;
  STimerNode expired_;
  int node_count_;
  std::unique_ptr<STimerNode[]> nodes_;
  Clock clock_;
};

}  // namespace comm_base
}  // namespace rodezi_tekl

#endif  // UPGRADECLIENT_BASE_TIMER_MANAGER_H_
