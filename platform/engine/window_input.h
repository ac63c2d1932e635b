#pragma once
// The user's pointer input as the development host hands it to an engine on
// "velacord/window_input": the real host's windows take the user's clicks,
// but here the engines draw off screen, so a host scenario asks for a tap on
// a view of the window by its object name. Each message is one UTF-8
// command, answered "1" when it was carried out and "0" when not:
//   tap NAME   a left click in the middle of the newest shown view of that
//              name, else of the newest shown view's tap target of that name
//              (none shown: "0")
//   hover NAME the pointer enters the newest shown view of that name (none
//              shown: "0")
//   hold       the window's picture waits (a view stays marked as being
//              sized) until "release"
//   release
#include <cstddef>
#include <optional>
#include <string>

class QWidget;

namespace channels {
class BinaryMessenger;
}

namespace engine {

inline constexpr char kWindowInputChannel[] = "velacord/window_input";
// Longer commands are refused unread.
inline constexpr size_t kMaxWindowInputBytes = 256;
// The property the engine's picture waits on.
inline constexpr char kLayoutPendingProperty[] = "velacordLayoutPending";
// A view that draws its controls itself names their boxes here, so that a tap
// can find them: a QVariantMap of name -> QRectF in the view's coordinates.
inline constexpr char kTapTargetsProperty[] = "velacordTapTargets";

struct WindowInputCommand {
  enum class Kind { tap, hover, hold, release };
  Kind kind = Kind::tap;
  std::string name;  // the view's object name, for a tap or a hover
};

// None for a message that is not one of the commands.
std::optional<WindowInputCommand> windowInputCommandFrom(const char* message, size_t size);

// Answers the channel for the window whose root view is `root`.
void answerWindowInput(channels::BinaryMessenger& messenger, QWidget& root);

}  // namespace engine
