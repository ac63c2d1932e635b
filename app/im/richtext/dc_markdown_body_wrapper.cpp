/*
 * Wraps rendered markdown in a selectable area and reports selections to the host as
 * "dc_text_selection" events. build() stores the whole text that isSelectAll() compares with; the
 * pointer, menu and copy handlers track selectedText and send events built by selectionEvent().
 * After a secondary click or a menu request the selection may still be changing, so those events
 * first wait in poll(). For a rich-text message the selected string is a run of encoded items,
 * which parseJsonToXml() turns into XML and plain text.
 */
#include "app/im/richtext/dc_markdown_body_wrapper.h"

#include <QRegularExpression>
#include <QString>
#include <charconv>
#include <cmath>

#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

namespace {

using json = nlohmann::ordered_json;
constexpr char kTag[] = "DCMarkdownBodyWrapper";

std::string realText(double v) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string s(buffer, result.ptr);
  // The letters in the search keep ".0" away from an exponent such as 1e+21 and from inf and nan.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

// A member as text: numbers in decimal (reals as the shortest form with
// ".0" for whole ones), "null" for an absent one.
std::string memberText(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return "null";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_float()) return realText(it->get<double>());
  return bounded_json::dump(*it);
}

// Absent and null members both give the fallback, where memberText() alone would write the word
// null into the XML.
std::string memberOr(const json& object, const char* key, const char* fallback) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? fallback : memberText(object, key);
}

// Control characters become hexadecimal references, a line feed for instance the one with number
// A, because an XML reader turns a raw line break or tab in an attribute into a space. The loop
// walks UTF-16 units, so surrogate pairs must be converted together.
std::string escapeXmlAttribute(const std::string& value) {
  std::string out;
  const QString s = QString::fromStdString(value);
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar ch = s.at(i);
    const char16_t c = ch.unicode();
    if (c == '"') {
      out += "&quot;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '\n' || c == '\r' || c == '\t' || (c >= 0x01 && c <= 0x08) || c == 0x0B ||
               c == 0x0C || (c >= 0x0E && c <= 0x1F) || (c >= 0x7F && c <= 0x84) ||
               (c >= 0x86 && c <= 0x9F)) {
      out += "&#x" + QString::number(c, 16).toUpper().toStdString() + ";";
    } else if (ch.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
      // A character beyond the basic plane: both halves together.
      out += s.mid(i, 2).toStdString();
      ++i;
    } else {
      out += QString(ch).toStdString();
    }
  }
  return out;
}

// A small element of the rich-text XML.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;
  // Only attribute values are escaped. Element and attribute names go out as they are, so they
  // must be valid XML names, as the literals in parseJsonToXml() are. An element without children
  // closes itself.
  std::string write() const {
    std::string out = "<" + name;
    for (const auto& [k, v] : attributes) out += " " + k + "=\"" + escapeXmlAttribute(v) + "\"";
    if (children.empty()) return out + "/>";
    out += ">";
    for (const auto& c : children) out += c.write();
    return out + "</" + name + ">";
  }
};

// Finds an address anywhere in the text, not just at its start. The pattern needs two characters
// after the slashes, and the last one may not be a mark such as a full stop: a scheme followed by
// "://ab" matches, one followed by "://a" or "://a." does not.
bool holdsUrl(const std::string& text) {
  static const QRegularExpression url(
      QStringLiteral("(https?|ftp|file|velacord)://[-A-Za-z0-9+&@#/%?=~_|!:,.;]+"
                     "[-A-Za-z0-9+&#/%=~_|]"),
      QRegularExpression::CaseInsensitiveOption);
  return url.match(QString::fromStdString(text)).hasMatch();
}

class SelectionItemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string requiredText(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    throw SelectionItemError(std::string("\"") + key + "\" is no text");
  return it->get<std::string>();
}

}  // namespace

// Whole coordinates keep a decimal place: the point (12, 30.5) becomes "12.0,30.5".
std::string selectionAnchorText(QPointF p) { return realText(p.x()) + "," + realText(p.y()); }

DCMarkdownBodyWrapper::DCMarkdownBodyWrapper(bool richMode, DynamicCardLogic* logic)
    : richMode(richMode), logic_(logic) {}

bool DCMarkdownBodyWrapper::richSelection() const { return logic_ && logic_->isRichTextMsg; }

// Outside rich mode the body comes back bare and wholeText is not set here. In rich mode
// shared_from_this() requires that a shared_ptr already owns this wrapper, so build() cannot be
// called on a wrapper living on the stack.
DCViewPtr DCMarkdownBodyWrapper::build(std::vector<DCViewPtr> views, const MdNodeList& nodes) {
  DCViewPtr body = views.size() == 1 ? views.front() : mdColumn(std::move(views));
  if (!richMode) return body;
  std::string whole;
  // The nodes are joined without separators, so a selection with line breaks between blocks equals
  // this text only once white space is ignored, as isSelectAll() does.
  for (const auto& n : nodes) whole += n->textContent();
  wholeText = whole;
  auto area = std::make_shared<DCViewNode>();
  area->kind = "column";
  area->fillsWidth = true;
  area->children.push_back(body);
  area->textSelection = shared_from_this();
  return area;
}

// Compares without white space and without regard to case: a whole text of "Hello World" equals a
// selection of "helloworld" plus a line break. If either text is missing the answer is false.
bool DCMarkdownBodyWrapper::isSelectAll(const std::optional<std::string>& text) const {
  if (!wholeText || !text) return false;
  static const QRegularExpression space(QStringLiteral("\\s"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  QString a = QString::fromStdString(*wholeText), b = QString::fromStdString(*text);
  a.remove(space);
  b.remove(space);
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

json DCMarkdownBodyWrapper::selectionEvent(bool enter, const std::optional<std::string>& text,
                                           std::optional<bool> selectAll,
                                           const std::optional<QPointF>& position,
                                           int menuType) const {
  const std::string key = logic_ ? logic_->msgUniqueKey : "";
  // Leaving a selection carries just the flag and the message key; the other arguments are
  // ignored.
  if (!enter) return json{{"enter_text_selection", 0}, {"msg_unique_key", key}};
  json event{{"enter_text_selection", 1},
             {"primary_anchor", selectionAnchorText(position.value_or(QPointF(0, 0)))}};
  std::string plain = text.value_or("");
  // Here the text is the encoded item string, so the readable text has to come from the parser. An
  // empty or missing selection gives empty strings for both fields.
  if (richSelection()) {
    const auto rich = parseJsonToXml(text);
    event["selected_rich_text"] = rich ? rich->xml : "";
    plain = rich ? rich->plainText : "";
  }
  event["selected_text"] = plain;
  // A caller that already knows the answer overrides the comparison. Its value is sent as a JSON
  // true or false, while the compared result is sent as 1 or 0.
  if (selectAll) {
    event["select_all"] = *selectAll;
  } else {
    // Rich selections hold items: their plain text is what compares with the whole.
    event["select_all"] = isSelectAll(richSelection() ? std::optional<std::string>(plain) : text) ? 1 : 0;
  }
  event["menu_type"] = menuType;
  event["msg_unique_key"] = key;
  return event;
}

// The handlers here pass menuType 1 for a primary release and the selection changes after it, 2
// for a copy, and 0 for secondary clicks, menu requests and a selection that became empty.
void DCMarkdownBodyWrapper::sendTextSelectionEventToNA(bool enter,
                                                       const std::optional<std::string>& text,
                                                       std::optional<bool> selectAll,
                                                       const std::optional<QPointF>& position,
                                                       int menuType) {
  DCFront2NativeCaller::sendCustom("dc_text_selection",
                                   selectionEvent(enter, text, selectAll, position, menuType));
}

// Each item is the letter I, a decimal length and a JSON object of that many UTF-16 units. For
// I26{"type":"text","text":"a"} the digits end at index 3, the body is the next 26 units and the
// scan goes on at 29. Characters between items are skipped, and items of an unknown type add
// nothing. Only a missing or empty input returns none.
std::optional<DCMarkdownBodyWrapper::RichSelection> DCMarkdownBodyWrapper::parseJsonToXml(
    const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  XmlElement root{"msg"};
  std::string plain;
  const QString s = QString::fromStdString(*text);
  try {
    for (qsizetype at = 0; at < s.size();) {
      if (s.at(at) != 'I') {
        ++at;
        continue;
      }
      qsizetype digits = at + 1;
      while (digits < s.size() && s.at(digits) >= '0' && s.at(digits) <= '9') ++digits;
      if (digits == at + 1) throw SelectionItemError("no length after I");
      bool ok = false;
      const qsizetype length = s.mid(at + 1, digits - at - 1).toLongLong(&ok);
      // The length is compared with what remains after the digits, not added to an index first, so
      // a huge number cannot overflow. A number too big for 64 bits clears ok.
      if (!ok || length > s.size() - digits) throw SelectionItemError("length beyond the text");
      const std::string body = s.mid(digits, length).toStdString();
      at = digits + length;
      const json item = bounded_json::parse<json>(body);
      if (!item.is_object()) throw SelectionItemError("item is no JSON object");
      const std::string type = item.value("type", std::string());
      if (type == "text") {
        const bool hasUrlType = item.contains("urlType");
        const json urlType = hasUrlType ? item["urlType"] : json();
        if (!hasUrlType) {
          std::string color = item.contains("t") && !item["t"].is_null() ? memberText(item, "t") : "";
          // This one colour is sent as an empty value; others are upper-cased, so "ff0000" becomes
          // "FF0000". The comparison runs before the upper-casing and matches the lower-case
          // spelling only.
          if (color == "11141a") {
            color.clear();
          } else {
            color = QString::fromStdString(color).toUpper().toStdString();
          }
          root.children.push_back(XmlElement{"text",
                                             {{"c", memberText(item, "text")},
                                              {"b", memberOr(item, "b", "0")},
                                              {"i", memberOr(item, "i", "0")},
                                              {"t", color}}});
          plain += memberText(item, "text");
        } else if (urlType == 1 && item.contains("text")) {
          const std::string t = requiredText(item, "text");
          // The item becomes a url element only if its text really holds an address; otherwise it
          // stays plain text, without the style attributes of an ordinary text item.
          if (holdsUrl(t)) {
            root.children.push_back(XmlElement{"url", {{"c", t}, {"ref", t}}});
          } else {
            root.children.push_back(XmlElement{"text", {{"c", t}}});
          }
          plain += t;
        } else if (urlType == 2 && item.contains("url")) {
          const std::string url = memberText(item, "url");
          root.children.push_back(XmlElement{"url", {{"c", url}, {"ref", url}}});
          plain += url;
        }
      } else if (type == "image") {
        // Both required members are read before anything is added, so an image lacking one of them
        // leaves no stray line break in the XML. A leading dot is dropped from the extension:
        // ".png" becomes "png".
        std::string ext = requiredText(item, "ext");
        const std::string md5 = requiredText(item, "md5");
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        root.children.push_back(XmlElement{"text", {{"c", "\n"}, {"b", "0"}, {"i", "0"}}});
        root.children.push_back(XmlElement{"img",
                                           {{"md5", md5},
                                            {"t", ext},
                                            {"w", memberOr(item, "w", "0")},
                                            {"h", memberOr(item, "h", "0")},
                                            {"n", md5 + ".ATTACHEMENT_IMAGE"}}});
        plain += "[图片]";
      } else if (type == "at") {
        auto all = item.find("atAll");
        // A missing "atAll" ends the parse instead of counting as false, so a mention is never
        // guessed to be one of a single person.
        if (all == item.end() || !all->is_boolean()) throw SelectionItemError("\"atAll\" is no truth value");
        if (all->get<bool>()) {
          XmlElement t{"text", {{"c", "@全体成员"}, {"cfn", "6"}}};
          t.children.push_back(XmlElement{"at_all"});
          root.children.push_back(std::move(t));
          plain += "@全体成员";
        } else {
          const std::string name = "@" + memberText(item, "name");
          XmlElement t{"text", {{"c", name}, {"cf5", "1"}}};
          t.children.push_back(XmlElement{"at", {{"imid", memberText(item, "atId")}}});
          root.children.push_back(std::move(t));
          plain += name;
        }
      }
    }
  } catch (const std::exception& e) {
    // An error stops the scan but keeps the items finished before it: if the third of four items
    // is broken, the result holds the first two.
    LogUtil::error(kTag, std::string("Error parsing JSON: ") + e.what());
  }
  return RichSelection{root.write(), plain};
}

// Decides whether a secondary click should select the whole text. That is so when the selection is
// blank, or when text is selected now but none was at the press, meaning the click itself brought
// it about. A press on an image is the exception and keeps the selection it made.
bool DCMarkdownBodyWrapper::_isContextMenuEmptySelect() const {
  if (!selectedText || QString::fromStdString(*selectedText).trimmed().isEmpty()) return true;
  if (textAtSecondaryPress) return false;
  if (logic_ && logic_->lastPressedTarget && logic_->lastPressedTarget->is_object() &&
      logic_->lastPressedTarget->value("type", std::string()) == "image")
    return false;
  return true;
}

// Runs the action once selectedText differs from the expected value and a further delay has
// passed. The action therefore never runs inside this call, which lets callers start the wait
// first and change the selection afterwards.
void DCMarkdownBodyWrapper::_asyncWhenSelectFinish(std::optional<std::string> expected,
                                                   std::function<void()> action) {
  poll(std::move(expected), std::move(action), 0);
}

void DCMarkdownBodyWrapper::poll(std::optional<std::string> expected,
                                 std::function<void()> action, int64_t waited) {
  std::weak_ptr<DCMarkdownBodyWrapper> weak = weak_from_this();
  // The timers hold only a weak pointer, so a pending wait neither keeps the wrapper alive nor
  // runs its action after the wrapper is gone.
  engine::Scheduler::current().singleShot(kSettlePollMs, [weak, expected, action, waited] {
    auto self = weak.lock();
    if (!self) return;
    const int64_t now = waited + kSettlePollMs;
    // A selection that never changes would keep this going while the view lives.
    if (self->selectedText == expected && now < kSettleLimitMs) {
      self->poll(expected, action, now);
      return;
    }
    // Reached on a change and also when the time limit runs out, so the action must cope with a
    // selection that is still the old one.
    engine::Scheduler::current().singleShot(kSettledDelayMs, [weak, action] {
      if (weak.lock()) action();
    });
  });
}

void DCMarkdownBodyWrapper::onPointerDown(int buttons, QPointF) {
  pressedButtons = buttons;
  // A primary press begins a new selection, so the old text is dropped and changes go unreported
  // until onPointerUp() sends the result once and turns reporting back on.
  if (buttons == 1) {
    selectedText.reset();
    reportSelectionChanges = false;
  } else if (buttons == 2) {
    // Remembered before the click can alter the selection; _isContextMenuEmptySelect() uses it to
    // tell an earlier selection from one the click produced.
    textAtSecondaryPress = selectedText;
    reportSelectionChanges = false;
  }
}

void DCMarkdownBodyWrapper::onPointerUp(int, QPointF window) {
  // The button comes from the recorded press, not from the release argument. If handleMacOSMenu()
  // has cleared the record in the meantime, neither branch runs.
  if (pressedButtons == 1) {
    reportSelectionChanges = true;
    if (selectedText && !selectedText->empty()) {
      sendTextSelectionEventToNA(true, selectedText, std::nullopt, window, 1);
    } else {
      sendTextSelectionEventToNA(false, std::nullopt, std::nullopt, std::nullopt, 1);
    }
  } else if (pressedButtons == 2) {
    std::weak_ptr<DCMarkdownBodyWrapper> weak = weak_from_this();
    if (_isContextMenuEmptySelect()) {
      // The wait must be set up before selectAll(), because selectAll() may change selectedText at
      // once. Taking the expected text afterwards would make the new selection look unchanged and
      // hold the event until the time limit.
      _asyncWhenSelectFinish(selectedText, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->sendTextSelectionEventToNA(true, self->selectedText, true, std::nullopt, 0);
      });
      if (selectAll) selectAll();
    } else {
      // With no expected text, a selection that already exists counts as settled at the first
      // poll.
      _asyncWhenSelectFinish(std::nullopt, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->sendTextSelectionEventToNA(true, self->selectedText, false, std::nullopt, 0);
      });
    }
  }
  pressedButtons.reset();
}

void DCMarkdownBodyWrapper::onSelectionChanged(const std::optional<std::string>& text) {
  if (!text || text->empty()) {
    // Swallows a single empty change after a menu request that selects everything, so the host is
    // not told that the selection ended while it is being replaced.
    if (selectAllPending) {
      selectAllPending = false;
    } else {
      sendTextSelectionEventToNA(false, std::nullopt, std::nullopt, std::nullopt, 0);
    }
  }
  // Stored before the report below, which reads selectedText and would otherwise send the previous
  // selection.
  selectedText = text;
  if (reportSelectionChanges) {
    const bool enter = selectedText && !selectedText->empty();
    sendTextSelectionEventToNA(enter, selectedText, std::nullopt, std::nullopt, 1);
  }
}

void DCMarkdownBodyWrapper::onContextMenu() { handleMacOSMenu(); }

void DCMarkdownBodyWrapper::handleMacOSMenu() {
  // No recorded press means that onPointerUp() has already dealt with the click or that none was
  // seen. No event is scheduled here; the whole text is selected if needed and the pressed target
  // is forgotten.
  if (!pressedButtons) {
    if (_isContextMenuEmptySelect() && selectAll) selectAll();
    if (logic_) logic_->lastPressedTarget.reset();
    return;
  }
  // This has to run before lastPressedTarget is reset, because the check looks there for a pressed
  // image.
  selectAllPending = _isContextMenuEmptySelect();
  if (logic_) logic_->lastPressedTarget.reset();
  // Clearing the press makes the release that follows do nothing, so one click is not reported by
  // both handlers.
  pressedButtons.reset();
  std::weak_ptr<DCMarkdownBodyWrapper> weak = weak_from_this();
  const bool pending = selectAllPending;
  // When everything is to be selected, the wait is for a text other than the present one;
  // otherwise whatever is selected will do. As in onPointerUp(), the wait starts before
  // selectAll().
  _asyncWhenSelectFinish(pending ? selectedText : std::nullopt, [weak] {
    auto self = weak.lock();
    if (!self) return;
    const bool enter = self->selectedText.has_value();
    self->sendTextSelectionEventToNA(enter, self->selectedText, self->selectAllPending,
                                     std::nullopt, 0);
  });
  if (pending && selectAll) selectAll();
}

void DCMarkdownBodyWrapper::onCopy() {
  // Copying with nothing selected sends no event, not even one for leaving the selection.
  if (selectedText && !selectedText->empty())
    sendTextSelectionEventToNA(true, selectedText, std::nullopt, std::nullopt, 2);
}
