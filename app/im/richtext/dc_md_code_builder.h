#pragma once
// Fenced code blocks of card markdown: a tool bar with the block's language
// and a "copy code" button, then the code with line numbers, each line
// highlighted on its own by a small tokenizer per language.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/im/richtext/markdown_builder.h"

// One node of a highlighted line: a class name ("keyword", "string" ...),
// a value, or children.
struct HiNode {
  std::optional<std::string> className;
  std::optional<std::string> value;
  std::optional<std::vector<HiNode>> children;
};

// The class-named nodes of one line of `language` ("" or unknown: one plain node).
std::vector<HiNode> highlightLine(const std::string& line, const std::string& language);

class DcCodeSyntaxHighlighter {
 public:
  explicit DcCodeSyntaxHighlighter(std::string language) : language_(std::move(language)) {}
  // The numbered rows of `code`, one view.
  DCViewPtr format(const std::string& code, const MdTextStyle& codeStyle) const;
  // The lines of `code`: trimmed, cut at CR LF, LF or CR, without a last empty line.
  static std::vector<std::string> lines(const std::string& code);
  // The pieces of one line: the theme's style of each class under `codeStyle`.
  static std::vector<MdSpan> highLightSpans(const std::string& line, const std::string& language,
                                            const MdTextStyle& codeStyle);
  static std::vector<MdSpan> convertHiNodes(const std::vector<HiNode>& nodes,
                                            const MdTextStyle& codeStyle);
  // The colour theme: a class name's style, none for others.
  static std::optional<MdTextStyle> themeStyle(const std::string& className);

 private:
  std::string language_;
};

class DCMdCodeBuilder : public MarkdownElementBuilder {
 public:
  // `sheet`: the card sheet, whose code style and paddings code blocks use.
  DCMdCodeBuilder(const MarkdownStyleSheet& sheet, std::function<std::string()> msgKeyGetter)
      : sheet_(sheet), msgKeyGetter_(std::move(msgKeyGetter)) {}
  void visitElementBefore(const MdNode& element) override;
  std::optional<MdView> visitText(const MdNode& text) override;

  static bool isCode(const MdNode& element);
  static std::optional<std::string> _getLanguage(const MdNode& element);
  const std::optional<std::string>& language() const { return language_; }
  bool isCodeTag() const { return isCodeTag_; }

  // The tool bar over a block; the copy button puts `code` on the clipboard.
  static DCViewPtr toolBar(const std::string& language, const std::string& code,
                           const MarkdownStyleSheet& sheet);
  static void setDataToClipboard(const std::string& text);

 private:
  DCViewPtr _buildCode(const std::string& code) const;
  MarkdownStyleSheet sheet_;
  std::function<std::string()> msgKeyGetter_;
  std::optional<std::string> language_;
  bool isCodeTag_ = false;
};
