#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "areffect/engine/base/utils/singleton.h"
#include "areffect/engine/bridge/map_data.h"

// The engine's message bus. Upward messages (engine to the embedding side)
// go to one to-top handler and to the platform bridge; downward ones are
// delivered to handlers registered by type. Ids are counters modulo 10000,
// so the first id is 1 and 9999 is followed by 0. The handler list takes no
// lock: registration, removal and delivery come from one thread at a time.
namespace ae {

// A unit of work for one of the platform's two GL threads.
class Runnable {
 public:
  virtual void run() = 0;
  virtual void cancel() = 0;
  virtual ~Runnable() = default;
};

class FunctionRunnable : public Runnable {
 public:
  explicit FunctionRunnable(std::function<void()> fn) : fn_(std::move(fn)) {}
  void run() override;  // calls the function unless cancelled
  void cancel() override { cancelled_ = true; }

 private:
  std::function<void()> fn_;
  bool cancelled_ = false;
};

// The platform side, implemented by the embedding side.
class ArBridgeInterface {
 public:
  virtual ~ArBridgeInterface() = default;
  virtual void send_message(int type, int msg_id, const MapData& payload, int reply_to_id) = 0;
  virtual void update_video_frame(const std::string& name, int value, const std::string& a,
                                  const std::string& b) = 0;
  virtual void execute_on_gl_resload_thread(std::shared_ptr<Runnable> unit) = 0;
  virtual void execute_on_gl_main_thread(std::shared_ptr<Runnable> unit) = 0;
};

using MessageHandler = std::function<void(int type, int msg_id, const MapData& payload)>;
using ToTopHandler =
    std::function<void(int type, int msg_id, const MapData& payload, int reply_to_id)>;

struct MessageCallback {
  int type = 0;             // 0 matches every type
  int awaited_msg_id = -1;  // -1 matches every reply-to id
  MessageHandler callback;
  int callback_id = 0;
  bool active = true;
};

class ArBridge {
 public:
  static ArBridge* get_instance() { return Singleton<ArBridge>::get_instance(); }

  ArBridge() = default;
  virtual ~ArBridge() = default;
  ArBridge(const ArBridge&) = delete;
  ArBridge& operator=(const ArBridge&) = delete;

  // Returns the new record's callback id.
  int register_msg_handler(int type, MessageHandler callback);
  void register_msg_handler_impl(int type, MessageHandler callback, int awaited_msg_id,
                                 int callback_id);
  // Every record with that id goes; during a delivery they are only marked
  // inactive and go when the outermost delivery ends.
  void remove_msg_handler(int callback_id);
  void remove_all_msg_handler();
  // Drops every record at once; not from inside a handler.
  void clear();

  void send_message(int type, const MapData& payload);
  void send_message_impl(int type, int msg_id, const MapData& payload, int reply_to_id);
  // The callback runs for the first message of response_type answering the
  // sent one, then its record goes. An empty callback sends nothing.
  void send_message_with_response(int type, const MapData& payload, int response_type,
                                  MessageHandler callback);
  void send_response_message(int type, const MapData& payload, int reply_to_id);

  int get_msg_id();
  int get_callback_id();
  int get_case_id();

  // Dropped while the application controller reports the engine interrupted.
  void receive_msg_from_top(int type, int msg_id, const MapData& payload, int reply_to_id);

  void register_msg_to_top_handler(int unused, ToTopHandler handler, int unused2);
  void remove_msg_to_top_handler();

  void register_video_frame_handler(std::function<void(int, const std::string&)> handler);
  void update_video_frame(const std::string& name, int value, const std::string& a,
                          const std::string& b);
  // Returns true whether or not a handler is installed.
  bool update_webview_frame(int a, int b);
  void on_interaction_finish(float a, float b, float c);

  // Without a platform bridge the unit is dropped, never run.
  void execute_on_gl_resload_thread(const std::shared_ptr<Runnable>& unit);
  void execute_on_gl_main_thread(const std::shared_ptr<Runnable>& unit);

  void set_bridge_platform_impl(ArBridgeInterface* platform) { platform_ = platform; }

  size_t handler_count() const { return handlers_.size(); }

 private:
  static int next(int* counter);
  void erase_inactive();

  int msg_id_ = 0;
  int case_id_ = 0;
  int callback_id_ = 0;
  // A depth rather than a flag: a handler may deliver a message itself, and
  // the records must stay in place until the outermost walk is over.
  int dispatching_ = 0;
  std::vector<MessageCallback> handlers_;
  ToTopHandler to_top_;
  std::function<void(int, const std::string&)> video_frame_;
  ArBridgeInterface* platform_ = nullptr;
  std::function<void(int, int)> webview_frame_;
  std::function<void(float, float, float)> interaction_finish_;
};

}  // namespace ae
