#pragma once
// The AI notes as the dev host shows them in the main meeting window's right
// column: the window keeps that column's space and the host draws the notes
// into it, so the dev host paints a panel there, as a layer over the page,
// from the notes requests the window sends (NotePanelEvents): the heading and
// the items the window located, newest first, or a line saying nothing is
// noted yet. Notes opened in a window of their own are not drawn here, and a
// layout switch to another right panel (or none) takes the notes away.
//
// A locate names its item only by its locate descriptor: a screenshot by
// its number (its time comes with the new-item notice before it), the
// summary before one joined by the summary's number, a to-do or key point by
// its segment and content id. The text of a to-do or key point is read from
// the window's minutes, as the host reads them ("getAllAIGCList"); one that
// is not there is not drawn.
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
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

  // Reads an engine's whole minutes and hands them to the callback, null
  // when the engine gives none.
  using MinutesReader =
      std::function<void(EngineId engine, std::function<void(const nlohmann::ordered_json&)>)>;

  // Takes over `events`' observer; follows `layout`'s switches when given;
  // without `minutes` no to-do or key point is drawn.
  NotePanelPicture(DevHost& host, NotePanelEvents& events, ToolBarEvents* layout = nullptr,
                   MinutesReader minutes = nullptr);
  ~NotePanelPicture() override;

  // What is drawn for `engine` now, the heading first, in the window's
  // language; empty while its notes are not open in its column.
  std::vector<std::string> lines(EngineId engine) const;
  // How many items `engine`'s notes show as located; 0 while they are closed.
  size_t located(EngineId engine) const;

 private:
  struct Notes;
  void request(const NotePanelEvents::Request& request);
  // Puts the item first, once; false when there is nothing to draw.
  bool locate(EngineId engine, std::string key, std::string text);
  void layoutSwitched(EngineId engine, const std::string& params);
  void draw(EngineId engine);

  DevHost& host_;
  MinutesReader minutes_;
  std::unique_ptr<TextureFramePacer> frames_;
  std::map<EngineId, std::unique_ptr<Notes>> notes_;
};

}  // namespace devhost
