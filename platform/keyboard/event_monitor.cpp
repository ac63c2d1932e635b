#include "platform/keyboard/event_monitor.h"

#include <map>
#include <memory>
#include <vector>

namespace keyboard {
namespace {

struct Monitor {
  uint64_t mask;
  std::shared_ptr<std::function<void(const SystemEvent&)>> handler;
};

std::map<int, Monitor>& monitors() {
  static std::map<int, Monitor> all;
  return all;
}
int g_next = 1;

}  // namespace

int addGlobalMonitorForEvents(uint64_t mask, std::function<void(const SystemEvent&)> handler) {
  const int token = g_next++;
  monitors()[token] = {
      mask, std::make_shared<std::function<void(const SystemEvent&)>>(std::move(handler))};
  return token;
}

void removeMonitor(int token) { monitors().erase(token); }

void postSystemEvent(const SystemEvent& event) {
  if (event.type < 0 || event.type >= 64) return;
  // The tokens first: a handler may add or remove monitors, and one removed
  // meanwhile is not called any more.
  std::vector<int> due;
  for (const auto& [token, m] : monitors())
    if (m.mask & (uint64_t(1) << event.type)) due.push_back(token);
  for (int token : due) {
    const auto it = monitors().find(token);
    if (it == monitors().end()) continue;
    const auto handler = it->second.handler;  // kept while it runs, even if it removes itself
    (*handler)(event);
  }
}

}  // namespace keyboard
