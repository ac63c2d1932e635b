#pragma once
// The app side of the rezizodivi plugin's channel "front_zkrtc_engine_rezizodivi":
// every operation is one method call, and the plugin's calls back go to the
// two observers. Replies must be integers ("getPages": a text); anything else,
// a plugin error or a missing plugin fails the operation (RtcAnswerTypeError,
// RtcEngineError, RtcEngineMissing), never a code.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"

inline constexpr char kRezizOdiviChannel[] = "front_zkrtc_engine_rezizodivi";

class RezizOdiviObserver {
 public:
  virtual ~RezizOdiviObserver() = default;
  virtual void onContentLoaded() = 0;
  virtual void onTransportState(const std::string& state) = 0;
  virtual void onPageSelected(int64_t page) = 0;
  virtual void onPageState(int64_t page, const std::string& state) = 0;
  virtual void onMasterCanvasCoordsChanged(double x, double y, double width, double height) = 0;
  virtual void onEditState(bool isEdit) = 0;
  virtual QCoro::Task<std::string> getClipboardTextFn() = 0;
  virtual void setClipboardTextFn(const std::string& text) = 0;
  virtual void setTextInputPosFn(int64_t x, int64_t y) = 0;
  virtual void showSystemMouseCursorFn() = 0;
  virtual void hideSystemMouseCursorFn() = 0;
};

struct MouseWheelEvent {
  double x = 0, y = 0, dx = 0, dy = 0;
};

struct MouseButtonEvent {
  double x = 0, y = 0;
  int64_t button = 1, state = 0, clicks = 1;
};

class ZKRtcRezizOdivi {
 public:
  static ZKRtcRezizOdivi& frontCommSdk();

  using IntReply = QCoro::Task<int64_t>;
  // Installs the call handler and keeps the observer, then calls; the reply
  // is the texture id (negative: failure).
  IntReply createRezizodivi(std::string config, std::shared_ptr<RezizOdiviObserver> observer);
  IntReply attachTransport(std::string url);
  IntReply attachWindow(std::shared_ptr<RezizOdiviObserver> observer, double width, double height);
  IntReply destroyRezizodivi();
  IntReply command(std::string json);
  IntReply drawing(std::string json);
  IntReply erasing();
  IntReply selecting();
  IntReply panning();
  IntReply deactivating();
  IntReply setPermission(std::string permission);
  IntReply toggleGraphRecognizer(bool enable);
  IntReply exportPageImage(int64_t page, std::string path);
  QCoro::Task<std::string> getPages();
  IntReply getCurrentPage();
  IntReply onResize(double width, double height);
  IntReply onMouseMotion(double x, double y);
  IntReply onMouseButton(MouseButtonEvent event);
  IntReply onMouseWheel(MouseWheelEvent event);
  IntReply onMouseEnter();
  IntReply onMouseLeave();
  IntReply onKey(int64_t key, int64_t modifier);
  IntReply onTextInput(std::string text);
  IntReply onTextEdit(std::string text, int64_t start, int64_t length);

  std::shared_ptr<RezizOdiviObserver> rezizOdiviObserver;
  std::shared_ptr<RezizOdiviObserver> windowObserver;

 private:
  ZKRtcRezizOdivi();
  QCoro::Task<channels::EncodableValue> call(std::string method, channels::EncodableValue args);
  IntReply intCall(std::string method, channels::EncodableValue args = {});
  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);

  channels::MethodChannel channel_;
};
