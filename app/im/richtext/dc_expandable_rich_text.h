#pragma once
// Rich text folded to a number of lines behind an expand control: a link
// under the text that folds and unfolds it (fold type 0), or an overlay at
// its bottom right that only unfolds (fold type 1). Whether it is unfolded
// is a card draft {"read_more": bool}, in memory, so it survives rebuilds.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/richtext/rich_text.h"

class DCExpandableRichText : public DCLiveText {
 public:
  static constexpr uint32_t kOverlayColor = 0xFF4957F2;
  static constexpr uint32_t kLinkColor = 0xFF3377FF;
  // Without a card id the fold state keeps no draft: it lasts as long as this view.
  DCExpandableRichText(std::optional<std::string> cardId, std::string id,
                       std::vector<DCInlinePiece> spans, DCTextStyle textStyle, int foldType,
                       std::string textAlign, std::string expandText, std::string collapseText,
                       int maxLines);
  DCRichText content(double width) override;
  bool readMore() const { return *readMore_; }
  // Keeps whether it is folded in `folded`, which a view state that outlives
  // this view holds, starting from what it holds.
  void shareFolded(std::shared_ptr<bool> folded) {
    if (folded) readMore_ = std::move(folded);
  }
  void setSpans(std::vector<DCInlinePiece> spans) { spans_ = std::move(spans); }
  // The pieces that decide whether the text exceeds its lines, when they are
  // not the shown ones (a label measures its links without their icons).
  void setMeasureSpans(std::vector<DCInlinePiece> spans) { measureSpans_ = std::move(spans); }
  void _onTapLink();
  // The "read_more" of a draft; none for an empty object. Throws nlohmann
  // errors for a draft that is no JSON object.
  static std::optional<bool> _restoreDraft(const std::string& draft);
  static std::string _createDraftData(bool readMore);
  static bool hasExceededMaxLines(const std::vector<DCInlinePiece>& spans, const DCTextStyle& style,
                                  int lines, double width);

 private:
  void readDraft();
  std::optional<std::string> cardId_;
  std::string id_;
  std::vector<DCInlinePiece> spans_;
  std::optional<std::vector<DCInlinePiece>> measureSpans_;
  DCTextStyle style_;
  int foldType_;
  std::string align_, expandText_, collapseText_;
  int maxLines_;
  std::shared_ptr<bool> readMore_ = std::make_shared<bool>(true);
};
