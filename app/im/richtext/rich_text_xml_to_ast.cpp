/*
 * Walks the pieces under the message's root in order and builds two renderings side by side: a
 * markdown string in output_ and a block tree in blockStack_. Inline nodes wait in
 * textParsingStack_ until a block opens or closes or the message ends; mergeInlineTextToBlock then
 * moves them into the last open block or a new paragraph. A block is open while its "s" is "1",
 * and a block that closes on top of an open one becomes its child, which is how items get into
 * lists. At the end the string is escaped as an attribute value and wrapped by cardMessage.
 */
#include "app/im/richtext/rich_text_xml_to_ast.h"

#include <string_view>

#include "app/im/cards/card_xml.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/services/log_util.h"

namespace {

constexpr char kTag[] = "RichTextXmlToAST";

// A block without an "s" attribute counts as closed, so it takes in neither text nor child blocks.
bool isOpen(const MdNode& block) {
  const std::string* s = block.attribute("s");
  return s && *s == "1";
}

bool isList(const MdNode& block) { return block.tag == "ol" || block.tag == "ul"; }

MdNodePtr openedBlock(const std::string& tag) {
  auto block = MdNode::element(tag);
  block->setAttribute("s", "1");
  return block;
}

// A negative index means none was given: "i" is then left out, and itemIndex reads the gap back as
// -1. A closing piece that also lacks an index therefore still matches its item.
MdNodePtr openedItem(int d, int i) {
  auto li = openedBlock("li");
  li->setAttribute("d", std::to_string(d));
  if (i >= 0) li->setAttribute("i", std::to_string(i));
  return li;
}

// The whole text has to be a number: "12" gives 12, but "12px" is used up only to its second
// character and gives the fallback. Empty text and values outside int make stoi throw, which gives
// the fallback too.
int number(const std::optional<std::string>& text, int fallback) {
  if (!text) return fallback;
  try {
    size_t used = 0;
    const int v = std::stoi(*text, &used);
    return used == text->size() ? v : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

// The default of 0 is the one transform uses for a piece without "d", so an item and the piece
// that closes it compare equal when both lack a depth.
int itemDepth(const MdNode& li) { return number(li.attribute("d") ? std::optional<std::string>(*li.attribute("d")) : std::nullopt, 0); }
int itemIndex(const MdNode& li) { return number(li.attribute("i") ? std::optional<std::string>(*li.attribute("i")) : std::nullopt, -1); }

// The node's text has to be exactly one line break. Two breaks, or a break with a blank beside it,
// count as content and survive the trimming.
bool isLineBreakNode(const MdNode& n) {
  const std::string text = n.textContent();
  return text == "\n" || text == "\r\n";
}

// `text` with a backslash before each of `marks`.
std::string escapeMarks(const std::string& text, std::string_view marks) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is fine for UTF-8: the marks passed in are ASCII, and no byte of a longer
  // character has an ASCII value. With '*' among the marks, "a*b" becomes "a\*b".
  for (char c : text) {
    if (marks.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Plain text keeps its characters: markdown and tag marks are escaped, so
// that a text holding "<at ...>" or "**" stays that text.
std::string escapeMarkdown(const std::string& text) {
  return escapeMarks(text, "\\`*_{}[]()#+-.!|~<>^&");
}

// An attribute value inside the markdown's own tags: nothing that could end it.
std::string tagValue(const std::string& value) {
  // Characters are dropped here, not escaped, so a value may get shorter: a"b becomes ab. The
  // block tree is given the unchanged value.
  std::string out;
  for (char c : value) {
    if (c != '"' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// An address keeps the characters a link is read with; only marks that
// could start a tag, code or emphasis around it are escaped.
std::string escapeAddress(const std::string& text) { return escapeMarks(text, "\\`*{}[]<>^"); }

// One pass over the input, so the ampersands written by the replacements are not escaped again:
// "<&" becomes "&lt;&amp;".
std::string escapeAttribute(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // Line breaks stay line breaks: a reader folds a raw one into a blank.
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += "&#9;"; break;
      default: out += c;
    }
  }
  return out;
}

// The markup of the card message around the escaped markdown.
std::string cardMessage(const std::string& escaped, const RichTextXmlToAST::Settings& s) {
  std::string xml = "<msg>";
  xml += "<text c=\"您收到一条动态卡片消息\" cfn=\"8\" apns=\"收到一条消息\">";
  xml += "<contents><text id=\"ai_markdown\" c=\"" + escaped +
         "\"/><text id=\"vcengine_md_style\" c=\"richtext\"/></contents>";
  xml += "<engines><engine t=\"vcengine\" n=\"streaming_render_rt\" v=\"30\" url=\"\" ts=\"0\"/>"
         "</engines>";
  xml += "<tags><tag name=\"interactivity_expire\" value=\"8465005490702\"/>"
         "<tag name=\"interactivity_token\" value=\"" + escapeAttribute(s.interactivityToken) +
         "\"/><tag name=\"interactivity_expire\" value=\"8509980412599\"/>"
         "<tag name=\"card_id\" value=\"8272821131168380929\"/></tags>";
  xml += "<init_personal_msg_content/></text>";
  xml += "<text c=\"，请\" cfn=\"999\"/>";
  xml += "<url ref=\"" + escapeAttribute(s.upgradePageUrl) + "\" c=\"安装新版sovik\" cfn=\"999\"/>";
  xml += "<text c=\"查看\" cfn=\"999\"/>";
  xml += "<knowledge_link action=\"1\" />";
  xml += "</msg>";
  return "    " + xml + "\n    ";
}

bool holdsElement(const CardXmlNode& node) {
  for (const auto& c : node.children) {
    if (c->isElement()) return true;
  }
  return false;
}

}  // namespace

// One object for the whole process, made on the first call. It is handed out by mutable reference,
// so a change shows in the card messages built afterwards.
RichTextXmlToAST::Settings& RichTextXmlToAST::settings() {
  static Settings s;
  return s;
}

// A missing or empty value is supported. Otherwise the text must be a whole number, at most 19 or
// exactly 999: "19" and "999" pass, while "20", "7a" and a number too large for long long do not.
bool RichTextXmlToAST::cfnSupported(const std::optional<std::string>& cfn) {
  if (!cfn || cfn->empty()) return true;
  try {
    size_t used = 0;
    const long long v = std::stoll(*cfn, &used);
    if (used != cfn->size()) return false;
    return v == 999 || v <= 19;
  } catch (const std::exception&) {
    return false;
  }
}

std::string RichTextXmlToAST::transMsgForRichTextMsg(const std::string& message,
                                                     DynamicCardLogic& logic) {
  std::optional<MdNodeList> blocks;
  std::string out = transform(message, &blocks);
  // The list is also set when no piece was kept; the card logic then gets an empty list and not
  // its former one.
  if (blocks) logic.richTextElements = mdNodesToJson(*blocks);
  return out;
}

std::string RichTextXmlToAST::transform(const std::string& message,
                                        std::optional<MdNodeList>* blocks) {
  // Text without '<' cannot hold an element, so it is returned before the parser, which throws on
  // malformed input, gets to see it.
  if (message.find('<') == std::string::npos) return message;
  const CardXmlElement document = parseCardXml(message);
  // Makes sure that firstChildElement below has an element to return.
  if (!holdsElement(*document)) return message;
  const CardXmlElement root = document->firstChildElement();
  output_.clear();
  afterImage_ = false;
  for (const auto& element : root->childElements()) {
    const std::string& name = element->name;
    // The flag covers just the one piece after an image. It is copied and cleared before anything
    // else, so a piece that is skipped further down uses it up as well.
    const bool wasImage = afterImage_;
    afterImage_ = false;
    if (name == "text") {
      const auto c = element->attribute("c");
      if (!c || !cfnSupported(element->attribute("cfn"))) continue;
      bool done = false;
      // The first child with a known name decides what the piece is; children with other names are
      // passed over. Leaving the loop with `done` still false, as for a mention without an imid or
      // a block of an unknown kind, lets the piece go on as ordinary text.
      for (const auto& child : element->childElements()) {
        if (child->name == "at") {
          const std::string imid = child->attribute("imid").value_or("");
          if (imid.empty()) break;
          auto at = MdNode::element("at", MdNodeList{MdNode::textNode(*c)});
          at->setAttribute("imid", imid);
          addToTextParsingStack(at);
          output_ += "<at imid=\"" + tagValue(imid) + "\">" + escapeMarkdown(*c) + "</at>";
          done = true;
          break;
        }
        if (child->name == "at_all") {
          auto at = MdNode::element("at", MdNodeList{MdNode::textNode("@all")});
          at->setAttribute("imid", "all");
          addToTextParsingStack(at);
          output_ += "<at imid=\"all\">@all</at>";
          done = true;
          break;
        }
        if (child->name == "contents") return message;
        if (child->name == "block") {
          const auto t = child->attribute("t");
          if (!t) {
            LogUtil::error(kTag, "block without its list kind t");
            break;
          }
          if (*t != "ol" && *t != "ul") break;
          const int d = number(child->attribute("d"), 0);
          const int i = number(child->attribute("i"), -1);
          if (child->attribute("s") == std::optional<std::string>("1")) {
            tryOpenLiBlock(*t, d, i);
          } else {
            tryCloseLiBlock(d, i);
          }
          // The marker's text goes to the markdown string only. In the tree the list and item
          // nodes stand for it.
          output_ += escapeMarkdown(*c);
          done = true;
          break;
        }
      }
      if (done) continue;
      // An image has already written its own blank line, so a single "\n" straight after it would
      // add one too many.
      if (*c == "\r\n" || (*c == "\n" && wasImage)) continue;
      // Handled before the styles, because marks put round a lone break, as in "**\n**", would not
      // read as bold text.
      if (c->empty() || *c == "\n") {
        output_ += *c;
        addToTextParsingStack(MdNode::textNode(*c));
        continue;
      }
      MdNodePtr node = MdNode::textNode(*c);
      std::string text = escapeMarkdown(*c);
      // Styles nest from the inside out in both renderings: "Hi" with b, i and t="ff0000" gives
      // <font color="#ff0000">***Hi***</font> in the string, and font, em, strong, text in the
      // tree.
      if (element->attribute("b") == std::optional<std::string>("1")) {
        text = "**" + text + "**";
        node = MdNode::element("strong", MdNodeList{node});
      }
      if (element->attribute("i") == std::optional<std::string>("1")) {
        text = "*" + text + "*";
        node = MdNode::element("em", MdNodeList{node});
      }
      const std::string t = element->attribute("t").value_or("");
      if (!t.empty()) {
        text = "<font color=\"#" + tagValue(t) + "\">" + text + "</font>";
        auto font = MdNode::element("font", MdNodeList{node});
        font->setAttribute("color", "#" + t);
        node = font;
      }
      addToTextParsingStack(node);
      output_ += text;
    } else if (name == "url") {
      const auto u = element->attribute("c");
      if (!u) continue;
      // The blank ends the bare address, so that the text of the next piece does not run into it.
      output_ += escapeAddress(*u) + " ";
      auto a = MdNode::element("a", MdNodeList{MdNode::textNode(*u)});
      a->setAttribute("href", *u);
      addToTextParsingStack(a);
    } else if (name == "img") {
      // Written once here; the card message escapes it with the rest.
      std::string tag = "<vcImg";
      auto image = MdNode::element("vcImg", std::nullopt);
      for (const auto& [key, value] : element->attributes) {
        tag += " " + key + "=\"" + tagValue(value) + "\"";
        image->setAttribute(key, value);
      }
      tag += ">rt_img</vcImg>";
      // With two images in a row the first leaves "\n\n" at the end, so the second adds no further
      // break before its tag.
      const bool blankBefore = output_.size() >= 2 && output_.compare(output_.size() - 2, 2, "\n\n") == 0;
      output_ += (blankBefore ? "" : "\n") + tag + "\n\n";
      trimInlineStackEnd();
      addToTextParsingStack(MdNode::element("p", MdNodeList{image}));
      afterImage_ = true;
    }
  }
  // Must come before the merge, which takes at most one break from either end and then empties the
  // stack.
  trimInlineStackEndAll();
  mergeInlineTextToBlock();
  if (blocks) *blocks = blockStack_;
  return cardMessage(escapeAttribute(output_), settings());
}

// The list check has to run before the push, because it looks at the node that was last until now.
void RichTextXmlToAST::addToTextParsingStack(MdNodePtr node) {
  tryCloseListBlockByInline();
  textParsingStack_.push_back(std::move(node));
}

// An open list is the last block once its latest item has closed. A "\n" followed by more inline
// content then ends the list, while a "\n" followed by another item does not, since openBlock
// trims it away.
void RichTextXmlToAST::tryCloseListBlockByInline() {
  const auto last = lastBlock();
  if (!last || !isList(*last) || !isOpen(*last) || textParsingStack_.empty()) return;
  const MdNode& inlineLast = *textParsingStack_.back();
  if (inlineLast.kind == MdNode::Kind::text && inlineLast.text == "\n") closeBlock(last->tag);
}

// Waiting text is merged first, so that it stays in front of the new block.
void RichTextXmlToAST::openBlock(MdNodePtr block) {
  mergeInlineTextToBlock();
  blockStack_.push_back(std::move(block));
}

// Only the last block can be closed; a wrong tag or a closed block is ignored. The merge has to
// come before "s" turns "0", or the waiting text would land in a new paragraph and not in this
// block.
void RichTextXmlToAST::closeBlock(const std::string& tag) {
  const auto last = lastBlock();
  if (!last || last->tag != tag || !isOpen(*last)) return;
  mergeInlineTextToBlock();
  last->setAttribute("s", "0");
  tryMergeLastCloseBlockToParent();
}

void RichTextXmlToAST::mergeInlineTextToBlock() {
  trimInlineStackStart();
  trimInlineStackEnd();
  if (textParsingStack_.empty()) return;
  auto last = lastBlock();
  // Text gets a paragraph of its own when no block is open, and also inside a blockquote. The
  // paragraph is born closed, so the next merge does not add to it.
  if (!last || !isOpen(*last) || last->tag == "blockquote") {
    auto p = MdNode::element("p");
    p->setAttribute("s", "0");
    blockStack_.push_back(p);
    last = p;
  }
  if (!last->children) last->children = MdNodeList{};
  for (auto& n : textParsingStack_) last->children->push_back(std::move(n));
  textParsingStack_.clear();
}

void RichTextXmlToAST::trimInlineStackStart() {
  if (!textParsingStack_.empty() && isLineBreakNode(*textParsingStack_.front()))
    textParsingStack_.erase(textParsingStack_.begin());
}

void RichTextXmlToAST::trimInlineStackEnd() {
  if (!textParsingStack_.empty() && isLineBreakNode(*textParsingStack_.back()))
    textParsingStack_.pop_back();
}

void RichTextXmlToAST::trimInlineStackEndAll() {
  while (!textParsingStack_.empty() && isLineBreakNode(*textParsingStack_.back()))
    textParsingStack_.pop_back();
}

// Moves the last block one level down, into the block before it, if that one is open. `last` keeps
// hold of the node while it is taken off the stack.
bool RichTextXmlToAST::tryMergeLastCloseBlockToParent() {
  if (blockStack_.size() < 2) return false;
  auto last = blockStack_.back();
  auto& before = blockStack_[blockStack_.size() - 2];
  if (isOpen(*last) || !isOpen(*before)) return false;
  blockStack_.pop_back();
  if (!before->children) before->children = MdNodeList{};
  before->children->push_back(std::move(last));
  return true;
}

void RichTextXmlToAST::tryOpenLiBlock(const std::string& t, int d, int i) {
  if (const auto last = lastBlock(); last && isList(*last) && isOpen(*last)) {
    const MdNode* first =
        last->children && !last->children->empty() ? last->children->front().get() : nullptr;
    // Depth is compared with the list's first item, which stands for the whole list. If kind and
    // depth both match, the item joins the list; otherwise the list is closed and a new one
    // begins.
    if (last->tag == t && first && first->isElement() && first->tag == "li" &&
        itemDepth(*first) == d) {
      openBlock(openedItem(d, i));
      return;
    }
    closeBlock(last->tag);
  }
  openBlock(openedBlock(t));
  openBlock(openedItem(d, i));
}

// Depth and index must both match the item on top, or the piece closes nothing. For an item opened
// with d=0 and i=1, closing it moves it into its list, which is then the last block again.
void RichTextXmlToAST::tryCloseLiBlock(int d, int i) {
  const auto last = lastBlock();
  if (last && last->tag == "li" && itemDepth(*last) == d && itemIndex(*last) == i) closeBlock("li");
}
