#pragma once
// The page of a float menu in the float-page engine: its body at its own
// size in the window's top-left corner; each time the body's size changes
// the window is placed by the page's rule and shown; the pointer's way in
// and out of the body is told to the opener. Until it has a body the page
// is an empty, transparent box that asks for no frame.
#include <qcoro/qcorotask.h>

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/shell/controls/arrow_edge.h"

class FloatMenuPage : public QWidget {
 public:
  // The window's frame on the screen for a body of that size.
  using Placement = std::function<QCoro::Task<QRectF>(QSize size)>;

  // A dynamic property that stays true while the page still waits for its
  // body or its frame; pictures of the window wait for it.
  static constexpr char kLayoutPendingProperty[] = "velacordLayoutPending";

  // Without a placement the window keeps the frame its opener asked for.
  explicit FloatMenuPage(Placement placement = nullptr, QWidget* parent = nullptr);
  void setPlacement(Placement placement) { placement_ = std::move(placement); }
  // Whether the opener hears the pointer's way in and out (it does unless
  // switched off).
  void setTracksPointer(bool tracks) { tracksPointer_ = tracks; }

  // Replaces the body (null: nothing to show, no frame is asked for).
  void setBody(QWidget* body);
  QWidget* body() const { return body_; }
  // The frame asked for last; none before the first.
  const std::optional<QRectF>& placedFrame() const { return placed_; }

  // The menus' usual rule: centred on the origin, hanging below it, or
  // standing on it for the arrow at the bottom; no clamping.
  static Placement centredOn(QPointF origin, ArrowEdge arrowEdge);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onBodySize(QSize size);
  static QCoro::Task<> place(QPointer<FloatMenuPage> page, QSize size);
  void setPending(bool pending);

  Placement placement_;
  QWidget* holder_ = nullptr;
  QWidget* body_ = nullptr;
  std::optional<QSize> lastSize_;
  std::optional<QRectF> placed_;
  bool tracksPointer_ = true;
};
