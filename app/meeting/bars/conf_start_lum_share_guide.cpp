/*
 * Fills a guide popup with a title, a close button, a link to the meeting's document and a button
 * that starts sharing. The popup base takes its options and size from the constructor and its
 * content from buildCustomContent(), which places the parts at fixed offsets. Document name and
 * address are read from the current conference, the name when the link is built and the address
 * when it is tapped. Closing and sharing both end in closeCallback and dismiss(), while the link
 * leaves the popup up.
 */
#include "app/meeting/bars/conf_start_lum_share_guide.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/data/business_extra.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/log_util.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/tap_slop.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const QString kGuide = QStringLiteral("images/meeting/guide/");
const QColor kLinkBlue(0x4D, 0x8A, 0xFF);

TextStyle guideText(QColor color = Qt::white) {
  TextStyle s = baseTextStyle(12, 400, color);
  s.font.setFamily(QStringLiteral("PingFang SC"));
  return s;
}

// Null without a current conference or when it carries no extra data. The result points into the
// conference, so callers look it up again at each use and do not store it.
const BusinessExtra* businessExtra() {
  const Conference* current = ConfEngineBase::_getCurrentConf();
  return current && current->businessExtra ? &*current->businessExtra : nullptr;
}

// One line of text, cut with an ellipsis; optionally a link.
class GuideText : public QWidget {
 public:
  GuideText(QString text, TextStyle style, QWidget* parent, std::function<void()> onTap = {})
      : QWidget(parent), text_(std::move(text)), style_(std::move(style)), onTap_(std::move(onTap)) {
    // A callback is what makes the text a link; without one it keeps the normal cursor and leaves
    // presses to QWidget, which passes them on to the parent.
    if (onTap_) setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  QString text_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(style_.font);
    p.setPen(style_.color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(style_.font).elidedText(text_, Qt::ElideRight, width()));
  }
  // A link takes its presses; a tap is one that stays near where it went down.
  void mousePressEvent(QMouseEvent* e) override {
    if (!onTap_ || e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    tap_.press(e->globalPosition());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    tap_.move(e->globalPosition());
    QWidget::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!onTap_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    // A press that TapSlop does not count as a tap, such as one dragged away, ends without calling
    // onTap_.
    if (tap_.release(e->globalPosition()) == TapSlop::Release::tap) onTap_();
  }

 private:
  TextStyle style_;
  std::function<void()> onTap_;
  TapSlop tap_;
};

class Divider : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // An alpha of 26 out of 255 is about a tenth, so the line is a faint white over the background.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 26)); }
};

}  // namespace

ConfStartLumShareGuide::ConfStartLumShareGuide(
    QWidget* context, std::shared_ptr<ConfMainContentStateChangeNotifier> content)
    : ConfGuidePopup(context, ConfGuidePopupStyle::customView,
                     [] {
                       // The base class needs its options before this class's own members exist,
                       // hence a lambda called on the spot.
                       ConfGuidePopupOptions o;
                       o.forceCloseButtonDismiss = true;
                       o.borderRadius = 8;
                       // The same colour at both ends makes the gradient a flat fill.
                       o.gradientColors = std::vector<QColor>{QColor::fromRgba(kColor),
                                                              QColor::fromRgba(kColor)};
                       return o;
                     }()),
      content_(std::move(content)) {
  popupWidth = kSize.width();
  popupHeight = kSize.height();
}

QWidget* ConfStartLumShareGuide::buildCustomContent(QWidget*) {
  // The parent passed in is not used: the box is returned without one, and whoever takes it has to
  // adopt it.
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("ConfStartLumShareGuide"));
  box->setFixedSize(kSize.toSize());
  buildTitle(box)->move(13, 8);
  QWidget* close = buildCloseButton(box);
  // Placed from the right edge by the button's own width, which leaves 14 pixels free beside it.
  close->move(box->width() - 14 - close->width(), 12);
  auto* divider = new Divider(box);
  divider->setGeometry((box->width() - 264) / 2, 32, 264, 1);
  buildLUMLink(box)->move(13, 46);
  QWidget* share = buildShareButton(box);
  // The 24-pixel button at 42 has its middle at 54, and the 18-pixel link at 46 has its middle at
  // 55, so the two read as one line.
  share->move(box->width() - 12 - share->width(), 42);
  return box;
}

QWidget* ConfStartLumShareGuide::buildTitle(QWidget* parent) {
  auto* title = new GuideText(QString::fromStdString(S().start_lum_share_tips()), guideText(), parent);
  title->setObjectName(QStringLiteral("ConfStartLumShareTitle"));
  title->resize(230, 18);
  return title;
}

QWidget* ConfStartLumShareGuide::buildCloseButton(QWidget* parent) {
  HoverImageButton b;
  b.normalImage = b.hoverImage = b.downImage = kGuide + "conf_guide_popup_close.svg";
  b.size = QSizeF(9, 9);
  b.onTap = [this] {
    // closeCallback is optional, and calling an empty std::function would throw. It runs before
    // dismiss().
    if (closeCallback) closeCallback();
    dismiss();
  };
  QWidget* button = b.createState(parent);
  button->setObjectName(QStringLiteral("ConfStartLumShareClose"));
  return button;
}

QWidget* ConfStartLumShareGuide::buildLUMLink(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("ConfStartLumShareLink"));
  // Icon 12, gap 4, name 158: the row is 174 wide and the name starts at 16. The 12-pixel icon
  // sits at 3 to be centred in the height of 18.
  row->resize(12 + 4 + 158, 18);
  HoverImageButton icon;
  icon.normalImage = icon.hoverImage = icon.downImage = kGuide + "conf_start_lumshare_icon.svg";
  icon.size = QSizeF(12, 12);
  QWidget* iconView = icon.createState(row);
  iconView->move(0, 3);
  const BusinessExtra* extra = businessExtra();
  // Without extra data the name is empty, but the link is still built. The name is a copy and does
  // not follow later changes to the conference.
  auto* name = new GuideText(QString::fromStdString(extra ? extra->docName : ""),
                             guideText(kLinkBlue), row, [this] { openDocument(); });
  name->setObjectName(QStringLiteral("ConfStartLumShareDocName"));
  name->setGeometry(16, 0, 158, 18);
  return row;
}

void ConfStartLumShareGuide::openDocument() {
  // Looked up again at the tap, since the conference may have changed since the link was built.
  const BusinessExtra* extra = businessExtra();
  const std::string url = extra ? extra->url : "";
  // The link comes with the meeting from outside: only web pages are opened,
  // and the empty text of a meeting without one, which opens nothing.
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  // A "file" address is refused for its scheme and an "https" one without a host for the missing
  // host, while "HTTPS" in capitals passes. Text that strict parsing rejects fails isValid(). An
  // empty address skips the whole test.
  if (!url.empty() &&
      (!parsed.isValid() || (scheme != "http" && scheme != "https") || parsed.host().isEmpty())) {
    // The log line leaves out the refused address itself.
    LogUtil::waring(kLogTag, "document link not opened: not a web address");
    return;
  }
  // The original text is handed over, not the parsed form.
  engine::detach(DesktopChannelManager::instance().openURL(url));
}

QWidget* ConfStartLumShareGuide::buildShareButton(QWidget* parent) {
  HoverImageButton b;
  b.normalImage = kGuide + "conf_start_lumshare_n.svg";
  b.hoverImage = kGuide + "conf_start_lumshare_h.svg";
  b.downImage = kGuide + "conf_start_lumshare_d.svg";
  b.size = QSizeF(76, 24);
  b.text = QString::fromStdString(S().start_lum_share_button());
  b.textStyle = guideText();
  b.onTap = [this] {
    // Sharing is requested before the popup closes. Without content_ the tap only closes it.
    if (content_) content_->startLumshareByGuide();
    if (closeCallback) closeCallback();
    dismiss();
  };
  QWidget* button = b.createState(parent);
  button->setObjectName(QStringLiteral("ConfStartLumShareStart"));
  return button;
}
