/*
 * Shows Lottie animations that the host plays, in two ways. One view leaves its area translucent
 * and reports its place in the window whenever a self-renewing timer finds it changed. The other
 * asks the host for a texture, waits in a coroutine for the texture's id and then adds a child
 * that paints its frames. Both send a start request and, from the destructor, a stop with the same
 * view id. An animation's length can also be read straight from its file, without the host.
 */
#include "app/shell/controls/native_lottie.h"

#include <qcoro/qcorotask.h>

#include <QFile>
#include <QPainter>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/services/asset_bundle.h"
#include "app/shell/controls/host_requests.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/channels/encodable_value.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/native_layer.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/engine/window_input.h"

namespace {

using Json = nlohmann::ordered_json;

// The view neither waits for nor reads the host's answer; a failed request
// still reaches the engine's error report.
void sendUnanswered(std::string name, Json params) {
  engine::detach(DesktopChannelManager::instance().sendMessage(std::move(name), std::move(params)));
}

Json rectJson(const QRectF& r) {
  return Json{{"left", r.left()}, {"top", r.top()}, {"width", r.width()}, {"height", r.height()}};
}

}  // namespace

_NativeLottieState* NativeLottie::createState(QWidget* parent) const {
  return new _NativeLottieState(*this, parent);
}

// Takes the length from the file's own fields: ip 0, op 90 and fr 30 give 90 / 30 * 1000 = 3000
// ms. A file that cannot be opened, a missing or non-numeric field, a rate of 0 or an empty range
// gives no value.
std::optional<double> NativeLottie::fileDurationMs(const QString& path) {
  QFile file(AssetBundle::filePath(path));
  if (!path.endsWith(QLatin1String(".json")) || !file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const Json json = bounded_json::parse<Json>(file.readAll().toStdString());
  if (!json.is_object()) return std::nullopt;
  const auto number = [&json](const char* key) -> std::optional<double> {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  const auto in = number("ip"), out = number("op"), rate = number("fr");
  if (!in || !out || !rate || !(*rate > 0) || !(*out > *in)) return std::nullopt;
  const double ms = (*out - *in) / *rate * 1000;
  // A tiny rate can overflow the division to infinity.
  if (!std::isfinite(ms)) return std::nullopt;
  return ms;
}

_NativeLottieState::_NativeLottieState(NativeLottie widget, QWidget* parent)
    : QWidget(parent),
      widget_(std::move(widget)),
      id_(std::to_string(nextViewIdentity())),
      lastRect_(0, 0, 0, 0),
      clock_(ControlClock::current()) {
  setFixedSize(static_cast<int>(widget_.width), static_cast<int>(widget_.height));
  setAttribute(Qt::WA_TranslucentBackground);
  // The host draws the animation in this place: the window's picture waits
  // for its first frame.
  setProperty(engine::kNativeLayerIdProperty, static_cast<qlonglong>(std::stoll(id_)));
  setProperty(engine::kLayoutPendingProperty, true);
  // Forced, so the first request goes out even if the rectangle equals the empty lastRect_.
  scheduleCheck(true);
}

_NativeLottieState::~_NativeLottieState() {
  if (timer_) clock_.cancelTimer(timer_);
  sendUnanswered("stop_native_lottie", Json{{"id", id_}});
}

void _NativeLottieState::scheduleCheck(bool force) {
  timer_ = clock_.startTimer(kFrameMs, [this, force] {
    // Cleared before the update, which arms the next timer and stores its handle here; the
    // destructor cancels the one still pending.
    timer_ = 0;
    _updateNativeLottie(force);
  });
}

QRectF _NativeLottieState::_getWidgetRect() const {
  // In window coordinates, so a move of an ancestor inside the window shows up as a changed
  // rectangle.
  const QPoint topLeft = mapTo(window(), QPoint(0, 0));
  return QRectF(topLeft, QSizeF(width(), height()));
}

void _NativeLottieState::_updateNativeLottie(bool force) {
  const QRectF rect = _getWidgetRect();
  if (force || rect != lastRect_) {
    lastRect_ = rect;
    _syncPositionToNative(rect);
  }
  scheduleCheck(false);
}

// The same start message serves the first request and later moves; the unchanged id ties them to
// one view.
void _NativeLottieState::_syncPositionToNative(const QRectF& rect) {
  Json anchor = Json::array();
  for (const QString& edge : widget_.anchor) anchor.push_back(edge.toStdString());
  const QSize view = window()->size();
  sendUnanswered("start_native_lottie",
                 Json{{"path", widget_.path.toStdString()},
                      {"id", id_},
                      {"anchor", anchor},
                      {"rect", rectJson(rect)},
                      {"viewSize", Json{{"width", static_cast<double>(view.width())},
                                        {"height", static_cast<double>(view.height())}}}});
}

namespace {

// Where the host texture is composed: the host's latest frame of it,
// stretched over the view.
class TextureView : public QWidget {
 public:
  TextureView(int64_t textureId, QWidget* parent) : QWidget(parent), textureId_(textureId) {
    setAttribute(Qt::WA_TranslucentBackground);
    setProperty("textureId", static_cast<qlonglong>(textureId_));
    if (engine::hasDefaultMessenger())
      engine::TextureFrames::instance().serve(engine::defaultMessenger());
    listener_ = engine::TextureFrames::instance().listen([this](int64_t texture) {
      if (texture == textureId_) update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage frame = engine::TextureFrames::instance().frame(textureId_);
    // Until a first frame is there, the view paints nothing.
    if (frame.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), frame);
  }

 private:
  int64_t textureId_;
  std::shared_ptr<engine::TextureFrames::Listener> listener_;
};

// Takes its arguments by value, since the coroutine can outlive the call that starts it. The show
// callback touches the view, so it may run just while the alive flag still exists.
QCoro::Task<void> startTexture(std::weak_ptr<bool> alive, TextureLottie widget, std::string id,
                               std::function<void(int64_t)> show) {
  channels::EncodableValue answer;
  Json params = Json::object();
  params["id"] = id;
  params["path"] = widget.path.toStdString();
  params["width"] = widget.width;
  params["height"] = widget.height;
  answer = co_await DesktopChannelManager::instance().sendMessage("start_texture_lottie",
                                                                  std::move(params));
  // The view may be gone by the time the host answers; without this return, show would use a
  // deleted object.
  if (alive.expired()) co_return;
  // The id may come in either integer width; another kind of answer leaves the view empty.
  if (const auto* i32 = answer.getIf<int32_t>()) {
    show(*i32);
  } else if (const auto* i64 = answer.getIf<int64_t>()) {
    show(*i64);
  }
}

}  // namespace

_TextureLottieState* TextureLottie::createState(QWidget* parent) const {
  return new _TextureLottieState(*this, parent);
}

_TextureLottieState::_TextureLottieState(TextureLottie widget, QWidget* parent)
    : QWidget(parent),
      widget_(std::move(widget)),
      id_(std::to_string(nextViewIdentity())),
      alive_(std::make_shared<bool>(true)) {
  setFixedSize(static_cast<int>(widget_.width), static_cast<int>(widget_.height));
  setAttribute(Qt::WA_TranslucentBackground);
  _startNativeLottie();
}

_TextureLottieState::~_TextureLottieState() {
  // Expires the weak pointer held by a pending startTexture, so a late answer is dropped.
  alive_.reset();
  sendUnanswered("stop_texture_lottie", Json{{"id", id_}, {"path", widget_.path.toStdString()}});
}

void _TextureLottieState::_startNativeLottie() {
  engine::detach(startTexture(alive_, widget_, id_, [this](int64_t texture) {
    textureId_ = texture;
    delete textureView_;
    textureView_ = new TextureView(texture, this);
    // Set once: this view has a fixed size, so the child needs no later resize.
    textureView_->setGeometry(rect());
    textureView_->show();
  }));
}
