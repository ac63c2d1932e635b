// The relay of the view's, the transports' and the image transceiver's events, the window's
// input, and the tasks run after a subscription and after a lost connection.
#include "platform/rtcbase/thread.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_imp.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/session_inputs.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/window/sk_app_window.h"

namespace rodezi {

// The page number is worked out here, so the host task needs only an int. contentLoadedReported_
// is read and set inside that task, which makes the first slide change report on_content_loaded
// once, ahead of its on_page_selected; later changes report the page alone.
void RezizOdiviImp::onSlideChanged(const std::string& name) {
  logger::logI("<API>: event: onSlideChanged, name : %s", name);
  const int page = pageNumber(name);
  toHost([this, page] {
    if (!contentLoadedReported_) {
      contentLoadedReported_ = true;
      logger::logI("<API>: event: on_content_loaded");
      callback_->on_content_loaded();
    }
    callback_->on_page_selected(page);
  });
}

// Page and state are captured by value because both references may be gone when the host task
// runs.
void RezizOdiviImp::onSlideState(const std::string& name, const std::string& state) {
  toHost([this, page = pageNumber(name), state] { callback_->on_page_state(page, state); });
}

void RezizOdiviImp::onMasterCanvasCoordsChanged(int left, int top, int width, int height) {
  toHost([=, this] { callback_->on_master_canvas_coords_changed(left, top, width, height); });
}

void RezizOdiviImp::onEditState(bool editing) {
  toHost([this, editing] { callback_->on_edit_state(editing); });
}

// The captured string keeps the text alive until the callback; the pointer from c_str() holds only
// while that callback runs.
void RezizOdiviImp::onGraphReconized(const std::string& graph) {
  toHost([this, graph] { callback_->on_graph_recognized(graph.c_str()); });
}

// The attaching is left to a posted task, which checks again that there is still a transport; the
// host hears of the success separately and must not take it to mean that content was already
// requested.
void RezizOdiviImp::onSubscribeSuccess() {
  logger::logI("<API>: event: onSubscribeSuccess.");
  post([this] { attachTask(); });
  toHost([this] { callback_->on_transport_state("establish success"); });
}

void RezizOdiviImp::onSubscribeFailed() {
  logger::logI("<API>: event: onSubscribeFailed.");
  toHost([this] { callback_->on_transport_state("establish failed"); });
}

void RezizOdiviImp::onUnsubscribeSuccess() {
  logger::logI("<API>: event: onUnsubscribeSuccess.");
  toHost([this] { callback_->on_transport_state("disposed"); });
}

// The host gets the same "disposed" as after a successful unsubscribe, so it sees the transport
// end either way; only the log tells the two apart.
void RezizOdiviImp::onUnsubscribeFailed() {
  logger::logI("<API>: event: onUnsubscribeFailed");
  toHost([this] { callback_->on_transport_state("disposed"); });
}

void RezizOdiviImp::onConnectionLost() {
  logger::logI("<API>: event: onConnectionLost.");
  post([this] { reconnectTask(); });
  toHost([this] { callback_->on_transport_state("lost"); });
}

// The data events come on the transport's thread. The messenger is made before any transport and
// dropped only after every transport has been unsubscribed and freed, so it is there throughout.
void RezizOdiviImp::onReceiveData(const char* data, size_t size) {
  if (signal_) signal_->onReceive(data, size);
}

void RezizOdiviImp::onReceiveResource(int token, const char* data, size_t size) {
  if (auto* transceiver = Singleton<ImageTransceiver>::existing()) transceiver->onReceive(token, data, size);
}

// A text that cannot be read is logged and leaves the offset from the last good one in force.
void RezizOdiviImp::onReceiveDataFromConf(const char* data, size_t size) {
  std::string why;
  const auto ntpDiff = readConferenceNtpDiff(data, size, &why);
  if (!ntpDiff) {
    logger::logE("<API>: onReceiveDataFromConf: exception: %s", why);
    return;
  }
  if (signal_) signal_->setNtpDiff(*ntpDiff);
}

// Both names are copied into the task, and viewer_ is tested when the task runs, not when the
// event comes.
void RezizOdiviImp::onImageSaved(const SkString& local, const SkString& remote) {
  post([this, local = std::string(local.c_str()), remote = std::string(remote.c_str())] {
    if (viewer_) viewer_->onImageSaved(local, remote);
  });
}

void RezizOdiviImp::onImageLoaded(const SkString& name) {
  post([this, name = std::string(name.c_str())] {
    if (viewer_) viewer_->onImageLoaded(name);
  });
}

// The transport goes to the signal and the transceiver first, because Signal drops whatever it
// sends without one. Then a participant who is not the master requests content. The master
// synchronizes its own content at most once, on its first attach and only with startService_ set;
// after a lost connection it requests content like the others.
void RezizOdiviImp::attachTask() {
  if (!transport_) return;  // detached before the success arrived
  signal_->attachTransport(transport_);
  if (auto* transceiver = Singleton<ImageTransceiver>::existing()) transceiver->attachTransport(transport_);
  if (!Singleton<RezizodiviRoom>::instance()->isMaster()) {
    logger::logW("<Viewer>: will request content, as we just participate rezizodivi!");
    viewer_->requestContent();
  } else if (fullContentSentOnce_) {
    logger::logW("<Viewer>: will request content, as full content has been send once.");
    viewer_->requestContent();
  } else {
    // Set whichever branch follows, so a second attach of the master takes the request path
    // regardless of startService_.
    fullContentSentOnce_ = true;
    if (startService_) {
      logger::logW("<Viewer>: will synchronize content, we are chairing rezizodivi!");
      viewer_->synchronizeContent();
    } else {
      logger::logW("<Viewer>: will request content, as full content has been send once.");
      viewer_->requestContent();
    }
  }
}

// Signal and transceiver let go of the transport before it subscribes again, so nothing is sent
// through it in between. transport_ itself is kept, and attachTask hands the same object back once
// a subscription succeeds.
void RezizOdiviImp::reconnectTask() {
  if (!transport_) return;
  logger::logW("<API>: reconnecting to %s", transportAddress_);
  signal_->detachTransport();
  if (auto* transceiver = Singleton<ImageTransceiver>::existing()) transceiver->detachTransport();
  transport_->resubscribe();
}

// Input handlers pass their window call through here. The window is looked up when the task runs,
// so input that arrives after it is gone is dropped.
void RezizOdiviImp::forward(std::function<void(sk_app::Window&)> task) {
  post([this, task = std::move(task)] {
    if (window_) task(*window_);
  });
}

void RezizOdiviImp::onShown() {
  logger::logW("<API>: onShown");
  onWorker([this] { paintLoop_->setHidden(false); });
}

void RezizOdiviImp::onHidden() {
  logger::logW("<API>: onHidden");
  onWorker([this] { paintLoop_->setHidden(true); });
}

void RezizOdiviImp::onPaint() {
  post([this] { paintLoop_->requestRepaint(); });
}

// Runs directly on the caller's thread, unlike the repaint request, and does nothing before there
// is a paint loop.
void RezizOdiviImp::onResize(int width, int height) {
  if (paintLoop_) paintLoop_->onResize(width, height);
}

void RezizOdiviImp::onMouseEnter() {
  forward([](sk_app::Window& w) { w.onMouseEnter(); });
}

void RezizOdiviImp::onMouseLeave() {
  forward([](sk_app::Window& w) { w.onMouseLeave(); });
}

// The answer is true whatever the window makes of the event, since the posted task has not
// reported back when this returns.
bool RezizOdiviImp::onMouseButton(MouseButtonEvent event, ModifierKey modifiers) {
  forward([=](sk_app::Window& w) { w.onMouseButton(event, modifiers); });
  return true;
}

bool RezizOdiviImp::onMouseMotion(MouseMotionEvent event, ModifierKey modifiers) {
  forward([=](sk_app::Window& w) { w.onMouseMotion(event, modifiers); });
  return true;
}

// The lambda captures the event and modifiers by reference, so it depends on onWorker finishing
// the task before returning. With a plain post they would have to be copied, as the other input
// handlers do.
bool RezizOdiviImp::onMouseWheel(MouseWheelEvent event, ModifierKey modifiers) {
  onWorker([&] {
    if (window_) window_->onMouseWheel(event, modifiers);
  });
  return true;
}

bool RezizOdiviImp::onTouch(TouchFingerEvent event) {
  forward([=](sk_app::Window& w) { w.onTouch(event); });
  return true;
}

bool RezizOdiviImp::onKey(Key key, ModifierKey modifiers) {
  forward([=](sk_app::Window& w) { w.onKey(key, modifiers); });
  return true;
}

// The text is moved into the task, which then owns it; start and length travel beside it
// unchanged.
bool RezizOdiviImp::onTextEdit(std::string text, int start, int length) {
  forward([text = std::move(text), start, length](sk_app::Window& w) { w.onTextEdit(text, start, length); });
  return true;
}

bool RezizOdiviImp::onTextInput(std::string text) {
  forward([text = std::move(text)](sk_app::Window& w) { w.onTextInput(text); });
  return true;
}

}  // namespace rodezi
