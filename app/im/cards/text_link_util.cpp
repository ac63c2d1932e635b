/*
 * Cuts card texts into plain pieces and addresses, asks the host to recognise addresses and keeps
 * its answers in the DynamicEngineLogic cache as Sentence maps. askOnce looks in that cache and at
 * a flag per address before it sends; storeRecognised fills the cache when the answer event comes
 * in. Beside that it decodes text entities, keeps a process-wide table of card view rectangles and
 * measures whether a text fits its line.
 */
#include "app/im/cards/text_link_util.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>
#include <map>

#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/front_events.h"

using json = nlohmann::ordered_json;

namespace {

const QRegularExpression& linkPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(
          "(https?|ftp|file|velacord)://[-A-Za-z0-9+&@#/%?=~_|!:,.;]+[-A-Za-z0-9+&#/%=~_|]"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// The QPointer turns null when the card view is destroyed, so an entry may outlive its view
// without dangling.
struct PlacedRect {
  QPointer<QWidget> cardView;
  QRectF local;
};

std::map<std::string, PlacedRect>& viewRects() {
  static std::map<std::string, PlacedRect> rects;
  return rects;
}

// A key that is missing, null or of another type reads as no text instead of throwing.
std::optional<std::string> optText(const json& map, const char* key) {
  auto found = map.find(key);
  if (found == map.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// An absent text is written as null, so the map carries all six keys whatever the sentence holds.
json Sentence::toMap() const {
  auto opt = [](const std::optional<std::string>& v) { return v ? json(*v) : json(); };
  return json{
      {"rawSentence", rawSentence},  {"isUrl", isUrl},    {"hasTransformed", hasTransformed},
      {"localIcon", opt(localIcon)}, {"icon", opt(icon)}, {"name", opt(name)}};
}

Sentence Sentence::fromMap(const json& map) {
  Sentence s;
  if (!map.is_object()) return s;
  s.rawSentence = optText(map, "rawSentence").value_or("");
  s.isUrl = map.value("isUrl", false);
  s.hasTransformed = map.value("hasTransformed", false);
  s.localIcon = optText(map, "localIcon");
  s.icon = optText(map, "icon");
  s.name = optText(map, "name");
  return s;
}

std::string Sentence::toString() const {
  auto text = [](const std::optional<std::string>& v) { return v.value_or("null"); };
  auto truth = [](bool v) { return std::string(v ? "true" : "false"); };
  return "Sentence(rawSentence: " + rawSentence + ", isUrl: " + truth(isUrl) +
         ", hasTransformed: " + truth(hasTransformed) + ", name: " + text(name) +
         ", icon: " + text(icon) + ", localIcon: " + text(localIcon) + ")";
}

TextLinkUtil& TextLinkUtil::instance() {
  static TextLinkUtil util;
  return util;
}

std::vector<Sentence> TextLinkUtil::getLinkUrl(const std::string& text) const {
  // Offsets are taken on the UTF-16 text and cut back into UTF-8 pieces.
  const QString subject = QString::fromStdString(text);
  std::vector<Sentence> out;
  qsizetype last = 0;
  auto it = linkPattern().globalMatch(subject);
  bool any = false;
  while (it.hasNext()) {
    const auto match = it.next();
    any = true;
    out.push_back({subject.mid(last, match.capturedStart() - last).toStdString(), false});
    out.push_back({match.captured().toStdString(), true});
    last = match.capturedEnd();
  }
  if (!any) return {Sentence{text, false}};
  out.push_back({subject.mid(last).toStdString(), false});
  return out;
}

void TextLinkUtil::getUrlTextLinkNa(const std::string& address) const {
  DCFront2NativeCaller::sendNormal("identify_words_by_url", json{{"url", json::array({address})}});
}

void TextLinkUtil::getUrlTextLinksNa(const std::vector<Sentence>& sentences) const {
  json urls = json::array();
  for (const auto& s : sentences) {
    // getLinkUrl makes empty pieces around addresses, and these are dropped here.
    if (!s.rawSentence.empty()) urls.push_back(s.rawSentence);
  }
  if (urls.empty()) return;
  DCFront2NativeCaller::sendNormal("identify_words_by_url", json{{"url", urls}});
}

bool TextLinkUtil::storeRecognised(const IdentifyWordsByUrlEvent& event) {
  bool titled = false;
  for (const auto& entry : event.entries) {
    Sentence sentence;
    sentence.rawSentence = entry.url;
    // An empty title counts as none. The entry is cached all the same, but askOnce does not take
    // it for a recognised one.
    sentence.hasTransformed = entry.name && !entry.name->empty();
    sentence.icon = entry.icon;
    sentence.name = entry.name;
    DynamicEngineLogic::getInstance().saveOrUpdateCache(entry.url, sentence.toMap());
    titled = titled || sentence.hasTransformed;
  }
  return titled;
}

bool TextLinkUtil::askOnce(const std::string& address) const {
  auto& logic = DynamicEngineLogic::getInstance();
  if (auto cached = logic.queryCacheContent(address);
      cached && Sentence::fromMap(*cached).hasTransformed) {
    return false;
  }
  // The flag covers addresses whose answer is still under way or came back without a title.
  if (auto asked = logic.getKeyValue(address); asked && asked->is_boolean() && asked->get<bool>()) {
    return false;
  }
  // The flag is set before the request goes out, so a second call made before the answer returns
  // false.
  logic.saveKeyValue(address, true);
  getUrlTextLinkNa(address);
  return true;
}

// Each step runs over the whole text in table order. "&amp;" comes after "&lt;", so "&amp;lt;"
// ends as "&lt;" and not as "<".
std::string StringCodecUtil::decodeString(const std::string& text) {
  static const std::pair<const char*, const char*> steps[] = {
      {"&#x0A;", "\n"}, {"&#x0D;", "\r"}, {"&lt;", "<"},   {"&gt;", ">"},  {"&apos;", "'"},
      {"&quot;", "\""}, {"&amp;", "&"},   {"&#10;", "\n"}, {"&#13;", "\r"}};
  std::string out = text;
  for (const auto& [from, to] : steps) {
    const std::string f = from;
    const std::string t = to;
    size_t pos = 0;
    while ((pos = out.find(f, pos)) != std::string::npos) {
      out.replace(pos, f.size(), t);
      // Going on behind the inserted text keeps a step from reading its own output: "&amp;amp;"
      // becomes "&amp;".
      pos += t.size();
    }
  }
  return out;
}

std::string DCUtils::buildCookieValue(const std::string& auth) {
  return "VCENGINE_AUTH=" + auth + ";Secure=" + "true" + ";HttpOnly=" + "true";
}

std::optional<QRectF> DCUtils::getRect(const std::string& viewKey) {
  auto found = viewRects().find(viewKey);
  if (found == viewRects().end()) return std::nullopt;
  const PlacedRect& placed = found->second;
  // The entry of a destroyed view is removed by the first lookup that meets it.
  if (!placed.cardView) {
    viewRects().erase(found);
    return std::nullopt;
  }
  // Only the corner is mapped to the screen; the size stays the one given to setRect.
  return QRectF(placed.cardView->mapToGlobal(placed.local.topLeft()), placed.local.size());
}

void DCUtils::setRect(const std::string& viewKey, QWidget* cardView, const QRectF& local) {
  viewRects()[viewKey] = PlacedRect{cardView, local};
}

void DCUtils::removeRect(const std::string& viewKey) { viewRects().erase(viewKey); }

bool TextUtils::isEllipsisAccordingConstraints(double maxWidth, const std::string& text,
                                               const QFont& style) {
  if (text.empty()) return false;
  const QFontMetricsF metrics(style);
  // A line feed starts a second line whatever the width.
  const QString shown = QString::fromStdString(text);
  if (shown.contains(QLatin1Char('\n'))) return true;
  // A text exactly as wide as maxWidth still fits.
  return metrics.horizontalAdvance(shown) > maxWidth;
}
