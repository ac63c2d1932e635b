#pragma once
// The session behind RezizOdivi: its worker and callback threads, the view, the messenger and
// the transports, and the relay of their events. Split by concern: rezizodivi_imp.cpp (creation
// and dispose), rezizodivi_operations.cpp (the operations), rezizodivi_relay.cpp (events, window
// input, the attach and reconnect tasks).
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "rezizodivi/api/paint_loop.h"
#include "rezizodivi/api/rezizodivi.h"
#include "rezizodivi/api/session_inputs.h"
#include "rezizodivi/sync/image_transceiver.h"
#include "rezizodivi/sync/transport.h"
#include "rezizodivi/view/viewer_event.h"

class Signal;
class Viewer;
struct RezizodiviRoom;

namespace rtc {
class Thread;
}
namespace sk_app {
class Window;
}

namespace rodezi {

class RezizOdiviImp : public RezizOdivi,
                      public WindowEventDelegator,
                      public TransportEvent,
                      public ImageTransceiverEvent,
                      public ViewerEvent {
 public:
  explicit RezizOdiviImp(RezizOdiviCallback* callback);
  ~RezizOdiviImp() override;
  RezizOdiviImp(const RezizOdiviImp&) = delete;
  RezizOdiviImp& operator=(const RezizOdiviImp&) = delete;

  // Starts the worker, makes the messenger and the view, starts the callback thread and the
  // paint loop; false, after its error line, when the worker thread does not start.
  bool initialize(RezizodiviRoom& room, bool startService);
  // Stops the paint loop, tears down on the worker (the master's release first) and stops both
  // threads; later calls do nothing.
  void dispose();
  // The front-rendering frame rate, or -1 for the default interval.
  void setConfiguredFrameRate(int fps) {
    configuredFrameRate_ = fps;
    configuredPaintInterval_ = fps > 0 ? paintIntervalForRate(fps) : -1;
  }
  void setStartService(bool startService) { startService_ = startService; }

  // RezizOdivi
  int load_resource(const char* data, unsigned long size) override;
  int load_content(const char* data, unsigned long size) override;
  WindowEventDelegator* attach_window(void* window, WindowEventIO* io) override;
  int detach_window() override;
  int attach_transport(std::string url) override;
  int change_transport(std::string url) override;
  int detach_transport() override;
  int set_permission(std::string permission) override;
  int set_current_page(int page) override;
  int get_current_page() override;
  int delete_page(int page) override;
  std::string get_pages() override;
  void drawing(std::string graph) override;
  void erasing() override;
  void selecting() override;
  void panning() override;
  void deactivating() override;
  bool command(std::string command) override;
  std::string query(std::string query) override;
  void toggle_graph_recognizer(bool enable, int value) override;
  int export_content(std::string path) override;
  int export_page_image(int page, std::string path, bool keep_viewport) override;
  void start_record_messages() override;
  void stop_record_messages() override;
  void loopback() override;

  // ViewerEvent, on the worker thread.
  void onSlideChanged(const std::string& name) override;
  void onSlideState(const std::string& name, const std::string& state) override;
  void onMasterCanvasCoordsChanged(int left, int top, int width, int height) override;
  void onEditState(bool editing) override;
  void onGraphReconized(const std::string& graph) override;

  // TransportEvent, on the transport's thread.
  void onSubscribeSuccess() override;
  void onSubscribeFailed() override;
  void onUnsubscribeSuccess() override;
  void onUnsubscribeFailed() override;
  void onConnectionLost() override;
  void onReceiveData(const char* data, size_t size) override;
  void onReceiveResource(int token, const char* data, size_t size) override;
  void onReceiveDataFromConf(const char* data, size_t size) override;

  // ImageTransceiverEvent
  void onImageSaved(const SkString& local, const SkString& remote) override;
  void onImageLoaded(const SkString& name) override;

  // WindowEventDelegator, on the host's thread.
  void onShown() override;
  void onHidden() override;
  void onPaint() override;
  void onResize(int width, int height) override;
  void onMouseEnter() override;
  void onMouseLeave() override;
  bool onMouseButton(MouseButtonEvent event, ModifierKey modifiers) override;
  bool onMouseMotion(MouseMotionEvent event, ModifierKey modifiers) override;
  bool onMouseWheel(MouseWheelEvent event, ModifierKey modifiers) override;
  bool onTouch(TouchFingerEvent event) override;
  bool onKey(Key key, ModifierKey modifiers) override;
  bool onTextEdit(std::string text, int start, int length) override;
  bool onTextInput(std::string text) override;

  // What tests read.
  int paintInterval() const { return paintLoop_ ? paintLoop_->interval() : 16; }
  const std::string& transportAddress() const { return transportAddress_; }

 private:
  // Runs the task on the worker and waits for it (inline on the worker itself); false, without
  // running it, once the worker has stopped.
  bool onWorker(const std::function<void()>& task);
  void post(std::function<void()> task);
  void postDelayed(int ms, std::function<void()> task);
  void toHost(std::function<void()> task);
  // The page name for a number, and the number in a name.
  std::string pageName(int page) const;
  int pageNumber(const std::string& name) const;
  // A window-event task that runs only while a window is attached.
  void forward(std::function<void(sk_app::Window&)> task);
  void attachTask();
  void reconnectTask();
  void disposeTask();
  void throttlePainting();

  RezizOdiviCallback* callback_;
  std::unique_ptr<rtc::Thread> worker_;
  std::unique_ptr<rtc::Thread> callbackThread_;
  std::unique_ptr<Viewer> viewer_;
  std::shared_ptr<Signal> signal_;
  sk_app::Window* window_ = nullptr;
  std::shared_ptr<Transport> transport_;
  std::shared_ptr<Transport> confTransport_;
  std::string transportAddress_;
  std::unique_ptr<PaintLoop> paintLoop_;
  bool fullContentSentOnce_ = false;
  bool startService_ = false;
  bool contentLoadedReported_ = false;
  int configuredPaintInterval_ = -1;
  int configuredFrameRate_ = -1;
  std::atomic<bool> disposed_{false};
};

}  // namespace rodezi
