#include "app/shell/controls/render_selectable_adapter.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "app/shell/controls/control_theme.h"
#include "app/shell/controls/layer_link.h"
#include "app/shell/controls/selection_registrar.h"
#include "app/shell/controls/selection_utils.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const QPointF kOrigin(0, 0);
const QPointF kFarCorner(kInf, kInf);

// QPointF's own comparison is fuzzy and fails on infinities.
bool samePoint(QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); }
}  // namespace

// Paints the selection over the child; lets the pointer through to it.
class RenderSelectableAdapter::Highlight : public QWidget {
 public:
  explicit Highlight(RenderSelectableAdapter* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!owner_->value().hasSelection()) return;
    QPainter(this).fillRect(rect(), owner_->selectionColor());
  }

 private:
  RenderSelectableAdapter* owner_;
};

RenderSelectableAdapter::RenderSelectableAdapter(const SelectableAdapter& config,
                                                 SelectionRegistrar* registrar, QWidget* parent)
    : QWidget(parent), text_(config.text) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  highlight_ = new Highlight(this);
  setChild(config.child);
  selectionColor_ = colorFor(config);
  repaintListener_ = geometry_.addListener([this] {
    updateHandleLinks();
    update();
    highlight_->update();
  });
  setRegistrar(registrar);
}

RenderSelectableAdapter::~RenderSelectableAdapter() {
  geometry_.dispose();
  startHandle_ = nullptr;
  endHandle_ = nullptr;
  setRegistrar(nullptr);
}

QColor RenderSelectableAdapter::colorFor(const SelectableAdapter& config) const {
  if (config.selectColor) return *config.selectColor;
  return ControlTheme::of(parentWidget() ? parentWidget() : this).textSelectionColor;
}

void RenderSelectableAdapter::updateRenderObject(const SelectableAdapter& config) {
  const QColor color = colorFor(config);
  if (color != selectionColor_) {
    selectionColor_ = color;
    highlight_->update();
  }
  setRegistrar(SelectionRegistrar::of(parentWidget()));
  text_ = config.text;
  if (config.child && config.child != child_) setChild(config.child);
}

void RenderSelectableAdapter::setChild(QWidget* child) {
  if (child_ && child_ != child) {
    layout()->removeWidget(child_);
    child_->hide();
    child_->deleteLater();
  }
  child_ = child;
  if (child) {
    static_cast<QVBoxLayout*>(layout())->addWidget(child);
    setSizePolicy(child->sizePolicy());
  }
  highlight_->raise();
  updateGeometry();
}

void RenderSelectableAdapter::setRegistrar(SelectionRegistrar* registrar) {
  if (registrar == registrar_) return;
  if (registrar_) registrar_->remove(this);
  registrar_ = registrar;
  if (registrar_) registrar_->add(this);
}

QRectF RenderSelectableAdapter::box() const { return QRectF(QPointF(0, 0), QSizeF(size())); }

SelectionResult RenderSelectableAdapter::updateEdge(const SelectionEvent& event, bool isEnd) {
  const QPointF local = mapFromGlobal(event.globalPosition);
  const QPointF adjusted = SelectionUtils::adjustDragOffset(box(), local);
  (isEnd ? endEdge_ : startEdge_) = adjusted;
  return SelectionUtils::getResultBasedOnRect(box(), local);
}

SelectionResult RenderSelectableAdapter::storeExtension(QPointF newEdge, bool isEnd, bool forward) {
  std::optional<QPointF>& edge = isEnd ? endEdge_ : startEdge_;
  const SelectionResult result = samePoint(newEdge, *edge)
                                     ? (forward ? SelectionResult::next : SelectionResult::previous)
                                     : SelectionResult::end;
  edge = newEdge;
  return result;
}

SelectionResult RenderSelectableAdapter::dispatchSelectionEvent(const SelectionEvent& event) {
  SelectionResult result = SelectionResult::none;
  switch (event.type) {
    case SelectionEventType::startEdgeUpdate:
    case SelectionEventType::endEdgeUpdate:
      result = updateEdge(event, event.type == SelectionEventType::endEdgeUpdate);
      break;
    case SelectionEventType::clear:
      startEdge_.reset();
      endEdge_.reset();
      break;
    case SelectionEventType::selectAll:
    case SelectionEventType::selectWord:
    case SelectionEventType::selectParagraph:
      startEdge_ = kOrigin;
      endEdge_ = kFarCorner;
      break;
    case SelectionEventType::granularlyExtendSelection: {
      if (!startEdge_ || !endEdge_) {
        startEdge_ = endEdge_ = event.forward ? kOrigin : kFarCorner;
      }
      result = storeExtension(event.forward ? kFarCorner : kOrigin, event.isEnd, event.forward);
      break;
    }
    case SelectionEventType::directionallyExtendSelection: {
      const double x = mapFromGlobal(QPointF(event.dx, 0)).x();
      const bool forward = event.direction == SelectionExtendDirection::nextLine ||
                           event.direction == SelectionExtendDirection::forward;
      QPointF newEdge;
      if (forward) {
        if (!startEdge_ || !endEdge_) startEdge_ = endEdge_ = kOrigin;
        newEdge = event.direction == SelectionExtendDirection::nextLine || x > width() ? kFarCorner
                                                                                       : kOrigin;
      } else {
        if (!startEdge_ || !endEdge_) startEdge_ = endEdge_ = kFarCorner;
        newEdge = event.direction == SelectionExtendDirection::previousLine || x < 0 ? kOrigin
                                                                                     : kFarCorner;
      }
      result = storeExtension(newEdge, event.isEnd, forward);
      break;
    }
  }
  recomputeGeometry();
  return result;
}

void RenderSelectableAdapter::recomputeGeometry() {
  SelectionGeometry g;
  if (startEdge_ && endEdge_) {
    const double w = width(), h = height();
    const double left = std::max(0.0, std::min(startEdge_->x(), endEdge_->x()));
    const double right = std::min(w, std::max(startEdge_->x(), endEdge_->x()));
    const double top = std::max(0.0, std::min(startEdge_->y(), endEdge_->y()));
    const double bottom = std::min(h, std::max(startEdge_->y(), endEdge_->y()));
    if (right - left > 0 && bottom - top > 0) {
      const SelectionPoint leftPoint{QPointF(0, h), h, TextSelectionHandleType::left};
      const SelectionPoint rightPoint{QPointF(w, h), h, TextSelectionHandleType::right};
      const bool startAfterEnd =
          startEdge_->y() > endEdge_->y() ||
          (startEdge_->y() == endEdge_->y() && startEdge_->x() > endEdge_->x());
      g.status = SelectionStatus::uncollapsed;
      g.selectionRects = {box()};
      g.hasContent = true;
      g.startSelectionPoint = startAfterEnd ? rightPoint : leftPoint;
      g.endSelectionPoint = startAfterEnd ? leftPoint : rightPoint;
    }
  }
  geometry_.setValue(g);
}

std::optional<SelectedContent> RenderSelectableAdapter::getSelectedContent() const {
  if (!value().hasSelection()) return std::nullopt;
  return SelectedContent{text_};
}

std::vector<QRectF> RenderSelectableAdapter::boundingBoxes() const { return {box()}; }

int RenderSelectableAdapter::addListener(std::function<void()> listener) {
  return geometry_.addListener(std::move(listener));
}

void RenderSelectableAdapter::removeListener(int id) { geometry_.removeListener(id); }

void RenderSelectableAdapter::pushHandleLayers(LayerLink* startHandle, LayerLink* endHandle) {
  if (startHandle == startHandle_ && endHandle == endHandle_) return;
  startHandle_ = startHandle;
  endHandle_ = endHandle;
  updateHandleLinks();
  update();
}

QSize RenderSelectableAdapter::sizeHint() const {
  return child_ ? child_->sizeHint() : QSize(0, 0);
}

QSize RenderSelectableAdapter::minimumSizeHint() const {
  return child_ ? child_->minimumSizeHint() : QSize(0, 0);
}

void RenderSelectableAdapter::paintEvent(QPaintEvent*) { updateHandleLinks(); }

// The handles follow the ends of the selection. Done when the geometry or the
// links change as well as on paint: an opaque child keeps Qt from painting the
// adapter itself.
void RenderSelectableAdapter::updateHandleLinks() {
  const SelectionGeometry& g = value();
  if (startHandle_ && g.startSelectionPoint) {
    startHandle_->setLeader(this, g.startSelectionPoint->localPosition);
  }
  if (endHandle_ && g.endSelectionPoint) {
    endHandle_->setLeader(this, g.endSelectionPoint->localPosition);
  }
}

void RenderSelectableAdapter::resizeEvent(QResizeEvent* event) {
  highlight_->setGeometry(rect());
  highlight_->raise();
  QWidget::resizeEvent(event);
}

bool RenderSelectableAdapter::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) setRegistrar(SelectionRegistrar::of(parentWidget()));
  return QWidget::event(event);
}
