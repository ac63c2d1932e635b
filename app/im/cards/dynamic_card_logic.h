#pragma once
// The controller of one shown card, handed to every element view, span and
// event of it: which card it is (its unique message key), where it is shown
// (report scene), its custom colour and flow-print flag; it builds the card's
// engine from the host's card map, or reuses the one it built before, and
// tells whether the message changed since it was last shown.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/dc_view_node.h"
#include "app/im/cards/msg_engine.h"

class DynamicCardEngine;
class DCContent;
class DCWidget;
class QWidget;
struct ChatInfo;

// Whether a card view shows a one-card message or one card of a two-card one.
enum class DynamicCardMode { single, multi };
// Which card of a two-card message a view shows.
enum class MultiDCSequence { card1, card2 };
// "DCBusinessType.namecard" and the like.
std::string toString(DCBusinessType type);
std::string toString(DynamicCardMode mode);
std::string toString(MultiDCSequence sequence);

// The card's view cannot be built from its engine.
class CardViewError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DynamicCardParams {
  std::string msgUniqueKey;
  // CardContentError when "msg_unique_key" is no text.
  static DynamicCardParams fromMap(const nlohmann::ordered_json& map);
};

// A card view holds its logic shared: a card event still waiting for the
// host when the view goes keeps it until the answer has been handled.
class DynamicCardLogic : public std::enable_shared_from_this<DynamicCardLogic> {
 public:
  DynamicCardLogic() = default;
  std::string msgUniqueKey;
  std::string reportScene = "message";
  std::string customColor;
  int needFlowPrint = 0;
  // The resource folder of this card's build: themes, views and images.
  std::optional<std::string> resDir;
  std::shared_ptr<DynamicCardEngine> engine;
  std::optional<std::string> msg;
  std::optional<std::string> templateXml;
  std::optional<nlohmann::ordered_json> dynamicContent;
  int64_t needBorder = 0;
  // Whether the "thinking" section of a streamed answer stays open.
  bool showThinking = true;
  bool hasBusinessType = false;
  DCBusinessType businessType = DCBusinessType::msgFilter;
  std::shared_ptr<ChatInfo> chatInfo;
  double baseFontSize = 14;
  bool isRichTextMsg = false;
  std::optional<double> cardMaxWidth;
  // Without a width limit of its own the card is as wide as the view it is
  // shown in, whatever its content; with one it takes its natural width.
  bool fillsCardWidth() const { return !(cardMaxWidth && *cardMaxWidth > 1); }
  // Lets the card's top view take the whole width where the card fills it
  // (a view of fixed width keeps it).
  void fitToCardWidth(DCViewNode& top) const;
  // Content objects of a natively built card, made by the data adapter.
  std::optional<std::vector<std::shared_ptr<DCContent>>> contentsImpl;
  // The view the card was last shown in (set by the card view).
  QWidget* buildContext = nullptr;
  // The link or image last pressed with the secondary mouse button.
  std::optional<nlohmann::ordered_json> lastPressedTarget;
  // The widgets of the card's input elements, kept across rebuilds.
  DCViewStates viewStates;
  // The rich-text blocks of a rich-text message, filled by its conversion.
  std::optional<nlohmann::ordered_json> richTextElements;

  // What the progressive-print view of a whole card is made from.
  struct FlowGenerateArgs {
    std::string key;
    std::shared_ptr<DCWidget> rootView;
    int chatKind = 1;
    bool serverPrintEnd = false;
    DynamicCardLogic* logic = nullptr;
  };
  // Builds that view; while none is installed a streamed card shows its
  // plain view.
  using FlowGenerateFactory = std::function<DCViewPtr(const FlowGenerateArgs&)>;
  static FlowGenerateFactory& flowGenerateFactory();
  // Where the work-card mark's help document lives (the client setting
  // VELACORD_WORK_CARD_HELP_URL).
  static std::string& workCardHelpUrl();

  // The engine of the card map the host delivered; the one built before
  // when message, template and dynamic content are unchanged. Throws
  // CardContentError for a map that lacks its key or chat info, or holds
  // values of the wrong type, and the engine's build errors.
  QCoro::Task<std::shared_ptr<DynamicCardEngine>> buildEngine(nlohmann::ordered_json cardMap);
  // The card's view tree; runs the success event of an interaction that
  // waits for this card. Throws CardViewError without a root view or chat
  // info. `logic` is this card logic.
  DCViewPtr createDynamicView(const std::shared_ptr<DynamicCardEngine>& cardEngine,
                              DynamicCardLogic& logic);
  // Cards of a business type other than name cards take no text selection.
  bool disableSelection() const {
    return hasBusinessType && businessType != DCBusinessType::namecard;
  }

  // Whether the card's message differs from the version last shown under
  // this card id and message key, by the digest kept in the host's card
  // cache; the new digest is stored. False for an engine without a card id
  // and for meeting reminders, which keep nothing.
  QCoro::Task<bool> isMsgXmlChanged(std::shared_ptr<DynamicCardEngine> cardEngine,
                                    std::string msgUniqueKey,
                                    std::optional<nlohmann::ordered_json> dynamicContent,
                                    std::optional<std::string> templateXml,
                                    std::optional<std::string> msgXml);
};
