// The session's operations: each hands its work to the worker thread and waits, or posts it.
#include <cinttypes>
#include <climits>

#include "platform/rtcbase/thread.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_imp.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/session_inputs.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/sync/loopback_transport.h"
#include "rezizodivi/sync/mqz_transport.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/window/sk_app_window.h"

namespace rodezi {

namespace {

constexpr const char* kConferenceTopic = "conf_2_rezizodivi";

// Built on first use and then kept, so the pointer and the size that set_current_page takes in two
// calls belong to the same string.
const std::string& emptyPageText() {
  static const std::string text = ConfigBuilder().content_template();
  return text;
}

}  // namespace

// The name is the room's package followed by the number: package "doc" and page 3 give "doc3".
std::string RezizOdiviImp::pageName(int page) const {
  return Singleton<RezizodiviRoom>::instance()->package + std::to_string(page);
}

// Undoes pageName: with package "doc", "doc12" gives 12 and "doc" gives 0. A name without the
// prefix is read from its first character, so "7a" gives 7.
int RezizOdiviImp::pageNumber(const std::string& name) const {
  const std::string& prefix = Singleton<RezizodiviRoom>::instance()->package;
  size_t i = name.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0;
  // Wider than int because the limit is applied after each step: the largest value reached in
  // between, 2147483647 * 10 + 9, still fits in 64 bits.
  int64_t n = 0;
  // Leading digits only; a number past int's range stays at its largest value.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (name[i] - '0'), INT_MAX);
  return int(n);
}

// Bad arguments are refused on the caller's thread, before the worker is involved. The result
// turns 0 only after the view has accepted the page, so a stopped worker also gives -1.
int RezizOdiviImp::load_resource(const char* data, unsigned long size) {
  if (!data || size == 0) {
    logger::logI("<API>: invalid parameters. data=%p size=%zu", static_cast<const void*>(data), size_t(size));
    return -1;
  }
  int result = -1;
  onWorker([&] {
    logger::logI("<API>: will load resource.");
    if (viewer_->initialize(data, size) < 0) {
      logger::logE("<API>: load resource failed!!!");
      return;
    }
    result = 0;
  });
  return result;
}

int RezizOdiviImp::load_content(const char* data, unsigned long size) {
  int result = -1;
  onWorker([&] {
    if (!data || size == 0) {
      logger::logI("<API>: will load template content.");
      // This already runs on the worker, so the onWorker calls inside set_current_page run inline
      // instead of waiting for themselves. Page 1 is made from the template if it is not there
      // yet.
      set_current_page(1);
      result = 0;
      return;
    }
    logger::logI("<API>: will load content.");
    if (viewer_->loadContent(data, size, true) < 0) {
      logger::logE("<API>: load content failed!!!");
      return;
    }
    result = 0;
  });
  return result;
}

WindowEventDelegator* RezizOdiviImp::attach_window(void* window, WindowEventIO* io) {
  // The earlier window's input functions are dropped even when none are passed now. The copy made
  // below means that the host's WindowEventIO object itself need not stay around.
  Singleton<WindowEventIO>::replace(nullptr);
  if (io) {
    logger::logI("<API>: has window event io");
    Singleton<WindowEventIO>::replace(std::make_unique<WindowEventIO>(*io));
  }
  WindowEventDelegator* result = nullptr;
  onWorker([&] {
    logger::logI("<API>: will attach window %p", window);
    // Once this is set, the paint loop's first hook reports a window and ticks begin to animate
    // and paint. A null result leaves the loop running without painting.
    window_ = viewer_->attachWindow(window);
    if (!window_) {
      logger::logE("<API>: attach window failed!!! opengl is broken!!!");
      return;
    }
    window_->onClear();
    // The configured rate is -1 when the default interval applies. Either call restarts the
    // schedule from now, so ticks are timed from the attachment.
    if (configuredFrameRate_ > 0)
      paintLoop_->setFrameRate(configuredFrameRate_);
    else
      paintLoop_->setInterval(kDefaultPaintIntervalMs);
    // The host's view may come up late: paint again while it settles.
    for (int ms : {100, 1000, 2000}) postDelayed(ms, [this] { paintLoop_->requestRepaint(); });
    logger::logI("<API>: attach window success. paint frequency %dms", paintLoop_->interval());
    // The session is its own input delegator: the host gets this same object, so the pointer is
    // good only as long as the session lives.
    result = this;
  });
  return result;
}

// Detaching without a window does nothing and also returns 0, which lets disposeTask call this
// unconditionally. The window is cleared while window_ still points to it, and nulling the pointer
// afterwards stops painting.
int RezizOdiviImp::detach_window() {
  onWorker([this] {
    if (!window_) return;
    logger::logI("<API>: will detach window.");
    window_->onClear();
    viewer_->detachWindow();
    window_ = nullptr;
    logger::logI("<API>: detach window success.");
  });
  return 0;
}

// The address decides the kind of transport: a non-empty one makes the MQZ transport and the
// conference transport beside it, an empty one makes a loopback transport alone.
int RezizOdiviImp::attach_transport(std::string url) {
  onWorker([&] {
    logger::logI("<API>: will attach_transport. url:%s", url);
    if (transport_) {
      logger::logE("<API>: transport is in use, dispose it first");
      detach_transport();
    }
    // Set after the detach above, which clears the address; the other order would leave it empty
    // while a transport is attached.
    transportAddress_ = url;
    const std::string& canvasId = Singleton<RezizodiviRoom>::instance()->canvasId;
    if (!url.empty()) {
      transport_ = std::make_shared<MQZTransport>(this);
      transport_->init();
      transport_->subscribe(url, canvasId);
      confTransport_ = std::make_shared<WB2ConfTransport>(this);
      confTransport_->init();
      confTransport_->subscribe("", kConferenceTopic);
    } else {
      logger::logI("<API>: empty url, working without transport!");
      transport_ = std::make_shared<LoopbackTransport>(this);
      transport_->subscribe(url, canvasId);
    }
  });
  return 0;
}

// An attached transport is kept and only told the new address, and the conference transport is
// left as it is. The choice between server and loopback is made in attach_transport, reached from
// here when there is no transport.
int RezizOdiviImp::change_transport(std::string url) {
  int result = 0;
  onWorker([&] {
    if (!transport_) {
      result = attach_transport(url);
      return;
    }
    transportAddress_ = url;
    logger::logW("<API>: will change transport. url:%s", url);
    transport_->changeUrl(url);
  });
  return result;
}

int RezizOdiviImp::detach_transport() {
  onWorker([this] {
    if (!transport_) return;
    logger::logI("<API>: will detach transport.");
    transportAddress_.clear();
    // The messenger and the image transceiver let go of the transport first, so that neither is
    // left using it once it is unsubscribed and dropped.
    if (signal_) signal_->detachTransport();
    if (auto* transceiver = Singleton<ImageTransceiver>::existing()) transceiver->detachTransport();
    transport_->unsubscribe();
    transport_.reset();
    if (confTransport_) {
      confTransport_->unsubscribe();
      confTransport_.reset();
    }
  });
  return 0;
}

int RezizOdiviImp::set_permission(std::string permission) {
  onWorker([&] {
    logger::logW("<API>: set permission %s", permission);
    std::string why;
    // A text that reads replaces the whole permission object. The reason for a refusal goes to the
    // log only, as the call returns 0 in both cases.
    if (auto p = readPermissionText(permission, &why))
      Singleton<PermissionAttr>::replace(std::make_unique<PermissionAttr>(*p));
    else
      logger::logE("<API>: set permission refused, keeping the earlier permissions: %s", why);
  });
  return 0;
}

// Selecting a page that does not exist creates it from the empty template first. The return value
// is read back from the view, so it tells the page actually current, or -1 when there is no view.
int RezizOdiviImp::set_current_page(int page) {
  const std::string name = pageName(page);
  logger::logI("<API>: set current page : %d, name : %s", page, name);
  onWorker([&] {
    if (!viewer_) return;
    if (!viewer_->validateSlide(name)) {
      logger::logI("<API>: page %s is not attached, will attach first.", name);
      viewer_->attachSlide(name, emptyPageText().data(), emptyPageText().size());
    }
    viewer_->selectSlide(name);
  });
  return get_current_page();
}

// Also called from tasks already on the worker, as in delete_page, where onWorker runs it inline.
// An empty slide name means no current page and gives -1.
int RezizOdiviImp::get_current_page() {
  int result = -1;
  onWorker([&] {
    if (!viewer_) return;
    const std::string name = viewer_->getCurrentSlideName();
    result = name.empty() ? -1 : pageNumber(name);
  });
  return result;
}

// Deleting a page that does not exist is logged but is no failure for the caller: the current page
// number comes back either way, read after the deletion.
int RezizOdiviImp::delete_page(int page) {
  const std::string name = pageName(page);
  logger::logI("<API>: delete page : %d, name : %s", page, name);
  int result = -1;
  onWorker([&] {
    if (!viewer_) return;
    if (viewer_->validateSlide(name))
      viewer_->detachSlide(name);
    else
      logger::logE("<API>: page %s does not exist!", name);
    result = get_current_page();
  });
  return result;
}

std::string RezizOdiviImp::get_pages() {
  std::string result;
  onWorker([&] {
    if (!viewer_) return;
    result = viewer_->getAllSlideName();
    logger::logI("<API>: enumerate slides : %s", result);
  });
  return result;
}

// The graph is captured by reference, which holds because onWorker returns only after the task.
// The end of text editing is reported after that, from the caller's thread; the four tool
// operations below follow the same order.
void RezizOdiviImp::drawing(std::string graph) {
  onWorker([&] {
    logger::logI("<API>: drawing : %s", graph);
    viewer_->drawing(graph);
  });
  onEditState(false);
}

void RezizOdiviImp::erasing() {
  onWorker([this] {
    logger::logI("<API>: erasing");
    viewer_->erasing();
  });
  onEditState(false);
}

void RezizOdiviImp::selecting() {
  onWorker([this] {
    logger::logI("<API>: selecting");
    viewer_->selecting();
  });
  onEditState(false);
}

void RezizOdiviImp::panning() {
  onWorker([this] {
    logger::logI("<API>: panning");
    viewer_->panning();
  });
  onEditState(false);
}

void RezizOdiviImp::deactivating() {
  onWorker([this] {
    logger::logI("<API>: deactivating");
    viewer_->deactivating();
  });
  onEditState(false);
}

bool RezizOdiviImp::command(std::string text) {
  logger::logI("<API>: command: %s", text);
  // Starts as refused, so a command that never reached the view because the worker has stopped is
  // reported as refused too. A non-zero result from the view becomes true.
  bool refused = true;
  onWorker([&] { refused = viewer_->command(text) != 0; });
  return refused;
}

std::string RezizOdiviImp::query(std::string text) {
  logger::logI("<API>: query Q : %s", text);
  // Stays empty when the task does not run, so a caller cannot tell that case from an empty answer
  // by the view.
  std::string answer;
  onWorker([&] {
    answer = viewer_->query(text);
    logger::logI("<API>: query A : %s", answer);
  });
  return answer;
}

void RezizOdiviImp::toggle_graph_recognizer(bool enable, int value) {
  logger::logI("<API>: %s 1$ unistroke recognizer.", enable ? "enable" : "disable");
  onWorker([&] { viewer_->toggleGraphRecognizer(enable, value); });
}

int RezizOdiviImp::export_content(std::string path) {
  logger::logI("<API>: export content to file %s.", path);
  // The view's own result replaces the -1, which remains only if the worker no longer runs tasks.
  int result = -1;
  onWorker([&] { result = viewer_->exportContent(path); });
  return result;
}

int RezizOdiviImp::export_page_image(int page, std::string path, bool keep_viewport) {
  const std::string name = pageName(page);
  logger::logI("<API>: export page %s to image file %s. %s", name, path, keep_viewport ? "keep current viewport" : "");
  int result = -1;
  onWorker([&] { result = viewer_->exportSlideImage(name, path, keep_viewport, true); });
  return result;
}

namespace {

// The recorder's operations touch only a loopback transport, held while they run.
template <typename F>
void withLoopback(const std::shared_ptr<Transport>& transport, F&& f) {
  // The cast gives null for a null pointer and for the server transport, so recording calls are
  // then silently ignored. A match is a second owner, which keeps the transport alive until f
  // returns.
  if (auto loop = std::dynamic_pointer_cast<LoopbackTransport>(transport)) f(*loop);
}

}  // namespace

// Posted without waiting, as are the two operations below, so the caller learns no outcome.
// transport_ is read when the task runs, on the thread that also attaches and detaches it, and not
// at the time of the call.
void RezizOdiviImp::start_record_messages() {
  post([this] { withLoopback(transport_, [](LoopbackTransport& t) { t.startRecord(); }); });
}

void RezizOdiviImp::stop_record_messages() {
  post([this] { withLoopback(transport_, [](LoopbackTransport& t) { t.stopRecord(); }); });
}

void RezizOdiviImp::loopback() {
  post([this] { withLoopback(transport_, [](LoopbackTransport& t) { t.loopback(); }); });
}

}  // namespace rodezi
