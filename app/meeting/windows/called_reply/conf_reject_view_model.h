#pragma once
// The state of the reject-reply window: whom the reply goes to, the quick
// replies and intervals (server settings over built-in ones), which view the
// window shows, and the window's own controller for sizing and closing it.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/config/reject_config.h"
#include "app/shell/controls/value_notifier.h"
#include "app/shell/window_controller.h"

enum class RejectWindowType { rejectReply, replyToast };

class ConfRejectViewModel : public std::enable_shared_from_this<ConfRejectViewModel> {
 public:
  // Starts loading the settings and asking for the window id, unawaited.
  static std::shared_ptr<ConfRejectViewModel> create(std::string inviterName, int64_t inviterUid);

  std::unique_ptr<WindowController> _windowController;
  std::string inviterName;
  int64_t imid = 0;
  RejectConfig _rejectConfig;

  RejectWindowType rejectWindowType() const { return rejectWindowType_; }
  // A different value is kept and told to the listeners.
  void setRejectWindowType(RejectWindowType type);

  std::vector<CommonReplys> commonReplys() const { return _rejectConfig.shownReplies(); }
  int64_t replyWndInterval() const { return _rejectConfig.shownReplyWndInterval(); }
  int64_t toastInterval() const { return _rejectConfig.shownToastInterval(); }
  std::string messageSendToastCh() const { return _rejectConfig.shownSendToast(false); }
  std::string messageSendToastEn() const { return _rejectConfig.shownSendToast(true); }

  QCoro::Task<void> asyncRefeshConfig();
  QCoro::Task<void> _hookMethodEvent();
  // Gives the window `height` at its current place and width, movable only
  // for the reply view; asked anew at every call. Before the window id is
  // known the latest wish is kept and applied once it is.
  QCoro::Task<void> heightChanged(double height,
                                  RejectWindowType rejectType = RejectWindowType::rejectReply);
  // Without a window controller the host closes the engine's window.
  QCoro::Task<void> closePage(bool isManual = false);
  // Hands the reply to the host and waits for it, so that no sent toast
  // follows a reply the host refused (false) or never took (its failure
  // raised).
  QCoro::Task<bool> sendRejectMsg(std::string text);
  void clickReplyReport(const std::string& source);

  int addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
  void removeListener(int id) { listeners_.remove(id); }

 private:
  ConfRejectViewModel(std::string inviterName, int64_t inviterUid);
  struct Shape {
    double height;
    RejectWindowType type;
  };
  QCoro::Task<void> applyHeight(Shape shape);

  RejectWindowType rejectWindowType_ = RejectWindowType::rejectReply;
  // The last height asked for, applied once the window id is known.
  std::optional<Shape> wanted_;
  NotifierListeners<> listeners_;
};
