/*
 * Joins a zoom bar and a zoom container through the main content state, so that neither needs to
 * know the other. A click on the bar calls the state, which reaches the container through the
 * ScaleContainerLink registered with it. The container reports its new scale and limits back to
 * the state, and the bar's listener then brings percentage and buttons up to date in rebuild().
 */
#include "app/meeting/content/share_screen_zoom_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/content/conf_scale_container_widget.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

const QString kImages = QStringLiteral("images/meeting/controlbar/videoconf_controlbar_");

// The name picks four pictures that differ in their suffix: "zoomin" gives zoomin_n, _h, _d and
// _dis. The tip is copied into the hover callback, which outlives this call.
HoverImageButton zoomButton(const QString& name, const std::string& tip, bool enabled,
                            std::function<void()> onTap) {
  HoverImageButton b;
  b.normalImage = kImages + name + "_n.svg";
  b.hoverImage = kImages + name + "_h.svg";
  b.downImage = kImages + name + "_d.svg";
  b.disableImage = kImages + name + "_dis.svg";
  b.enable = enabled;
  b.size = QSizeF(22, 22);
  b.onTap = std::move(onTap);
  b.onHoverRect = [tip](QRectF rect) {
    DesktopChannelManager::instance().showToolTip(tip, rect);
  };
  b.onExit = [] { DesktopChannelManager::instance().hideToolTip(); };
  return b;
}

// The container's side of the content state's registration.
class ScaleContainerLink : public ConfMainContentStateChangeNotifier::ScaleContainer {
 public:
  explicit ScaleContainerLink(ConfScaleContainerWidget* widget) : widget_(widget) {}
  void zoomIn() override {
    if (widget_) widget_->zoomIn();
  }
  void zoomOut() override {
    if (widget_) widget_->zoomOut();
  }
  void resetScale() override {
    if (widget_) widget_->resetScale();
  }

 private:
  // Turns null when the container is destroyed, so a zoom call that arrives later does nothing.
  QPointer<ConfScaleContainerWidget> widget_;
};

}  // namespace

ShareScreenZoomWidget::ShareScreenZoomWidget(
    std::shared_ptr<ConfMainContentStateChangeNotifier> content, bool showScale, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  if (showScale) {
    scale_ = new QLabel(this);
    QFont font = scale_->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Light);
    scale_->setFont(font);
    scale_->setStyleSheet("color: #E2E2E2;");
    scale_->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the buttons in place when the text grows, say from 50% to 100%.
    scale_->setFixedWidth(34);
    row->addWidget(scale_);
  }
  // The buttons keep their distance from what lies before the bar, with or
  // without the percentage.
  row->addSpacing(10);
  const S s;
  // The callbacks only borrow the state: if it is gone, a click does nothing.
  std::weak_ptr<ConfMainContentStateChangeNotifier> weak = content_;
  zoomIn_ = zoomButton("zoomin", s.conf_control_bar_zoomin_tips(), content_->canZoomIn, [weak] {
              if (auto c = weak.lock()) c->zoomInScreenShare();
            }).createState(this);
  zoomOut_ = zoomButton("zoomout", s.conf_control_bar_zoomout_tips(), content_->canZoomOut, [weak] {
               if (auto c = weak.lock()) c->zoomOutScreenShare();
             }).createState(this);
  fit_ = zoomButton("auto", s.conf_control_bar_fitwindow_tips(), content_->canResetScale, [weak] {
           if (auto c = weak.lock()) c->resetScreenShareScale();
         }).createState(this);
  row->addWidget(zoomIn_);
  row->addSpacing(12);
  row->addWidget(zoomOut_);
  row->addSpacing(12);
  row->addWidget(fit_);
  // Fills in the percentage for the first time; the buttons were made with the current flags and
  // are skipped.
  rebuild();
  // alive_ expires as the fields are destroyed, before the QWidget base goes, so a notification in
  // between does not reach a half destroyed bar.
  content_->addListener([alive = std::weak_ptr<bool>(alive_), self = QPointer(this)] {
    if (!alive.expired() && self) self->rebuild();
  });
}

ShareScreenZoomWidget::~ShareScreenZoomWidget() = default;

void ShareScreenZoomWidget::rebuild() {
  if (scale_) {
    // The fraction is cut off, not rounded: a scale of 1.259 shows as 125%.
    scale_->setText(QString::number(static_cast<int64_t>(content_->screenShareScale * 100)) + "%");
  }
  // Each button only when its own flag changed.
  for (auto [button, enabled] : {std::pair{zoomIn_, content_->canZoomIn},
                                 std::pair{zoomOut_, content_->canZoomOut},
                                 std::pair{fit_, content_->canResetScale}}) {
    if (button->widget().enable == enabled) continue;
    // Starts from a copy of the present description, so pictures, tip and callbacks carry over and
    // only the flag differs.
    HoverImageButton next = button->widget();
    next.enable = enabled;
    button->rebuild(std::move(next));
  }
}

// `content` must not be null, as the link is registered with it at once. The container's callbacks
// hold both notifiers weakly and so do not keep them alive.
ConfScaleContainerWidget* makeShareScaleContainer(
    QWidget* child, const std::shared_ptr<ConfMainContentStateChangeNotifier>& content,
    const std::shared_ptr<ConfRezizOdiviStateChangeNotifier>& board, QWidget* parent) {
  std::weak_ptr<ConfMainContentStateChangeNotifier> weakContent = content;
  std::weak_ptr<ConfRezizOdiviStateChangeNotifier> weakBoard = board;
  ConfScaleContainerWidget::Host host;
  host.scaleChanged = [weakContent](bool in, bool out, bool reset, double scale) {
    if (auto c = weakContent.lock()) c->screenShareScaleChanged(in, out, reset, scale);
  };
  // A null or expired board counts as not drawing.
  host.drawingEnabled = [weakBoard] {
    auto b = weakBoard.lock();
    return b && b->drawingEnable();
  };
  host.boardAllowsDrawing = [] { return ZelkRezizOdiviWrapper::instance().render.allowDrawing(); };
  auto* widget = new ConfScaleContainerWidget(child, std::move(host), parent);
  // Shared with the destroyed handler below, so the address given to unregisterScreenShareWidget()
  // is still that of a living link.
  auto link = std::make_shared<ScaleContainerLink>(widget);
  content->registerScreenShareWidget(link);
  // The link lives as long as the container; its going unregisters it.
  QObject::connect(widget, &QObject::destroyed, [weakContent, link] {
    if (auto c = weakContent.lock()) c->unregisterScreenShareWidget(link.get());
  });
  return widget;
}
