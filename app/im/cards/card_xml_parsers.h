#pragma once
// The parsers of a template engine's sections: layout tree, views, events,
// message menu, differs and default contents. Views and events are made by
// tag from tables that each element and event kind registers into; an
// unknown tag is logged and skipped.
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/im/card_views/dc_widget.h"
#include "app/im/cards/card_xml.h"
#include "app/im/cards/dc_attr_event_basic.h"

// A structural fault of the template: the card cannot be built.
class CardParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LayoutParser {
 public:
  // Layout elements in document order; the first is the root group.
  std::vector<std::shared_ptr<DCWidget>> parseXml(const CardXmlNode& element,
                                                  bool cellsAllowed) const;
};

// What a view constructor may need besides its element.
struct WidgetParseContext {
  const LayoutParser* layoutParser = nullptr;
  // The views before this one in the views section.
  const std::vector<std::shared_ptr<DCWidget>>* parsedSoFar = nullptr;
};

class WidgetParser {
 public:
  using Constructor =
      std::function<std::shared_ptr<DCWidget>(CardXmlElement, const WidgetParseContext&)>;
  // Element kinds register their tag once; a later registration replaces it.
  static void registerKind(const std::string& tag, Constructor constructor);
  static bool isRegistered(const std::string& tag);
  // Runs after the whole section with every parsed view (list views bind their cells).
  using AfterParse = std::function<void(const std::vector<std::shared_ptr<DCWidget>>&)>;
  static void registerAfterParse(AfterParse hook);

  std::vector<std::shared_ptr<DCWidget>> parseXml(const CardXmlNode& views,
                                                  const LayoutParser& layoutParser) const;
  static std::shared_ptr<DCWidget> create(const std::string& tag, CardXmlElement element,
                                          const WidgetParseContext& context);
};

class EventParser {
 public:
  using Constructor = std::function<std::shared_ptr<DCEvent>(const CardXmlNode&)>;
  static void registerKind(const std::string& tag, Constructor constructor);
  static bool isRegistered(const std::string& tag);
  // Attributes the parser copies for each kind, besides "id" and "views".
  static const std::vector<std::string>& copiedAttributes(const std::string& tag);
  std::vector<std::shared_ptr<DCEvent>> parseXml(const CardXmlNode& events) const;
  // The common start of an event from XML: its id and "views".
  static void withXmlNode(DCEvent& event, const CardXmlNode& element);
};

class MsgMenuParser {
 public:
  // Message menus are not built on this client.
  std::vector<std::shared_ptr<DCDifferedAttrBasis>> parseXml(const CardXmlNode&) const {
    return {};
  }
};

class DifferParser {
 public:
  // One differ per chat type the element applies to; none for another platform.
  std::vector<std::shared_ptr<DCDiffer>> parseXml(const CardXmlNode& element) const;
  static std::vector<int> mapChatType(const CardXmlNode& element);
};

class ContentsParser {
 public:
  std::vector<DCContentPtr> parseXml(const CardXmlNode& contents) const;
};

// The element kinds of this layer: line, progress bar, button and image.
void registerBasicCardViews();
