#pragma once
// Card rich text: a label's rich-text content cut at its tables into
// stretches, each stretch turned into inline pieces (runs, links, mentions,
// tags, images, timers, countdowns, drop-downs) and shown by the typewriter,
// expandable or updatable text; the pieces that react to the pointer and the
// card events they run; the opening of a browser for a link.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_view_node.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/richtext/rich_text.h"

class DynamicCardLogic;
class DCBrowserOpenCloseListener;
class DropDownItem;

class IDCAbilityBrowserJump {
 public:
  static void jumpToBrowser(const std::optional<std::string>& url,
                            const std::optional<std::string>& openType,
                            const std::optional<std::string>& agentId, const ChatInfo* chatInfo,
                            DynamicCardLogic* logic);
  // Completes the address (scheme, decoding, with `fillParams` the chat
  // placeholders), makes `listener` the engine's browser listener and sends
  // "open_browser". An empty address is refused with a warning.
  static void jumpToBrowserWithOpenCloseListener(
      const std::optional<std::string>& id, const std::optional<std::string>& url,
      const std::optional<std::string>& openType, const std::optional<std::string>& agentId,
      bool fillParams, const ChatInfo* chatInfo,
      std::shared_ptr<DCBrowserOpenCloseListener> listener, DynamicCardLogic* logic);
  // "${chatId}" and "${chatType}" in decimal (empty when unknown), "${chatName}" empty.
  static std::string replaceParam(const std::string& url, const ChatInfo* chatInfo);
  // The address as it is opened; none for an empty one.
  static std::optional<std::string> completeUrl(const std::optional<std::string>& url,
                                                bool fillParams, const ChatInfo* chatInfo);
};

// Everything a stretch of rich text is built with.
struct RichTextArgs {
  const DCContentMap* contents = nullptr;
  int chatTypeCode = 1;
  std::shared_ptr<CustomItem> content;
  std::shared_ptr<ChatInfo> chatInfo;
  DCTextStyle style;
  double printTime = 2;
  std::string labelKey;
  std::string labelText;
  std::string align = "left";
  int maxLines = 10000;
  int printMode = 0;
  bool autoFold = false;
  int foldType = 0;
  std::string* plainText = nullptr;
  std::string expandText, collapseText;
  std::string cardId;
  bool workflow = false;
  bool flowPrint = true;
  int diffKey = 1;
  DynamicCardLogic* logic = nullptr;
};

class IDCAbilityRichText {
 public:
  // A column of the stretches' views and the tables between them, keyed by
  // the label key. `dropDowns` is emptied and gets the drop-downs of the
  // last stretch.
  static DCViewPtr generateRichTextWidget(std::vector<std::shared_ptr<DropDownItem>>& dropDowns,
                                          const RichTextArgs& args);
  // The view of the items [start, end).
  static DCViewPtr generateRichText(std::vector<std::shared_ptr<DropDownItem>>& dropDowns,
                                    const RichTextArgs& args, size_t start, size_t end);
  // The print key of a label: "dc_" + chat id + "_" + base message id + "_" + key.
  static std::string printKey(const ChatInfo& chatInfo, const std::string& labelKey);
  // Whether a label of this card prints as a stream.
  static bool printsAsStream(const RichTextArgs& args);
};

// The pieces of single items.
class RichTextSpans {
 public:
  static DCInlinePiece getRichText(const RichTextItem& item, const ChatInfo& chatInfo,
                                   double fontSize, DynamicCardLogic* logic);
  static DCInlinePiece getMoreRichText(const DCMoreItem& item, const ChatInfo& chatInfo,
                                       double fontSize, DynamicCardLogic* logic);
  static DCInlinePiece getUrlRichText(const UrlItem& item,
                                      const std::optional<std::string>& itemKey,
                                      const std::optional<std::string>& agentId,
                                      const ChatInfo& chatInfo, double fontSize,
                                      const std::optional<std::string>& contentKey,
                                      DynamicCardLogic* logic);
  // Built once per item and kept in it.
  static DCInlinePiece getTatRichText(TatItem& item, std::optional<int64_t> chatId,
                                      std::optional<int64_t> chatType, const DCTextStyle& style,
                                      DynamicCardLogic* logic);
  static std::optional<DCInlinePiece> getTTagRichText(TTagItem& item);
  static DCInlinePiece createWidgetSpan(const TTagItem& item);
  // The width a tag takes in a line: its text at 12, its inner space and margin.
  static double tagWidth(const TTagItem& item);
  static bool isGif(const DCImageItem& item);
  static DCInlinePiece imageSpan(const DCImageItem& item, const DCTextStyle& style,
                                 const std::optional<std::string>& resDir);
  static DCInlinePiece countdownSpan(const CountDownItem& item, double fontSize);
  static DCInlinePiece timerSpan(const TimerItem& item, const DCTextStyle& style);
  // The agent id of the chat's card: its "agent_id" tag, or none.
  static std::optional<std::string> agentId(const ChatInfo& chatInfo);
};

// A run of rich text: its click and hover events.
class RichTextSpan : public std::enable_shared_from_this<RichTextSpan> {
 public:
  static constexpr int64_t kHoverDelayMs = 200;
  RichTextSpan(std::optional<std::string> text, uint32_t color, std::optional<double> fontSize,
               ChatInfo chatInfo, std::optional<std::string> click,
               std::optional<std::string> clickData, bool bold, bool italic, bool lineThrough,
               bool underline, DynamicCardLogic* logic,
               std::optional<nlohmann::ordered_json> hoverData, std::optional<std::string> hover);
  ~RichTextSpan();
  DCInlinePiece buildSpan();
  void onClick();
  void onEnter();
  void onExit();
  void _showHover(bool show);
  bool hasEvent() const { return event_ != nullptr; }

 private:
  std::optional<std::string> text_;
  uint32_t color_;
  std::optional<double> fontSize_;
  ChatInfo chatInfo_;
  std::optional<std::string> click_, clickData_, hover_;
  bool bold_, italic_, lineThrough_, underline_;
  DynamicCardLogic* logic_;
  std::optional<nlohmann::ordered_json> hoverData_;
  std::shared_ptr<DCEvent> event_;
  bool hovering_ = false;
  uint64_t hoverTimer_ = 0;
  bool hoverFired_ = false;
};

// The "more" link.
class MoreSpan : public std::enable_shared_from_this<MoreSpan> {
 public:
  MoreSpan(ChatInfo chatInfo, std::optional<std::string> content, uint32_t color,
           std::optional<double> fontSize, std::optional<bool> arrow,
           std::optional<std::string> click, std::optional<std::string> clickData,
           DynamicCardLogic* logic);
  DCInlinePiece buildSpan();
  void onClick();

 private:
  ChatInfo chatInfo_;
  std::optional<std::string> content_;
  uint32_t color_;
  std::optional<double> fontSize_;
  std::optional<bool> arrow_;
  std::optional<std::string> click_, clickData_;
  DynamicCardLogic* logic_;
  std::shared_ptr<DCEvent> event_;
};

// Runs a tapped run's or link's event and reports it; nothing without event or chat type.
void runSpanClick(const std::shared_ptr<DCEvent>& event, const ChatInfo& chatInfo,
                  const std::optional<std::string>& clickData, const std::string& action,
                  DynamicCardLogic* logic);

// Block records of the rich-text conversion.
class BlockElement {
 public:
  std::string tag;
  std::vector<std::shared_ptr<BlockElement>> children;
  std::map<std::string, std::string> attributes;
  void open(const std::string& newTag);
  void close();
  bool isOpenTag() const;
};
class ListElement : public BlockElement {};
