#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

// For a container that takes the presses and the tap itself while what it
// holds still hears the pointer come, move and go over it (held tooltips),
// as every region under the pointer does. The container passes on its own
// enter, move and leave, and says when it made its held views anew.
class HeldPointerRelay {
 public:
  explicit HeldPointerRelay(QWidget* container) : container_(container) {}

  // The pointer came over the container at `at` (its coordinates).
  void enter(QPointF at);
  // The pointer left the container; the innermost held views hear it first.
  void leave();
  // The pointer moved to `at` over the container.
  void move(QPointF at);
  // The held views were made anew: those under the pointer hear it come, as
  // views shown there do.
  void rebuilt();

 private:
  // The held views under `at`, outermost first, those transparent for the
  // mouse included.
  std::vector<QPointer<QWidget>> heldUnder(QPointF at) const;
  // The held views the pointer left hear it leave (innermost first), those
  // it came over hear it enter (outermost first); none is under it while it
  // is away (`at` absent).
  void hover(std::optional<QPointF> at);
  // Every held view under the pointer hears it move from `from` to `at`.
  void moveHeld(QPointF at, QPointF from);

  QWidget* container_;
  std::vector<QPointer<QWidget>> hovered_;
  std::optional<QPointF> pointerAt_;
};
