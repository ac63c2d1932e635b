/*
 * Builds the widget for one chat message: a line with the sender's head, name and time, and below
 * it the indented message text. The constructor does the whole layout in one pass. The head path
 * is sorted by headKindOf and turned into picture layers by _buildHead, while the text goes from
 * _buildStr through the link span builder into a selectable view. A null message still gets its
 * head line, with name and time empty, but no body. Name and body are both measured against the
 * width passed in, which is then fixed.
 */
#include "app/meeting/extras/im/chat_item.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/meeting/extras/im/chat_message_text.h"
#include "app/meeting/extras/im/conf_link_field_span_builder.h"
#include "app/meeting/extras/im/conf_span_text_view.h"
#include "app/meeting/model/data/conference_message.h"
#include "app/shell/controls/first_frame_image.h"
#include "app/shell/controls/round_head_view.h"

namespace {

// The alpha of 153 out of 255 makes the text 60 % white.
QLabel* headText(const QString& text, int weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(12);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153);"));
  return label;
}

}  // namespace

std::string ChatItem::_buildStr(const ConferenceMessage& message) {
  return chatMessageText(message);
}

ChatItem::HeadKind ChatItem::headKindOf(const std::optional<std::string>& path) {
  if (!path || path->empty()) return HeadKind::defaultHead;
  // Tested before the disk, so an address is never looked up as a file. The prefix matches "https"
  // too.
  if (path->rfind("http", 0) == 0) return HeadKind::network;
  // A directory or a file that does not exist falls through to the default head.
  if (QFileInfo(QString::fromStdString(*path)).isFile()) return HeadKind::file;
  return HeadKind::defaultHead;
}

QWidget* ChatItem::_buildHead(const std::optional<std::string>& path) {
  auto* head = new HeadStack(kHeadSize, kHeadSize, this);
  // The default head lies under the picture, so that an address that
  // cannot be loaded leaves it showing.
  head->addLayer(new FirstFrameImage(ImageSourceRef::asset(kDefaultHead), kHeadSize, kHeadSize,
                                     BoxFit::cover, true),
                 kHeadSize / 2.0);
  // The file and network kinds are returned only for a path that is set and not empty, so both
  // cases may dereference it.
  switch (headKindOf(path)) {
    case HeadKind::file:
      head->addLayer(new FirstFrameImage(ImageSourceRef::file(QString::fromStdString(*path)),
                                         kHeadSize, kHeadSize, BoxFit::cover, true),
                     kHeadSize / 2.0);
      break;
    case HeadKind::network:
      head->addLayer(new FirstFrameImage(ImageSourceRef::network(QString::fromStdString(*path)),
                                         kHeadSize, kHeadSize, BoxFit::cover, false),
                     kHeadSize / 2.0);
      break;
    case HeadKind::defaultHead:
      break;
  }
  return head;
}

ChatItem::ChatItem(std::shared_ptr<const ConferenceMessage> message,
                   std::optional<std::string> headPath, int width, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ChatItem"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* headLine = new QHBoxLayout();
  headLine->setContentsMargins(0, 0, 0, 0);
  headLine->setSpacing(0);
  headLine->addWidget(_buildHead(headPath));
  headLine->addSpacing(7);
  auto* name = headText(QString::fromStdString(message ? message->fromName.value_or("") : ""),
                        300, this);
  // A label guesses by default whether its text is markup; a name such as "<b>Al</b>" must appear
  // as typed.
  name->setTextFormat(Qt::PlainText);
  headLine->addWidget(name, 0);
  headLine->addSpacing(8);
  auto* time = headText(QString::fromStdString(message ? message->getShowTime() : ""), 400, this);
  headLine->addWidget(time);
  headLine->addStretch(1);
  column->addLayout(headLine);
  // One line, cut with an ellipsis, in what the time leaves.
  const int nameRoom = width - kHeadSize - 7 - 8 - time->sizeHint().width();
  // The 7 and 8 taken off above are the two spacings in the head line and have to change with
  // them. Measuring needs the label's final font, which headText has already set. When head,
  // spacings and time use up the width, the room is held at 0 rather than going negative.
  name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideRight, std::max(nameRoom, 0)));
  // Null or empty contents add no body line, so the item is only as tall as its head line.
  if (message && message->msgContents && !message->msgContents->empty()) {
    DCRichText text;
    text.style.fontSize = 13;
    text.style.color = 0xFFFFFFFF;
    text.style.weight = 400;
    text.pieces = ConfLinkFieldSpanBuilder().build(_buildStr(*message), text.style);
    body_ = new ConfSpanTextView(std::move(text), this);
    body_->setSelectable(true);
    const int bodyWidth = std::max(width - kBodyIndent, 0);
    // Sized for the room left after the indent; the stretch added below takes what the text does
    // not use, keeping it at the left.
    body_->setFixedSize(body_->sizeFor(bodyWidth).width(), body_->sizeFor(bodyWidth).height());
    auto* bodyLine = new QHBoxLayout();
    bodyLine->setContentsMargins(kBodyIndent, 0, 0, 0);
    bodyLine->addWidget(body_);
    bodyLine->addStretch(1);
    column->addLayout(bodyLine);
  }
  // The same width the name was cut for and the body measured with; another value would leave both
  // wrong.
  setFixedWidth(width);
}
