#pragma once
// The casting window that the host draws itself (--page /WirelessFeMainPage):
// its page shows nothing of its own and only keeps the casting state, so the
// dev host paints what its window would show, from the commands it and the
// page exchange: the box cast to and the boxes added, a box asking for remote
// input and the input it sent, or that nothing is cast. The painting is a
// layer over the page (the native-layer and texture-frame channels), sent
// again after each change, and named by what it shows, so that a scenario's
// picture waits until the window has taken the painting of its state.
#include <QObject>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"

namespace devhost {

class DevHost;
class TextureFramePacer;
class WindowEvents;
class WirelessWindowEvents;

class CastingWindowPicture : public QObject {
 public:
  static constexpr char kPage[] = "/WirelessFeMainPage";
  // The window's size as it opens; the painting is anchored at its top left.
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 680;
  // Apart from the Lottie and RTC textures.
  static constexpr int64_t kTexture = int64_t{3} << 40;
  // The views the painting's layer holds in the window (its names), one for
  // each line that says how far casting has come.
  static constexpr char kNotCastingView[] = "CastingWindowNotCasting";
  static constexpr char kConnectingView[] = "CastingWindowConnecting";
  static constexpr char kCastingView[] = "CastingWindowCasting";
  static constexpr char kCastFailedView[] = "CastingWindowCastFailed";
  // One for each added box showing the cast, or that left it.
  static constexpr char kScreenAddedView[] = "CastingWindowScreenAdded";
  static constexpr char kScreenLeftView[] = "CastingWindowScreenLeft";
  static constexpr char kInputAskedView[] = "CastingWindowInputAsked";
  static constexpr char kInputAllowedView[] = "CastingWindowInputAllowed";
  static constexpr char kInputReceivedView[] = "CastingWindowInputReceived";
  static constexpr char kDriverInstallingView[] = "CastingWindowDriverInstalling";
  static constexpr char kDriverInstalledView[] = "CastingWindowDriverInstalled";
  static constexpr char kDriverFailedView[] = "CastingWindowDriverFailed";

  // Takes over `events`' command hook.
  CastingWindowPicture(DevHost& host, WindowEvents& windows, WirelessWindowEvents& events);
  ~CastingWindowPicture() override;

  // What is drawn for `engine` now, the title first, in the window's
  // language; empty for an engine that is no casting window.
  std::vector<std::string> lines(EngineId engine) const;
  // The names of the layer that paints those lines, in their order (none
  // for the title).
  std::vector<std::string> viewNames(EngineId engine) const;

 private:
  struct Window;
  struct Shown {
    std::vector<std::string> lines;
    std::vector<std::string> views;
  };
  Shown shown(EngineId engine) const;
  void command(EngineId engine, bool fromHost, const std::string& cmd, const std::string& data);
  void draw(EngineId engine);
  // Ends the hold of the window's picture once its first painting is in.
  void releaseOncePainted(EngineId engine);

  DevHost& host_;
  std::unique_ptr<TextureFramePacer> frames_;
  std::map<EngineId, std::unique_ptr<Window>> windows_;
};

}  // namespace devhost
