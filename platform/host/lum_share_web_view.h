#pragma once
// The knowledge share's document page, which the host shows in a web view of
// its own over the main meeting window's content while the window asks for
// it ("show_lumshare_webview" {"lumshare_webview_show"}). The dev host has no
// web view: it paints the page it would load, the document of the share the
// window reported ("update_share_status" of "start_lum_share", its
// "base64ShareData" being "token|document id|address") and who shares it,
// as a layer over the content below the share bar (the native-layer and
// texture-frame channels), and takes the layer away when the window hides
// the view.
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/host/kept_events.h"

namespace devhost {

class DevHost;
class TextureFramePacer;

class LumShareWebView : public QObject {
 public:
  // The content area of the meeting window: below its 40-pixel title bar and
  // the 32-pixel share bar, above its 52-pixel tool bar, left of the 332-pixel
  // member panel that the meeting opens with.
  static constexpr int kTop = 40 + 32;
  static constexpr int kBottom = 52;
  static constexpr int kRightPanel = 332;
  // Apart from the Lottie, casting and RTC textures.
  static constexpr int64_t kTexture = int64_t{4} << 40;

  // The window's size now, none when the host has no window for the engine;
  // the sharer's name by uid, "" when unknown.
  using SizeOf = std::function<std::optional<std::pair<int, int>>(EngineId)>;
  using NameOf = std::function<std::string(int64_t uid)>;
  LumShareWebView(DevHost& host, SizeOf sizeOf, NameOf nameOf);
  ~LumShareWebView() override;

  // Takes one of the window's messages; the others are ignored.
  void heard(const KeptEvent& message);
  // What is drawn for `engine` now, the address first, in the window's
  // language; empty while the view is hidden.
  std::vector<std::string> lines(EngineId engine) const;

 private:
  struct View;
  void draw(EngineId engine);

  DevHost& host_;
  SizeOf sizeOf_;
  NameOf nameOf_;
  std::unique_ptr<TextureFramePacer> frames_;
  std::map<EngineId, std::unique_ptr<View>> views_;
};

}  // namespace devhost
