#include "app/im/panels/zelk_web_context_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/services/convert_utils.h"
#include "app/services/settings_util.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/pointer_region.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

using Json = nlohmann::ordered_json;

namespace {

const QColor kText(0x1F, 0x23, 0x29);
const QColor kLinkBlue(0x33, 0x70, 0xFF);
const QColor kDivider(0xE5, 0xE6, 0xEB);
const QString kImages = QStringLiteral("images/web_context/");

QFont pixelFont(int px) {
  QFont f;
  f.setPixelSize(px);
  return f;
}

class Box : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillPath(path, Qt::white);
    painter.setPen(kDivider);
    painter.drawPath(path);
  }
};

class TitleText : public QWidget {
 public:
  explicit TitleText(QWidget* parent) : QWidget(parent) { setFixedHeight(20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFont f = pixelFont(13);
    painter.setFont(f);
    painter.setPen(kText);
    const QString title = QString::fromStdString(S::maybeOf(this).value_or(S()).web_context_title());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(f).elidedText(title, Qt::ElideRight, width()));
  }
};

// The link's text: blue, cut to one line, underlined while hovered.
class LinkText : public QWidget {
 public:
  LinkText(ZelkWebContextView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setObjectName(QStringLiteral("WebContextLink"));
    setFixedHeight(24);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QFont f = pixelFont(13);
    f.setUnderline(view_.isHovering());
    painter.setFont(f);
    painter.setPen(kLinkBlue);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(f).elidedText(view_.shownLink(), Qt::ElideRight, width()));
  }
  void enterEvent(QEnterEvent*) override {
    view_.setHovering(true);
    const auto& name = view_.webContextModel().link().name;
    if (name && !name->empty()) view_.showToolTip(QString::fromStdString(*name), getWidgetRect(this));
  }
  void leaveEvent(QEvent*) override {
    view_.setHovering(false);
    view_.hideToolTip();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    ZelkWebContextModule& module = view_.webContextModel();
    module.uploadWebContextReport("3");
    engine::detach(SettingsUtil::openUrl(module.link().url));
  }

 private:
  ZelkWebContextView& view_;
};

QWidget* linkIcon(const IdentifyWordsByUrlEntity& link, QWidget* parent) {
  if (link.icon && !link.icon->empty()) {
    // The fetched icon, or the desktop globe when it cannot be fetched or read.
    QWidget* icon = networkImage(
        QString::fromStdString(chooseDimensionForIconUrl(*link.icon)), 12, 12, BoxFit::scaleDown, [] {
          return ImageLoader::asset(QStringLiteral("images/web_context/web_context_lum_desktop.svg"), 12, 12)
              .build();
        },
        parent);
    icon->setFixedSize(12, 12);
    return icon;
  }
  QWidget* icon = ImageLoader::asset(QStringLiteral("images/web_context_lum.png"), 16, 16).build(parent);
  icon->setFixedSize(16, 16);
  return icon;
}

}  // namespace

ZelkWebContextView::ZelkWebContextView(const Json& data, QWidget* parent)
    : QWidget(parent), module_(ZelkWebContextModule::fromRouteData(data)) {
  setObjectName(QStringLiteral("ZelkWebContextView"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  box_ = new Box(this);
  box_->setFixedWidth(kWidth);
  page->addWidget(box_, 0, Qt::AlignTop | Qt::AlignLeft);
  new QVBoxLayout(box_);
  box_->layout()->setContentsMargins(0, 0, 0, 0);
  connect(module_.get(), &ZelkWebContextModule::changed, this, [this] {
    if (!module_->needsRebuild()) return;
    module_->rebuilt();
    QPointer<ZelkWebContextView> self(this);
    engine::post([self] {
      if (self) self->build();
    });
  });
  build();

  // The show report does not wait for the host to name the link: the panel
  // is shown with its url whatever the host answers, or if it never does.
  const auto& name = module_->link().name;
  if (!name || name->empty()) engine::detach(module_->updateIdentifyWordsByUrlEntity());
  module_->uploadWebContextReport();
}

ZelkWebContextView::~ZelkWebContextView() = default;

QString ZelkWebContextView::shownLink() const { return QString::fromStdString(module_->linkText()); }

void ZelkWebContextView::build() {
  ++builds_;
  delete content_;
  content_ = new QWidget(box_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(12, 8, 12, 10);
  column->setSpacing(8);
  const S s = S::maybeOf(this).value_or(S());

  auto* header = new QHBoxLayout();
  header->addWidget(new TitleText(content_), 1);
  HoverImageButton close;
  close.normalImage = kImages + "web_context_close_n.svg";
  close.hoverImage = kImages + "web_context_close_h.svg";
  close.downImage = close.hoverImage;
  close.disableImage = kImages + "web_context_close_d.svg";
  close.size = QSizeF(20, 20);
  ZelkWebContextModule* module = module_.get();
  close.onTap = [module] { module->pop(); };
  close_ = close.createState(content_);
  close_->setObjectName(QStringLiteral("WebContextClose"));
  close_->setFixedSize(20, 20);
  header->addWidget(close_);
  column->addLayout(header);

  auto* divider = new QWidget(content_);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, kDivider);
  divider->setPalette(line);
  column->addWidget(divider);

  auto* row = new QHBoxLayout();
  row->setSpacing(6);
  row->addWidget(linkIcon(module_->link(), content_), 0, Qt::AlignVCenter);
  link_ = new LinkText(*this, content_);
  row->addWidget(link_, 1);
  HoverImageButton send;
  send.normalImage = kImages + "web_context_send_n.svg";
  send.hoverImage = kImages + "web_context_send_h.svg";
  send.downImage = send.hoverImage;
  send.disableImage = kImages + "web_context_send_d.svg";
  send.size = QSizeF(52, 24);
  send.text = QString::fromStdString(s.custom_message_send());
  TextStyle label = HoverImageButton::defaultTextStyle();
  label.color = Qt::white;
  label.font = pixelFont(12);
  send.textStyle = label;
  send.onTap = [module] { module->send(module->link().url); };
  send_ = send.createState(content_);
  send_->setObjectName(QStringLiteral("WebContextSend"));
  send_->setFixedSize(52, 24);
  row->addWidget(send_);
  column->addLayout(row);

  box_->layout()->addWidget(content_);
  content_->show();
}

void ZelkWebContextView::showToolTip(const QString& text, const QRectF& rect) {
  DesktopChannelManager::instance().showToolTip(text.toStdString(), rect);
}

void ZelkWebContextView::hideToolTip() { DesktopChannelManager::instance().hideToolTip(); }

void ZelkWebContextView::setHovering(bool hovering) {
  hovering_ = hovering;
  if (link_) link_->update();
}

void ZelkWebContextView::registerPage() {
  DesktopSovikRouter::setPageBuilder("ZelkWebContextView", [](const Json& arguments) {
    return std::unique_ptr<QWidget>(new ZelkWebContextView(arguments));
  });
}
