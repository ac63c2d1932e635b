/*
 * Opens two floating panels above an anchor in the bar, one for a single item and one for folded
 * groups, and closes them when the pointer has left. Each show computes a screen rectangle, packs
 * the content as JSON text into the page parameters and registers a handler for the page's call
 * back. The rectangle, height and current item are static, so each panel kind has one state shared
 * by all callers. The delayed leave checks read that state, which is why it is set before the page
 * is shown.
 */
#include "app/meeting/ai/conf_aigc/conf_aigc_popup.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>
#include <utility>

#include "app/l10n/s.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/services/listener_list.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

// Until a first show the rectangle has a width, so a width of zero is not the starting state.
QRectF ConfAigcPopup::panelRect(0, 0, ConfAigcPopup::kWidth, 73);
double ConfAigcPopup::currentHeight = 73;
AigcContentPtr ConfAigcPopup::currentItem;
// 44 is the height of the list without rows, as heightFor(0) gives.
QRectF ConfAigcMorePopup::panelRect(0, 0, ConfAigcMorePopup::kWidth, 44);
double ConfAigcMorePopup::currentHeight = 44;

namespace {

constexpr char kTag[] = "ConfAigcPopup";

QString text(const std::optional<std::string>& value) {
  return QString::fromStdString(value.value_or(""));
}

// "H:M" in local time, without leading zeros.
QString clockText(std::optional<int64_t> ms) {
  // 9:05 comes out as "9:5". A missing time counts as 0, the epoch in local time.
  const QTime time = QDateTime::fromMSecsSinceEpoch(ms.value_or(0)).time();
  return QString::number(time.hour()) + ":" + QString::number(time.minute());
}

// topic + "-" + summary of each entry; a missing part adds nothing of its own.
QString topicPairs(const std::optional<Json>& topics) {
  // Entries follow each other without a separator: topic A with summary B, then topic C alone,
  // gives "A-BC-". Anything but an array gives an empty text, and entries that are not objects are
  // skipped.
  QString out;
  if (!topics || !topics->is_array()) return out;
  for (const Json& entry : *topics) {
    if (!entry.is_object()) continue;
    auto part = [&](const char* key) {
      auto it = entry.find(key);
      return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                  : QString();
    };
    out += part("topic") + "-" + part("summary");
  }
  return out;
}

// The text whose wrapped height sizes the panel. Topics are picked by the type string and
// join-midway items by their class; a "topic" of another class simply has an empty summary.
QString bodyForHeight(const QeBMConfAIGCContentBase& item) {
  const std::string type = item.type.value_or("");
  if (type == "topic") {
    const auto* topic = dynamic_cast<const QeBMConfAIGCTopic*>(&item);
    const QString summary = topic && topic->summary ? text(topic->summary->content) : QString();
    return text(item.content) + "-" + summary;
  }
  if (const auto* join = dynamic_cast<const QeBMConfAIGCJoinMidWay*>(&item))
    return ConfAigcPopup::getJoinMidWaySummaryContent(*join);
  return text(item.content);
}

// The pointer's place on the screen; a host that cannot tell fails the ask.
QCoro::Task<std::optional<QPointF>> mouseLocation() {
  auto asked = DesktopChannelManager::instance().getMouseLocation();
  co_return co_await std::move(asked);
}

}  // namespace

// The panels may replace each other or a blank page, but any other floating page keeps its place.
bool aigcPopupMayOpen() {
  const std::string& page = DesktopChannelManager::instance().lastShownFloatPage;
  return page == "blank" || page == ConfAigcPopup::kPage || page == ConfAigcMorePopup::kPage;
}

Json ConfAigcPopParam::toJson() const {
  return Json{{"independent", independent},
              {"type", type},
              {"jsonContent", jsonContent},
              {"confBeginTime", confBeginTime}};
}

// Strict: each of the four keys must be there with its exact kind, and 5.0 is not an integer.
// Kinds are checked before the reads, so bad input ends in ConfAigcPopParamError. Extra keys are
// ignored.
ConfAigcPopParam ConfAigcPopParam::fromJson(const Json& map) {
  if (!map.is_object()) throw ConfAigcPopParamError("the pop-up parameters are not a map");
  auto at = [&](const char* key) -> const Json& {
    auto it = map.find(key);
    if (it == map.end()) throw ConfAigcPopParamError(std::string("\"") + key + "\" is missing");
    return *it;
  };
  auto wrong = [](const char* key, const char* kind) {
    return ConfAigcPopParamError(std::string("\"") + key + "\" is not " + kind);
  };
  ConfAigcPopParam param;
  if (!at("independent").is_boolean()) throw wrong("independent", "a truth value");
  if (!at("type").is_string()) throw wrong("type", "a text");
  if (!at("jsonContent").is_string()) throw wrong("jsonContent", "a text");
  if (!at("confBeginTime").is_number_integer()) throw wrong("confBeginTime", "an integer");
  param.independent = at("independent").get<bool>();
  param.type = at("type").get<std::string>();
  param.jsonContent = at("jsonContent").get<std::string>();
  param.confBeginTime = at("confBeginTime").get<int64_t>();
  return param;
}

QString ConfAigcPopup::getJoinMidWaySummaryContent(const QeBMConfAIGCJoinMidWay& item) {
  // A missing status becomes -1 and so reads as failed; only 1 goes on to the summary itself.
  const int64_t status = item.status.value_or(-1);
  if (status == 0) return QString::fromStdString(S().conf_aigc_join_mid_summarizing());
  if (status != 1) return QString::fromStdString(S().conf_aigc_join_mid_summarize_faild());
  const QString range = clockText(item.segStartTime) + "-" + clockText(item.segEndTime);
  return QString::fromStdString(S().conf_aigc_join_mid_before_discuss(range.toStdString())) +
         topicPairs(item.recentTopics) + topicPairs(item.currentTopics);
}

double ConfAigcPopup::_calcTextHeight(const QeBMConfAIGCContentBase& item) {
  QFont font;
  font.setPixelSize(static_cast<int>(kTextFontSize));
  QString body = bodyForHeight(item);
  // QTextLayout does not break lines at a newline character, only at the line separator.
  body.replace('\n', QChar::LineSeparator);
  QTextLayout layout(body, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  // Stops at the line limit, so longer text adds no height.
  while (lines < kTextMaxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(kTextWidth);
    ++lines;
  }
  layout.endLayout();
  // Lines step at the style's own line height: a Chinese line falls back to a CJK font whose
  // taller line would count one line as two, where the app's one font holds both scripts.
  return lines * QFontMetricsF(font).height();
}

// Maps one, two or three lines of 18 to fixed panel heights: a text 30 high gives 91. Screenshots
// take 112 whatever their text. A height that is not a number, or is above 54, keeps the current
// one.
double ConfAigcPopup::heightForText(double textHeight, bool screenshot, double current) {
  if (screenshot) return 112;
  if (std::isnan(textHeight)) return current;
  if (textHeight <= 18) return 73;
  if (textHeight <= 36) return 91;
  if (textHeight <= 54) return 112;
  return current;
}

QCoro::Task<void> ConfAigcPopup::show(QRectF anchor, std::function<void()> onDetail,
                                      int64_t confBeginTime, QWidget*, AigcContentPtr item,
                                      std::string type) {
  if (!aigcPopupMayOpen() || !item) co_return;
  // Set before the first wait, so a leave check for an earlier item no longer matches.
  currentItem = item;
  auto& channel = DesktopChannelManager::instance();
  auto asked = channel.getViewFrameOnScreen();
  const QRectF frame = co_await std::move(asked);
  const double centre = anchor.left() + anchor.width() / 2;
  // Centres the panel on the anchor, unless that would push it past the window's left edge; then
  // it lines up with the anchor's left.
  const double left = centre > kWidth / 2 ? frame.left() + centre - kWidth / 2
                                          : frame.left() + anchor.left();
  const bool screenshot = dynamic_cast<const QeBMConfAIGCScreenshot*>(item.get()) != nullptr;
  currentHeight = heightForText(_calcTextHeight(*item), screenshot, currentHeight);
  // The panel's bottom edge rests on the anchor's top: with the frame at 800, the anchor at 5 and
  // a height of 91, the top is 714.
  panelRect = QRectF(left, frame.top() + anchor.top() - currentHeight, kWidth, currentHeight);
  const ConfAigcPopParam param{true, std::move(type), bounded_json::dump(getItemJson(*item)),
                               confBeginTime};
  FloatPageOptions options;
  options.listenMethods = std::vector<std::string>{kDetailMethod};
  // The handler outlives this coroutine, so it owns the callback instead of referring to the
  // frame.
  options.handler = makeListener<NativeEventSignature>(
      [onDetail = std::move(onDetail)](const std::string&,
                                       const std::optional<std::string>&) -> channels::EncodableValue {
        if (onDetail) onDetail();
        close();
        ZelkAIGCReport::aigcPannelClickReport(3);
        return {};
      });
  auto shown = channel.showGlobalFloatPage(kPage, param.toJson(), panelRect, std::move(options));
  co_await std::move(shown);
}

// The same object, or equal uuids for a copy of it. Two different objects without uuids never
// match.
bool ConfAigcPopup::showsItem(const AigcContentPtr& item) {
  if (!item || !currentItem) return false;
  if (item == currentItem) return true;
  return item->uuid && currentItem->uuid && *item->uuid == *currentItem->uuid;
}

// The flag is shared because the widget that sets it may be gone before the delay ends.
QCoro::Task<void> ConfAigcPopup::closeAfterLeave(std::shared_ptr<bool> inside,
                                                 AigcContentPtr item) {
  co_await engine::delay(kLeaveCheckMs);
  // The panel may have moved on to another item during the delay; that one is left open.
  if (*inside || panelRect.width() == 0 || !showsItem(item)) co_return;
  auto asked = mouseLocation();
  const std::optional<QPointF> mouse = co_await std::move(asked);
  // Asked again because the pointer can return while the host answers. An unknown position leaves
  // the panel open.
  if (!mouse || *inside) co_return;
  if (!panelRect.contains(*mouse)) close();
}

void ConfAigcPopup::close() {
  auto& channel = DesktopChannelManager::instance();
  // Only this panel's own page is closed, never one that has replaced it. The call does not wait
  // for the host.
  if (channel.lastShownFloatPage == kPage) engine::detach(channel.closeGlobalFloatPage());
}

// Three groups give 3 * 32 + 44 = 140; groups beyond kMaxRows add no height.
double ConfAigcMorePopup::heightFor(size_t groups) {
  return static_cast<double>(std::min<size_t>(groups, kMaxRows)) * 32 + 20 + 24;
}

// Null items are dropped but emptied groups stay as empty arrays, so the number of rows still
// matches the groups counted for the height.
Json ConfAigcMorePopup::groupsJson(const AigcGroups& groups) {
  Json list = Json::array();
  for (const auto& group : groups) {
    Json items = Json::array();
    for (const auto& item : group) {
      if (item) items.push_back(item->toJson());
    }
    list.push_back(std::move(items));
  }
  return list;
}

QCoro::Task<void> ConfAigcMorePopup::show(QRectF anchor,
                                          std::function<void(AigcContentPtr)> onClick,
                                          int64_t confBeginTime, AigcGroups groups) {
  if (!aigcPopupMayOpen()) co_return;
  // Stored before the wait, because the rectangle's top is computed from it.
  currentHeight = heightFor(groups.size());
  auto& channel = DesktopChannelManager::instance();
  auto asked = channel.getViewFrameOnScreen();
  const QRectF frame = co_await std::move(asked);
  panelRect = QRectF(frame.left() + anchor.left(), frame.top() + anchor.top() - currentHeight,
                     kWidth, currentHeight);
  const ConfAigcPopParam param{true, "0", bounded_json::dump(groupsJson(groups)), confBeginTime};
  FloatPageOptions options;
  options.listenMethods = std::vector<std::string>{kClickMethod};
  options.handler = makeListener<NativeEventSignature>(
      [onClick = std::move(onClick)](const std::string&,
                                     const std::optional<std::string>& params)
          -> channels::EncodableValue {
        // An item of the wrong shape fails the call; one of an unknown kind
        // reaches the callback as nothing.
        AigcContentPtr item = ConfAigcPopup::itemFromJsonText(params.value_or(""));
        // Reached only after parsing succeeded, so a malformed click never calls back. The item
        // may be null here, and the callback must accept that.
        if (onClick) onClick(std::move(item));
        // The parameters go through redaction before they are logged.
        LogUtil::waring(kTag, "=====> METHOD_AIGC_CLICK_ITEM" + redactedJson(params.value_or("")));
        return {};
      });
  auto shown = channel.showGlobalFloatPage(kPage, param.toJson(), panelRect, std::move(options));
  co_await std::move(shown);
}

AigcContentPtr ConfAigcPopup::itemFromJsonText(const std::string& text) {
  const Json map = bounded_json::parseOrThrow<Json>(text);
  // An array or a bare number is valid JSON but is refused here, before the item is built.
  if (!map.is_object()) throw MeetingTypeError("an AI-minutes item is not a map: " + text);
  return QeBMConfAIGCContentBase::getAigcItemByJson(map);
}

// Unlike the single-item check, this one compares no item and reports back through done. That runs
// whether or not the panel was closed, but not when the pointer came back or its position is
// unknown.
QCoro::Task<void> ConfAigcMorePopup::closeAfterLeave(std::shared_ptr<bool> inside,
                                                     std::function<void()> done) {
  co_await engine::delay(ConfAigcPopup::kLeaveCheckMs);
  if (*inside) co_return;
  // With a rectangle of zero width there is nothing to test, so only done runs.
  if (panelRect.width() != 0) {
    auto asked = mouseLocation();
    const std::optional<QPointF> mouse = co_await std::move(asked);
    if (!mouse || *inside) co_return;
    if (!panelRect.contains(*mouse)) close();
  }
  if (done) done();
}

void ConfAigcMorePopup::close() {
  auto& channel = DesktopChannelManager::instance();
  if (channel.lastShownFloatPage == kPage) engine::detach(channel.closeGlobalFloatPage());
}
