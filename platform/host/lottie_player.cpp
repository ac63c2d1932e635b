/*
 * Turns an engine's request into a running animation: start checks the path and size, loads the
 * animation and keeps it under its engine and view. One shared timer moves the entries on, and
 * flush renders the due frame with rlottie and passes it to the sink once the gate allows. Native
 * layers take the same path and add a message that places the texture over the window. The
 * handlers set up by install hold a plain pointer to the player, so the host and the service must
 * outlive it.
 */
#include "platform/host/lottie_player.h"

#include <rlottie.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/channels/standard_codec.h"
#include "platform/engine/texture_frames.h"
#include "platform/host/card_resources.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"
#include "platform/host/host_api_service.h"
#include "platform/host/texture_frame_pacer.h"

namespace devhost {

// The position starts at frame 0 and stays below the animation's frame count, so it serves as a
// frame index once its fraction is cut off.
struct LottiePlayer::Playing {
  std::unique_ptr<rlottie::Animation> animation;
  std::string path;
  int64_t texture = 0;
  QSize pixels;
  // In the animation's own frames, which run at its own rate.
  double position = 0;
  // Animation frames per tick, which may be a fraction: 24 frames a second over 30 ticks gives
  // 0.8.
  double step = 1;
  // An opening is drawn through once and then held at its last frame.
  bool once = false;
  // Stops the advance only; tick still calls flush, so a last frame the gate held back goes out
  // later.
  bool done = false;
  // The frame at `position` has not gone out yet.
  bool unsent = true;
};

namespace {

// The animations that open a view rather than run while it is up.
bool playsOnce(const QString& path) {
  return path == QLatin1String("images/meeting/waiting_room/waitingroom1.json");
}

}  // namespace

LottiePlayer::LottiePlayer(QString assetRoot, FrameSink sink, FrameGate ready, LayerSink layers)
    : assetRoot_(std::move(assetRoot)),
      sink_(std::move(sink)),
      ready_(std::move(ready)),
      layers_(std::move(layers)) {
  timer_.setInterval(1000 / kTicksPerSecond);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

LottiePlayer::~LottiePlayer() {
  if (!api_) return;
  api_->setEventHandler("start_texture_lottie", nullptr);
  api_->setEventHandler("stop_texture_lottie", nullptr);
  api_->setEventHandler("start_native_lottie", nullptr);
  api_->setEventHandler("stop_native_lottie", nullptr);
}

QString LottiePlayer::defaultAssetRoot() { return QString::fromStdString(appAssetRoot()); }

// The checks come before playing_ is touched, so a refused start leaves an animation already in
// the view running.
std::variant<int64_t, std::string> LottiePlayer::start(EngineId engine, int64_t viewId,
                                                       const std::string& path, double width,
                                                       double height) {
  // Only the bundle's own animations: nothing outside it is read.
  const QString clean = QDir::cleanPath(QString::fromStdString(path));
  // cleanPath folds inner steps first: "a/../../b.json" becomes "../b.json", which the prefix test
  // refuses.
  if (clean.isEmpty() || clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean) ||
      !clean.endsWith(QLatin1String(".json")))
    return "not a bundled animation: " + path;
  // The limit counts texture pixels and the request counts view units, two pixels each, so a
  // view's side may be half the limit.
  const double side = static_cast<double>(engine::kMaxTextureSide) / kScale;
  // NaN compares false with every bound, so the range tests alone would let it through.
  if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > side ||
      height > side)
    return "no size to draw in";
  const QString file = assetRoot_ + "/" + clean;
  if (!QFileInfo(file).isFile()) return "no such animation: " + path;
  auto animation = rlottie::Animation::loadFromFile(file.toStdString());
  // An animation with no frames would also give tick a zero divisor for its wrap-around.
  if (!animation || animation->totalFrame() == 0) return "not a Lottie animation: " + path;

  const auto key = std::make_pair(engine, viewId);
  auto it = playing_.find(key);
  // A new id is used up only for a view not yet playing; ids of stopped views are not handed out
  // again.
  const int64_t texture = it != playing_.end() ? it->second.texture : nextTexture_++;
  Playing playing;
  playing.animation = std::move(animation);
  playing.texture = texture;
  playing.pixels = QSize(static_cast<int>(std::lround(width * kScale)),
                         static_cast<int>(std::lround(height * kScale)));
  const double rate = playing.animation->frameRate();
  playing.step = rate > 0 ? rate / kTicksPerSecond : 1;
  playing.once = playsOnce(clean);
  playing.path = path;
  // The whole entry is replaced, so a restarted view begins again at frame 0 with its frame
  // unsent.
  Playing& stored = playing_.insert_or_assign(key, std::move(playing)).first->second;
  // Sends the first frame before the caller has the id, if the gate allows; otherwise a later tick
  // sends it.
  flush(engine, stored);
  // Starting a running QTimer restarts its interval, which would put off the next tick of the
  // other animations.
  if (!timer_.isActive()) timer_.start();
  return texture;
}

void LottiePlayer::stop(EngineId engine, int64_t viewId) {
  playing_.erase(std::make_pair(engine, viewId));
  if (playing_.empty()) timer_.stop();
}

std::variant<int64_t, std::string> LottiePlayer::startNative(EngineId engine,
                                                             const std::string& path,
                                                             engine::NativeLayer layer) {
  const auto it = playing_.find(std::make_pair(engine, layer.id));
  const QSize pixels(static_cast<int>(std::lround(layer.width * kScale)),
                     static_cast<int>(std::lround(layer.height * kScale)));
  int64_t texture = 0;
  // The path is compared as the caller wrote it; another spelling of the same file starts the
  // animation afresh.
  if (it != playing_.end() && it->second.path == path && it->second.pixels == pixels) {
    texture = it->second.texture;
  } else {
    auto started = start(engine, layer.id, path, layer.width, layer.height);
    if (const auto* why = std::get_if<std::string>(&started)) return *why;
    texture = std::get<int64_t>(started);
  }
  layer.textureId = texture;
  if (layers_) layers_(engine, engine::NativeLayerMessage{layer, false});
  return texture;
}

void LottiePlayer::stopNative(EngineId engine, int64_t viewId) {
  // Looked up before stop erases the entry; a view that is not playing gets no removal message.
  const bool playing = playing_.count(std::make_pair(engine, viewId)) != 0;
  stop(engine, viewId);
  if (playing && layers_)
    layers_(engine, engine::NativeLayerMessage{engine::NativeLayer{viewId}, true});
}

void LottiePlayer::engineGone(EngineId engine) {
  std::erase_if(playing_, [engine](const auto& entry) { return entry.first.first == engine; });
  if (playing_.empty()) timer_.stop();
}

void LottiePlayer::tick() {
  for (auto& [key, playing] : playing_) {
    if (!playing.done) {
      const double frames = static_cast<double>(playing.animation->totalFrame());
      // With 10 frames and step 1, position 8 goes to 9 and the animation is done. Wrapping here
      // would start the opening again.
      if (playing.once && playing.position + playing.step >= frames - 1) {
        // Its last frame goes out once; after it nothing changes.
        playing.position = frames - 1;
        playing.done = true;
      } else {
        // Of 60 frames, position 59 with step 2 goes to 1. The fraction is kept, so the loop does
        // not drift.
        playing.position = std::fmod(playing.position + playing.step, frames);
      }
      // Set even when the previous frame is still unsent: that one is dropped, and flush draws the
      // newest position.
      playing.unsent = true;
    }
    flush(key.first, playing);
  }
}

void LottiePlayer::flush(EngineId engine, Playing& playing) {
  // The gate is asked only when a frame is unsent. If it refuses, unsent stays set for the next
  // tick.
  if (!playing.unsent || (ready_ && !ready_(engine, playing.texture))) return;
  playing.unsent = false;
  // The animation fills its view, as a stretched picture would: drawn at its
  // own proportions, large enough, then scaled to the view.
  size_t ownWidth = 0, ownHeight = 0;
  playing.animation->size(ownWidth, ownHeight);
  QSize drawn = playing.pixels;
  if (ownWidth > 0 && ownHeight > 0) {
    // The larger ratio makes the drawing cover the view both ways: 100 by 100 in 400 by 200 pixels
    // takes k = 4, is drawn 400 by 400 and then squeezed.
    const double k = std::max(playing.pixels.width() / static_cast<double>(ownWidth),
                              playing.pixels.height() / static_cast<double>(ownHeight));
    const double w = std::ceil(ownWidth * k), h = std::ceil(ownHeight * k);
    // An animation of far other proportions is drawn at the view's size.
    if (w <= engine::kMaxTextureSide && h <= engine::kMaxTextureSide)
      drawn = QSize(static_cast<int>(w), static_cast<int>(h));
  }
  QImage frame(drawn, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::transparent);
  // The surface borrows the image's memory and its stride in bytes, so the image must stay in
  // place until renderSync returns.
  rlottie::Surface surface(reinterpret_cast<uint32_t*>(frame.bits()),
                           static_cast<size_t>(frame.width()), static_cast<size_t>(frame.height()),
                           static_cast<size_t>(frame.bytesPerLine()));
  // Cuts off the fraction: position 2.7 draws frame 2.
  playing.animation->renderSync(static_cast<size_t>(playing.position), surface);
  if (drawn != playing.pixels)
    frame = frame.scaled(playing.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // rlottie paints premultiplied colours, while the sink receives straight alpha, converted after
  // the scaling.
  sink_(engine, playing.texture, frame.convertToFormat(QImage::Format_ARGB32));
}

std::unique_ptr<LottiePlayer> LottiePlayer::install(DevHost& host, HostApiService& api) {
  // The sink and the gate must use the same pacer, and a shared pointer keeps their lambdas
  // copyable, as std::function requires.
  auto frames = std::make_shared<TextureFramePacer>();
  auto layers = [&host](EngineId engine, const engine::NativeLayerMessage& message) {
    EngineLink* link = host.engine(engine);
    if (!link) return;
    const auto bytes = channels::StandardMessageCodec().encode(engine::encodeNativeLayer(message));
    link->send(engine::kNativeLayerChannel, bytes.data(), bytes.size(), nullptr);
  };
  auto player = std::make_unique<LottiePlayer>(
      defaultAssetRoot(),
      [&host, frames](EngineId engine, int64_t texture, const QImage& frame) {
        EngineLink* link = host.engine(engine);
        if (!link) return;
        const auto* bits = frame.constBits();
        // Copied because the image is only borrowed for the call; 32-bit rows carry no padding.
        frames->send(*link, engine, texture, frame.width(), frame.height(),
                     std::vector<uint8_t>(bits, bits + frame.sizeInBytes()));
      },
      [frames](EngineId engine, int64_t texture) { return frames->ready(engine, texture); },
      layers);
  LottiePlayer* p = player.get();
  p->api_ = &api;
  const auto params = [](const Front2NAMessage& m) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or(""))).object();
  };
  // The engine names its view in decimal text; anything else names none.
  const auto viewId = [](const QJsonObject& args) -> int64_t {
    bool ok = false;
    // The id 12 sent as a JSON number reads as an empty string and so gives -1, as does "abc"; the
    // text "12" gives 12.
    const qlonglong id = args.value("id").toString().toLongLong(&ok);
    return ok ? id : -1;
  };
  api.setEventHandler("start_texture_lottie", [p, params, viewId](EngineId engine,
                                                                  const Front2NAMessage& m,
                                                                  HostApiService::Completion done) {
    const QJsonObject args = params(m);
    const auto started = p->start(engine, viewId(args), args.value("path").toString().toStdString(),
                                  args.value("width").toDouble(), args.value("height").toDouble());
    if (const auto* texture = std::get_if<int64_t>(&started)) {
      done(channels::EncodableValue(*texture), std::nullopt);
    } else {
      std::fprintf(stderr, "velacord-host: lottie: %s\n", std::get<std::string>(started).c_str());
      done({}, HostApiError{"lottie_unplayable", std::get<std::string>(started), {}});
    }
  });
  api.setEventHandler("stop_texture_lottie",
                      [p, params, viewId](EngineId engine, const Front2NAMessage& m,
                                          HostApiService::Completion done) {
                        p->stop(engine, viewId(params(m)));
                        done({}, std::nullopt);
                      });
  api.setEventHandler(
      "start_native_lottie", [p, params, viewId](EngineId engine, const Front2NAMessage& m,
                                                 HostApiService::Completion done) {
        const QJsonObject args = params(m);
        const QJsonObject rect = args.value("rect").toObject();
        const QJsonObject view = args.value("viewSize").toObject();
        engine::NativeLayer layer;
        layer.id = viewId(args);
        // NaN marks a missing or non-numeric coordinate, so 0 stays a valid place. A missing view
        // size reads as 0 and passes the check below.
        layer.left = rect.value("left").toDouble(std::nan(""));
        layer.top = rect.value("top").toDouble(std::nan(""));
        layer.width = rect.value("width").toDouble(std::nan(""));
        layer.height = rect.value("height").toDouble(std::nan(""));
        layer.viewWidth = view.value("width").toDouble(0);
        layer.viewHeight = view.value("height").toDouble(0);
        for (const QJsonValue edge : args.value("anchor").toArray()) {
          const QString name = edge.toString();
          if (name == "left" || name == "top" || name == "right" || name == "bottom")
            layer.anchor.push_back(name.toStdString());
        }
        if (!std::isfinite(layer.left) || !std::isfinite(layer.top) ||
            !std::isfinite(layer.viewWidth) || !std::isfinite(layer.viewHeight)) {
          done({}, HostApiError{"bad_args", "start_native_lottie: no place in the window", {}});
          return;
        }
        // The size is checked with the animation, as for a texture.
        const auto started =
            p->startNative(engine, args.value("path").toString().toStdString(), std::move(layer));
        if (const auto* why = std::get_if<std::string>(&started)) {
          std::fprintf(stderr, "velacord-host: lottie: %s\n", why->c_str());
          done({}, HostApiError{"lottie_unplayable", *why, {}});
          return;
        }
        // The answer carries no texture id; the engine gets it with the layer message.
        done({}, std::nullopt);
      });
  api.setEventHandler("stop_native_lottie",
                      [p, params, viewId](EngineId engine, const Front2NAMessage& m,
                                          HostApiService::Completion done) {
                        p->stopNative(engine, viewId(params(m)));
                        done({}, std::nullopt);
                      });
  // The timer serves as the connection's context because the player is no QObject; it dies with
  // the player, which ends the connection.
  QObject::connect(&host, &DevHost::engineGone, &p->timer_,
                   [p](qint64 id, const QString&) { p->engineGone(id); });
  return player;
}

}  // namespace devhost
