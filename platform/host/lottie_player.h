#pragma once
// The engines' Lottie animations as this host plays them: "start_texture_lottie"
// {"id", "path", "width", "height"} loads a bundled animation with rlottie and
// answers the texture id whose frames then come, in a loop, on the texture-frame
// channel, each once the engine has taken the last (a view's opening
// animation plays once and holds its last frame);
// "stop_texture_lottie" {"id"} ends it, and so does the engine's end.
// "start_native_lottie" {"path", "id", "anchor", "rect", "viewSize"} plays
// one the host draws itself above the window: the same frames, and the
// texture's place over the window on the native-layer channel; a repeated
// start of a playing view only moves it. "stop_native_lottie" {"id"} ends it.
// A view's "id" is its identity written in decimal text.
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "platform/engine/native_layer.h"
#include "platform/host/engine_id.h"

class QImage;

namespace rlottie {
class Animation;
}

namespace devhost {

class DevHost;
class HostApiService;

class LottiePlayer {
 public:
  // Frames are drawn at twice the view's size, for sharp high-density screens.
  static constexpr double kScale = 2;
  static constexpr int kTicksPerSecond = 30;
  // Far above the RTC stand-in's stream textures.
  static constexpr int64_t kFirstTexture = int64_t{1} << 40;

  using FrameSink = std::function<void(EngineId, int64_t textureId, const QImage& frame)>;
  // Whether the engine can take the texture's next frame now; without one it
  // always can. An animation whose frame cannot go keeps its time and sends
  // its newest frame once it can.
  using FrameGate = std::function<bool(EngineId, int64_t textureId)>;
  using LayerSink = std::function<void(EngineId, const engine::NativeLayerMessage&)>;

  LottiePlayer(QString assetRoot, FrameSink sink, FrameGate ready = nullptr,
               LayerSink layers = nullptr);
  ~LottiePlayer();
  // Answers the engines' requests of `api` and sends the frames to `host`'s engines.
  static std::unique_ptr<LottiePlayer> install(DevHost& host, HostApiService& api);
  // VELACORD_ASSETS, else the source tree's app/assets.
  static QString defaultAssetRoot();

  // The texture of the animation, with its first frame sent; or why it cannot play.
  // A view that starts again keeps its texture.
  std::variant<int64_t, std::string> start(EngineId engine, int64_t viewId, const std::string& path,
                                           double width, double height);
  void stop(EngineId engine, int64_t viewId);
  // The same for an animation the host draws above the window at `layer`'s
  // place (its texture id is the player's); a view already playing the path
  // at that size is only moved.
  std::variant<int64_t, std::string> startNative(EngineId engine, const std::string& path,
                                                 engine::NativeLayer layer);
  void stopNative(EngineId engine, int64_t viewId);
  void engineGone(EngineId engine);
  // Sends the next frame of every animation playing.
  void tick();
  size_t playing() const { return playing_.size(); }

 private:
  struct Playing;
  // Draws and sends the animation's frame when it has one unsent and the
  // engine can take it.
  void flush(EngineId engine, Playing& playing);

  QString assetRoot_;
  FrameSink sink_;
  FrameGate ready_;
  LayerSink layers_;
  // The requests' handlers go with the player.
  HostApiService* api_ = nullptr;
  std::map<std::pair<EngineId, int64_t>, Playing> playing_;
  int64_t nextTexture_ = kFirstTexture;
  QTimer timer_;
};

}  // namespace devhost
