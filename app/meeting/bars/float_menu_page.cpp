/*
 * Holds a menu's body and asks the host for a window frame that fits it. setBody() wraps the body
 * in a MeasureSize, whose reports reach onBodySize(); each new size starts place(), which awaits
 * the placement rule, then sets the frame and activates the float page. The pending property spans
 * that time.
 */
#include "app/meeting/bars/float_menu_page.h"

#include <QEvent>
#include <QPointer>

#include "app/meeting/bars/conf_independent_menu.h"
#include "app/shell/controls/measure_size.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

FloatMenuPage::FloatMenuPage(Placement placement, QWidget* parent)
    : QWidget(parent), placement_(std::move(placement)) {
  setObjectName(QStringLiteral("FloatMenuPage"));
  setAttribute(Qt::WA_TranslucentBackground);
  setPending(true);
}

void FloatMenuPage::setPending(bool pending) { setProperty(kLayoutPendingProperty, pending); }

void FloatMenuPage::setBody(QWidget* body) {
  delete holder_;
  holder_ = nullptr;
  body_ = body;
  if (!body_) {
    setPending(false);
    return;
  }
  // Read before the body is handed to MeasureSize, so the holder starts at the body's own size.
  const QSize size = body_->size();
  auto* measured = new MeasureSize(body_, [this](const QSize& s) { onBodySize(s); }, false, this);
  measured->installEventFilter(this);
  measured->setGeometry(0, 0, size.width(), size.height());
  measured->show();
  holder_ = measured;
  // With a placement the page stays pending until place() ends.
  if (!placement_) setPending(false);
}

bool FloatMenuPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == holder_ && tracksPointer_) {
    if (event->type() == QEvent::Enter) ConfIndependentMenu::mouseInMenuWindow(true);
    if (event->type() == QEvent::Leave) ConfIndependentMenu::mouseInMenuWindow(false);
  }
  return QWidget::eventFilter(watched, event);
}

void FloatMenuPage::onBodySize(QSize size) {
  // A repeated report of the same size asks the host for nothing.
  if (lastSize_ == size) return;
  lastSize_ = size;
  engine::detach(place(this, size));
}

QCoro::Task<> FloatMenuPage::place(QPointer<FloatMenuPage> page, QSize size) {
  // Settled however the placing ends; a refusal of the host goes on to the
  // engine's report.
  struct Settle {
    QPointer<FloatMenuPage> page;
    ~Settle() {
      if (page) page->setPending(false);
    }
  } settle{page};
  if (!page || !page->placement_) co_return;
  const QRectF frame = co_await page->placement_(size);
  // The page can be destroyed while the placement is awaited, so the pointer is tested again
  // before placed_ is written.
  if (!page) co_return;
  page->placed_ = frame;
  auto& channel = DesktopChannelManager::instance();
  WindowFrameRequest request;
  request.left = frame.left();
  request.top = frame.top();
  request.width = frame.width();
  request.height = frame.height();
  co_await channel.setWindowFrameOnScreen(std::move(request));
  co_await channel.activeGlobalFloatPage();
}

FloatMenuPage::Placement FloatMenuPage::centredOn(QPointF origin, ArrowEdge arrowEdge) {
  return [origin, arrowEdge](QSize size) -> QCoro::Task<QRectF> {
    // For an origin of (500, 800) and a body of 200 by 120, the left is 400; the top is 680 with
    // the arrow at the bottom and 800 otherwise.
    const double top =
        arrowEdge == ArrowEdge::bottom ? origin.y() - size.height() : origin.y();
    co_return QRectF(origin.x() - size.width() / 2.0, top, size.width(), size.height());
  };
}
