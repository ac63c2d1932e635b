/*
 * Draws a fenced code block as a tool bar over numbered, coloured lines. `visitElementBefore`
 * reads the language off the block and keeps it in `language_`; `visitText`, which must come after
 * it, builds the bar and hands the text to `DcCodeSyntaxHighlighter::format`. There the code is
 * cut into lines, `highlightLine` turns a line into class-named nodes, and `convertHiNodes` turns
 * these into styled spans with the theme. No tokenizer state passes from one line to the next, so
 * a line is coloured without looking at its neighbours.
 */
#include "app/im/richtext/dc_md_code_builder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <set>

#include "app/l10n/s.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"

namespace {

constexpr uint32_t kLineNumberColor = 0xFF9EA0A3;
constexpr double kLineGap = 8;
constexpr double kMinLineHeight = 22;
constexpr uint32_t kToolBarLine = 0xFFDCDDE0;
constexpr uint32_t kLanguageColor = 0xFF303133;
constexpr uint32_t kCopyColor = 0xFF5C6473;
constexpr double kCopyHeight = 36;
constexpr double kIconSize = 16;
constexpr double kIconGap = 5;

DCViewPtr node(const char* kind) { return mdNode(kind); }

DCViewPtr textView(const std::string& text, const MdTextStyle& style) {
  MdSpan span;
  span.text = text;
  span.style = style;
  return MdView::text(std::move(span)).node();
}

MdTextStyle styleOf(uint32_t color, double size, std::optional<double> height = std::nullopt) {
  MdTextStyle s = mdBaseTextStyle();
  s.color = color;
  s.fontSize = size;
  s.fontWeight = 400;
  s.height = height;
  return s;
}

// The words of the languages the tokenizer knows.
struct Grammar {
  // The grammars below fill these fields by position, so a new field belongs at the end. Flags
  // left out stay false: `python` stops after its line comments and so has neither block comments
  // nor backtick strings.
  std::set<std::string> keywords, literals, builtIns;
  std::vector<std::string> lineComments;
  bool blockComments = false;
  bool backtickStrings = false;
  bool markdown = false;
};

// Takes the name in any case (`CPP` finds `cpp`) and returns null for a name that isn't in
// `byName`, which `highlightLine` shows as plain text. The grammars are statics, so the pointer
// stays valid after the call.
const Grammar* grammarFor(std::string language) {
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const Grammar cLike{
      {"auto", "break", "case", "catch", "class", "const", "constexpr", "continue", "default",
       "delete", "do", "else", "enum", "explicit", "extends", "extern", "final", "for", "friend",
       "goto", "if", "implements", "import", "inline", "interface", "namespace", "new",
       "operator", "override", "package", "private", "protected", "public", "return", "sizeof",
       "static", "struct", "super", "switch", "template", "this", "throw", "throws", "try",
       "typedef", "typename", "union", "using", "virtual", "void", "volatile", "while", "func",
       "go", "defer", "fn", "let", "mut", "impl", "trait", "match", "var", "val", "fun", "when",
       "async", "await", "yield", "export", "from", "function", "typeof", "instanceof", "in",
       "of", "type", "chan", "select", "range", "map", "pub", "use", "mod", "crate", "self"},
      {"true", "false", "null", "nullptr", "nil", "undefined", "NULL", "None"},
      {"int", "long", "short", "char", "bool", "boolean", "float", "double", "string", "String",
       "unsigned", "signed", "size_t", "byte", "uint8_t", "int32_t", "int64_t", "uint32_t",
       "uint64_t", "std", "console", "printf", "Object", "Array", "Map", "List", "fmt", "error"},
      {"//"},
      true,
      true};
  static const Grammar python{
      {"and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del",
       "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in", "is",
       "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with",
       "yield"},
      {"True", "False", "None"},
      {"print", "len", "range", "int", "str", "list", "dict", "set", "tuple", "open", "self"},
      {"#"}};
  static const Grammar shell{
      {"if", "then", "else", "elif", "fi", "for", "while", "do", "done", "case", "esac",
       "function", "in", "return", "export", "local", "set", "unset"},
      {"true", "false"},
      {"echo", "cd", "ls", "grep", "cat", "sudo", "apt", "git", "make", "cmake", "printf"},
      {"#"},
      false,
      true};
  // Words are matched with their case, so SQL lists both spellings of its common words; `Select`
  // in mixed case stays plain.
  static const Grammar sql{
      {"select", "from", "where", "insert", "into", "values", "update", "set", "delete",
       "create", "table", "drop", "alter", "join", "left", "right", "inner", "outer", "on",
       "group", "by", "order", "having", "limit", "and", "or", "not", "as", "distinct",
       "union", "index", "primary", "key", "SELECT", "FROM", "WHERE", "INSERT", "INTO",
       "VALUES", "UPDATE", "SET", "DELETE", "CREATE", "TABLE", "DROP", "JOIN", "ON", "GROUP",
       "BY", "ORDER", "LIMIT", "AND", "OR", "NOT", "AS"},
      {"null", "NULL", "true", "false"},
      {"count", "sum", "max", "min", "avg", "COUNT", "SUM", "MAX", "MIN", "AVG"},
      {"--"},
      true};
  static const Grammar json{{}, {"true", "false", "null"}, {}, {}};
  static const Grammar markdown{{}, {}, {}, {}, false, true, true};
  static const std::map<std::string, const Grammar*> byName = {
      {"c", &cLike},          {"cpp", &cLike},      {"c++", &cLike},    {"h", &cLike},
      {"java", &cLike},       {"javascript", &cLike}, {"js", &cLike},   {"typescript", &cLike},
      {"ts", &cLike},         {"go", &cLike},       {"golang", &cLike}, {"rust", &cLike},
      {"rs", &cLike},         {"kotlin", &cLike},   {"kt", &cLike},     {"swift", &cLike},
      {"csharp", &cLike},     {"cs", &cLike},       {"php", &cLike},    {"dart", &cLike},
      {"objectivec", &cLike}, {"python", &python},  {"py", &python},    {"bash", &shell},
      {"sh", &shell},         {"shell", &shell},    {"zsh", &shell},    {"sql", &sql},
      {"json", &json},        {"markdown", &markdown}, {"md", &markdown}};
  auto found = byName.find(language);
  return found == byName.end() ? nullptr : found->second;
}

HiNode valueNode(const QString& text, std::optional<std::string> className = std::nullopt) {
  return HiNode{std::move(className), text.toStdString(), std::nullopt};
}

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// A line that starts with `#` is one section node. Otherwise the markers stay in the pieces: `x
// **b** y` gives a plain `x `, a strong `**b**` and a plain ` y`. An empty line gives no nodes.
std::vector<HiNode> markdownLine(const QString& s) {
  std::vector<HiNode> out;
  if (s.startsWith('#')) return {valueNode(s, "section")};
  static const QRegularExpression emphasis(
      QStringLiteral("(\\*\\*[^*]+\\*\\*|__[^_]+__)|(\\*[^*]+\\*|_[^_]+_)|(`[^`]+`)"));
  int at = 0;
  for (auto it = emphasis.globalMatch(s); it.hasNext();) {
    const auto m = it.next();
    if (m.capturedStart() > at) out.push_back(valueNode(s.mid(at, m.capturedStart() - at)));
    // `capturedStart` is -1 for a group that took no part in the match, so the first group at 0 or
    // more names the kind.
    const char* kind = m.capturedStart(1) >= 0 ? "strong" : m.capturedStart(2) >= 0 ? "emphasis"
                                                                                    : "code";
    out.push_back(valueNode(m.captured(0), kind));
    at = static_cast<int>(m.capturedEnd());
  }
  if (at < s.size()) out.push_back(valueNode(s.mid(at)));
  return out;
}

}  // namespace

// Scans once from left to right; the first rule that fits takes its whole piece and moves `i` past
// it, so a marker inside a piece already taken is not looked at: the `//` in a quoted `a//b` stays
// part of the string. Joined together, the nodes give the line back unchanged.
std::vector<HiNode> highlightLine(const std::string& line, const std::string& language) {
  const QString s = QString::fromStdString(line);
  const Grammar* g = grammarFor(language);
  if (!g) return {valueNode(s)};
  if (g->markdown) return markdownLine(s);
  std::vector<HiNode> out;
  QString plain;
  // `plain` gathers text without a class until a classed piece or the end of the line. A branch
  // that adds a classed piece must flush first, or the pieces would come out in the wrong order.
  auto flush = [&] {
    if (!plain.isEmpty()) out.push_back(valueNode(plain));
    plain.clear();
  };
  const int n = static_cast<int>(s.size());
  for (int i = 0; i < n;) {
    const QChar c = s.at(i);
    bool comment = false;
    for (const auto& lc : g->lineComments) {
      if (s.mid(i, static_cast<int>(lc.size())) == QString::fromStdString(lc)) comment = true;
    }
    if (comment) {
      flush();
      out.push_back(valueNode(s.mid(i), "comment"));
      break;
    }
    if (g->blockComments && s.mid(i, 2) == QStringLiteral("/*")) {
      flush();
      const int end = static_cast<int>(s.indexOf(QStringLiteral("*/"), i + 2));
      const int stop = end < 0 ? n : end + 2;
      out.push_back(valueNode(s.mid(i, stop - i), "comment"));
      i = stop;
      continue;
    }
    if (c == '"' || c == '\'' || (c == '`' && g->backtickStrings)) {
      flush();
      // A backslash skips the character after it, so an escaped quote doesn't end the string. With
      // a backslash as the last character `j` passes `n`, and the clamp below keeps `stop` inside:
      // for a quote, `a` and a backslash, `j` goes 1, 2, 4 and `stop` is 3.
      int j = i + 1;
      while (j < n && s.at(j) != c) j += s.at(j) == '\\' ? 2 : 1;
      const int stop = std::min(n, j + 1);
      out.push_back(valueNode(s.mid(i, stop - i), "string"));
      i = stop;
      continue;
    }
    // Letters and dots belong to the number: `0x1F` and `3.14` are one piece each, while `1_000`
    // gives the number `1` and the plain word `_000`.
    if (c.isDigit() && (i == 0 || !wordChar(s.at(i - 1)))) {
      flush();
      int j = i;
      while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == '.')) ++j;
      out.push_back(valueNode(s.mid(i, j - i), "number"));
      i = j;
      continue;
    }
    // The word is taken whole before the lookup, so the `int` inside `int2` isn't coloured. A word
    // in several lists takes the first kind in this order: keyword, literal, built-in.
    if (wordChar(c)) {
      int j = i;
      while (j < n && wordChar(s.at(j))) ++j;
      const QString word = s.mid(i, j - i);
      const std::string w = word.toStdString();
      const char* kind = g->keywords.count(w)   ? "keyword"
                         : g->literals.count(w) ? "literal"
                         : g->builtIns.count(w) ? "built_in"
                                                : nullptr;
      if (kind) {
        flush();
        out.push_back(valueNode(word, kind));
      } else {
        plain += word;
      }
      i = j;
      continue;
    }
    plain += c;
    ++i;
  }
  flush();
  return out;
}

// The table is built on the first call, and a found style is returned as a copy. Names without an
// entry, such as the `code` that `markdownLine` gives, yield none and so no colour.
std::optional<MdTextStyle> DcCodeSyntaxHighlighter::themeStyle(const std::string& name) {
  auto colored = [](uint32_t color) {
    MdTextStyle s;
    s.color = color;
    return s;
  };
  static const std::map<std::string, MdTextStyle> theme = [&] {
    std::map<std::string, MdTextStyle> t;
    for (const char* n : {"comment", "quote"}) t[n] = colored(0xFF696969);
    for (const char* n : {"variable", "template-variable", "tag", "name", "selector-id",
                          "selector-class", "regexp", "deletion"})
      t[n] = colored(0xFFD91E18);
    for (const char* n : {"number", "built_in", "builtin-name", "literal", "type", "params",
                          "meta", "link", "attribute"})
      t[n] = colored(0xFFAA5D00);
    for (const char* n : {"string", "symbol", "bullet", "addition"}) t[n] = colored(0xFF008000);
    for (const char* n : {"title", "section"}) t[n] = colored(0xFF007FAA);
    for (const char* n : {"keyword", "selector-tag"}) t[n] = colored(0xFF7928A1);
    MdTextStyle root = colored(0xFF545454);
    root.backgroundColor = 0xFFFEFEFE;
    t["root"] = root;
    MdTextStyle em;
    em.italic = true;
    t["emphasis"] = em;
    MdTextStyle strong;
    strong.fontWeight = 700;
    t["strong"] = strong;
    return t;
  }();
  auto found = theme.find(name);
  return found == theme.end() ? std::nullopt : std::optional<MdTextStyle>(found->second);
}

// Turns nodes into spans of the same shape: a node with a value is a leaf, one with children an
// empty span around theirs, and one with neither gives nothing. Nodes deeper than 64 levels are
// dropped to bound the recursion.
std::vector<MdSpan> DcCodeSyntaxHighlighter::convertHiNodes(const std::vector<HiNode>& nodes,
                                                            const MdTextStyle& codeStyle) {
  std::function<void(const HiNode&, const std::optional<MdTextStyle>&, std::vector<MdSpan>&, int)>
      traverse = [&](const HiNode& node, const std::optional<MdTextStyle>& inherited,
                     std::vector<MdSpan>& current, int depth) {
        if (depth > 64) return;
        // A styled ancestor wins: once a class has found a style, the classes below it are
        // ignored. An ancestor without one leaves the choice to its children.
        const std::optional<MdTextStyle> style =
            inherited ? inherited : (node.className ? themeStyle(*node.className) : std::nullopt);
        std::optional<MdTextStyle> piece;
        // Only a node with a theme style takes `codeStyle`; for others `span.style` stays unset
        // and the text follows the span around it.
        if (style) piece = style->merge(codeStyle);
        if (node.value) {
          MdSpan span;
          span.text = *node.value;
          span.style = piece;
          current.push_back(std::move(span));
        } else if (node.children) {
          MdSpan span;
          span.text = "";
          span.style = piece;
          for (const auto& child : *node.children) traverse(child, style, span.children, depth + 1);
          current.push_back(std::move(span));
        }
      };
  std::vector<MdSpan> result;
  for (const auto& n : nodes) traverse(n, std::nullopt, result, 0);
  return result;
}

std::vector<MdSpan> DcCodeSyntaxHighlighter::highLightSpans(const std::string& line,
                                                            const std::string& language,
                                                            const MdTextStyle& codeStyle) {
  // Every white space at the end goes, the wide and no-break ones too.
  QString trimmed = QString::fromStdString(line);
  while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
  return convertHiNodes(highlightLine(trimmed.toStdString(), language), codeStyle);
}

// Trimming the whole code removes the first line's indentation as well as blank lines at both
// ends; blank lines in between stay and are numbered. `  a`, a blank line and `b` give three
// lines: `a`, an empty one and `b`.
std::vector<std::string> DcCodeSyntaxHighlighter::lines(const std::string& code) {
  static const QRegularExpression split(QStringLiteral("(\\r?\\n)|(\\r)"));
  const QString text = QString::fromStdString(code).trimmed();
  if (text.isEmpty()) return {};
  QStringList parts = text.split(split);
  if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
  std::vector<std::string> out;
  for (const auto& p : parts) out.push_back(p.toStdString());
  return out;
}

// Makes one row per line: the number, then the text in a box that takes the rest of the width.
// Code that is empty after trimming gives a view of no size.
DCViewPtr DcCodeSyntaxHighlighter::format(const std::string& code,
                                          const MdTextStyle& codeStyle) const {
  auto rows = node("column");
  const auto all = lines(code);
  for (size_t i = 0; i < all.size(); ++i) {
    auto row = node("row");
    row->fillsWidth = true;
    DCViewPtr number = textView(std::to_string(i + 1), styleOf(kLineNumberColor, 14, 1.5));
    number->margins.right = kLineGap;
    auto box = node("column");
    box->minHeight = kMinLineHeight;
    box->mainAxis = "center";
    box->flexFit = DCFlexFit::tight;
    box->flexShare = 1;
    MdSpan holder;
    holder.children = highLightSpans(all[i], language_, codeStyle);
    box->children.push_back(MdView::text(std::move(holder)).node());
    row->children = {number, box};
    rows->children.push_back(std::move(row));
  }
  if (rows->children.empty()) {
    rows->width = 0;
    rows->height = 0;
  }
  return rows;
}

bool DCMdCodeBuilder::isCode(const MdNode& element) {
  if (!element.children || element.children->empty() || !element.children->front()->isElement()) {
    LogUtil::error("DCMdCodeBuilder", "isCode:the first child of the block is no element");
    return false;
  }
  return element.children->front()->tag == "code";
}

// The language is what follows the last hyphen of the first child's class: `language-cpp` gives
// `cpp`, `language-objective-c` gives `c`, and `cpp` without a hyphen is taken whole. Without a
// class there is none, and `visitText` then uses an empty name, which highlights nothing.
std::optional<std::string> DCMdCodeBuilder::_getLanguage(const MdNode& element) {
  const MdNode* first = element.children && !element.children->empty()
                            ? element.children->front().get()
                            : nullptr;
  const std::string* cls = first && first->isElement() ? first->attribute("class") : nullptr;
  if (!cls) {
    LogUtil::error("DCMdCodeBuilder", "_getLanguage:the block names no language");
    return std::nullopt;
  }
  const size_t dash = cls->rfind('-');
  return dash == std::string::npos ? *cls : cls->substr(dash + 1);
}

// One builder object can meet several blocks, so both fields are overwritten here each time, also
// with none or false; a value left from the block before would colour this one wrongly.
void DCMdCodeBuilder::visitElementBefore(const MdNode& element) {
  language_ = _getLanguage(element);
  isCodeTag_ = isCode(element);
  LogUtil::waring("DCMdCodeBuilder", "lan=" + language_.value_or("null") +
                                         ",isCodeTag=" + (isCodeTag_ ? "true" : "false"));
}

std::optional<MdView> DCMdCodeBuilder::visitText(const MdNode& text) {
  auto column = node("column");
  column->fillsWidth = true;
  column->children = {toolBar(language_.value_or(""), text.text, sheet_), _buildCode(text.text)};
  return MdView::of(column);
}

DCViewPtr DCMdCodeBuilder::_buildCode(const std::string& code) const {
  const MdTextStyle codeStyle = sheet_.code.value_or(MdTextStyle{});
  return mdPadded(DcCodeSyntaxHighlighter(language_.value_or("")).format(code, codeStyle),
                  sheet_.codeblockPadding);
}

void DCMdCodeBuilder::setDataToClipboard(const std::string& text) {
  if (auto* clipboard = QGuiApplication::clipboard())
    clipboard->setText(QString::fromStdString(text));
}

DCViewPtr DCMdCodeBuilder::toolBar(const std::string& language, const std::string& code,
                                   const MarkdownStyleSheet& sheet) {
  auto row = node("row");
  row->fillsWidth = true;
  row->crossAxis = "center";
  row->mainAxis = "between";
  DCViewPtr label = textView(language, styleOf(kLanguageColor, 14));
  auto button = node("row");
  button->height = kCopyHeight;
  button->crossAxis = "center";
  button->pointerCursor = true;
  button->pressFeedback = true;
  // `code` is captured by value because a tap can come when the nodes of this build are gone. What
  // is copied is the block's text as given, not the trimmed lines, and without line numbers.
  button->onTap = [code] {
    LogUtil::waring("CodeBuilder", "click copy code");
    setDataToClipboard(code);
    ToastUtil::showToast(S().global_copied());
  };
  auto icon = node("image");
  icon->imagePath = cardAssetPath("images/dynamic_card/dc_md_copy_code.svg");
  icon->imageFit = "contain";
  icon->width = kIconSize;
  icon->height = kIconSize;
  icon->margins.top = 1;
  icon->margins.right = kIconGap;
  button->children = {icon, textView(S().dc_md_copy_code(), styleOf(kCopyColor, 14))};
  row->children = {label, button};
  auto bar = node("column");
  bar->fillsWidth = true;
  auto line = node("line");
  line->color = kToolBarLine;
  // Just the row is padded; the line stays outside, so the padding doesn't shorten it.
  bar->children = {mdPadded(row, sheet.codeblockPadding), line};
  return bar;
}
