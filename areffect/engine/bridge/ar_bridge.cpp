/*
 * Routes messages both ways between the engine and its embedding side. Sends pass the payload to
 * the to-top handler and then to the platform; receive_msg_from_top walks the handler records and
 * calls those whose type and awaited reply id match. A request with a response joins the two
 * paths: it registers a record awaiting its own message id, then sends. Removal during a walk only
 * marks records, and the end of the outermost walk erases them.
 */
#include "areffect/engine/bridge/ar_bridge.h"

#include <algorithm>

#include "areffect/engine/bridge/controller_hooks.h"

namespace ae {

void FunctionRunnable::run() {
  if (!cancelled_ && fn_) fn_();
}

// Steps before returning and wraps, so 9998 gives 9999 and 9999 gives 0. The result is never
// negative, which keeps -1 free as the wildcard.
int ArBridge::next(int* counter) {
  *counter = (*counter + 1) % 10000;
  return *counter;
}

int ArBridge::get_msg_id() { return next(&msg_id_); }
int ArBridge::get_callback_id() { return next(&callback_id_); }
int ArBridge::get_case_id() { return next(&case_id_); }

int ArBridge::register_msg_handler(int type, MessageHandler callback) {
  const int id = get_callback_id();
  register_msg_handler_impl(type, std::move(callback), -1, id);
  return id;
}

void ArBridge::register_msg_handler_impl(int type, MessageHandler callback, int awaited_msg_id,
                                         int callback_id) {
  handlers_.push_back(MessageCallback{type, awaited_msg_id, std::move(callback), callback_id, true});
}

void ArBridge::erase_inactive() {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [](const MessageCallback& r) { return !r.active; }),
                  handlers_.end());
}

void ArBridge::remove_msg_handler(int callback_id) {
  for (MessageCallback& r : handlers_) {
    if (r.callback_id == callback_id) r.active = false;
  }
  // Erasing inside a walk would shift later records under its index and skip some.
  if (dispatching_ == 0) erase_inactive();
}

void ArBridge::remove_all_msg_handler() {
  for (MessageCallback& r : handlers_) r.active = false;
  if (dispatching_ == 0) erase_inactive();
}

void ArBridge::clear() { handlers_.clear(); }

void ArBridge::send_message(int type, const MapData& payload) {
  send_message_impl(type, get_msg_id(), payload, -1);
}

void ArBridge::send_message_impl(int type, int msg_id, const MapData& payload, int reply_to_id) {
  if (to_top_) to_top_(type, msg_id, payload, reply_to_id);
  if (platform_ != nullptr) platform_->send_message(type, msg_id, payload, reply_to_id);
}

void ArBridge::send_message_with_response(int type, const MapData& payload, int response_type,
                                          MessageHandler callback) {
  if (!callback) return;
  const int callback_id = get_callback_id();
  const int msg_id = get_msg_id();
  // Registered before the send, so a reply delivered while send_message_impl is still running
  // finds its record.
  register_msg_handler_impl(
      response_type,
      [this, callback_id, callback = std::move(callback)](int t, int id, const MapData& data) {
        callback(t, id, data);
        remove_msg_handler(callback_id);
      },
      msg_id, callback_id);
  send_message_impl(type, msg_id, payload, -1);
}

void ArBridge::send_response_message(int type, const MapData& payload, int reply_to_id) {
  send_message_impl(type, get_msg_id(), payload, reply_to_id);
}

void ArBridge::receive_msg_from_top(int type, int msg_id, const MapData& payload,
                                    int reply_to_id) {
  // Messages arriving during an interruption are discarded, not queued.
  if (controller_hooks::is_interrupted()) return;
  ++dispatching_;
  // A destructor does the count-down so that a handler that throws still leaves the depth
  // balanced.
  struct EndWalk {
    ArBridge* bus;
    ~EndWalk() {
      if (--bus->dispatching_ == 0) bus->erase_inactive();
    }
  } end_walk{this};
  // By index and on a copy of the callback: handlers may register (visited in
  // this walk) or remove records (marked only) while it runs.
  for (size_t i = 0; i < handlers_.size(); ++i) {
    const MessageCallback& r = handlers_[i];
    if (!r.active) continue;
    if (r.type != 0 && r.type != type) continue;
    // A record awaiting 42 takes only messages with reply_to_id 42; one awaiting -1 takes replies
    // and unprompted messages alike.
    if (r.awaited_msg_id != -1 && r.awaited_msg_id != reply_to_id) continue;
    // A handler that registers another can make the vector reallocate, so r must not be used once
    // the callback starts.
    MessageHandler callback = r.callback;
    if (callback) callback(type, msg_id, payload);
  }
}

void ArBridge::register_msg_to_top_handler(int, ToTopHandler handler, int) {
  to_top_ = std::move(handler);
}

void ArBridge::remove_msg_to_top_handler() { to_top_ = nullptr; }

void ArBridge::register_video_frame_handler(std::function<void(int, const std::string&)> handler) {
  video_frame_ = std::move(handler);
}

void ArBridge::update_video_frame(const std::string& name, int value, const std::string& a,
                                  const std::string& b) {
  if (video_frame_) video_frame_(value, a);
  if (platform_ != nullptr) platform_->update_video_frame(name, value, a, b);
}

bool ArBridge::update_webview_frame(int a, int b) {
  if (webview_frame_) webview_frame_(a, b);
  return true;
}

void ArBridge::on_interaction_finish(float a, float b, float c) {
  if (interaction_finish_) interaction_finish_(a, b, c);
}

void ArBridge::execute_on_gl_resload_thread(const std::shared_ptr<Runnable>& unit) {
  if (platform_ == nullptr) return;
  // The platform is handed its own shared_ptr, so the unit can outlive the caller's reference.
  std::shared_ptr<Runnable> keep = unit;
  platform_->execute_on_gl_resload_thread(keep);
}

void ArBridge::execute_on_gl_main_thread(const std::shared_ptr<Runnable>& unit) {
  if (platform_ == nullptr) return;
  std::shared_ptr<Runnable> keep = unit;
  platform_->execute_on_gl_main_thread(keep);
}

}  // namespace ae
