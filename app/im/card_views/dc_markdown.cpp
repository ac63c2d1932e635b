/*
 * Turns a markdown card element into a view node. generateView reads the element's attributes,
 * packs them into MarkdownWidgetSettings and hands those to MarkdownWidgetState, whose blocks come
 * back through a DCMarkdownBodyWrapper and end up in a column box. The printing flag and the
 * settings are tied together by one key made of chat, message and element. A tapped picture goes
 * to the host's viewer, and a tapped link of the "robot" style goes to the browser jump. A free
 * function registers the card tags and the flow generation hook.
 */
#include "app/im/card_views/dc_markdown.h"

#include "app/im/card_views/dc_style_sheet.h"
#include "app/im/card_views/dc_workflow_card_widget.h"
#include "app/im/cards/card_xml_parsers.h"
#include "app/im/cards/dc_report.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_rich_text.h"
#include "app/im/richtext/dc_markdown_body_wrapper.h"
#include "app/im/richtext/markdown_widget.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using json = nlohmann::ordered_json;

std::string idText(const std::optional<int64_t>& id) { return id ? std::to_string(*id) : "null"; }

}  // namespace

DCMarkdown::DCMarkdown(CardXmlElement xml) : DCWidget(std::move(xml)) {
  if (!xml_) return;
  for (const char* name : {"content", "printTime", "md_style"}) putAttr(*xml_, name);
}

std::shared_ptr<DCWidget> DCMarkdown::copy() const { return std::make_shared<DCMarkdown>(xml_); }

// Without a chat both ids read "null", so element "e1" gives "dc_null_null_e1". generateView uses
// this one string for the printing flag and for the settings; building it differently in one place
// would part the two.
std::string DCMarkdown::printKey(const ChatInfo* chat, const std::string& elementId) {
  return "dc_" + idText(chat ? chat->chatId : std::nullopt) + "_" +
         idText(chat ? chat->sBasemsgid : std::nullopt) + "_" + elementId;
}

std::string DCMarkdown::addedKey(const ChatInfo* chat) {
  return "dc_added_" + idText(chat ? chat->chatId : std::nullopt) + "_" +
         idText(chat ? chat->sBasemsgid : std::nullopt);
}

DCViewPtr DCMarkdown::dcImageBuilder(const std::string& uri, const std::optional<std::string>&,
                                     const std::optional<std::string>&) {
  auto image = std::make_shared<DCViewNode>();
  image->kind = "image";
  image->imageUrl = uri;
  image->imageFit = "contain";
  image->imageOwnSize = true;
  image->maxWidth = 300;
  image->maxHeight = 600;
  image->margins.top = image->margins.bottom = 16;
  // Copies uri, because the tap comes after the builder's reference has gone. The host gets an
  // object holding a one-item list, such as {"urls":["a.png"]}.
  image->onTap = [uri] {
    engine::detach(DCFront2NativeCaller::callJsMethod("QzQeJs.appnative.pic.show",
                                                      json{{"urls", json::array({uri})}}));
  };
  return image;
}

DCViewPtr DCMarkdown::generateView(const LayoutParams& params, const DCMargins& margins,
                                   const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  DynamicCardLogic* logic = args.logic;
  const std::string content = getStringAttrWithDiffkey("content", diff, "", contents);
  const int64_t flowPrint = getIntAttrWithDefault("flow_print", diff, 1, contents);
  const double printTime = getDoubleAttrWithDiffKey("printTime", diff, contents, 2);
  const std::string mdStyle = getStringAttrWithDiffkey("md_style", diff, "assistant", contents);
  // Streaming needs all four: the element allows it (flow_print is 1 unless set), it is not
  // nested, there is a logic, and that logic asks for it.
  const bool streaming = flowPrint == 1 && !args.nested && logic && logic->needFlowPrint == 1;
  const std::string elementId = getWidgetId();
  const std::string key = printKey(args.chatInfo, elementId);
  // Resets the flag before the view is made, and does so even for an element that will not stream,
  // such as a nested one.
  if (flowPrint == 1) DynamicEngineLogic::getInstance().savePrintingFlag(key, false);
  const bool rich = mdStyle == "robot" || mdStyle == "richtext";

  MarkdownWidgetSettings s;
  s.data = content;
  s.styleSheet = getMarkdownStyleSheetByBizType(mdStyle, logic ? logic->baseFontSize : 14);
  if (mdStyle == "robot") {
    const ChatInfo* chat = args.chatInfo;
    // The handler keeps raw pointers, so logic and chat must still exist when a link is tapped.
    s.onTapLink = [logic, chat](const std::string&, const std::string& href, const std::string&) {
      IDCAbilityBrowserJump::jumpToBrowser(href, std::nullopt, std::string(), chat, logic);
    };
  }
  s.extensionSet = getMDExtensionSet();
  s.imageBuilder = &DCMarkdown::dcImageBuilder;
  s.bulletBuilder = &markdownBulletBuilder;
  s.builders = getMarkdownElementBuilderByBizType(mdStyle, logic);
  s.streaming = streaming;
  s.printKey = key;
  s.addedKey = addedKey(args.chatInfo);
  s.elementKey = forwarderId.value_or("");
  if (args.chatInfo && args.chatInfo->sBasemsgid) s.msgId = std::to_string(*args.chatInfo->sBasemsgid);
  s.printTime = printTime;
  s.logic = logic;

  auto wrapper = std::make_shared<DCMarkdownBodyWrapper>(rich, logic);
  // The builder closure below owns the wrapper; the select-all handler holds it weakly and so does
  // not prolong its life.
  std::weak_ptr<DCMarkdownBodyWrapper> weakWrapper = wrapper;
  DCViewPtr view = MarkdownWidgetState::create(
      std::move(s), [wrapper](std::vector<DCViewPtr> views, const MdNodeList& nodes) {
        return wrapper->build(std::move(views), nodes);
      });
  MarkdownWidgetState::of(view)->onSelectAll = [weakWrapper] {
    if (auto w = weakWrapper.lock(); w && w->selectAll) w->selectAll();
  };
  auto box = std::make_shared<DCViewNode>();
  box->kind = "column";
  box->fillsWidth = true;
  const double w = params._width.value_or(0), h = params._height.value_or(0);
  // Zero, negative or absent sizes set nothing, and the box then just fills the width.
  if (w > 0) box->width = w;
  if (h > 0) box->height = h;
  box->children.push_back(view);
  box->margins = margins;
  return box;
}

void registerMarkdownCardViews() {
  WidgetParser::registerKind("markdown", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCMarkdown>(std::move(element));
  });
  WidgetParser::registerKind("workflow_card", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCWorkflowCardWidget>(std::move(element));
  });
  DynamicCardLogic::flowGenerateFactory() = &DCFlowGenerateWidget::build;
}
