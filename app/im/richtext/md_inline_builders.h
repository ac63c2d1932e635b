#pragma once
// The element builders of card markdown's own elements: the "font", "at"
// and "vcImg" tags (colours, mentions, chat images), links that show the
// title the host recognised, and footnote badges.
#include <memory>
#include <optional>
#include <string>

#include "app/im/richtext/markdown_builder.h"

class DynamicCardLogic;

class InlineHtmlTagsBuilder : public MarkdownElementBuilder {
 public:
  static constexpr double kMaxImageHeight = 300;
  static constexpr double kDefaultMaxWidth = 560;
  explicit InlineHtmlTagsBuilder(DynamicCardLogic* logic) : logic_(logic) {}
  std::optional<MdView> visitElementAfterWithContext(
      const MdNode& element, const std::optional<MdTextStyle>& preferred,
      const std::optional<MdTextStyle>& parent) override;

  std::optional<MdView> processFontTag(const MdNode& element, const MdTextStyle& style);
  std::optional<MdView> processAtTag(const MdNode& element, const MdTextStyle& style);
  std::optional<MdView> processImgTag(const MdNode& element);
  // Half the pixel size, within the bounds (a maximum width of 0 is no bound).
  struct Size {
    double width = 0, height = 0;
  };
  static Size measureSizeForDesktop(Size size, double maxWidth, double maxHeight);
  void imagePreview(std::optional<int64_t> chatId, std::optional<int64_t> chatType,
                    std::optional<int64_t> baseMsgId, const std::string& md5,
                    const std::string& ext);

 private:
  DynamicCardLogic* logic_;
};

class DCMdLinkBuilder : public MarkdownElementBuilder {
 public:
  explicit DCMdLinkBuilder(DynamicCardLogic* logic) : logic_(logic) {}
  std::optional<MdView> visitElementAfterWithContext(
      const MdNode& element, const std::optional<MdTextStyle>& preferred,
      const std::optional<MdTextStyle>& parent) override;

 private:
  DynamicCardLogic* logic_;
};

class SuperscriptBuilder : public MarkdownElementBuilder {
 public:
  std::optional<MdView> visitElementAfter(const MdNode& element,
                                          const std::optional<MdTextStyle>& preferred,
                                          const std::optional<MdTextStyle>& parent) override;
};

// A markdown link's text: the link colour, opening the address in the
// browser; a secondary press makes it the card's menu target. A recognised
// address puts its icon in front; its title takes the text's place only when
// the text is an address itself. An address not yet known is asked for once.
MdView getUrlTextLinkWidget(const MdNode& link, const std::string& href,
                            const std::optional<MdTextStyle>& style, DynamicCardLogic* logic);
