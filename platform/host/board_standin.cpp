#include "platform/host/board_standin.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/channels/standard_codec.h"
#include "platform/host/texture_frame_pacer.h"
#include "platform/metal/metal.h"
#include "rezizodivi/api/rezizodivi.h"

namespace devhost {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

constexpr char kBoardChannel[] = "front_zkrtc_engine_rezizodivi";
// The largest pixel buffer a board gets (a 4K screen at twice its size).
constexpr int kMaxSide = 8192;
// While the engine still holds the board's last frame, the newest waits this
// long before it is offered again.
constexpr int kFrameRetryMs = 8;
// How long a paste waits for the engine's clipboard text. The board's worker
// thread waits, and the host's thread may itself be waiting for that worker
// (a wheel event), so the wait is bounded: past it the paste pastes nothing.
constexpr int kClipboardWaitMs = 1000;

const EncodableValue* field(const EncodableValue& args, const char* key) {
  const auto* map = args.getIf<EncodableMap>();
  return map ? map->find(EncodableValue(key)) : nullptr;
}

std::optional<double> number(const EncodableValue& args, const char* key) {
  const EncodableValue* v = field(args, key);
  if (!v) return std::nullopt;
  if (v->is<double>()) return v->as<double>();
  if (v->is<int32_t>() || v->is<int64_t>()) return static_cast<double>(v->longValue());
  return std::nullopt;
}

std::optional<std::string> text(const EncodableValue& args, const char* key) {
  const EncodableValue* v = field(args, key);
  if (!v || !v->is<std::string>()) return std::nullopt;
  return v->as<std::string>();
}

bool flag(const EncodableValue& args, const char* key, bool fallback) {
  const EncodableValue* v = field(args, key);
  return v && v->is<bool>() ? v->as<bool>() : fallback;
}

// A window coordinate from the channel: finite and within the largest board.
std::optional<int> coordinate(const EncodableValue& args, const char* key) {
  const auto v = number(args, key);
  if (!v || !std::isfinite(*v) || std::abs(*v) > 4.0 * kMaxSide) return std::nullopt;
  return static_cast<int>(std::lround(*v));
}

// The channel's modifier values (0 none, 1 Shift, 2 Control, 3 Alt, 8 Meta)
// as the view's bits.
rodezi::ModifierKey modifiers(const EncodableValue& args) {
  const auto v = number(args, "modifierKey");
  switch (v ? static_cast<int>(*v) : 0) {
    case 1: return rodezi::kShift;
    case 2: return rodezi::kControl;
    case 3: return rodezi::kOption;
    case 8: return rodezi::kCommand;
    default: return rodezi::kNone;
  }
}

class BadArguments : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

int need(std::optional<int> v, const char* what) {
  if (!v) throw BadArguments(std::string("board call without a usable \"") + what + "\"");
  return *v;
}

// A board side from the channel: a number is required; one outside 1 to the
// largest side gives 0, which the caller refuses.
int side(const EncodableValue& args, const char* key) {
  const auto v = number(args, key);
  if (!v || std::isnan(*v)) throw BadArguments(std::string("board call without a usable \"") + key + "\"");
  return *v >= 1 && *v <= kMaxSide ? static_cast<int>(std::lround(*v)) : 0;
}

}  // namespace

// The library keeps the window callbacks of the last attached window for the
// whole process, past the session they came with, and a later session calls
// them before its own window is attached. They reach the board through this
// router, which outlives every board and knows the one that is alive.
struct BoardStandin::WindowRouter {
  std::mutex lock;
  Board* current = nullptr;  // guarded by `lock`

  static WindowRouter& instance() {
    static WindowRouter router;
    return router;
  }
  template <typename F>
  static void withBoard(F&& f) {
    WindowRouter& r = instance();
    std::lock_guard guard(r.lock);
    if (r.current) f(*r.current);
  }
};

// One session with what the host keeps for it. The library calls back on its
// own threads; everything that reaches the engine is moved to the host's
// thread through `context`, which drops what is still queued once it is gone.
// The engine's answer to one paste, awaited on the board's worker thread.
struct ClipboardAsk {
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;               // guarded by `lock`
  std::optional<std::string> text;  // guarded by `lock`

  void finish(std::optional<std::string> answer) {
    {
      std::lock_guard guard(lock);
      if (done) return;
      done = true;
      text = std::move(answer);
    }
    answered.notify_all();
  }
};

struct BoardStandin::Board : rodezi::RezizOdiviCallback {
  BoardStandin* owner = nullptr;
  EngineId engine = 0;
  int64_t texture = 0;
  rodezi::RezizOdivi* session = nullptr;
  rodezi::WindowEventDelegator* delegator = nullptr;
  // The view's pixel buffer; the view replaces it on a resize, on its worker
  // thread, which is also the thread of do_render.
  metal::CVPixelBufferRef slot = nullptr;
  rodezi::WindowEventIO io;
  // The window's size as last given; the view resizes its buffer itself.
  std::pair<int, int> size;
  // The canvas size the engine asked for before the window was there: the
  // engine sends it when it lays the board out, which can come first, and
  // does not send it again, so the window takes it once it is attached.
  std::optional<std::pair<int, int>> sizeBeforeWindow;
  std::unique_ptr<QObject> context = std::make_unique<QObject>();
  TextureFramePacer frames;

  std::mutex lock;  // guards `pending`
  struct Frame {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
  };
  std::optional<Frame> pending;
  std::pair<int, int> painted{0, 0};  // the size of the last picture painted
  bool flushQueued = false;  // host thread only
  // The host's own board keeps its newest picture instead of sending it.
  bool hostOwned = false;
  std::optional<Frame> shown;  // host thread only
  // The paste waiting for the engine; guarded by the router's lock.
  std::shared_ptr<ClipboardAsk> clipboardAsk;

  ~Board() {
    {
      std::lock_guard guard(WindowRouter::instance().lock);
      if (WindowRouter::instance().current == this) WindowRouter::instance().current = nullptr;
      // A paste still waiting gets nothing: the session's worker must be free
      // to end, and the engine's answer would find no board.
      if (clipboardAsk) clipboardAsk->finish(std::nullopt);
    }
    // The session's threads end first, so no callback reads what follows.
    if (session) rodezi::destroy_rezizodivi(&session);
    if (slot) metal::CVPixelBufferRelease(slot);
  }

  // A callback of the library, on the engine's channel, from the host's thread.
  // The host's own board tells the host instead, when it listens.
  void toEngine(std::string method, EncodableValue args = EncodableValue()) {
    QMetaObject::invokeMethod(
        context.get(),
        [this, method = std::move(method), args = std::move(args)] {
          if (hostOwned) {
            if (owner->hostListener_) owner->hostListener_(method, args);
            return;
          }
          channels::BinaryMessenger* link = owner->linkOf_(engine);
          if (link) channels::MethodChannel(link, kBoardChannel).invokeMethod(method, args);
        },
        Qt::QueuedConnection);
  }

  // Asks the engine for its clipboard's text, from the host's thread; the
  // caller holds the router's lock and waits on the answer after releasing it.
  std::shared_ptr<ClipboardAsk> askClipboard() {
    auto ask = std::make_shared<ClipboardAsk>();
    if (clipboardAsk) clipboardAsk->finish(std::nullopt);
    clipboardAsk = ask;
    QMetaObject::invokeMethod(
        context.get(),
        [this, ask] {
          // The host's own board has no engine whose clipboard it could read.
          channels::BinaryMessenger* link = hostOwned ? nullptr : owner->linkOf_(engine);
          if (!link) return ask->finish(std::nullopt);
          channels::MethodChannel::Callbacks answer;
          answer.onSuccess = [ask](const EncodableValue& v) {
            ask->finish(v.is<std::string>() ? std::optional(v.as<std::string>()) : std::nullopt);
          };
          answer.onError = [ask](const channels::MethodError&) { ask->finish(std::nullopt); };
          answer.onNotImplemented = [ask] { ask->finish(std::nullopt); };
          channels::MethodChannel(link, kBoardChannel)
              .invokeMethod("getClipboardTextFn", EncodableValue(), std::move(answer));
        },
        Qt::QueuedConnection);
    return ask;
  }

  void on_content_loaded() override { toEngine("onContentLoaded"); }
  void on_transport_state(const std::string& state) override {
    toEngine("onTransportState", EncodableMap{{"state", state}});
  }
  void on_page_selected(int page) override {
    toEngine("onPageSelected", EncodableMap{{"page", int64_t{page}}});
  }
  void on_page_state(int page, const std::string& state) override {
    toEngine("onPageState", EncodableMap{{"page", int64_t{page}}, {"state", state}});
  }
  void on_master_canvas_coords_changed(int left, int top, int width, int height) override {
    toEngine("onMasterCanvasCoordsChanged",
             EncodableMap{{"x", double(left)},
                          {"y", double(top)},
                          {"width", double(width)},
                          {"height", double(height)}});
  }
  void on_edit_state(bool editing) override {
    toEngine("onEditState", EncodableMap{{"isEdit", editing}});
  }
  void on_graph_recognized(const char* graph) override {
    toEngine("onGraphRecognized", EncodableMap{{"recognizeInfo", std::string(graph ? graph : "")}});
  }

  // Right after a paint, on the worker thread: the picture is copied out
  // while the buffer is locked, and the newest copy waits for the engine.
  void do_render() override {
    metal::CVPixelBufferRef buffer = slot;
    if (!buffer) return;
    Frame frame;
    frame.width = static_cast<int>(metal::CVPixelBufferGetWidth(buffer));
    frame.height = static_cast<int>(metal::CVPixelBufferGetHeight(buffer));
    if (frame.width < 1 || frame.height < 1) return;
    metal::CVPixelBufferLockBaseAddress(buffer, metal::kCVPixelBufferLock_ReadOnly);
    const auto* pixels = static_cast<const uint8_t*>(metal::CVPixelBufferGetBaseAddress(buffer));
    if (pixels)
      frame.bgra.assign(pixels, pixels + static_cast<size_t>(frame.width) * frame.height * 4);
    metal::CVPixelBufferUnlockBaseAddress(buffer, metal::kCVPixelBufferLock_ReadOnly);
    if (frame.bgra.empty()) return;
    {
      std::lock_guard guard(lock);
      painted = {frame.width, frame.height};
      pending = std::move(frame);
    }
    QMetaObject::invokeMethod(context.get(), [this] { flush(); }, Qt::QueuedConnection);
  }

  // On the host's thread: the newest frame goes once the engine has taken
  // the last one.
  void flush() {
    if (hostOwned) {
      std::lock_guard guard(lock);
      if (!pending) return;
      shown = std::move(pending);
      pending.reset();
      ++owner->framesSent_;
      return;
    }
    channels::BinaryMessenger* link = owner->linkOf_(engine);
    if (!link) return;
    if (!frames.ready(engine, texture)) {
      if (flushQueued) return;
      flushQueued = true;
      QTimer::singleShot(kFrameRetryMs, context.get(), [this] {
        flushQueued = false;
        flush();
      });
      return;
    }
    std::optional<Frame> frame;
    {
      std::lock_guard guard(lock);
      frame.swap(pending);
    }
    if (!frame) return;
    if (frames.send(*link, engine, texture, frame->width, frame->height, std::move(frame->bgra)))
      ++owner->framesSent_;
  }
};

BoardStandin::BoardStandin(std::function<channels::BinaryMessenger*(EngineId)> linkOf)
    : linkOf_(std::move(linkOf)) {}

BoardStandin::~BoardStandin() { destroyBoard(); }

EngineId BoardStandin::boardEngine() const { return board_ ? board_->engine : 0; }

int64_t BoardStandin::framesSent() const { return framesSent_; }

int64_t BoardStandin::texture() const { return board_ ? board_->texture : 0; }

bool BoardStandin::hasWindow() const { return board_ && board_->delegator; }

std::pair<int, int> BoardStandin::windowSize() const {
  return hasWindow() ? board_->size : std::pair<int, int>{0, 0};
}

bool BoardStandin::paintsWindowSize() const {
  if (!hasWindow()) return false;
  std::lock_guard guard(board_->lock);
  return board_->painted == board_->size;
}

int BoardStandin::exportContent(const std::string& path) {
  return board_ ? board_->session->export_content(path) : -1;
}

EncodableValue BoardStandin::hostCall(const std::string& method, EncodableMap args) {
  if (!board_) return int64_t{-1};
  try {
    return answer(board_->engine, {method, EncodableValue(std::move(args))});
  } catch (const BadArguments&) {
    return int64_t{-1};
  }
}

int64_t BoardStandin::createBoard(EngineId id, const std::string& config) {
  // The view is given a pixel buffer; a configuration that asks for a
  // native view could not be served, and the library reads the handle by
  // that flag.
  const auto parsed = nlohmann::json::parse(config, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("bIsFrontRender") ||
      !parsed["bIsFrontRender"].is_boolean() || !parsed["bIsFrontRender"].get<bool>()) {
    std::fprintf(stderr, "velacord-host: board refused: it must draw into a pixel buffer\n");
    return -1;
  }
  if (board_ && (board_->engine != id || board_->hostOwned)) {
    if (board_->hostOwned)
      std::fprintf(stderr, "velacord-host: board refused: the user's own board is open\n");
    else
      std::fprintf(stderr, "velacord-host: board refused: engine %lld has the board\n",
                   static_cast<long long>(board_->engine));
    return -1;
  }
  destroyBoard();
  auto board = std::make_unique<Board>();
  board->owner = this;
  board->engine = id;
  try {
    board->session = rodezi::create_rezizodivi(config, board.get());
  } catch (const std::exception& e) {
    // The library reports a value of the wrong kind by throwing.
    std::fprintf(stderr, "velacord-host: board refused its configuration: %s\n", e.what());
    return -1;
  }
  if (!board->session) return -1;
  board->texture = nextTexture_++;
  board_ = std::move(board);
  // The master starts from the template page; a participant waits for the
  // master's content, which the transport brings once it is attached.
  const auto start = parsed.find("startService");
  if (start != parsed.end() && start->is_boolean() && start->get<bool>())
    board_->session->load_content(nullptr, 0);
  return board_->texture;
}

int64_t BoardStandin::attachWindow(Board& b, int w, int h) {
  if (w < 1 || h < 1) return -1;
  rodezi::RezizOdivi& s = *b.session;
  if (b.delegator) s.detach_window();
  b.delegator = nullptr;
  if (b.slot) metal::CVPixelBufferRelease(b.slot);
  b.slot = nullptr;
  const metal::CVPixelBufferAttributes attributes{true};
  metal::CVPixelBufferCreate(nullptr, size_t(w), size_t(h), metal::kCVPixelFormatType_32BGRA,
                             &attributes, &b.slot);
  if (!b.slot) return -1;
  b.io.setInputPosition = [](void*, void*, int x, int y) {
    WindowRouter::withBoard([&](Board& board) {
      board.toEngine("setTextInputPosFn", EncodableMap{{"x", int64_t{x}}, {"y", int64_t{y}}});
    });
  };
  // A paste, on the board's worker thread: the text stays the library's to
  // read until it hands the pointer back.
  b.io.getClipboardText = [](void*) -> const char* {
    std::shared_ptr<ClipboardAsk> ask;
    WindowRouter::withBoard([&](Board& board) { ask = board.askClipboard(); });
    if (!ask) return nullptr;
    std::unique_lock guard(ask->lock);
    ask->answered.wait_for(guard, std::chrono::milliseconds(kClipboardWaitMs),
                           [&] { return ask->done; });
    if (!ask->text) return nullptr;
    thread_local std::string pasted;
    pasted = std::move(*ask->text);
    return pasted.c_str();
  };
  b.io.releaseClipboardText = [](void*, const char** t) {
    if (t) *t = nullptr;
  };
  b.io.setClipboardText = [](void*, const char* t) {
    const std::string copied(t ? t : "");
    WindowRouter::withBoard([&](Board& board) {
      board.toEngine("setClipboardTextFn", EncodableMap{{"text", copied}});
    });
  };
  // A drawing tool shows the board's own cursor instead of the system's.
  b.io.toolActivated = [](void*) {
    WindowRouter::withBoard([](Board& board) { board.toEngine("hideSystemMouseCursorFn"); });
  };
  b.io.toolDeactivated = [](void*) {
    WindowRouter::withBoard([](Board& board) { board.toEngine("showSystemMouseCursorFn"); });
  };
  {
    std::lock_guard guard(WindowRouter::instance().lock);
    WindowRouter::instance().current = &b;
  }
  b.delegator = s.attach_window(&b.slot, &b.io);
  if (!b.delegator) return -1;
  b.size = {w, h};
  b.delegator->onShown();
  if (b.sizeBeforeWindow) {
    b.size = *b.sizeBeforeWindow;
    b.sizeBeforeWindow.reset();
    b.delegator->onResize(b.size.first, b.size.second);
  }
  return 0;
}

int64_t BoardStandin::openHostBoard(const std::string& config, const std::string& url, int width,
                                    int height) {
  if (board_ && !board_->hostOwned) {
    std::fprintf(stderr, "velacord-host: the user's board waits: engine %lld has a board\n",
                 static_cast<long long>(board_->engine));
    return -1;
  }
  closeHostBoard();
  const int64_t texture = createBoard(0, config);
  if (texture < 0) return -1;
  board_->hostOwned = true;
  if (attachWindow(*board_, width, height) != 0) {
    destroyBoard();
    return -1;
  }
  if (!url.empty() && board_->session->attach_transport(url) != 0)
    std::fprintf(stderr, "velacord-host: the user's board did not reach the bus at %s\n",
                 url.c_str());
  return texture;
}

bool BoardStandin::hostOwned() const { return board_ && board_->hostOwned; }

bool BoardStandin::closeHostBoard() {
  if (!hostOwned()) return false;
  destroyBoard();
  return true;
}

bool BoardStandin::hostPicture(int& width, int& height, std::vector<uint8_t>& bgra) const {
  if (!hostOwned() || !board_->shown) return false;
  width = board_->shown->width;
  height = board_->shown->height;
  bgra = board_->shown->bgra;
  return true;
}

void BoardStandin::destroyBoard() { board_.reset(); }

void BoardStandin::engineGone(EngineId id) {
  if (board_ && !board_->hostOwned && board_->engine == id) destroyBoard();
}

void BoardStandin::serve(EngineId id, const uint8_t* message, size_t size,
                         channels::BinaryReply reply) {
  const channels::StandardMethodCodec codec;
  channels::ByteBuffer out;
  try {
    const channels::MethodCall call = codec.decodeMethodCall(message, size);
    out = codec.encodeSuccessEnvelope(answer(id, call));
  } catch (const BadArguments& e) {
    out = codec.encodeErrorEnvelope({"bad-arguments", std::string(e.what()), EncodableValue()});
  } catch (const std::exception& e) {
    out = codec.encodeErrorEnvelope({"board-failed", std::string(e.what()), EncodableValue()});
  }
  if (reply) reply(out.data(), out.size());
}

EncodableValue BoardStandin::answer(EngineId id, const channels::MethodCall& call) {
  const std::string& m = call.method;
  const EncodableValue& a = call.arguments;
  if (m == "createRezizodivi") {
    const auto config = text(a, "config");
    if (!config) throw BadArguments("createRezizodivi without a \"config\" text");
    return createBoard(id, *config);
  }
  if (!board_) return int64_t{-1};
  Board& b = *board_;
  rodezi::RezizOdivi& s = *b.session;
  // The board's life and its window are the creating engine's; the drawing
  // operations come from any engine, as the tool bar's window sends them.
  const bool owner = b.engine == id;
  if (m == "destroyRezizodivi") {
    if (!owner) return int64_t{-1};
    destroyBoard();
    return int64_t{0};
  }
  if (m == "attachTransport") {
    if (!owner) return int64_t{-1};
    return int64_t{s.attach_transport(text(a, "url").value_or(""))};
  }
  if (m == "attachWindow") {
    if (!owner) return int64_t{-1};
    return attachWindow(b, side(a, "width"), side(a, "height"));
  }
  if (m == "command") return int64_t{s.command(text(a, "json").value_or("")) ? -1 : 0};
  if (m == "drawing") {
    s.drawing(text(a, "json").value_or(""));
    return int64_t{0};
  }
  if (m == "erasing") return s.erasing(), int64_t{0};
  if (m == "selecting") return s.selecting(), int64_t{0};
  if (m == "panning") return s.panning(), int64_t{0};
  if (m == "deactivating") return s.deactivating(), int64_t{0};
  if (m == "setPermission") return int64_t{s.set_permission(text(a, "permission").value_or(""))};
  if (m == "toggleGraphRecognizer") {
    const auto delay = number(a, "delay");
    s.toggle_graph_recognizer(flag(a, "enable", false),
                              delay && std::isfinite(*delay) ? static_cast<int>(*delay) : 800);
    return int64_t{0};
  }
  if (m == "exportPageImage") {
    const auto file = text(a, "filename");
    const auto index = number(a, "index");
    // Only a whole path: a relative one would land wherever the host runs.
    if (!file || !index || !QDir::isAbsolutePath(QString::fromStdString(*file))) return int64_t{-1};
    return int64_t{s.export_page_image(static_cast<int>(*index),
                                       QDir::cleanPath(QString::fromStdString(*file)).toStdString(),
                                       flag(a, "keepPanZoom", false))};
  }
  if (m == "getPages") return EncodableValue(s.get_pages());
  if (m == "getCurrentPage") return int64_t{s.get_current_page()};
  if (m == "onResize") {
    const int w = side(a, "width"), h = side(a, "height");
    if (w < 1 || h < 1) return int64_t{-1};
    if (!b.delegator) {
      b.sizeBeforeWindow = std::pair{w, h};
      return int64_t{0};
    }
    b.delegator->onResize(w, h);
    b.size = {w, h};
    return int64_t{0};
  }
  // The rest is the window's input; without a window it is not taken.
  if (!b.delegator) return int64_t{-1};
  rodezi::WindowEventDelegator& d = *b.delegator;
  if (m == "onMouseMotion") {
    d.onMouseMotion({need(coordinate(a, "x"), "x"), need(coordinate(a, "y"), "y")}, modifiers(a));
    return int64_t{0};
  }
  if (m == "onMouseButton") {
    rodezi::MouseButtonEvent e;
    e.x = need(coordinate(a, "x"), "x");
    e.y = need(coordinate(a, "y"), "y");
    const auto button = number(a, "button"), state = number(a, "state"), clicks = number(a, "clicks");
    e.button = button && *button == 3 ? 3 : 1;
    e.state = state && *state == 1 ? 1 : 0;
    e.clicks = clicks && *clicks >= 1 && *clicks <= 3 ? static_cast<uint8_t>(*clicks) : 1;
    d.onMouseButton(e, modifiers(a));
    return int64_t{0};
  }
  if (m == "onMouseWheel") {
    rodezi::MouseWheelEvent e;
    e.x = need(coordinate(a, "x"), "x");
    e.y = need(coordinate(a, "y"), "y");
    const auto dy = number(a, "dy");
    if (!dy || !std::isfinite(*dy)) throw BadArguments("board call without a usable \"dy\"");
    // Only the sign tells the view the direction.
    e.step = *dy > 0 ? 1 : (*dy < 0 ? -1 : 0);
    d.onMouseWheel(e, modifiers(a));
    return int64_t{0};
  }
  if (m == "onMouseEnter") return d.onMouseEnter(), int64_t{0};
  if (m == "onMouseLeave") return d.onMouseLeave(), int64_t{0};
  if (m == "onKey") {
    const auto key = number(a, "key");
    d.onKey(static_cast<rodezi::Key>(key ? static_cast<int32_t>(*key) : 0), modifiers(a));
    return int64_t{0};
  }
  if (m == "onTextInput") {
    d.onTextInput(text(a, "text").value_or(""));
    return int64_t{0};
  }
  if (m == "onTextEdit") {
    const auto start = number(a, "start"), length = number(a, "length");
    d.onTextEdit(text(a, "text").value_or(""), start ? static_cast<int>(*start) : 0,
                 length ? static_cast<int>(*length) : 0);
    return int64_t{0};
  }
  // A call the plugin does not know did nothing.
  return int64_t{-1};
}

}  // namespace devhost
