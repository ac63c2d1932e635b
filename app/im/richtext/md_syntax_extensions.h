#pragma once
// The card's own inline markdown forms, beyond the GitHub-flavoured set of
// the markdown parser: footnote marks "^[12]^", web and e-mail addresses
// without markup, addresses of the product's own scheme, and the inline tags
// "font", "at" and "vcImg". The footnote and address forms take part in the
// parser's inline parse, tried at each position before its own markup
// (markdown_parser.cpp); the tags, which start with "<" as the parser's own
// inline HTML does, are read from the raw HTML it finds.
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/richtext/md_node.h"

// One form found in a text node: the element it makes and the code units it takes.
struct MdSyntaxMatch {
  MdNodePtr node;
  int start = 0;
  int length = 0;
};

class MdTextSyntax {
 public:
  virtual ~MdTextSyntax() = default;
  // The match that starts at `at`, or none; `atTextStart` is whether `text`
  // begins where its block's text begins (nothing but markup before it).
  virtual std::optional<MdSyntaxMatch> matchAt(const QString& text, int at,
                                               bool atTextStart) const = 0;
};

// "^[" digits "]^" becomes a "sup" element with the digits.
class SuperscriptSyntax : public MdTextSyntax {
 public:
  SuperscriptSyntax();
  std::optional<MdSyntaxMatch> matchAt(const QString& text, int at,
                                       bool atTextStart) const override;

 private:
  QRegularExpression pattern_;
};

// Web addresses ("http", "https", "ftp" or "www.") after a space, "*", "_",
// "~", "(", ">" or a line break, and e-mail addresses not followed by "_"
// or "-", become "a" links.
class EnhancedAutolinkExtensionSyntax : public MdTextSyntax {
 public:
  EnhancedAutolinkExtensionSyntax();
  std::optional<MdSyntaxMatch> matchAt(const QString& text, int at,
                                       bool atTextStart) const override;

 private:
  QRegularExpression pattern_;
};

// Addresses with a scheme ("http", "https", "ftp", "file", "velacord")
// anywhere, also inside a word, become "a" links of the whole address.
class TextLinkSyntax : public MdTextSyntax {
 public:
  TextLinkSyntax();
  std::optional<MdSyntaxMatch> matchAt(const QString& text, int at,
                                       bool atTextStart) const override;

 private:
  QRegularExpression pattern_;
};

// An inline tag: "<", "font", "at" or "vcImg", up to 13 attributes
// (name="value", the value without a double quote or a line break), then
// "/>", or ">", the content (as short as can be, no blank line after it)
// and the closing tag of the same name.
class InlineHtmlTagsSyntax {
 public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  struct Opening {
    std::string tag;
    Attributes attributes;
    bool selfClosing = false;
  };
  struct Match {
    std::string tag;
    Attributes attributes;
    // None for the "/>" form.
    std::optional<QString> content;
    int length = 0;
  };
  InlineHtmlTagsSyntax();
  // The whole tag that starts at `at` of `text`, or none.
  std::optional<Match> matchAt(const QString& text, int at) const;
  // The tag that `html` (one piece of raw inline HTML) opens, or none.
  std::optional<Opening> opening(const std::string& html) const;
  // The raw HTML that closes `tag`.
  static std::string closing(const std::string& tag) { return "</" + tag + ">"; }

 private:
  QRegularExpression pattern_;
  QRegularExpression withoutBlankLine_;
  QRegularExpression opening_;
};

// The syntaxes of card markdown, in the order they are tried.
struct CardExtensionSet {
  std::vector<std::shared_ptr<MdTextSyntax>> textSyntaxes;
  std::shared_ptr<InlineHtmlTagsSyntax> tags;
  // A new set: footnote marks, web and e-mail addresses, scheme addresses, tags.
  static CardExtensionSet create();
};

// "http://" and the address for one starting with "w", "mailto:" for an
// e-mail address; percent-encoded as a full URI.
std::string autolinkHref(const std::string& text, bool email);
// Whether c may stand in the name of an e-mail address the autolink takes.
bool inEmailName(QChar c);
