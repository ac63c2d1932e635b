// Creation, dispose and tear-down of a session, and the exported functions around them.
#include "rezizodivi/api/rezizodivi_imp.h"

#include <fmt/format.h>

#include <mutex>

#include "platform/gfx/core/sk_graphics.h"
#include "platform/rtcbase/thread.h"
#include "rezizodivi/api/config_builder.h"
#include "rezizodivi/api/logger.h"
#include "rezizodivi/api/rezizodivi_room.h"
#include "rezizodivi/api/session_inputs.h"
#include "rezizodivi/api/signal.h"
#include "rezizodivi/api/singleton.h"
#include "rezizodivi/model/ocr_rebuild.h"
#include "rezizodivi/view/text_util.h"
#include "rezizodivi/view/viewer.h"
#include "rezizodivi/window/sk_app_window.h"

namespace rodezi {

namespace {

constexpr const char* kVersion = "V1.0.18";
constexpr const char* kRevision = "6de05bf";

RezizOdivi* gRezizOdivi = nullptr;
std::mutex g_mutex;

const char* boolText(bool b) { return b ? "true" : "false"; }

std::string roomText(const RezizodiviRoom& r) {
  return fmt::format(
      "annotate:{}, package:{}, userId:{}, userNickname:{}, masterId:{}, canvasId:{}, roomId:{}, conferenceId:{}, "
      "conferenceUserId:{}, device:{}, renderFps:{}, isFrontRender{}",
      boolText(r.annotate), r.package, r.userId, r.userNickname, r.masterId, r.canvasId, r.roomId, r.conferenceId,
      r.conferenceUserId, r.device, r.renderFps, boolText(r.isFrontRender));
}

// The resource page is one SVG document; anything after it is not given to the view.
std::string firstDocument(const std::string& text) {
  // The closing tag is 6 characters long, so adding 6 keeps it: in "<svg></svg>xyz" it is found at
  // 5 and the first 11 characters are returned. Text without the tag is returned whole.
  const auto end = text.find("</svg>");
  return end == std::string::npos ? text : text.substr(0, end + 6);
}

}  // namespace

RezizOdiviImp::RezizOdiviImp(RezizOdiviCallback* callback) : callback_(callback) {}

// After an earlier dispose the call here does nothing and only the resets remain. The paint loop
// holds a raw pointer to the worker, so it goes before worker_, but only once the worker has
// stopped, because queued ticks refer to the loop.
RezizOdiviImp::~RezizOdiviImp() {
  dispose();
  // Reverse order of making: the transports, the messenger, the view, then the threads.
  transportAddress_.clear();
  confTransport_.reset();
  transport_.reset();
  signal_.reset();
  viewer_.reset();
  callbackThread_.reset();
  paintLoop_.reset();
  worker_.reset();
}

bool RezizOdiviImp::initialize(RezizodiviRoom& room, bool startService) {
  (void)room;
  startService_ = startService;
  SkGraphics::Init();
  static SkTaskGroup::Enabler kTaskGroupEnabler(-1);

  worker_ = rtc::Thread::Create();
  worker_->SetName("wb-worker");
  if (!worker_->Start()) {
    logger::logE("<API>: start worker thread failed!!!");
    return false;
  }
  // The hooks read window_ and viewer_ on each tick, so attaching or detaching a window needs no
  // new hooks. The loop calls animate and paint only after the first hook has found a window; idle
  // runs without one too, hence its own check of viewer_.
  paintLoop_ = std::make_unique<PaintLoop>(
      worker_.get(), PaintLoop::Hooks{
                         [this] { return window_ != nullptr; },
                         [this] { viewer_->onAnimate(); },
                         [this] { window_->onPaint(); },
                         [this] { callback_->do_render(); },
                         [this] {
                           if (viewer_) viewer_->onIdle();
                         },
                         [this](int w, int h) { window_->onResize(w, h); },
                     });
  // The messenger and the view are made on the worker, where later operations use them. onWorker
  // waits, so both exist before the callback thread and the paint loop start.
  onWorker([this] {
    signal_ = std::make_shared<Signal>();
    // The chair answers a participant's request for the whole board.
    signal_->setDocumentRequestHandler([this] {
      // The answer runs as a task of its own, and disposeTask may have reset the view by then, so
      // viewer_ is checked inside the task and not when it is posted.
      post([this] {
        if (viewer_ && Singleton<RezizodiviRoom>::instance()->isMaster()) {
          logger::logW("<API>: a participant asks for the content, synchronizing it.");
          viewer_->synchronizeContent();
        }
      });
    });
    viewer_ = std::make_unique<Viewer>(this, signal_, [this] { paintLoop_->requestRepaint(); });
    if (!Singleton<ImageTransceiver>::existing()) Singleton<ImageTransceiver>::replace(std::make_unique<ImageTransceiver>(this));
  });

  callbackThread_ = rtc::Thread::Create();
  callbackThread_->SetName("wb-callback");
  callbackThread_->Start();
  // Started last: ticks use the view, and toHost drops its tasks as long as callbackThread_ is
  // null.
  onWorker([this] { paintLoop_->start(); });
  return true;
}

void RezizOdiviImp::dispose() {
  // The exchange lets one caller through, even when two threads dispose at once; the destructor's
  // call after an explicit dispose returns here.
  if (disposed_.exchange(true)) return;
  logger::logI("<API>: will dispose rezizodivi.");
  if (worker_) {
    logger::logI("<API>: will stop worker thread.");
    // The loop stops before the tear-down, so a tick still queued returns before it touches a
    // hook. The callback thread is stopped after the worker, because tasks on the worker can still
    // post events to it.
    onWorker([this] { paintLoop_->stop(); });
    onWorker([this] { disposeTask(); });
    worker_->Stop();
    logger::logI("<API>: stop worker thread done.");
  }
  if (callbackThread_) {
    logger::logI("<API>: will stop callback thread.");
    callbackThread_->Stop();
    logger::logI("<API>: stop callback thread done.");
  }
  logger::logI("<API>: dispose rezizodivi done.");
}

void RezizOdiviImp::disposeTask() {
  // The master tells the participants that the session ends, while the transport is there.
  if (Singleton<RezizodiviRoom>::instance()->isMaster()) signal_->sendRelease();
  detach_window();
  detach_transport();
  // The handler captures this session, while the Signal is shared and may outlive the reference
  // dropped next; clearing the handler keeps it from calling into a session that is gone.
  signal_->setDocumentRequestHandler(nullptr);
  signal_.reset();
  viewer_.reset();
  Singleton<ImageTransceiver>::replace(nullptr);
  worker_->Quit();
}

// Since the call waits, tasks may capture the caller's locals by reference. Callers preset their
// result to the failure value, which stands when the task does not run.
bool RezizOdiviImp::onWorker(const std::function<void()>& task) { return worker_ && worker_->Invoke(task); }

// Nothing waits for this task, so it must own what it uses beyond the session itself: captured
// locals have to be copies.
void RezizOdiviImp::post(std::function<void()> task) {
  if (worker_) worker_->Post(std::move(task));
}

void RezizOdiviImp::postDelayed(int ms, std::function<void()> task) {
  if (worker_) worker_->PostDelayed(std::chrono::milliseconds(ms), std::move(task));
}

void RezizOdiviImp::toHost(std::function<void()> task) {
  if (callbackThread_) callbackThread_->Post(std::move(task));
}

RezizOdivi* create_rezizodivi(const std::string& config, RezizOdiviCallback* callback) {
  logger::logI("<API>: create rezizodivi. version : %s-%s", kVersion, kRevision);
  logger::logI("<API>: %s", config);

  RezizodiviRoom room;
  SessionConfig session;
  std::string missing;
  if (!readConfiguration(config.c_str(), *Singleton<ConfigAttrs>::instance(), room, session, &missing)) {
    // Refused before anything of a session was made: the current session stays current.
    logger::logE("<API>: configuration refused: \"%s\" is missing or not of its type", missing);
    return nullptr;
  }

  bool cut = false;
  const std::string nickname = room.userNickname;
  room.userNickname = util::markupNickname(nickname, Singleton<ConfigAttrs>::instance()->IndicateNameMaxLength, &cut);
  if (cut) {
    bool again = false;
    // The original name is cut a second time for the log, because room.userNickname already holds
    // the result of markupNickname.
    logger::logW("<API>: cut the nick name to \"%s\"",
                 util::cutNickname(nickname, Singleton<ConfigAttrs>::instance()->IndicateNameMaxLength, &again));
  }

  auto imp = std::make_unique<RezizOdiviImp>(callback);
  imp->setStartService(session.startService);
  logger::logI("<API>: initialize with room %s. I am %s. I %s this session.", roomText(room),
               room.isMaster() ? "the master" : "a participant", session.startService ? "sponsor" : "join");
  // The room is in place before initialize, since operations and the tear-down read it through the
  // singleton: pageName takes its package from there and disposeTask asks it for the master.
  Singleton<RezizodiviRoom>::replace(std::make_unique<RezizodiviRoom>(room));
  Singleton<PermissionAttr>::replace(std::make_unique<PermissionAttr>(PermissionAttr{false, true, true}));

  bool defaulted = false;
  imp->setConfiguredFrameRate(configuredFrameRate(room.isFrontRender, room.renderFps, &defaulted));
  if (defaulted) logger::logW("<API>: render fps %d is not positive, painting at 60.", room.renderFps);

  RezizOdivi* result = nullptr;
  if (imp->initialize(room, session.startService)) {
    const std::string resource = firstDocument(loadFromResource());
    // Ownership leaves the unique_ptr only when the resource page loaded; otherwise result stays
    // null and the reset below tears the session down.
    if (imp->load_resource(resource.data(), resource.size()) == 0) result = imp.release();
  }
  // A session that did not come up is disposed by its destructor here.
  imp.reset();

  std::lock_guard lock(g_mutex);
  // A failure after the configuration was read stores null here, so an earlier session is then no
  // longer the current one, unlike after a refused configuration.
  gRezizOdivi = result;
  logger::logI("<API>: save rezizodivi ptr.");
  return result;
}

// The lock covers reading the pointer only; it does not keep the session alive for the caller.
RezizOdivi* get_current_rezizodivi() {
  std::lock_guard lock(g_mutex);
  return gRezizOdivi;
}

void destroy_rezizodivi(RezizOdivi** rezizodivi) {
  {
    // Cleared before the deletion, so that nobody obtains a session being torn down. The lock ends
    // with this block: the delete waits for the worker, and a do_render there that calls
    // get_current_rezizodivi would otherwise block on g_mutex for good.
    std::lock_guard lock(g_mutex);
    gRezizOdivi = nullptr;
  }
  if (auto ocr = Singleton<OcrRebuild>::release()) ocr->deinitOCR();
  logger::logI("<API>: destroy rezizodivi");
  if (!rezizodivi || !*rezizodivi) return;
  delete *rezizodivi;
  *rezizodivi = nullptr;
  logger::logI("<API>: destroy rezizodivi done!");
  logger::flush();
}

}  // namespace rodezi
