#pragma once
// The user's pointer input as the development host hands it to an engine on
// "velacord/window_input": the real host's windows take the user's clicks,
// but here the engines draw off screen, so a host scenario asks for a tap on
// a view of the window by its object name. Each message is one UTF-8
// command, answered "1" when it was carried out and "0" when not:
//   tap NAME   a left click in the middle of the newest shown view of that
//              name, else of the newest shown view's tap target of that name
//              (none shown: "0")
//   shown NAME "1" when a view (or tap target) of that name is shown, as a
//              tap would find it; nothing is clicked
//   type NAME TEXT
//              the keys of TEXT, one after the other, to the newest shown
//              view of that name (the name ends at the first space), or to
//              the child that takes its keyboard focus, as the user's typing
//              would reach a focused field
//   hover NAME the pointer enters the newest shown view of that name (none
//              shown: "0")
//   hold       the window's picture waits (a view stays marked as being
//              sized) until "release", with no limit of its own; holds
//              count, so that two scripts holding one window each release
//              their own
//   release    ends one hold (none held: nothing)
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
// The hidden view that carries the host's hold; the picture waits for its
// release however long the host's scenario plays.
inline constexpr char kWindowInputHoldName[] = "WindowInputHold";
// A view that draws its controls itself names their boxes here, so that a tap
// can find them: a QVariantMap of name -> QRectF in the view's coordinates.
inline constexpr char kTapTargetsProperty[] = "velacordTapTargets";

struct WindowInputCommand {
  enum class Kind { tap, shown, type, hover, hold, release };
  Kind kind = Kind::tap;
  std::string name;  // the view's object name, for a tap, shown, type or hover
  std::string text;  // what `type` types
};

// None for a message that is not one of the commands.
std::optional<WindowInputCommand> windowInputCommandFrom(const char* message, size_t size);

// Answers the channel for the window whose root view is `root`.
void answerWindowInput(channels::BinaryMessenger& messenger, QWidget& root);

// Without a display the offscreen platform's cursor rests at (10, 10), over
// any window near the screen's corner, which then hears a pointer enter that
// no user made (a page that pauses while hovered would never go on). Moves
// that cursor off every screen; a display's pointer is left where it is.
void parkOffscreenPointer();

}  // namespace engine
