#include "app/meeting/service/zelk_common_member_head_widget.h"

#include <QFileInfo>
#include <QRegion>

#include "app/shell/controls/first_frame_image.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/image_source.h"
#include "app/shell/controls/zelk_headers.h"

ZelkCommonMemberHeadWidget::ZelkCommonMemberHeadWidget(MemberPtr member, double width,
                                                       double height, bool plainFile,
                                                       QWidget* parent)
    : QWidget(parent), member_(std::move(member)), width_(width), height_(height),
      plainFile_(plainFile) {
  setFixedSize(static_cast<int>(width_), static_cast<int>(height_));
  build();
}

QWidget* ZelkCommonMemberHeadWidget::build() { return buildHeaderWidget(); }

QWidget* ZelkCommonMemberHeadWidget::_defaultHeader() {
  const auto& m = member_;
  if (!m) return zelkPersonDefaultHeader(height_, width_, this);
  const bool room = m->roomInfo || m->plat == "mrlon" || m->plat == "mrlat" || m->plat == "cisco";
  if (room) return zelkSmartRoomHeader(height_, width_, this);
  const QString name = QString::fromStdString(m->_getShowName());
  const QString phone = QString::fromStdString(m->phone.value_or(""));
  if ((m->plat == "pstn" && m->phone && !m->phone->empty()) || m->isAnonymous)
    return zelkPhoneContactHeader(name, phone, 11, height_, width_, false, this);
  if (m->plat == "webim") return zelkPhoneContactHeader(name, phone, 11, height_, width_, true, this);
  return zelkPersonDefaultHeader(height_, width_, this);
}

QWidget* ZelkCommonMemberHeadWidget::buildHeaderWidget() {
  delete content_;
  content_ = nullptr;
  const QString head = member_ && member_->head ? QString::fromStdString(*member_->head) : QString();
  QWidget* view = nullptr;
  if (head.isEmpty()) {
    view = _defaultHeader();
  } else if (QFileInfo(head).isFile()) {
    const QString lower = head.toLower();
    const bool ordinary = plainFile_ || lower.endsWith(".jpg") || lower.endsWith(".png") ||
                          lower.endsWith(".bmp");
    if (ordinary) {
      const QSize size(static_cast<int>(width_), static_cast<int>(height_));
      view = new PictureView(renderImageFile(head, size), width_, height_, BoxFit::cover,
                             std::nullopt, this);
    } else {
      // An animated picture shows only its first frame.
      view = new FirstFrameImage(ImageSourceRef::file(head), width_, height_, BoxFit::cover, true,
                                 this);
    }
  } else if (head.startsWith("http")) {
    ImageLoader loader = ImageLoader::network(std::nullopt, head);
    loader.width = width_;
    loader.height = height_;
    loader.fit = BoxFit::cover;
    // The drawn avatar stands in while the picture loads, and after a failure.
    loader.defaultWidget = [this] { return _defaultHeader(); };
    loader.loadingWidget = [this] { return _defaultHeader(); };
    loader.errorWidget = [this] { return _defaultHeader(); };
    view = loader.build(this);
  } else {
    view = _defaultHeader();
  }
  view->setParent(this);
  view->setGeometry(0, 0, static_cast<int>(width_), static_cast<int>(height_));
  view->show();
  content_ = view;
  setMask(QRegion(rect(), QRegion::Ellipse));
  return view;
}
