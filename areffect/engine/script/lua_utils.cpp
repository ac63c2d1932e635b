/*
 * Runs script functions after a delay by storing what to call in a timer's MapData. Scheduling
 * starts the timer and records its id; on firing, the matching callback reads the target back,
 * calls it through the case handler and drops the id. The static record holds the pending ids, so
 * that a bulk cancel can find them. Delay 0 takes neither timer nor record.
 */
#include "areffect/engine/script/lua_utils.h"

#include <algorithm>

#include "areffect/engine/base/application/script_hooks.h"
#include "areffect/engine/base/utils/simple_timer.h"
#include "areffect/engine/bridge/map_data.h"
#include "areffect/engine/script/lua_handler.h"

namespace ae {

std::vector<int> LuaUtils::_s_delay_call_record;

namespace {

int start_timer(int delay_ms, TimerCallback callback, const MapData& info) {
  SimpleTimer* timer = TimerManager::get_instance()->get_timer(delay_ms, callback);
  // Attached before the start, so the callback finds its target whenever the timer fires.
  timer->set_addition_info_data(info);
  timer->start();
  return timer->get_timer_id();
}

}  // namespace

int LuaUtils::call_function_after_delay(int delay_ms, const std::string& name) {
  if (name.empty()) return -1;
  if (delay_ms == 0) {
    if (LuaHandler* handler = script_hooks::case_handler()) {
      handler->call_function_with_name(name);
    }
    return -1;
  }
  MapData info;
  info.put_string("func_name", name);
  const int id = start_timer(delay_ms, on_timer_call_back, info);
  _s_delay_call_record.push_back(id);
  return id;
}

int LuaUtils::call_function_after_delay_by_func(int delay_ms, int index, const MapData* param) {
  if (index < 0) return -1;
  if (delay_ms == 0) {
    if (LuaHandler* handler = script_hooks::case_handler()) {
      if (param != nullptr) {
        handler->execute_function_by_mapping_index(index, "m", const_cast<MapData*>(param));
      } else {
        handler->execute_function_by_mapping_index(index, nullptr);
      }
    }
    return -1;
  }
  MapData info;
  info.put_int("callback_id", index);
  if (param != nullptr) info.put_map_data("param", *param);
  const int id = start_timer(delay_ms, on_timer_call_back_by_func, info);
  _s_delay_call_record.push_back(id);
  return id;
}

void LuaUtils::cancel_delay_function_call(int timer_id) {
  // An id without a timer changes nothing, the record included.
  if (SimpleTimer* timer = TimerManager::get_instance()->timer_of_id(timer_id)) {
    timer->invalidate();
    remove_delay_call_record(timer_id);
  }
}

void LuaUtils::cancel_all_delay_call() {
  TimerManager* manager = TimerManager::get_instance();
  for (int id : _s_delay_call_record) {
    if (SimpleTimer* timer = manager->timer_of_id(id)) timer->invalidate();
  }
  // Cleared after the loop, because erasing single ids inside it would invalidate the iteration.
  _s_delay_call_record.clear();
}

void LuaUtils::pause_delay_function_call(int timer_id) {
  if (SimpleTimer* timer = TimerManager::get_instance()->timer_of_id(timer_id)) timer->pause();
}

void LuaUtils::resume_delay_function_call(int timer_id) {
  if (SimpleTimer* timer = TimerManager::get_instance()->timer_of_id(timer_id)) timer->resume();
}

// An unrecorded id is ignored, so a callback can clean up even when the function it ran has
// already cancelled every delayed call.
void LuaUtils::remove_delay_call_record(int timer_id) {
  auto& record = _s_delay_call_record;
  const auto it = std::find(record.begin(), record.end(), timer_id);
  if (it != record.end()) record.erase(it);
}

void LuaUtils::download(const std::string&, int, int) {}

void on_timer_call_back(uint32_t timer_id, MapData& info) {
  const std::string name = info.get_string("func_name");
  if (!name.empty()) {
    // Looked up when the timer fires, not when it was set: the call goes to the handler current
    // then, and is dropped when there is none.
    if (LuaHandler* handler = script_hooks::case_handler()) {
      handler->call_function_with_name(name);
    }
  }
  LuaUtils::remove_delay_call_record(static_cast<int>(timer_id));
}

void on_timer_call_back_by_func(uint32_t timer_id, MapData& info) {
  // The pointer tells a stored index 0 from a missing entry.
  if (const int* found = info.get_int("callback_id")) {
    const int index = *found;
    if (LuaHandler* handler = script_hooks::case_handler()) {
      if (MapData* param = info.get_map_data("param")) {
        handler->execute_function_by_mapping_index(index, "m", param);
      } else {
        handler->execute_function_by_mapping_index(index, nullptr);
      }
    }
  }
  LuaUtils::remove_delay_call_record(static_cast<int>(timer_id));
}

}  // namespace ae
