/*
 * Recognises the inline syntax that cards add to markdown: numbered superscripts, bare web and
 * mail addresses, and a few HTML-like tags. Each matchAt tests one position of a text and returns
 * the node or the tag's data with the length it takes up in UTF-16 units, or nothing. Cheap checks
 * of the first characters come before the regular expressions, which are anchored at the position,
 * so a match cannot start further on. CardExtensionSet::create gathers one instance of each
 * syntax.
 */
#include "app/im/richtext/md_syntax_extensions.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Each attribute uses two capture groups, and attributesOf and the index of the content group
// count on this number. A tag with more attributes does not match at all.
constexpr int kMaxTagAttributes = 13;

MdNodePtr linkNode(const std::string& text, const std::string& href) {
  auto link = MdNode::element("a", MdNodeList{MdNode::textNode(text)});
  link->setAttribute("href", href);
  return link;
}

bool isEntityTail(const QString& s) {
  // "&", letters or digits, ";" at the end.
  if (!s.endsWith(';')) return false;
  int i = s.size() - 2;
  while (i >= 0 && s.at(i).isLetterOrNumber() && s.at(i).unicode() < 128) --i;
  // At least one character must lie between the two ends: "&amp;" passes, "&;" does not, and
  // "&#39;" stops at the "#" and is no entity here.
  return i >= 0 && i < s.size() - 2 && s.at(i) == '&';
}

// The extended autolink's end: closing parentheses that are not balanced,
// and an entity reference, are left outside the link.
QString trimAutolink(QString link) {
  // One cut can bare another tail, so the checks start over after each: "x&amp;)" loses the ")"
  // and then the entity, leaving "x". Every further round has a shorter link, so the loop ends.
  for (;;) {
    if (link.endsWith(')')) {
      const int opens = static_cast<int>(link.count('('));
      const int closes = static_cast<int>(link.count(')'));
      if (opens == 0) {
        while (link.endsWith(')')) link.chop(1);
        continue;
      }
      if (closes > opens) {
        link.chop(1);
        continue;
      }
      return link;
    }
    if (isEntityTail(link)) {
      link.truncate(link.lastIndexOf('&'));
      continue;
    }
    return link;
  }
}

bool startsWith(const QString& text, int at, QLatin1StringView prefix, Qt::CaseSensitivity cs) {
  return QStringView(text).mid(at).startsWith(prefix, cs);
}

}  // namespace

// Has to accept what the mail pattern takes before the "@"; a character missing here would rule an
// address out before the pattern is tried.
bool inEmailName(QChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_' || c == '.' || c == '+';
}

std::string autolinkHref(const std::string& text, bool email) {
  std::string href;
  if (email) {
    href = "mailto:" + text;
  } else if (!text.empty() && (text[0] == 'w' || text[0] == 'W')) {
    href = "http://" + text;
  } else {
    href = text;
  }
  // As a full URI: characters that may stand in one stay, the rest are encoded.
  // The address's own escapes ("%" and two hex digits) stay as they are, or
  // the link would open another address; a "%" that starts none is encoded.
  static const QRegularExpression escape(QStringLiteral("%[0-9A-Fa-f]{2}"));
  const QString whole = QString::fromStdString(href);
  QByteArray out;
  qsizetype done = 0;
  // Encodes the stretches between escapes: "/50%/é%20" becomes "/50%25/%C3%A9%20". Encoding the
  // whole at once would turn "%20" into "%2520".
  auto encode = [&](qsizetype from, qsizetype to) {
    out += QUrl::toPercentEncoding(whole.mid(from, to - from), "!#$&'()*+,-./:;=?@_~");
  };
  for (auto it = escape.globalMatch(whole); it.hasNext();) {
    const auto m = it.next();
    encode(done, m.capturedStart());
    out += m.captured(0).toLatin1();
    done = m.capturedEnd();
  }
  encode(done, whole.size());
  return out.toStdString();
}

SuperscriptSyntax::SuperscriptSyntax() : pattern_(QStringLiteral("\\^\\[([0-9]+)\\]\\^")) {}

std::optional<MdSyntaxMatch> SuperscriptSyntax::matchAt(const QString& text, int at, bool) const {
  if (!startsWith(text, at, QLatin1StringView("^["), Qt::CaseSensitive)) return std::nullopt;
  // Anchored, because the result names `at` as its start; "^[12]^" gives the text "12" and the
  // length 6.
  const auto m = pattern_.match(text, at, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch()) return std::nullopt;
  auto sup = MdNode::element("sup", MdNodeList{MdNode::textNode(m.captured(1).toStdString())});
  return MdSyntaxMatch{sup, at, static_cast<int>(m.capturedLength())};
}

// Group 1 is a web address, group 2 a mail address, and matchAt tells them apart by group 1. The
// last character class keeps a web address from ending in a comma, full stop or emphasis mark, so
// these stay in the text after it.
EnhancedAutolinkExtensionSyntax::EnhancedAutolinkExtensionSyntax()
    : pattern_(QStringLiteral("((?:(?:https?|ftp):\\/\\/|www\\.)(?:[-_a-z0-9]+\\.)*(?:[-a-z0-9]+"
                              "\\.[-a-z0-9]+)[^\\s<]*[^\\s<?!.,:*_~])|([-_.+a-z0-9]+@(?:[-_a-z0-9]"
                              "+\\.)+[-_a-z0-9]*[a-z0-9])"),
               // "\\s" is every white space, the ideographic and no-break ones too.
               QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption |
                   QRegularExpression::UseUnicodePropertiesOption) {}

std::optional<MdSyntaxMatch> EnhancedAutolinkExtensionSyntax::matchAt(const QString& text, int at,
                                                                      bool atTextStart) const {
  // What the pattern's two forms begin with, checked before the pattern.
  const bool mayBeWeb = startsWith(text, at, QLatin1StringView("http"), Qt::CaseInsensitive) ||
                        startsWith(text, at, QLatin1StringView("ftp"), Qt::CaseInsensitive) ||
                        startsWith(text, at, QLatin1StringView("www."), Qt::CaseInsensitive);
  int name = at;
  while (name < text.size() && inEmailName(text.at(name))) ++name;
  const bool mayBeEmail = name > at && name < text.size() && text.at(name) == '@';
  if (!mayBeWeb && !mayBeEmail) return std::nullopt;
  const auto m = pattern_.match(text, at, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch()) return std::nullopt;
  const int end = static_cast<int>(m.capturedEnd());
  const bool web = m.capturedStart(1) >= 0;
  // At index 0 the character before is unknown unless the caller says that the text starts here,
  // so without atTextStart a web address there is refused.
  if (web && !(at == 0 && atTextStart)) {
    // Only after a space, emphasis marks, "(", ">" or a line break.
    if (at == 0 || !QStringLiteral(" *_~(>\n").contains(text.at(at - 1))) return std::nullopt;
  }
  // The pattern ends a mail address at a letter or digit; if "_" or "-" follows directly, none of
  // it becomes a link.
  if (!web && end < text.size() && (text.at(end) == '_' || text.at(end) == '-'))
    return std::nullopt;
  const QString shown = web ? trimAutolink(m.captured(0)) : m.captured(0);
  const std::string linkText = shown.toStdString();
  // The trimmed length is reported, so what was cut off stays ordinary text: for an address in
  // round brackets the pattern takes the closing one too, and the link is one unit shorter.
  return MdSyntaxMatch{linkNode(linkText, autolinkHref(linkText, !web)), at,
                       static_cast<int>(shown.size())};
}

TextLinkSyntax::TextLinkSyntax()
    : pattern_(QStringLiteral("(https?|ftp|file|velacord)://[-A-Za-z0-9+&@#/%?=~_|!:,.;]+"
                              "[-A-Za-z0-9+&#/%=~_|]"),
               QRegularExpression::MultilineOption) {}

// `at` must lie inside the text. The letters are the first ones of the pattern's schemes, so a new
// scheme may need its letter here too. Capitals match in neither place.
std::optional<MdSyntaxMatch> TextLinkSyntax::matchAt(const QString& text, int at, bool) const {
  const QChar c = text.at(at);
  if (c != 'h' && c != 'f' && c != 'v') return std::nullopt;
  const auto m = pattern_.match(text, at, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch()) return std::nullopt;
  const std::string whole = m.captured(0).toStdString();
  return MdSyntaxMatch{linkNode(whole, whole), at, static_cast<int>(m.capturedLength())};
}

InlineHtmlTagsSyntax::InlineHtmlTagsSyntax() {
  QString attributes;
  // Group 1 is the tag name; attribute i has its name in group 2 + 2i and its value in the next,
  // so 13 attributes fill groups 2 to 27 and the content is group 28.
  for (int i = 0; i < kMaxTagAttributes; ++i) {
    attributes += QStringLiteral("(?: +(\\w+)=\"([^\"\\n]*?)\" *)?");
  }
  pattern_ = QRegularExpression(
      QStringLiteral("<(font|at|vcImg)") + attributes +
          QStringLiteral("(?:\\/>|(?:>((?![\\s\\S]*?\\n\\n)[\\s\\S]*?)<\\/\\1>))"),
      QRegularExpression::MultilineOption);
  // The same for a text without a blank line, where the look-ahead always
  // holds: it would read the whole rest of the text at every tag.
  withoutBlankLine_ = QRegularExpression(
      QStringLiteral("<(font|at|vcImg)") + attributes +
          QStringLiteral("(?:\\/>|(?:>([\\s\\S]*?)<\\/\\1>))"),
      QRegularExpression::MultilineOption);
  opening_ = QRegularExpression(QStringLiteral("^<(font|at|vcImg)") + attributes +
                                QStringLiteral("(\\/>|>)$"));
}

namespace {

// The attribute pairs of a tag match; a later one of a name replaces an earlier.
InlineHtmlTagsSyntax::Attributes attributesOf(const QRegularExpressionMatch& m) {
  InlineHtmlTagsSyntax::Attributes out;
  for (int i = 0; i < kMaxTagAttributes; ++i) {
    const int name = 2 + 2 * i;
    if (m.capturedStart(name) < 0) continue;
    const std::string key = m.captured(name).toStdString();
    std::string value = m.captured(name + 1).toStdString();
    bool replaced = false;
    for (auto& [k, v] : out) {
      if (k == key) {
        v = value;
        replaced = true;
      }
    }
    if (!replaced) out.emplace_back(key, std::move(value));
  }
  return out;
}

}  // namespace

std::optional<InlineHtmlTagsSyntax::Match> InlineHtmlTagsSyntax::matchAt(const QString& text,
                                                                         int at) const {
  if (at >= text.size() || text.at(at) != '<') return std::nullopt;
  // A tag's head holds no line break, so a blank line from here on lies behind it, and the
  // look-ahead then refuses the form with content; only a self-closing tag still matches.
  const QRegularExpression& pattern =
      text.indexOf(QLatin1StringView("\n\n"), at) < 0 ? withoutBlankLine_ : pattern_;
  const auto m = pattern.match(text, at, QRegularExpression::NormalMatch,
                               QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch()) return std::nullopt;
  Match out;
  out.tag = m.captured(1).toStdString();
  out.attributes = attributesOf(m);
  const int content = 2 + 2 * kMaxTagAttributes;
  // A self-closing tag leaves the content untouched, while "<at></at>" sets an empty one.
  if (m.capturedStart(content) >= 0) out.content = m.captured(content);
  out.length = static_cast<int>(m.capturedLength());
  return out;
}

std::optional<InlineHtmlTagsSyntax::Opening> InlineHtmlTagsSyntax::opening(
    const std::string& html) const {
  if (html.size() < 3 || html[0] != '<') return std::nullopt;
  const auto m = opening_.match(QString::fromStdString(html));
  if (!m.hasMatch()) return std::nullopt;
  Opening out;
  out.tag = m.captured(1).toStdString();
  out.attributes = attributesOf(m);
  out.selfClosing = m.captured(2 + 2 * kMaxTagAttributes) == QStringLiteral("/>");
  return out;
}

CardExtensionSet CardExtensionSet::create() {
  CardExtensionSet set;
  set.textSyntaxes.push_back(std::make_shared<SuperscriptSyntax>());
  // A web address can fit both link syntaxes. This one trims and encodes it and needs a dot in the
  // host; the next also takes hosts without a dot and further schemes.
  set.textSyntaxes.push_back(std::make_shared<EnhancedAutolinkExtensionSyntax>());
  set.textSyntaxes.push_back(std::make_shared<TextLinkSyntax>());
  set.tags = std::make_shared<InlineHtmlTagsSyntax>();
  return set;
}
