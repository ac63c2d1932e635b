/*
 * Turns a text or a list of rich pieces into a display that grows with each scheduler tick. The
 * constructor restores saved progress, chooses a period and step, and starts the timer; each tick
 * that gets its turn advances the position, saves it and, when something visible changed, notifies
 * the view. content() then rebuilds the drawable pieces from curSpan_, curIndex_, curDisplayText_
 * and printComplete_. All stored state goes through the DynamicEngineLogic singleton, which also
 * holds the link titles and the marks for links already asked about. The remaining functions turn
 * recognised links into tappable pieces and maintain the per-message set of element flags.
 */
#include "app/im/richtext/typewriter_text.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

namespace {

using json = nlohmann::ordered_json;
constexpr char kTag[] = "TypewriterText";

void log(const std::string& text) { LogUtil::waring(kTag, text); }

// Counts UTF-16 code units, not bytes: "héllo" is 5 here but 6 as a std::string size. Every index
// and length in this class uses this unit, so byte offsets must not be mixed in.
int64_t units(const std::string& text) {
  return static_cast<int64_t>(QString::fromStdString(text).size());
}

std::string prefix(const std::string& text, int64_t n) {
  return QString::fromStdString(text).left(static_cast<qsizetype>(n)).toStdString();
}

std::string number(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }

}  // namespace

// Loading comes before the isPrinting_ test because it can already end the print, in which case no
// timer is created. onComplete may therefore run inside this constructor, so the callback must not
// rely on the finished object.
TypewriterText::TypewriterText(TypewriterArgs args) : a_(std::move(args)) {
  // Both key builders dereference chatInfo, so a null one is replaced before any loading.
  if (!a_.chatInfo) a_.chatInfo = std::make_shared<ChatInfo>();
  isPlainText_ = a_.spans.empty();
  if (isPlainText_)
    _loadNormalData();
  else
    _loadRichTextData();
  if (isPrinting_) {
    _saveWidgetAddData(addedSetKey(), a_.addedKey, false);
    _startTyping();
  } else {
    log("initState _printComplete");
  }
}

TypewriterText::~TypewriterText() {
  // The repeating task captures this, so it has to be cancelled before the object goes away.
  if (timer_) engine::Scheduler::current().cancel(timer_);
}

std::string TypewriterText::stateKey() const {
  return IDCAbilityRichText::printKey(*a_.chatInfo, a_.id);
}

// An absent id is written as the word null: chat 12 without a base message gives
// "dc_added_12_null".
std::string TypewriterText::addedSetKey() const {
  return "dc_added_" + number(a_.chatInfo->chatId) + "_" + number(a_.chatInfo->sBasemsgid);
}

int64_t TypewriterText::textLength() const { return units(a_.text.value_or("")); }

int64_t TypewriterText::_calculateTotalPrintUnit(const std::vector<DCInlinePiece>& spans) {
  int64_t total = 0;
  for (const auto& s : spans) total += s.isText() ? units(s.text) : 1;
  return total;
}

int64_t TypewriterText::_calculateCurPrintUnit() const {
  return _calculateTotalPrintUnit(a_.spans) - curIndex_;
}

// Aims to spread the remaining units over the print time, with the period held between 40 and 100
// ms. 30 units in 2 s give 66 ms with the step as passed in; 10 units would give 200 ms, are
// capped at 100 and so end after about 1 s.
TypewriterText::Pace TypewriterText::pace(int64_t remaining, double printTimeS, int64_t step) {
  // Nothing left, or no time to print it in: all of it at once.
  if (remaining < 1 || !(printTimeS > 0)) return {0, step};
  const double total = printTimeS * 1000;
  const auto t = static_cast<int64_t>(total / static_cast<double>(remaining));
  if (t >= kMinPeriodMs) return {std::min(t, kMaxPeriodMs), step};
  // Below the minimum period the step grows instead. 100 units in 2 s would need 20 ms each, so
  // the period is 40 ms, which allows 50 ticks, and the step is 100 / 50 = 2. Rounding can make
  // the print run over: 60 units give 1.2, hence step 1 and 60 ticks, or 2.4 s.
  return {kMinPeriodMs, std::max<int64_t>(1, std::llround(static_cast<double>(remaining) /
                                                          (total / kMinPeriodMs)))};
}

// Restores the progress of a plain text and decides whether it goes on, ends now or needs a new
// pace.
void TypewriterText::_loadNormalData() {
  totalLength_ = textLength();
  const auto saved = DynamicEngineLogic::getInstance().getKeyValue(stateKey());
  log("_loadData data:" + (saved ? bounded_json::dump(*saved) : "null") +
      " _totalLength:" + std::to_string(totalLength_));
  if (saved && saved->is_object() && !saved->empty()) {
    curIndex_ = saved->value("curIndex", int64_t{0});
    curDisplayText_ = saved->value("curDisplayText", std::string());
    interval_ = saved->value("interval", int64_t{0});
    everyPrintLength_ = saved->value("everyPrintLength", int64_t{1});
    const int64_t savedTotal = saved->value("totalLength", int64_t{0});
    // A finished text prints again when its length has changed, since the saved index then no
    // longer marks its end.
    isPrinting_ = saved->value("isPrinting", true) || totalLength_ != savedTotal;
    // Everything was already printed, or the text became shorter than the saved index. Completion
    // runs here, so onComplete is called again for a view rebuilt after its text had finished.
    if (curIndex_ >= totalLength_) {
      _typingComplete();
      _saveData();
      interval_ = 0;
      return;
    }
    // With the length unchanged, the saved period and step stay in force; recomputing them from
    // the smaller remainder would stretch the rest over a full print time again.
    if (totalLength_ == savedTotal) return;
  } else {
    curIndex_ = 0;
  }
  const Pace p = pace(totalLength_ - curIndex_, a_.printTime, everyPrintLength_);
  interval_ = p.interval;
  everyPrintLength_ = p.step;
  if (interval_ == 0) curDisplayText_ = a_.text.value_or("");
}

// Same task for rich pieces, where the position is a pair: the piece in curSpan_ and the units
// shown of it in curIndex_.
void TypewriterText::_loadRichTextData() {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  log(std::string("periodic updateMode:") + (engineLogic.updateMode ? "true" : "false"));
  // Without flow printing and outside update mode, the content is shown whole. isPrinting_ stays
  // true, so the constructor still calls _startTyping, where the zero interval leads to
  // _typingComplete and onComplete.
  if ((!a_.logic || a_.logic->needFlowPrint == 0) && !engineLogic.updateMode) {
    moveToLast();
    _saveData();
    interval_ = 0;
    return;
  }
  totalLength_ = _calculateTotalPrintUnit(a_.spans);
  const auto saved = engineLogic.getKeyValue(stateKey());
  log("_loadData data:" + (saved ? bounded_json::dump(*saved) : "null") +
      " _totalLength:" + std::to_string(totalLength_));
  if (saved && saved->is_object() && !saved->empty()) {
    curSpan_ = saved->value("curSpan", int64_t{0});
    curIndex_ = saved->value("curIndex", int64_t{0});
    curDisplayText_ = saved->value("curDisplayText", std::string());
    interval_ = saved->value("interval", int64_t{0});
    everyPrintLength_ = saved->value("everyPrintLength", int64_t{1});
    isPrinting_ = saved->value("isPrinting", true);
    const int64_t savedTotal = saved->value("totalLength", int64_t{0});
    // Content that shrank, say from 120 units to 80, may no longer contain the saved place, so it
    // jumps to the end.
    if (totalLength_ < savedTotal) {
      moveToLast();
      _saveData();
      interval_ = 0;
      return;
    }
    if (totalLength_ == savedTotal) {
      // Finished by an earlier view: shown whole, with its tags, as it ended.
      if (!isPrinting_) printComplete_ = true;
      return;
    }
    // The content has grown: printing goes on from the saved place.
    isPrinting_ = true;
  } else {
    curSpan_ = 0;
    curIndex_ = 0;
  }
  const Pace p = pace(_calculateCurPrintUnit(), a_.printTime, everyPrintLength_);
  interval_ = p.interval;
  everyPrintLength_ = p.step;
  if (interval_ == 0) moveToLast();
}

void TypewriterText::_startTyping() {
  log("_startTyping:" + std::to_string(a_.spans.size()) +
      " _interval:" + std::to_string(interval_));
  // A zero interval means show everything now; it is handled here and never reaches the scheduler.
  if (interval_ == 0) {
    _typingComplete();
    return;
  }
  timer_ = engine::Scheduler::current().repeating(interval_, [this] { tick(); });
}

void TypewriterText::tick() {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  const std::string key = stateKey();
  // While another element of the message is printing, this tick changes nothing. The timer keeps
  // running, so the next period asks again.
  if (engineLogic.getPrintingForOtherWidget(key, number(a_.chatInfo->sBasemsgid))) return;
  engineLogic.savePrintingFlag(key, true);
  if (isPlainText_)
    _typingNormalText();
  else
    _typingRichText();
}

// One step of a plain text. With 10 units and a step of 4 the ticks show 4, then 8, and the third
// completes because 12 is not below 10.
void TypewriterText::_typingNormalText() {
  const std::string& text = *(a_.text ? &*a_.text : &curDisplayText_);
  log("_typingNormalText text:" + text +
      " _everyPrintLength: " + std::to_string(everyPrintLength_));
  const int64_t n = curIndex_ + everyPrintLength_;
  const int64_t length = textLength();
  if (n < length) {
    curIndex_ = n;
    curDisplayText_ = prefix(a_.text.value_or(""), n);
    notifyChanged();
  } else {
    _typingComplete();
    _saveWidgetAddData(addedSetKey(), a_.addedKey, true);
    // Set to the length before _saveData, so that a later load finds the index at the end and
    // takes the completed path.
    curIndex_ = length;
  }
  _saveData();
  log("periodic _currentTextIndex:" + std::to_string(curIndex_));
}

// One step of rich pieces; leaving a printed text piece and completing each take a tick of their
// own. For "abcd" followed by an icon, with step 3: 3 units, 4 units, move to the icon, icon
// shown, complete, so five ticks.
void TypewriterText::_typingRichText() {
  if (curSpan_ >= static_cast<int64_t>(a_.spans.size())) {
    _typingComplete();
  } else {
    const auto& piece = a_.spans[curSpan_];
    if (piece.isText()) {
      const int64_t length = units(piece.text);
      if (curIndex_ < length) {
        curIndex_ = std::min(length, curIndex_ + everyPrintLength_);
        curDisplayText_ = prefix(piece.text, curIndex_);
        notifyChanged();
      } else if (curSpan_ == static_cast<int64_t>(a_.spans.size()) - 1) {
        _typingComplete();
      } else {
        // The index restarts with each piece, and nothing visible changes here, so the view is not
        // notified.
        curDisplayText_.clear();
        ++curSpan_;
        curIndex_ = 0;
      }
    } else {
      log("periodic Not Text");
      curIndex_ = 0;
      curDisplayText_.clear();
      ++curSpan_;
      notifyChanged();
    }
  }
  _saveData();
  log("periodic _currentTextIndex:" + std::to_string(curIndex_) +
      " _currentSpanIndex: " + std::to_string(curSpan_));
}

// Ends the print from a tick, from _startTyping or from loading, where no timer exists yet.
// isPrinting_ is already false when onComplete runs, but printComplete_ is still false; the view
// is notified last, once the final state is set.
void TypewriterText::_typingComplete() {
  log("periodic timer end");
  if (timer_) {
    // Not from inside the tick that runs now.
    const uint64_t id = timer_;
    timer_ = 0;
    engine::Scheduler::current().post([id] { engine::Scheduler::current().cancel(id); });
  }
  isPrinting_ = false;
  if (a_.onComplete) a_.onComplete();
  printComplete_ = true;
  if (isPlainText_) curDisplayText_ = a_.text.value_or("");
  notifyChanged();
}

// Puts the position at the end without running completion: isPrinting_ and onComplete are left to
// the caller's path.
void TypewriterText::moveToLast() {
  printComplete_ = true;
  if (a_.spans.empty()) {
    curDisplayText_.clear();
    curIndex_ = 0;
    curSpan_ = 0;
    return;
  }
  curSpan_ = static_cast<int64_t>(a_.spans.size()) - 1;
  const auto& last = a_.spans.back();
  if (last.isText()) {
    curDisplayText_ = last.text;
    curIndex_ = units(last.text);
    totalLength_ = _calculateTotalPrintUnit(a_.spans);
  } else {
    // A last piece that is not text has no partial form, so the position goes past the end and
    // content() takes every piece whole.
    curSpan_ = static_cast<int64_t>(a_.spans.size());
  }
}

void TypewriterText::_saveData() {
  json data;
  data["curSpan"] = curSpan_;
  data["curIndex"] = curIndex_;
  data["totalLength"] = totalLength_;
  data["curDisplayText"] = curDisplayText_;
  data["interval"] = interval_;
  data["everyPrintLength"] = everyPrintLength_;
  data["isPrinting"] = isPrinting_;
  DynamicEngineLogic::getInstance().saveKeyValue(stateKey(), data);
  log("saveData data:" + bounded_json::dump(data));
}

void TypewriterText::_saveWidgetAddData(const std::string& key, const std::string& name,
                                        bool value) {
  saveRevealedSetEntry(key, name, value);
}

// Accepts both forms the store may hold: JSON text, as saveRevealedSetEntry writes it, or an
// object.
json loadRevealedSet(const std::string& key) {
  const auto stored = DynamicEngineLogic::getInstance().getKeyValue(key);
  if (stored && stored->is_string() && !stored->get<std::string>().empty()) {
    json parsed = bounded_json::parse<json>(stored->get<std::string>());
    if (parsed.is_object()) return parsed;
  } else if (stored && stored->is_object()) {
    return *stored;
  }
  return json::object();
}

// Reads the whole set, changes one entry and writes it all back as text.
void saveRevealedSetEntry(const std::string& key, const std::string& name, bool value) {
  json set = loadRevealedSet(key);
  set[name] = value;
  DynamicEngineLogic::getInstance().saveKeyValue(key, bounded_json::dump(set));
}

DCRichText TypewriterText::content(double) {
  DCRichText rt;
  rt.style = a_.style;
  rt.align = a_.align;
  rt.maxLines = a_.maxLines;
  if (isPlainText_) {
    // Links are recognised in the part printed so far, so each call splits the text anew and may
    // ask for titles.
    std::vector<Sentence> sentences = TextLinkUtil::instance().getLinkUrl(curDisplayText_);
    TextLinkPieces::loadTextLink(sentences);
    // A link the host has named is no address any more: with all of them
    // named the text shows plain.
    const bool noLink = std::none_of(sentences.begin(), sentences.end(),
                                     [](const Sentence& s) { return s.isUrl; });
    if (noLink) {
      rt.pieces.push_back({curDisplayText_, a_.style});
      rt.id = a_.id;
    } else {
      rt.pieces = TextLinkPieces::build(sentences, a_.style, a_.logic, true);
    }
  } else {
    const auto count = static_cast<int64_t>(a_.spans.size());
    // The bound keeps a restored position beyond the current list from reading outside it.
    for (int64_t i = 0; i < std::min(curSpan_, count); ++i) rt.pieces.push_back(a_.spans[i]);
    if (curIndex_ > 0 && curSpan_ < count && printComplete_ &&
        curIndex_ >= units(a_.spans[curSpan_].text)) {
      // Printed to its end: the piece itself, with its tap.
      rt.pieces.push_back(a_.spans[curSpan_]);
    } else if (curIndex_ > 0 && curSpan_ < count) {
      DCInlinePiece partial;
      partial.text = curDisplayText_;
      partial.style = a_.spans[curSpan_].style;
      rt.pieces.push_back(std::move(partial));
    }
    if (printComplete_) rt.pieces.insert(rt.pieces.end(), a_.tagSpans.begin(), a_.tagSpans.end());
  }
  // The tail follows whatever is shown, during printing as well as after it.
  if (a_.tailSpan) rt.pieces.push_back(*a_.tailSpan);
  return rt;
}

void TextLinkPieces::loadTextLink(std::vector<Sentence>& sentences) {
  auto& engineLogic = DynamicEngineLogic::getInstance();
  std::vector<Sentence> asked;
  for (auto& s : sentences) {
    if (s.rawSentence.empty() || !s.isUrl || s.hasTransformed) continue;
    // The cache is consulted before the asked mark, so a title that arrives after the request is
    // picked up by a later call.
    const auto cached = engineLogic.queryCacheContent(s.rawSentence);
    const Sentence known =
        Sentence::fromMap(cached && cached->is_object() ? *cached : json::object());
    if (known.hasTransformed) {
      s = known;
      continue;
    }
    const auto mark = engineLogic.getKeyValue(s.rawSentence);
    if (mark && mark->is_boolean() && mark->get<bool>()) continue;
    // The mark is stored under the address itself before the request goes out, so an address that
    // occurs twice in one list is asked for once.
    engineLogic.saveKeyValue(s.rawSentence, true);
    asked.push_back(s);
  }
  if (!asked.empty()) TextLinkUtil::instance().getUrlTextLinksNa(asked);
}

// Broader than the check in TypewriterText::content, which looks at isUrl alone.
bool TextLinkPieces::noLink(const std::vector<Sentence>& sentences) {
  // A titled link, as the host's cache keeps it, is no address sentence but still a link.
  for (const auto& s : sentences) {
    if (s.isUrl || s.hasTransformed) return false;
  }
  return true;
}

DCInlinePiece TextLinkPieces::iconPiece(const std::string& url, std::function<void()> open) {
  auto icon = std::make_shared<DCViewNode>();
  icon->kind = "image";
  icon->imageUrl = url;
  icon->imageFit = "cover";
  DCInlinePiece p;
  p.view = icon;
  p.viewWidth = p.viewHeight = 16;
  p.onTap = std::move(open);
  p.clickCursor = true;
  return p;
}

std::vector<DCInlinePiece> TextLinkPieces::build(const std::vector<Sentence>& sentences,
                                                 const DCTextStyle& style, DynamicCardLogic* logic,
                                                 bool withIcons) {
  std::vector<DCInlinePiece> out;
  DCTextStyle link = style;
  link.color = kLinkColor;
  for (const auto& s : sentences) {
    const std::string raw = s.rawSentence;
    // The address is copied because a tap can come after the sentences are gone. logic is kept as
    // a plain pointer and must outlive the pieces.
    auto open = [raw, logic] {
      IDCAbilityBrowserJump::jumpToBrowser(raw, std::nullopt, std::string(), nullptr, logic);
    };
    // Tested before isUrl, so a sentence with a title shows its name even if it is still flagged
    // as an address.
    if (s.hasTransformed) {
      if (withIcons && s.icon && !s.icon->empty()) out.push_back(iconPiece(*s.icon, open));
      DCInlinePiece p{s.name.value_or(""), link};
      p.onTap = open;
      p.clickCursor = true;
      out.push_back(std::move(p));
    } else if (s.isUrl) {
      DCInlinePiece p{raw, link};
      p.onTap = open;
      p.clickCursor = true;
      out.push_back(std::move(p));
    } else {
      out.push_back({raw, style});
    }
  }
  return out;
}
