#include "platform/navigator/navigator.h"

#include <QLabel>
#include <QResizeEvent>
#include <QStackedLayout>
#include <algorithm>

#include "platform/navigator/framework_errors.h"

namespace nav {
namespace {

QWidget* defaultErrorView(const FrameworkErrorDetails& details) {
  auto* view = new QLabel(errorText(details.error));
  view->setObjectName(QStringLiteral("ErrorView"));
  view->setAlignment(Qt::AlignCenter);
  view->setWordWrap(true);
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(0xd3, 0x2f, 0x2f));
  palette.setColor(QPalette::WindowText, Qt::yellow);
  view->setPalette(palette);
  return view;
}

}  // namespace

Route::Route(RouteSettings settings, std::unique_ptr<QWidget> page, bool dialog)
    : settings_(std::move(settings)), dialog_(dialog) {
  // The builder owns the page until the navigator takes it.
  auto held = std::make_shared<std::unique_ptr<QWidget>>(std::move(page));
  builder_ = [held]() -> QWidget* { return held->release(); };
}

Route::~Route() { delete view_; }

Navigator::Navigator(NavigatorKey key, RouteFactory onGenerateRoute, QWidget* parent)
    : QWidget(parent), key_(std::move(key)), onGenerateRoute_(std::move(onGenerateRoute)) {
  pageHost_ = new QWidget(this);
  pages_ = new QStackedLayout(pageHost_);
  pages_->setContentsMargins(0, 0, 0, 0);
  overlay_ = new QWidget(this);
  overlay_->setObjectName(QStringLiteral("Overlay"));
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay_->setAttribute(Qt::WA_NoSystemBackground);
  key_.attach(this, overlay_);
}

Navigator::~Navigator() {
  // Pages are owned by their routes, not by the layout.
  for (auto& route : routes_) {
    if (route->view_) route->view_->setParent(nullptr);
  }
  routes_.clear();
}

Navigator* Navigator::of(const NavigatorKey& key) {
  return qobject_cast<Navigator*>(key.currentState());
}

std::unique_ptr<Route> Navigator::generate(const std::string& name, std::any arguments) {
  try {
    return onGenerateRoute_ ? onGenerateRoute_(RouteSettings{name, std::move(arguments)}) : nullptr;
  } catch (...) {
    reportFrameworkError(
        {std::current_exception(),
         {},
         QStringLiteral("while generating the route ") + QString::fromStdString(name)});
    return nullptr;
  }
}

bool Navigator::pushNamed(const std::string& name, std::any arguments) {
  auto route = generate(name, std::move(arguments));
  if (!route) return false;
  push(std::move(route));
  return true;
}

bool Navigator::pushNamedAndRemoveUntil(const std::string& name, std::any arguments,
                                        std::function<bool(const Route&)> keep) {
  auto route = generate(name, std::move(arguments));
  if (!route) return false;
  push(std::move(route));
  for (size_t i = routes_.size() - 1; i-- > 0;) {
    if (keep && keep(*routes_[i])) continue;
    if (routes_[i]->view_) pages_->removeWidget(routes_[i]->view_);
    routes_.erase(routes_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  relayout();
  emit routesChanged();
  return true;
}

void Navigator::mount(Route& route) {
  QWidget* view = nullptr;
  try {
    view = route.builder_ ? route.builder_() : nullptr;
  } catch (...) {
    FrameworkErrorDetails details{
        std::current_exception(), {}, QStringLiteral("while building a page")};
    reportFrameworkError(details);
    view = buildErrorView(details);
    if (!view) view = defaultErrorView(details);
  }
  if (!view) view = new QWidget;
  route.view_ = view;
  if (route.dialog_) {
    view->setParent(this);
  } else {
    pages_->addWidget(view);
  }
}

void Navigator::push(std::unique_ptr<Route> route) {
  mount(*route);
  routes_.push_back(std::move(route));
  relayout();
  emit routesChanged();
}

bool Navigator::pop() {
  if (routes_.size() <= 1) return false;
  auto& top = routes_.back();
  if (top->view_ && !top->dialog_) pages_->removeWidget(top->view_);
  routes_.pop_back();
  relayout();
  emit routesChanged();
  return true;
}

bool Navigator::removeRoute(const Route* route) {
  auto it = std::find_if(routes_.begin(), routes_.end(),
                         [route](const auto& r) { return r.get() == route; });
  if (it == routes_.end()) return false;
  if ((*it)->view_ && !(*it)->dialog_) pages_->removeWidget((*it)->view_);
  routes_.erase(it);
  relayout();
  emit routesChanged();
  return true;
}

void Navigator::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void Navigator::relayout() {
  pageHost_->setGeometry(rect());
  overlay_->setGeometry(rect());
  // The top page shows; dialogs above it stay at their own size, centred.
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (!(*it)->dialog_) {
      pages_->setCurrentWidget((*it)->view_);
      break;
    }
  }
  bool aboveTopPage = true;
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    Route& r = **it;
    if (!r.dialog_) {
      aboveTopPage = false;
      continue;
    }
    QWidget* v = r.view_;
    v->setVisible(aboveTopPage);
    v->adjustSize();
    v->move((width() - v->width()) / 2, (height() - v->height()) / 2);
    v->raise();
  }
  overlay_->raise();
}

}  // namespace nav
