#pragma once
// The AI notes as the dev host shows them in the main meeting window's right
// column: the window keeps that column's space and the host draws the notes
// into it, so the dev host paints a panel there, as a layer over the page,
// from the notes requests the window sends (NotePanelEvents): the heading and
// the items the window located, newest first, or a line saying nothing is
// noted yet. Notes opened in a window of their own are not drawn here, and a
// layout switch to another right panel (or none) takes the notes away.
#include <QObject>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/engine_id.h"
#include "platform/host/note_panel_events.h"

namespace devhost {

class DevHost;
class TextureFramePacer;
class ToolBarEvents;

class NotePanelPicture : public QObject {
 public:
  // The right column: 332 wide at the window's right edge, below the 40-high
  // title bar.
  static constexpr int kWidth = 332;
  static constexpr int kTop = 40;
  // Apart from the Lottie, RTC and casting textures.
  static constexpr int64_t kTexture = int64_t{4} << 40;
  // The newest located items drawn.
  static constexpr size_t kMaxItems = 5;

  // The right panel's code for the notes in a layout switch.
  static constexpr int kNotesPanel = 3;

  // Takes over `events`' observer; follows `layout`'s switches when given.
  NotePanelPicture(DevHost& host, NotePanelEvents& events, ToolBarEvents* layout = nullptr);
  ~NotePanelPicture() override;

  // What is drawn for `engine` now, the heading first, in the window's
  // language; empty while its notes are not open in its column.
  std::vector<std::string> lines(EngineId engine) const;
  // How many items `engine`'s notes show as located; 0 while they are closed.
  size_t located(EngineId engine) const;

 private:
  struct Notes;
  void request(const NotePanelEvents::Request& request);
  void layoutSwitched(EngineId engine, const std::string& params);
  void draw(EngineId engine);

  DevHost& host_;
  std::unique_ptr<TextureFramePacer> frames_;
  std::map<EngineId, std::unique_ptr<Notes>> notes_;
};

}  // namespace devhost
