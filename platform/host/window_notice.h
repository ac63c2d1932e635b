#pragma once
// A notice the dev host lays over one window, for a window that has nothing
// to show as it was opened (the main meeting window without a meeting): a
// card centred in the window with the notice's lines in the window's
// language, placed once the window's page is ready (the native-layer and
// texture-frame channels).
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class TextureFramePacer;
class WindowEvents;

class WindowNotice : public QObject {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 150;
  // Apart from the Lottie, casting, knowledge-share and RTC textures.
  static constexpr int64_t kTexture = int64_t{5} << 40;

  // The window's size now, none when the host has no window for the engine.
  using SizeOf = std::function<std::optional<std::pair<int, int>>(EngineId)>;
  // The lines, title first, for an English window or a Chinese one.
  using LinesOf = std::function<std::vector<std::string>(bool english)>;
  WindowNotice(DevHost& host, WindowEvents& windows, SizeOf sizeOf, LinesOf linesOf);
  ~WindowNotice() override;

  // Lays the notice over `engine`'s window once its page is ready.
  void showOver(EngineId engine);
  // What is drawn over `engine` now; empty before its page is ready.
  std::vector<std::string> lines(EngineId engine) const;

 private:
  void draw(EngineId engine);

  DevHost& host_;
  SizeOf sizeOf_;
  LinesOf linesOf_;
  std::unique_ptr<TextureFramePacer> frames_;
  std::optional<EngineId> engine_;
  bool ready_ = false;
};

}  // namespace devhost
