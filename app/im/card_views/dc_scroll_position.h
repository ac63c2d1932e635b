#pragma once
// The offset of a scrolled area of a card view, shared between builds of the
// card so that a rebuild keeps where the user scrolled to. Listeners run on
// every change (linked areas follow each other through them); the card view
// that shows the area learns its extent at each layout and lays the card
// out again when the offset moves.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class DCScrollPosition {
 public:
  using Listener = std::function<void(double offset)>;

  double offset() const { return offset_; }
  // How far the area can scroll; none before its first layout.
  std::optional<double> maxExtent() const { return maxExtent_; }
  // Moves to `offset`, clamped to the extent; listeners and the view run
  // only when it changed.
  void jumpTo(double offset);
  // Set at layout: an offset past a shrunk extent is pulled back silently,
  // since the layout that found it already shows the clamped place.
  void setMaxExtent(double extent);

  // Returns an id for `removeListener`.
  int64_t addListener(Listener listener);
  void removeListener(int64_t id);

  // A scroll by the user (one wheel step, one drag of a thumb) starts:
  // start listeners run once, before its first move. `scrollStarted` is for
  // the card view that takes the user's input.
  int64_t addStartListener(std::function<void()> listener);
  void removeStartListener(int64_t id);
  void scrollStarted();
  // Where `jumpTo(offset)` would land.
  double clamped(double offset) const;
  // Set by the card view that shows the area.
  std::function<void()> viewChanged;

 private:
  double offset_ = 0;
  std::optional<double> maxExtent_;
  int64_t nextListener_ = 1;
  std::map<int64_t, Listener> listeners_;
  std::map<int64_t, std::function<void()>> startListeners_;
};
