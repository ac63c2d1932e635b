#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/future.h"
#include "platform/navigator/navigator.h"

// A layer over the whole navigator in one colour, its child centred on it.
class DialogBarrier : public QWidget {
 public:
  DialogBarrier(QWidget* child, QColor color, QWidget* navigator);
  QWidget* child() const { return child_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}

 private:
  QWidget* child_;
  QColor color_;
  QPointer<QWidget> navigator_;
};

// A dialog route whose view closes it with a value. The route answers once:
// with the value it was closed with, or with none when it left the
// navigator another way (popped, or the navigator went away).
template <typename T>
class DialogRoute : public std::enable_shared_from_this<DialogRoute<T>> {
 public:
  using Close = std::function<void(std::optional<T>)>;
  // Builds the view; `close` stays safe to call after the route is gone.
  using Builder = std::function<QWidget*(Close close)>;

  // With a `barrier` colour the view is centred on a layer of that colour
  // over the whole navigator, which takes the pointer from the page below
  // and does not close the route when clicked.
  static std::shared_ptr<DialogRoute> open(nav::Navigator* navigator, Builder builder,
                                           std::optional<QColor> barrier = {}) {
    auto self = std::shared_ptr<DialogRoute>(new DialogRoute);
    self->navigator_ = navigator;
    std::weak_ptr<DialogRoute> weak = self;
    Close close = [weak](std::optional<T> value) {
      if (auto s = weak.lock()) s->close(std::move(value));
    };
    auto route = std::make_unique<nav::Route>(
        nav::RouteSettings{},
        [builder, close, barrier, navigator]() -> QWidget* {
          QWidget* view = builder(close);
          if (!barrier) return view;
          return new DialogBarrier(view, *barrier, navigator);
        },
        /*dialog=*/true);
    self->route_ = route.get();
    // Keeps the route's record alive while it is on screen.
    self->watch_ = QObject::connect(navigator, &nav::Navigator::routesChanged, navigator,
                                    [self] { self->checkStillThere(); });
    self->gone_ = QObject::connect(navigator, &QObject::destroyed, [self] { self->settle({}); });
    navigator->push(std::move(route));
    return self;
  }

  engine::Future<std::optional<T>> result() const { return result_.future(); }
  const nav::Route* route() const { return route_; }

  // Closes this route, whatever lies above it, once. The route goes in a
  // later turn: the press that closes it is still being handled by its view.
  void close(std::optional<T> value) {
    if (closing_ || result_.isCompleted()) return;
    closing_ = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = this->shared_from_this(), value = std::move(value)] {
          // Taken away meanwhile: its record may belong to another route by now.
          if (self->result_.isCompleted()) return;
          self->closed_ = true;
          if (self->navigator_) self->navigator_->removeRoute(self->route_);
          self->settle(value);
        },
        Qt::QueuedConnection);
  }

 private:
  DialogRoute() = default;

  void checkStillThere() {
    if (closed_ || !navigator_) return;
    for (int i = 0; i < navigator_->depth(); ++i) {
      if (navigator_->routeAt(i) == route_) return;
    }
    settle({});
  }
  void settle(std::optional<T> value) {
    QObject::disconnect(watch_);
    QObject::disconnect(gone_);
    result_.complete(std::move(value));
  }

  QPointer<nav::Navigator> navigator_;
  const nav::Route* route_ = nullptr;
  engine::Completer<std::optional<T>> result_;
  QMetaObject::Connection watch_;
  QMetaObject::Connection gone_;
  bool closing_ = false;
  bool closed_ = false;
};
