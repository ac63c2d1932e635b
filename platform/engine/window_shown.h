#pragma once
// The engine's word to the host that its window has drawn its first frame,
// on "velacord/window_shown": one empty message, once. The real host sees
// its windows draw; here the engines draw off screen, so the engine tells
// it. A page's own "page_ready" says more (the page is ready for the host),
// but not every page sends one.
#include <functional>

class QWidget;

namespace channels {
class BinaryMessenger;
}

namespace engine {

inline constexpr char kWindowShownChannel[] = "velacord/window_shown";

// Tells the host once `root`, shown already, has drawn its first frame (in
// the engine's next turn after its window is first exposed, after what the
// page itself put off until then), then runs `then` when given. The
// messenger outlives `root`.
void announceFirstFrame(channels::BinaryMessenger& messenger, QWidget& root,
                        std::function<void()> then = nullptr);

}  // namespace engine
