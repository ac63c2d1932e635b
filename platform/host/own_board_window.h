#pragma once
// The user's own board, in a window the host keeps. The app opens only the
// boards of others; when the user starts one, the main meeting window tells
// the host of it ("multimedia_success" with the action "start_rezizodivi"
// and the board's share text), and the host opens it in its board plugin as
// the board's master, on the boards' message bus, then tells that engine
// "white_board_start_success" so that its board state and tool bar follow.
// The user's "cancel_rezizodivi" ends it, and the engine hears
// "white_board_close_success".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/host/engine_id.h"

namespace devhost {

class BoardStandin;

class OwnBoardWindow {
 public:
  // The host's board window: the size of a meeting window's board view.
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  struct Parts {
    BoardStandin* board = nullptr;  // not owned; outlives this
    // The media room's information of a running board and its conference.
    std::function<std::optional<std::pair<int64_t, std::string>>(const std::string& board)>
        boardInfo;
    std::string busUrl;  // the message bus the board joins
    int64_t userUid = 0;
    std::string nickname;  // the user's name on the board
    // A meeting command to an engine.
    std::function<void(EngineId, const std::string& command)> command;
  };

  explicit OwnBoardWindow(Parts parts);

  // One "multimedia_success" of `engine`, with its JSON text. Another
  // action, a board of someone else's, or parameters that do not read
  // change nothing.
  void onShareOutcome(EngineId engine, const std::string& params);
  // The engine is gone: the board it started goes with it, unheard.
  void engineGone(EngineId engine);

  // The open board's id, empty without one; its conference and the engine
  // that started it.
  const std::string& board() const { return board_; }
  int64_t cid() const { return cid_; }
  EngineId engine() const { return engine_; }
  // The user's name on the boards the host opens.
  const std::string& nickname() const { return parts_.nickname; }
  // The board's configuration for the media room's information `info`:
  // drawn into the host's pixel buffer. Throws std::invalid_argument for
  // information without the values the board needs.
  static std::string boardConfig(const std::string& info, const std::string& nickname,
                                 bool annotate);

 private:
  void open(EngineId engine, const std::string& shareData);
  void close(EngineId engine);

  Parts parts_;
  std::string board_;
  int64_t cid_ = 0;
  EngineId engine_ = 0;
};

}  // namespace devhost
