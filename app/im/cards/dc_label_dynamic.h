#pragma once
// The view of a card label's plain text: its links shown as links (with the
// title and icon the host recognised, once known), an ellipsis that also
// works across paragraph breaks, and folding behind an expand control whose
// state is a card draft. Beside it the date text of the time selector that
// drops its year when it does not fit.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/cards/text_link_util.h"
#include "app/im/richtext/rich_text.h"

class DynamicCardLogic;
class DCExpandableRichText;

struct LabelDynamicArgs {
  std::string text;
  std::optional<std::string> cardId;
  std::string draftKey;
  std::string textAlign = "left";
  int maxLines = 10000;
  DCTextStyle textStyle;
  bool clip = false;
  DynamicCardLogic* cardLogic = nullptr;
  bool autoFold = false;
  int foldType = 0;
  std::string unfoldText, foldText;
  // Whether the text is folded, held by the label's view state so that it
  // outlives rebuilds of the card; the label's own when none is given.
  std::shared_ptr<bool> folded;
};

class DCLabelDynamic : public DCLiveText {
 public:
  explicit DCLabelDynamic(LabelDynamicArgs args);
  DCRichText content(double width) override;
  const std::vector<Sentence>& sentences() const { return sentences_; }
  bool noLink() const;
  // The text cut after the paragraph that reaches `maxLines`, with "…".
  static std::string ProcessEllipsis(const std::string& text, const DCTextStyle& style,
                                     int maxLines, double width);
  // The width the icons of titled links take.
  double buildWidgetSpanWidth() const;

 private:
  std::vector<DCInlinePiece> pieces(bool withIcons);
  LabelDynamicArgs a_;
  std::vector<Sentence> sentences_;
  std::shared_ptr<DCExpandableRichText> fold_;
};

class OverflowTextWidget {
 public:
  static constexpr uint32_t kValueColor = 0xFF11141A;
  static constexpr uint32_t kPlaceholderColor = 0xFFC8C9CC;
  // "2024-05-06 10:30" becomes "05-06 10:30"; other texts stay as they are.
  static std::string convertDateStringToMonthDay(const std::string& text);
  // The text shown in `width`: without its year when it does not fit on one line.
  static DCRichText build(const std::string& text, double fontSize, bool enabled,
                          bool isPlaceholder, double width);
};
