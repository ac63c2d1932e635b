/*
 * Builds the short line of a floating message and a rounded box that fits around it. The
 * constructor does all the layout once: lineOf turns the parts into pieces, the text view measures
 * them within the allowed width, and the cell is fixed to that size plus its insets. Painting then
 * only fills the box, since the text view is a child that draws itself.
 */
#include "app/meeting/extras/im/message_cell_widget.h"

#include <QPainter>
#include <QPainterPath>

#include "app/im/card_views/dc_view_node.h"
#include "app/meeting/extras/im/chat_message_text.h"
#include "app/meeting/extras/im/conf_span_text_view.h"
#include "app/meeting/model/data/conference_message.h"
#include "app/services/emotions_manager.h"

namespace {

DCTextStyle lineStyle(uint32_t color) {
  DCTextStyle style;
  style.fontSize = 13;
  style.weight = 400;
  style.color = color;
  return style;
}

DCInlinePiece textPiece(std::string text, uint32_t color = 0xFFFFFFFF) {
  DCInlinePiece piece;
  piece.text = std::move(text);
  piece.style = lineStyle(color);
  return piece;
}

// The kinds of emoji for which facePiece prefers the GIF to the PNG.
bool animated(const EmotionItem& item) {
  return item.type == EmotionType::bear || item.type == EmotionType::bearInOffice;
}

DCInlinePiece facePiece(const MessageContentFace& face) {
  const EmotionItemRef item = emotionOfFace(face);
  if (!item) {
    const std::string name = face.faceName.value_or("");
    // A face without a name gives "[/]" here; its id isn't shown.
    return textPiece(name.find('/') != std::string::npos ? "[" + name + "]" : "[/" + name + "]");
  }
  std::string path;
  if (animated(*item) && item->iconGif && !item->iconGif->empty()) {
    path = *item->iconGif;
  } else if (item->iconPng && !item->iconPng->empty()) {
    path = *item->iconPng;
  } else {
    // The catalogue knows the emoji but has no picture to show, so its code stands in as text.
    return textPiece(faceCodeOf(face));
  }
  auto view = std::make_shared<DCViewNode>();
  view->imagePath = path;
  view->imageFit = "cover";
  view->width = _MessageCellWidget::kFaceSize;
  view->height = _MessageCellWidget::kFaceSize;
  DCInlinePiece piece;
  piece.view = std::move(view);
  piece.viewWidth = _MessageCellWidget::kFaceSize;
  piece.viewHeight = _MessageCellWidget::kFaceSize;
  piece.style = lineStyle(0xFFFFFFFF);
  piece.selectionText = faceCodeOf(face);
  return piece;
}

}  // namespace

std::string _MessageCellWidget::shownName(const std::string& name) {
  const QString q = QString::fromStdString(name);
  // Ten units stay whole; eleven become nine and three dots. A character outside the basic plane
  // counts as two.
  if (q.size() <= 10) return name;
  return (q.left(9) + QStringLiteral("...")).toStdString();
}

DCRichText _MessageCellWidget::lineOf(const ConferenceMessage& message) {
  DCRichText text;
  text.maxLines = 2;
  text.style = lineStyle(0xFFFFFFFF);
  // Returning before the name is added leaves no pieces, which the constructor takes as nothing to
  // show.
  if (!message.msgContents || message.msgContents->empty()) return text;
  text.pieces.push_back(textPiece(shownName(message.fromName.value_or("")) + "：", kNameColor));
  for (const auto& part : *message.msgContents) {
    if (!part) continue;
    if (const auto* t = dynamic_cast<const MessageContentText*>(part.get())) {
      text.pieces.push_back(textPiece(t->text.value_or("")));
    } else if (const auto* link = dynamic_cast<const MessageContentLink*>(part.get())) {
      text.pieces.push_back(textPiece(link->urlStr.value_or("")));
    } else if (const auto* face = dynamic_cast<const MessageContentFace*>(part.get())) {
      text.pieces.push_back(facePiece(*face));
    }
  }
  return text;
}

_MessageCellWidget::_MessageCellWidget(double maxWidth,
                                       std::shared_ptr<const ConferenceMessage> message,
                                       QWidget* parent)
    : QWidget(parent), maxWidth_(maxWidth) {
  setObjectName(QStringLiteral("MessageCellWidget"));
  DCRichText line = message ? lineOf(*message) : DCRichText{};
  if (line.pieces.empty()) {
    // text_ stays null on this path, so paintEvent and callers of textView() have to expect null.
    setFixedSize(0, 0);
    return;
  }
  text_ = new ConfSpanTextView(std::move(line), this);
  // The insets come off first: of 344 the text may use 324, and adding 20 back keeps the cell
  // within 344.
  const QSize inner = text_->sizeFor(static_cast<int>(maxWidth_) - 2 * kHorizontalInset);
  text_->setGeometry(kHorizontalInset, kVerticalInset, inner.width(), inner.height());
  setFixedSize(inner.width() + 2 * kHorizontalInset, inner.height() + 2 * kVerticalInset);
}

QSize _MessageCellWidget::sizeHint() const { return size(); }

void _MessageCellWidget::paintEvent(QPaintEvent*) {
  if (!text_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 4, 4);
  // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would drop it and
  // paint an opaque box.
  p.fillPath(box, QColor::fromRgba(kBoxColor));
}
