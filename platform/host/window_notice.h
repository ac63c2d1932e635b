#pragma once
// A notice the dev host lays over one window, for a window that has nothing
// to show as it was opened (the main meeting window without a meeting, the
// incoming-call window without a call): a card centred in the window with
// the notice's lines in the window's language, broken to fit a small
// window (or the part of it the host draws itself), placed once the window's page is ready (the native-layer and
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

// The part of a window a notice lies over: from `left` and `top` to the
// window's right and bottom edges (the part the host draws itself).
struct NoticeArea {
  int left = 0;
  int top = 0;
};

class WindowNotice : public QObject {
 public:
  // The card at most; a smaller window takes one 8 narrower and 8 lower on
  // each side, covering the window's page.
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 150;
  static constexpr int kWindowMargin = 8;
  // Apart from the Lottie, casting, knowledge-share and RTC textures.
  static constexpr int64_t kTexture = int64_t{5} << 40;

  // The window's size now, none when the host has no window for the engine.
  using SizeOf = std::function<std::optional<std::pair<int, int>>(EngineId)>;
  // The lines, title first, for an English window or a Chinese one.
  using LinesOf = std::function<std::vector<std::string>(bool english)>;
  WindowNotice(DevHost& host, WindowEvents& windows, SizeOf sizeOf, LinesOf linesOf);
  ~WindowNotice() override;

  using Area = NoticeArea;
  // Lays the notice over `area` of `engine`'s window once its page is ready.
  void showOver(EngineId engine, Area area = {});
  // What is drawn over `engine` now; empty before its page is ready.
  std::vector<std::string> lines(EngineId engine) const;

  // The card drawn for `lines` (title first) over a window of the size
  // given: each line broken, between words or else between characters, so
  // that none is wider than `textWidth`.
  struct Card {
    int width = 0;
    int height = 0;
    float textLeft = 0;
    float textWidth = 0;
    std::vector<std::string> title;
    std::vector<std::string> body;
  };
  static Card layOut(const std::vector<std::string>& lines, int windowWidth, int windowHeight);
  // Where `card` (laid out for `area`) stands in a window of the size given:
  // its left and top, centred in the area.
  static std::pair<int, int> placed(const Card& card, int windowWidth, int windowHeight, Area area);
  // How wide `text` is drawn in the card's title, or in its body.
  static float titleWidth(const std::string& text);
  static float bodyWidth(const std::string& text);

 private:
  void draw(EngineId engine);

  DevHost& host_;
  SizeOf sizeOf_;
  LinesOf linesOf_;
  std::unique_ptr<TextureFramePacer> frames_;
  std::optional<EngineId> engine_;
  Area area_;
  bool ready_ = false;
};

}  // namespace devhost
