/*
 * Turns the map of one card into its view tree inside a single coroutine. A map without a business
 * type may have its message rewritten, a chat-ceiling panel goes on unchanged, and a card of
 * another business type has its whole map replaced by the adapter. The map then waits for the
 * current user, becomes an engine and last a view. An error on that path leaves the try block, is
 * reported with the stage it reached, and is raised again for the caller.
 */
#include "app/im/cards/card_prepare.h"

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_data_adapter.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/richtext/rich_text_xml_to_ast.h"
#include "app/services/call_stack.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DC::prepare";
constexpr int kBuildException = 2;
constexpr int kViewException = 3;
constexpr int64_t kRichTextFlag = 8;

// A missing chat_info, one that is no map and a missing or null flag all count as 0, so such a
// card is simply not rich text. A flag of another type throws instead of being read as 0.
int64_t chatFlag(const json& params) {
  auto chat = params.find("chat_info");
  if (chat == params.end() || !chat->is_object()) return 0;
  auto flag = chat->find("flag");
  if (flag == chat->end() || flag->is_null()) return 0;
  if (!flag->is_number_integer() && !flag->is_number_unsigned()) {
    throw CardContentError("chat_info: flag is no integer");
  }
  return flag->get<int64_t>();
}

}  // namespace

// Hands out the one shared function object by reference, so assigning to it changes the
// transformation for later cards. Assigning an empty function makes prepare throw for rich-text
// messages.
RichTextTransform& richTextTransform() {
  static RichTextTransform transform = [](const std::string& msgXml, DynamicCardLogic& logic) {
    return RichTextXmlToAST().transMsgForRichTextMsg(msgXml, logic);
  };
  return transform;
}

CardDataAdapter& cardDataAdapter() {
  static CardDataAdapter adapter = [](json params, DynamicCardLogic& logic) {
    return DynamicCardDataAdapter::buildAdapterData(std::move(params), logic);
  };
  return adapter;
}

std::function<QCoro::Task<void>()>& cardUserReady() {
  static std::function<QCoro::Task<void>()> ready = [] {
    return UserManager::initRealCurrentUser();
  };
  return ready;
}

QCoro::Task<DCPreparedCard> prepare(json params, DynamicCardLogic& logic) {
  // Blocks left from an earlier run on the same logic object must not reach a card that has none.
  logic.richTextElements.reset();
  int businessType = 0;
  int exceptionType = kBuildException;
  std::string failure;
  std::exception_ptr error;
  try {
    if (!params.is_object()) throw CardContentError("card map is no map");
    auto type = params.find("business_type");
    if (type == params.end() || type->is_null()) {
      // A bit test, not a comparison: flag 12 has bit 8 set and takes this branch, flag 4 does
      // not.
      if (chatFlag(params) & kRichTextFlag) {
        auto msg = params.find("msg");
        if (msg == params.end() || !msg->is_string()) {
          throw CardContentError("rich-text card without its message");
        }
        if (!richTextTransform()) {
          throw CardBuildError("rich-text messages cannot be shown on this client yet");
        }
        // Work on a copy, so that a throwing transformation leaves params, and with it the message
        // in the failure report, as it came in.
        json copy = params;
        copy["msg"] = richTextTransform()(msg->get<std::string>(), logic);
        LogUtil::waring(kTag, "msgBefore:" + msg->get<std::string>() +
                                  "\nmsgAfter:" + copy["msg"].get<std::string>());
        params = std::move(copy);
      }
    } else {
      if (!type->is_number_integer() && !type->is_number_unsigned()) {
        throw CardContentError("card map: business_type is no integer");
      }
      const int64_t index = type->get<int64_t>();
      if (index < 0 || index > static_cast<int64_t>(DCBusinessType::chatCeilingPanel)) {
        throw CardContentError("card map: unknown business_type " + std::to_string(index));
      }
      businessType = static_cast<int>(index);
      if (static_cast<DCBusinessType>(index) == DCBusinessType::chatCeilingPanel) {
        logic.reportScene = "ceiling_panel";
      } else {
        if (!cardDataAdapter()) {
          throw CardBuildError("cards of this business type are not built on this client");
        }
        // The move leaves params null until the result is assigned. If the adapter throws, the
        // report below therefore goes out with an empty message text.
        params = cardDataAdapter()(std::move(params), logic);
        DynamicFrameworkReportUtil::instance().reportDisabled = true;
      }
    }
    co_await cardUserReady()();
    auto built = co_await logic.buildEngine(params);
    if (!built) throw CardBuildError("the card map gave no card engine");
    // From here on a failure is reported as one of the view, no longer of the build.
    exceptionType = kViewException;
    DCPreparedCard card;
    card.view = logic.createDynamicView(built, logic);
    card.semanticsText =
        built->getEngineDescription() + ",sbmi=" + params.value("msg_unique_key", std::string());
    co_return card;
  } catch (const std::exception& e) {
    failure = e.what();
    error = std::current_exception();
  } catch (...) {
    failure = "unknown error";
    error = std::current_exception();
  }
  // params may be no map at all here, as the shape check itself can be what threw.
  const json* msg = params.is_object() && params.contains("msg") ? &params["msg"] : nullptr;
  // The stack of the code that caught it: a C++ exception keeps none of its own.
  const std::string stack = callStack(5);
  DCExceptionReport::doReport(exceptionType, failure,
                              msg && msg->is_string() ? msg->get<std::string>() : "", stack,
                              businessType);
  LogUtil::error(kTag, "prepare:" + failure);
  LogUtil::error(kTag, "prepare:" + stack);
  std::rethrow_exception(error);
}
