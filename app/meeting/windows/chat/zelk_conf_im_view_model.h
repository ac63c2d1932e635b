#pragma once
// The state of the in-meeting chat window in its own engine: the messages
// the main engine's chat manager pushes in, the window's style (popup or
// separate window) and top-most flag, and the counts behind the list's
// scroll-to-end control. The page's requests go back to the manager.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/meeting/model/data/conference_message.h"
#include "app/shell/controls/value_notifier.h"
#include "platform/channels/encodable_value.h"
#include "platform/engine/scheduler.h"

class WindowControllerImpl;

// What the view model asks of its page.
class ConfChatIMPageHooks {
 public:
  virtual ~ConfChatIMPageHooks() = default;
  virtual void _jumpToBottom() = 0;
  virtual void pullMoreEnd() = 0;
  // The host showed the window: the input takes the focus.
  virtual void windowShow() = 0;
};

using ConfChatMessageList = std::vector<std::shared_ptr<const ConferenceMessage>>;

// A new record on every change, so that the list view knows to rebuild.
struct ConfImListState {
  ConfChatMessageList list;
};

class ZelkConfIMViewModel : public std::enable_shared_from_this<ZelkConfIMViewModel> {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr char kTag[] = "ZelkConfIMViewModel";
  // The chat window's one size, also its minimum as a separate window.
  static constexpr double kWindowWidth = 344;
  static constexpr double kWindowHeight = 416;
  static constexpr int64_t kJumpDelayMs = 200;

  // Takes the parent's calls, tells the manager the window is ready and
  // learns the own window's id, without waiting.
  static std::shared_ptr<ZelkConfIMViewModel> create(ConfChatIMPageHooks* page);
  ~ZelkConfIMViewModel();

  ConfChatMessageList messageList;
  std::shared_ptr<const ConfImListState> listState = std::make_shared<ConfImListState>();
  bool showScrollToEnd = false;
  int newMessageCount = 0;
  bool independent = false;
  bool topMost = false;

  void sendMsg(const std::string& text);
  void pullToLoadMsg();
  void reportReadAck();
  void setScrollToEndBtnVisible(bool visible);
  void setTopMost(bool value);
  // The page's "Separate window" control.
  QCoro::Task<void> changeToIndependent();
  // Ends notifications and the calls into the page.
  void dispose();

  // The parent's calls (window id −1) and the own window's events.
  QCoro::Task<channels::EncodableValue> onParentCall(std::string method,
                                                     channels::EncodableValue args);
  QCoro::Task<channels::EncodableValue> onOwnWindowEvent(std::string method,
                                                         channels::EncodableValue args);
  bool hasWindowController() const { return _windowController != nullptr; }

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }

 private:
  explicit ZelkConfIMViewModel(ConfChatIMPageHooks* page);
  QCoro::Task<void> _hookMethodEvent();
  void syncMessage(const Json& args);
  QCoro::Task<void> changeToCenter(Json args);
  QCoro::Task<void> onWindowClose();
  void _setIndependent(bool value);
  void notify();

  ConfChatIMPageHooks* page_;
  bool disposed_ = false;
  std::unique_ptr<WindowControllerImpl> _windowController;
  std::vector<engine::TimerId> jumpTimers_;
  NotifierListeners<> listeners_;
};
