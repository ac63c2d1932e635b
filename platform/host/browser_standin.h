#pragma once
// The in-app browser as the dev host keeps it. The host opens a card's
// "open_browser" address in a browser window of its own and tells the card's
// engine when that window opened and when it closed ("dc_browser_event" with
// {"event": "opened"} or {"event": "closed"}), so that the card runs what it
// asked to run then. The dev host has no web view and draws nothing of it:
// its browser window is the host's own record, titled with the address it
// shows, and loads nothing; close() is the window's close.
//
// One browser window per engine, as the engine keeps one listener: an
// address opened while the engine's window is open is loaded in that window
// (its title follows) and the engine hears "opened" again; the window's
// close then tells it "closed" once. The window of an engine that is gone
// closes with it, telling no one.
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/host/engine_id.h"

namespace devhost {

class BrowserStandin : public QObject {
 public:
  struct Window {
    int64_t id = 0;
    EngineId opener = 0;
    // The address loaded last: the window's title, and what it shows.
    std::string address;
    // How many addresses were opened in it.
    int loads = 0;
  };
  // Tells an engine that its browser opened or closed: the event's name.
  using Tell = std::function<void(EngineId engine, const std::string& event)>;

  explicit BrowserStandin(Tell tell);
  ~BrowserStandin() override;

  // Opens `address` for `opener`'s card, in the engine's open window when it
  // has one; the engine hears "opened" in the host's next turn, after the
  // answer to its request. Returns the window's id.
  int64_t open(EngineId opener, const std::string& address);
  // The window's close: false for a window that is not open. Its engine
  // hears "closed", after any "opened" still on its way.
  bool close(int64_t window);
  // The engine is gone: its window closes without a word.
  void openerGone(EngineId opener);

  // The engine's open window, null when it has none.
  const Window* windowOf(EngineId opener) const;

 private:
  void tellLater(EngineId engine, const char* event);

  Tell tell_;
  int64_t lastId_ = 0;
  std::map<EngineId, Window> windows_;
};

}  // namespace devhost
