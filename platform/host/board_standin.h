#pragma once
// The host's rezizodivi plugin ("front_zkrtc_engine_rezizodivi"): the
// engines' board calls drive a session of the rezizodivi library through its
// exported interface. The host owns the pixel buffer the view draws into,
// copies it after each paint and sends it as the frame of the board's texture
// on "velacord_texture_frame"; the engine's pointer, key, text and resize
// calls reach the view's window delegate; the library's callbacks go back to
// the engine on the same channel, and a paste on the board asks the engine
// for its clipboard's text there. The library keeps one session per process,
// so one engine at a time has a board: that engine creates, attaches and
// destroys it and hears its callbacks, while the drawing operations and the
// input may come from any engine (the tool bar's window is one of its own).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"
#include "platform/host/engine_id.h"

namespace devhost {

class BoardStandin {
 public:
  // `linkOf` gives the engine's messenger, or null for an engine that is gone.
  explicit BoardStandin(std::function<channels::BinaryMessenger*(EngineId)> linkOf);
  ~BoardStandin();
  BoardStandin(const BoardStandin&) = delete;
  BoardStandin& operator=(const BoardStandin&) = delete;

  // One call of an engine on the board channel; answered with the plugin's
  // code, or an error envelope for a call that does not decode.
  void serve(EngineId id, const uint8_t* message, size_t size, channels::BinaryReply reply);
  // The engine is gone: its board goes with it.
  void engineGone(EngineId id);

  // The host's own call on the board, as the board's engine would make it:
  // the pointer input the host feeds its window; -1 without a board or for
  // arguments it cannot use.
  channels::EncodableValue hostCall(const std::string& method, channels::EncodableMap args);
  // Whether the board's window is attached, and its size (0 by 0 without).
  bool hasWindow() const;
  std::pair<int, int> windowSize() const;
  // Whether its last picture is of that size: a resize reaches the board a
  // moment after the host asks it, and until then the board still maps the
  // pointer with its old size.
  bool paintsWindowSize() const;
  // The board's content written to `path` as the library exports it; the
  // library's code, -1 without a board.
  int exportContent(const std::string& path);

  // The engine that has the board, 0 for none (and for the host's own).
  EngineId boardEngine() const;
  // The board's texture id, 0 without a board: each board has its own.
  int64_t texture() const;
  // Frames of the board's texture sent so far, or painted in the host's own
  // board window.
  int64_t framesSent() const;

  // The user's own board, which the host keeps in a window of its own (the
  // app opens only the boards of others): made from the configuration text
  // `config`, joined to the message bus at `url`, started from the template
  // page when it is the master, and drawn `width` by `height`. Its callbacks
  // stay in the host; the tool bar's drawing operations reach it as they
  // reach any board. The texture id, or -1 when another engine has a board,
  // the library refuses the configuration or the window cannot be made.
  int64_t openHostBoard(const std::string& config, const std::string& url, int width, int height);
  // Whether the board is the host's own.
  bool hostOwned() const;
  // Ends the host's own board; false, and nothing changes, without one.
  bool closeHostBoard();
  // The last picture the host's own board painted, BGRA rows without gaps;
  // false before its first paint.
  bool hostPicture(int& width, int& height, std::vector<uint8_t>& bgra) const;

  // The callbacks of the host's own board (a method and its arguments as
  // an engine would hear them), on the host's thread; null hears none.
  using HostListener =
      std::function<void(const std::string& method, const channels::EncodableValue& args)>;
  void setHostListener(HostListener listener) { hostListener_ = std::move(listener); }

  // The first texture id a board gets; each later board takes the next.
  static constexpr int64_t kTextureBase = 5000;

 private:
  struct Board;
  struct WindowRouter;
  channels::EncodableValue answer(EngineId id, const channels::MethodCall& call);
  // A session for `id` from `config`; -1 when it is refused.
  int64_t createBoard(EngineId id, const std::string& config);
  // The board's window `w` by `h` over a new pixel buffer; 0 or -1.
  int64_t attachWindow(Board& b, int w, int h);
  void destroyBoard();

  std::function<channels::BinaryMessenger*(EngineId)> linkOf_;
  std::unique_ptr<Board> board_;
  int64_t nextTexture_ = kTextureBase;
  int64_t framesSent_ = 0;
  HostListener hostListener_;
};

}  // namespace devhost
