/*
 * Builds the head picture of a conversation as a small tree of widgets and rebuilds it whole when
 * the conversation or its pictures change. Refreshing calls decorated, which wraps framed, which
 * wraps picture, so the flower lies over the frame and the frame over the head. The picture comes
 * from the first source the conversation offers, with a default head by chat type as the last
 * resort. Update events from the event bus write new paths into the shared conversation and then
 * refresh.
 */
#include "app/shell/controls/round_head_view.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include "app/services/api2_front_impl.h"
#include "app/services/front_events.h"
#include "app/services/log_util.h"
#include "app/shell/controls/image_loader.h"

namespace {

// Indexed by a decimal digit, so it must keep exactly ten entries.
const QColor kGroupColors[] = {0xFFEBBD00, 0xFF81D371, 0xFF5A90FA, 0xFFD384ED, 0xFFF5A348,
                               0xFFFA8080, 0xFF4FCED7, 0xFF7F74F2, 0xFFAAD100, 0xFF52A1F5};

// An absent value and an empty one both give an empty string, so callers need only one test.
QString q(const std::optional<std::string>& s) {
  return s ? QString::fromStdString(*s) : QString();
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

// A still picture from a file, filling w x h.
ImageLoader coverFile(const QString& path, double w, double h) {
  ImageLoader loader = ImageLoader::filePath(path);
  loader.width = w;
  loader.height = h;
  loader.fit = BoxFit::cover;
  loader.showGif = false;
  return loader;
}

// A filled box with something centred on it.
class ColourHead : public QWidget {
 public:
  ColourHead(QColor colour, QString letter, double fontSize, QImage icon, QSizeF iconSize,
             double w, double h, QWidget* parent = nullptr)
      : QWidget(parent),
        colour_(colour),
        letter_(std::move(letter)),
        fontSize_(fontSize),
        icon_(std::move(icon)),
        iconSize_(iconSize) {
    setFixedSize(static_cast<int>(w), static_cast<int>(h));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
    if (!icon_.isNull()) {
      // Centres the icon: a 20 wide icon in a 40 wide head starts at x = 10.
      const QRectF box((width() - iconSize_.width()) / 2, (height() - iconSize_.height()) / 2,
                       iconSize_.width(), iconSize_.height());
      painter.drawImage(box, icon_);
    }
    if (!letter_.isEmpty()) {
      QFont font;
      // Qt requires a pixel size above zero, and the cast can turn a small font size into 0.
      font.setPixelSize(std::max(1, static_cast<int>(fontSize_)));
      font.setWeight(QFont::Normal);
      painter.setFont(font);
      painter.setPen(Qt::white);
      painter.drawText(rect(), Qt::AlignCenter, letter_);
    }
  }

 private:
  QColor colour_;
  QString letter_;
  double fontSize_;
  QImage icon_;
  QSizeF iconSize_;
};

}  // namespace

// Picks the colour by the last decimal digit, so a chat keeps its colour: 12345 takes entry 5. The
// sign of a negative id plays no part.
QColor getGroupTopicDefaultColor(int64_t chatId) {
  const std::string text = std::to_string(chatId);
  const char last = text.back();
  if (last < '0' || last > '9') return QColor(Qt::white);
  return kGroupColors[last - '0'];
}

QString getGroupDisplayNameFirstChar(const QString& displayName,
                                     const std::optional<QString>& filter) {
  const QString trimmed = displayName.trimmed();
  // Splits by grapheme, so an emoji or a letter with combining marks stays whole instead of being
  // cut in the middle of its code units.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
  QStringList characters;
  int start = 0;
  while (finder.toNextBoundary() != -1) {
    characters << trimmed.mid(start, finder.position() - start);
    start = finder.position();
  }
  // With no more than one character there is nothing to choose, and the name is returned as given,
  // spaces included.
  if (characters.size() <= 1) return displayName;
  // The filter is a set of characters to pass over, and only the first position is tested: with
  // "#" as the filter, "#Team" gives "T" but "##A" gives "#".
  if (filter && filter->contains(characters[0])) return characters[1];
  return characters[0];
}

HeadStack::HeadStack(double width, double height, QWidget* parent) : QWidget(parent) {
  setFixedSize(static_cast<int>(width), static_cast<int>(height));
  setAttribute(Qt::WA_TranslucentBackground);
}

// Takes ownership of the layer, centres it and puts it above the earlier ones. The layer must
// already have its final size, since both the position and the mask are computed from it here.
void HeadStack::addLayer(QWidget* layer, std::optional<double> clipRadius) {
  layer->setParent(this);
  layer->move((width() - layer->width()) / 2, (height() - layer->height()) / 2);
  if (clipRadius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, layer->width(), layer->height()), *clipRadius, *clipRadius);
    // A radius of half the width turns a square layer into a circle. The mask also cuts off the
    // layer's own children.
    layer->setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  // Changing the parent hides a widget, so it must be shown explicitly.
  layer->show();
}

RoundHeadView::RoundHeadView(std::shared_ptr<TopConversation> conversation, double width,
                             double height, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  subscription_ = Api2FrontImpl::getEventBus().on<HeadUpdateEvent>(
      [this](const HeadUpdateEvent& e) { onHeadUpdate(e); });
  rebuild(std::move(conversation), width, height);
}

void RoundHeadView::rebuild(std::shared_ptr<TopConversation> conversation, double width,
                            double height) {
  conversation_ = std::move(conversation);
  // Zero stands for the default size of 40, separately for each side.
  width_ = width == 0 ? 40 : width;
  height_ = height == 0 ? 40 : height;
  setFixedSize(static_cast<int>(width_), static_cast<int>(height_));
  refresh();
}

void RoundHeadView::refresh() {
  // Deleting the old root also deletes its layers, which are its children.
  delete content_;
  content_ = decorated();
  content_->setParent(this);
  content_->move((width() - content_->width()) / 2, (height() - content_->height()) / 2);
  content_->show();
}

void RoundHeadView::onHeadUpdate(const HeadUpdateEvent& event) {
  // Both the id and the type must match, so another kind of chat with the same id leaves this head
  // alone.
  if (event.chatId != conversation_->chatId || event.chatType != conversation_->chatType) return;
  if (!isVisible()) return;
  // An empty head path keeps the old one. The two optional paths below work differently: a present
  // but empty string is stored and so clears the old path.
  if (!event.headFilePath.empty()) conversation_->headFilePath = event.headFilePath;
  if (event.honorPhotoFramePath) conversation_->honorPhotoFramePath = event.honorPhotoFramePath;
  if (event.goldenFlowerPath) conversation_->goldenFlowerPath = event.goldenFlowerPath;
  refresh();
}

QWidget* RoundHeadView::decorated() {
  const TopConversation& c = *conversation_;
  // These two types show a plain item picture, without frame, flower or round clipping.
  if (c.chatType == 99 || c.chatType == 101) return picture();
  const QString flower = q(c.goldenFlowerPath);
  // The path decides whether there is a flower at all: if it is empty, the MD5 is not looked at.
  if (flower.isEmpty()) return framed();
  QWidget* overlay = nullptr;
  // A file on disk wins; the MD5 is used only when the path is given but the file is missing.
  if (fileExists(flower)) {
    overlay = coverFile(flower, width_, height_).build();
  } else if (c.goldenFlowerMd5 && !c.goldenFlowerMd5->empty()) {
    ImageLoader loader = ImageLoader::md5Picture(c.chatId, c.chatType, q(c.goldenFlowerMd5),
                                                 "head", width_, height_);
    loader.showGif = false;
    overlay = loader.build();
  }
  // With neither source usable, the framed head is returned without an extra stack around it.
  if (!overlay) return framed();
  auto* stack = new HeadStack(width_, height_);
  stack->addLayer(framed());
  stack->addLayer(overlay);
  return stack;
}

QWidget* RoundHeadView::framed() {
  const TopConversation& c = *conversation_;
  auto* stack = new HeadStack(width_, height_);
  // Only the picture is clipped to the round shape; the frame added after it keeps its full
  // rectangle and may reach into the corners.
  stack->addLayer(picture(), width_ / 2);
  // The order is the reverse of the flower's: the MD5 comes first, and the local file is checked
  // only without one.
  if (c.honorPhotoFrameMd5 && !c.honorPhotoFrameMd5->empty()) {
    ImageLoader loader = ImageLoader::md5Picture(c.chatId, c.chatType, q(c.honorPhotoFrameMd5),
                                                 "head", width_, height_);
    loader.showGif = false;
    stack->addLayer(loader.build());
  } else if (fileExists(q(c.honorPhotoFramePath))) {
    stack->addLayer(coverFile(q(c.honorPhotoFramePath), width_, height_).build());
  }
  return stack;
}

// Tries Base64 data, then the MD5, then the path, and takes the first that is not empty. A source
// that fails leads to the default head, not to the next source.
QWidget* RoundHeadView::picture() {
  const TopConversation& c = *conversation_;
  if (c.chatType == 99 || c.chatType == 101) {
    ImageLoader loader = ImageLoader::fromPath(
        c.chatType == 99 ? "images/head/item_expand.svg" : "images/head/item_collapse.svg", 40, 40);
    loader.showGif = false;
    return loader.build();
  }
  // Builds a new default head on each call, so one closure can serve both as the loading and as
  // the error widget.
  auto fallback = [this] { return defaultHead(); };
  if (c.headBase64 && !c.headBase64->empty()) {
    LogUtil::waring("RoundHeadView", "recive base64");
    const QByteArray text = QByteArray::fromStdString(*c.headBase64);
    // Drops a data-URL prefix, if there is one, by keeping what follows the last comma. A comma is
    // not a Base64 character, so this cannot cut into the data.
    const int comma = text.lastIndexOf(',');
    // Without the abort option, invalid characters would be skipped and damaged text would still
    // yield bytes.
    const auto decoded = QByteArray::fromBase64Encoding(comma >= 0 ? text.mid(comma + 1) : text,
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QImage image;
    // Decoding and picture loading can fail separately; the log line below tells the two apart by
    // testing decoded again.
    if (decoded && image.loadFromData(*decoded)) {
      return new PictureView(image, width_, height_, BoxFit::contain, std::nullopt);
    }
    LogUtil::waring("RoundHeadView", std::string("load base64 head error ") +
                                         (decoded ? "not a picture" : "not Base64 text"));
    return defaultHead();
  }
  if (c.md5 && !c.md5->empty()) {
    ImageLoader loader = ImageLoader::md5Picture(c.chatId, c.chatType, q(c.md5), "head", width_,
                                                 height_);
    loader.showGif = false;
    loader.defaultWidget = fallback;
    loader.errorWidget = fallback;
    return loader.build();
  }
  const QString path = q(c.headFilePath);
  if (path.isEmpty()) return defaultHead();
  // A file or an address, filling the head; the default head stands in while it is missing.
  ImageLoader loader = path.startsWith("http") ? ImageLoader::network(placeholderPath(), path)
                                               : ImageLoader::filePath(path);
  loader.width = width_;
  loader.height = height_;
  loader.fit = BoxFit::cover;
  loader.showGif = false;
  loader.defaultWidget = fallback;
  loader.errorWidget = fallback;
  return loader.build();
}

// Chooses the head by chat type: type 2 shows a letter on the chat's colour, type 6 an icon on
// that colour, and the others a ready-made picture. Types not named here get the online or the
// robot head.
QWidget* RoundHeadView::defaultHead() {
  const TopConversation& c = *conversation_;
  const QColor colour = getGroupTopicDefaultColor(c.chatId);
  if (c.chatType == 2) {
    const QString letter = getGroupDisplayNameFirstChar(
        QString::fromStdString(c.displayName),
        c.headFilterString ? std::optional<QString>(q(c.headFilterString)) : std::nullopt);
    // The letter is half as large as the head is wide, 20 pixels at a width of 40.
    return new ColourHead(colour, letter, width_ / 2, {}, {}, width_, height_);
  }
  if (c.chatType == 6) {
    // The icon is rendered at half the head's size, so a 40 x 40 head gets a 20 x 20 icon with 10
    // free on each side.
    const QSizeF iconSize(width_ / 2, height_ / 2);
    const QImage icon = renderImageFile(resolveImagePath("images/head/ic_default_headicon_topic.svg"),
                                        iconSize.toSize());
    // Passes an empty letter, so the font size of 0 is never used.
    return new ColourHead(colour, {}, 0, icon, iconSize, width_, height_);
  }
  QString asset;
  if (c.chatType == 7) {
    asset = "images/head/default_headicon_public.svg";
  } else if (c.chatType == 10) {
    asset = c.chatId == 1002 ? "images/head/ic_conversation_pa.svg"
                             : "images/head/ic_conversation_assistant.svg";
  } else {
    asset = isRobotImid(c.chatId) ? "images/head/robot_head_default.png"
                                  : "images/head/default_headicon_online.svg";
  }
  ImageLoader loader = ImageLoader::fromPath(asset, width_, height_);
  loader.showGif = false;
  return loader.build();
}

// Names the picture handed to the network loader along with the address. The groups differ from
// defaultHead: types 2 and 6 share one group picture here, and the robot check applies to type 1
// only.
QString RoundHeadView::placeholderPath() const {
  const TopConversation& c = *conversation_;
  switch (c.chatType) {
    case 1:
      return isRobotImid(c.chatId) ? "images/head/robot_head_default.png"
                                   : "images/head/default_headicon_online.png";
    case 2:
    case 6:
      return "images/head/default_headicon_group.png";
    case 7:
      return "images/head/default_headicon_public.png";
    case 10:
      return c.chatId == 1002 ? "images/head/ic_conversation_pa.png"
                              : "images/head/ic_conversation_assistant.png";
    default:
      // Types not listed have no placeholder path, although defaultHead still gives them a
      // picture.
      return "";
  }
}
