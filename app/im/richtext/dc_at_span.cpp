/*
 * Resolves and draws one at-mention. start() asks the host for the shown name in a detached
 * coroutine, saves the answer under cacheKey() in the engine's content cache and, if the span
 * still lives, in atValues_, then calls notifyChanged(). content() and onClick() never wait for
 * that: both use what knownValue() can tell at the moment, so a mention has no pieces until its
 * value is known.
 */
#include "app/im/richtext/dc_at_span.h"

#include "app/im/cards/dc_style.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/l10n/s.h"
#include "app/services/api2_host.h"
#include "app/services/log_util.h"
#include "platform/engine/error_stack.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using json = nlohmann::ordered_json;

}  // namespace

DCAtSpan::DCAtSpan(int64_t chatId, int64_t chatType, std::optional<std::string> userName,
                   std::optional<int64_t> imid, bool atAll, DCTextStyle textStyle,
                   DynamicCardLogic* logic)
    : chatId_(chatId),
      chatType_(chatType),
      userName_(std::move(userName)),
      imid_(imid),
      atAll_(atAll),
      style_(textStyle),
      logic_(logic) {}

std::string DCAtSpan::cacheKey() const {
  return std::to_string(chatId_) + "_" + std::to_string(chatType_) + "_" +
         userName_.value_or("null") + "_" + (imid_ ? std::to_string(*imid_) : "null") + "_" +
         (atAll_ ? "true" : "false");
}

// Types 2 and 3 take the not-in-group colour when chatType is 7 and the other-person colour
// elsewhere; types 1 and 4 ignore the chat. A type outside 1 to 4, such as the 0 of a failed
// lookup, gets the not-in-group colour.
uint32_t DCAtSpan::colorOf(int64_t userType, int64_t chatType) {
  switch (userType) {
    case 1:
    case 4:
      return DCStyle::HIGHLIGHT_AT_ME;
    case 2:
    case 3:
      return chatType == 7 ? DCStyle::HIGHLIGHT_AT_NOT_IN_GROUP : DCStyle::HIGHLIGHT_AT_OTHER_FOR_MAC;
    default:
      return DCStyle::HIGHLIGHT_AT_NOT_IN_GROUP;
  }
}

// The cache comes first, so an answer saved by another span with the same key is used at once. The
// result is empty only for a mention that has an imid, is not at-all and has no stored value;
// start() relies on this when it dereferences imid_.
std::optional<AtValue> DCAtSpan::knownValue() const {
  if (auto cached = DynamicEngineLogic::getInstance().queryCacheContent(cacheKey());
      cached && cached->is_object()) {
    return AtValue::fromMap(*cached);
  }
  if (atAll_) return AtValue{S().group_at_all_member(), DCStyle::HIGHLIGHT_AT_ME, int64_t{4}};
  if (!imid_) return AtValue{std::string(), uint32_t{0x00000000}, int64_t{0}};
  if (!atValues_.empty()) return atValues_.front();
  return std::nullopt;
}

void DCAtSpan::start() {
  if (knownValue() || loading_) return;
  loading_ = true;
  std::weak_ptr<DCAtSpan> weak = weak_from_this();
  const int64_t chatId = chatId_, chatType = chatType_, imid = *imid_;
  const std::string userName = userName_.value_or("");
  const std::string key = cacheKey();
  DynamicCardLogic* logic = logic_;
  // The lambda captures nothing and takes its values as parameters: those are copied into the
  // coroutine frame, while captures would die with the lambda object during the first suspension.
  engine::detach([](std::weak_ptr<DCAtSpan> weak, int64_t chatId, int64_t chatType, int64_t imid,
                    std::string userName, std::string key,
                    DynamicCardLogic* logic) -> QCoro::Task<void> {
    json map = json::object();
    if (logic) {
      try {
        map = co_await DynamicEngineLogic::getInstance().queryAtSpanParams(chatId, chatType, imid,
                                                                           userName, *logic);
      } catch (const std::exception& e) {
        LogUtil::error("TatItem", std::string("_loadAtInfo:") + e.what());
        LogUtil::error("TatItem", "_loadAtInfo:" + engine::thrownStack(std::current_exception())
                                                        .value_or(std::string()));
        map = json::object();
      }
    }
    // A null logic, a failed query and an empty answer all end here as the card's own name with
    // type 0, which is then saved like any other answer.
    if (map.empty()) map = json{{"show_name", userName}, {"user_type", 0}};
    const auto name = map.find("show_name");
    const auto type = map.find("user_type");
    // A reply of the wrong shape fails the load (the engine's report gets
    // it), and the mention stays empty.
    if (name == map.end() || !name->is_string())
      throw HostAnswerTypeError("query_at_span_params: \"show_name\" is no text");
    if (type == map.end() || !type->is_number_integer())
      throw HostAnswerTypeError("query_at_span_params: \"user_type\" is no integer");
    AtValue value;
    value.userType = type->get<int64_t>();
    value.disPlayName = *value.userType == 0 ? userName : name->get<std::string>();
    value.color = DCAtSpan::colorOf(*value.userType, chatType);
    // Saved before the span is checked, so the answer is kept even if this span is gone.
    DynamicEngineLogic::getInstance().saveOrUpdateCache(key, value.toMap());
    if (auto self = weak.lock()) {
      self->atValues_ = {value};
      self->loading_ = false;
      self->notifyChanged();
    }
  }(weak, chatId, chatType, imid, userName, key, logic));
}

DCRichText DCAtSpan::content(double) {
  // Of the text round it the mention takes its size and weight alone.
  DCTextStyle own;
  own.fontSize = style_.fontSize;
  own.weight = style_.weight;
  DCRichText rt;
  rt.style = own;
  rt.maxLines = 1;
  const auto value = knownValue();
  if (!value) return rt;
  // Kept in the span too, so knownValue() still has the value if the cache no longer does.
  atValues_ = {*value};
  DCInlinePiece p;
  p.text = "@" + value->disPlayName.value_or("");
  p.style = own;
  p.style.color = value->color.value_or(DCStyle::HIGHLIGHT_AT_NOT_IN_GROUP);
  p.clickCursor = value->userType.value_or(0) == 3;
  p.textCursor = !p.clickCursor;
  rt.pieces.push_back(std::move(p));
  return rt;
}

void DCAtSpan::onClick() {
  const auto value = knownValue();
  // Type 0 opens nothing; the lookup fallback and a mention without an imid both carry it.
  if (!value || !imid_ || value->userType.value_or(0) == 0 || !logic_) return;
  DynamicEngineLogic::getInstance().openAtTarget(chatId_, chatType_, *imid_, *logic_);
}
