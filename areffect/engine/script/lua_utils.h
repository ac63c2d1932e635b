#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Script function calls after a delay, on the engine's timer manager. They
// fire from TimerManager::check_timers, which the embedding side drives on
// the script thread (the engine's frame step does not); time spent paused
// does not count.
namespace ae {

class MapData;

class LuaUtils {
 public:
  // The timer id, or -1: for an empty name, and for delay 0, which calls the
  // function before returning.
  static int call_function_after_delay(int delay_ms, const std::string& name);
  // The same for a stored script function, called with the payload as its
  // one argument when one is given. -1 for a negative index.
  static int call_function_after_delay_by_func(int delay_ms, int index, const MapData* param);
  static void cancel_delay_function_call(int timer_id);
  static void cancel_all_delay_call();
  static void pause_delay_function_call(int timer_id);
  static void resume_delay_function_call(int timer_id);
  static void remove_delay_call_record(int timer_id);
  static void download(const std::string& text, int a, int b);

  static const std::vector<int>& delay_call_record() { return _s_delay_call_record; }

 private:
  static std::vector<int> _s_delay_call_record;
};

void on_timer_call_back(uint32_t timer_id, MapData& info);
void on_timer_call_back_by_func(uint32_t timer_id, MapData& info);

}  // namespace ae
