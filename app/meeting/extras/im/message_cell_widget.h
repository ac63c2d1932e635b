#pragma once
// One chat message floating over the meeting video for a few seconds: the
// sender's name and the message in at most two lines, on a dark
// translucent box. A message without parts shows nothing.
#include <QWidget>
#include <memory>

#include "app/im/richtext/rich_text.h"

class ConferenceMessage;
class ConfSpanTextView;

class _MessageCellWidget : public QWidget {
 public:
  static constexpr uint32_t kNameColor = 0xFFA1C0FF;
  static constexpr uint32_t kBoxColor = 0x8C000000;
  static constexpr int kHorizontalInset = 10;
  static constexpr int kVerticalInset = 4;
  static constexpr double kFaceSize = 20;

  _MessageCellWidget(double maxWidth, std::shared_ptr<const ConferenceMessage> message,
                     QWidget* parent = nullptr);

  // The line's text; no pieces for a message without parts.
  static DCRichText lineOf(const ConferenceMessage& message);
  // "：" follows; past 10 UTF-16 units the first 9 and "...".
  static std::string shownName(const std::string& name);
  QSize sizeHint() const override;
  ConfSpanTextView* textView() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double maxWidth_;
  ConfSpanTextView* text_ = nullptr;
};
