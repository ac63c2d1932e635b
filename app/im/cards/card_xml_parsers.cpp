/*
 * Builds the parts of a card from its XML: layout boxes, widgets, events, per-chat differences and
 * contents. Widgets and events are made through tables from tag to constructor, which are filled
 * with the built-in kinds at the first widget lookup or event parse. Unknown tags there are logged
 * and skipped, while a broken layout structure throws CardParseError. Widgets that hold layouts of
 * their own get the layout parser through the parse context, and hooks join up the widgets once a
 * whole section has been read.
 */
#include "app/im/cards/card_xml_parsers.h"

#include <mutex>

#include "app/im/card_views/dc_button.h"
#include "app/im/card_views/dc_image_view.h"
#include "app/im/card_views/dc_label.h"
#include "app/im/card_views/dc_list_view.h"
#include "app/im/card_views/dc_markdown.h"
#include "app/im/card_views/dc_radio_group.h"
#include "app/im/card_views/dc_text_field.h"
#include "app/im/card_views/dc_text_selector.h"
#include "app/im/card_views/dc_time_selector.h"
#include "app/im/card_views/dc_contact_selector.h"
#include "app/im/card_views/dc_reorderable_container.h"
#include "app/im/card_views/dc_files_selector.h"
#include "app/im/cards/card_local_events.h"
#include "app/im/cards/dc_interact_event.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/cards/msg_parser.h"
#include "app/services/log_util.h"

namespace {

// Function-local tables exist from their first use on, so a registration made during static
// initialisation finds them ready. They carry no lock of their own.
std::map<std::string, WidgetParser::Constructor>& widgetKinds() {
  static std::map<std::string, WidgetParser::Constructor> kinds;
  return kinds;
}

std::vector<WidgetParser::AfterParse>& afterParseHooks() {
  static std::vector<WidgetParser::AfterParse> hooks;
  return hooks;
}

std::map<std::string, EventParser::Constructor>& eventKinds() {
  static std::map<std::string, EventParser::Constructor> kinds;
  return kinds;
}

// Registration runs inside call_once, so registerKind must not call this function: entering the
// same flag again from within would deadlock.
void ensureBasicKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerBasicCardViews();
    registerInteractEvents();
    registerLocalEvents();
  });
}

}  // namespace

// Walks the element depth first and returns the boxes, items and cells in document order, linked
// through parentGroup and children. Other tags yield no widget but are still searched below. The
// element passed in has no widget either, so a flexbox directly under it becomes a root without a
// parent group.
std::vector<std::shared_ptr<DCWidget>> LayoutParser::parseXml(const CardXmlNode& element,
                                                              bool cellsAllowed) const {
  std::vector<std::shared_ptr<DCWidget>> out;
  std::map<const CardXmlNode*, std::shared_ptr<DCWidget>> made;
  std::shared_ptr<DCWidgetForward> pendingCell;
  // Parent of each element in the walk, to find the recorded XML parent.
  std::map<const CardXmlNode*, const CardXmlNode*> parents;
  std::function<void(const CardXmlNode&)> walk = [&](const CardXmlNode& node) {
    for (const auto& child : node.children) {
      if (!child->isElement()) continue;
      parents[child.get()] = &node;
      std::shared_ptr<DCWidget> widget;
      // Null when the XML parent yielded no widget or its widget is no group.
      auto parentOf = [&]() -> DCWidgetGroup* {
        auto found = made.find(parents[child.get()]);
        if (found == made.end()) return nullptr;
        return dynamic_cast<DCWidgetGroup*>(found->second.get());
      };
      if (child->name == "flexbox") {
        auto box = std::make_shared<DCFlexBoxLayout>(child);
        // The last cell waits for its content: the next flexbox in document order becomes its
        // forward widget. The reset keeps later boxes from being given to the same cell.
        if (pendingCell) {
          pendingCell->setForwardWidget(box);
          pendingCell.reset();
        }
        auto recordedParent = made.find(parents[child.get()]);
        // A parent without a widget is accepted here and leaves the box without a group. An item
        // or cell in the same place throws.
        if (recordedParent != made.end()) {
          auto* group = dynamic_cast<DCWidgetGroup*>(recordedParent->second.get());
          if (!group) throw CardParseError("flexbox inside a non-group element");
          box->parentGroup = group;
          group->children.push_back(box);
        }
        widget = box;
      } else if (child->name == "item" || (child->name == "cell" && cellsAllowed)) {
        std::shared_ptr<DCWidgetForward> forward;
        if (child->name == "item") {
          forward = std::make_shared<DCFlexItem>(child);
          // An item fills the waiting cell only if it has no target yet, and leaves it waiting, so
          // a flexbox that follows is still handed to it.
          if (pendingCell && !pendingCell->target()) pendingCell->setForwardWidget(forward);
        } else {
          forward = std::make_shared<DCFlexCell>(child);
        }
        DCWidgetGroup* group = parentOf();
        // Being a group is not enough: items and cells need a flexbox as their direct XML parent,
        // so a tag of another kind in between makes them fail.
        if (!group || !dynamic_cast<DCFlexBoxLayout*>(group)) {
          throw CardParseError(child->name + " outside a flexbox");
        }
        forward->parentGroup = group;
        group->children.push_back(forward);
        if (child->name == "cell") pendingCell = forward;
        widget = forward;
      }
      if (widget) {
        out.push_back(widget);
        // Must be recorded before the walk goes down, because the children find their parent group
        // through this map.
        made[child.get()] = widget;
      }
      walk(*child);
    }
  };
  walk(element);
  if (out.empty()) throw CardParseError("layout yields no element");
  // The attributes of the enclosing element are stored on the first widget in document order,
  // which stands for the whole layout.
  auto& root = *out.front();
  const DCContentMap none;
  auto attr = [&](const char* name) { return element.attribute(name); };
  root._widthDesktop = IDCAbilityNumColorParser::parseInt(attr("width_desktop"));
  root.appearEvent = attr("appear");
  int64_t interval = IDCAbilityNumColorParser::parseInt(attr("appear_interval"));
  // An appear event with an interval of 0 gets 300, which the next line stores as 300000; a
  // written interval of 5 is stored as 5000. Without an appear event the 0 stays.
  if (root.appearEvent && interval == 0) interval = 300;
  root._appearEventInterval = interval * 1000;
  // A missing show_border is read as "true", so a border has to be switched off explicitly.
  root.showBorder = IDCAbilityNumColorParser::parseBool(attr("show_border").value_or("true"));
  root.showMark = IDCAbilityNumColorParser::parseInt(attr("show_mark"));
  return out;
}

// A later registration for the same tag replaces the earlier one.
void WidgetParser::registerKind(const std::string& tag, Constructor constructor) {
  widgetKinds()[tag] = std::move(constructor);
}

bool WidgetParser::isRegistered(const std::string& tag) {
  ensureBasicKinds();
  return widgetKinds().count(tag) > 0;
}

void WidgetParser::registerAfterParse(AfterParse hook) {
  afterParseHooks().push_back(std::move(hook));
}

// Returns null for an unregistered tag, so callers have to test the result.
std::shared_ptr<DCWidget> WidgetParser::create(const std::string& tag, CardXmlElement element,
                                               const WidgetParseContext& context) {
  ensureBasicKinds();
  auto found = widgetKinds().find(tag);
  if (found == widgetKinds().end()) return nullptr;
  return found->second(std::move(element), context);
}

std::vector<std::shared_ptr<DCWidget>> WidgetParser::parseXml(
    const CardXmlNode& views, const LayoutParser& layoutParser) const {
  std::vector<std::shared_ptr<DCWidget>> out;
  for (const auto& child : views.childElements()) {
    // The context points at the list being filled, so a constructor sees just the views before its
    // own: the third view sees two at most. Both pointers are to locals of this parse or its
    // caller and must not be kept.
    WidgetParseContext context{&layoutParser, &out};
    auto widget = create(child->name, child, context);
    if (!widget) {
      LogUtil::waring("WidgetParser", "parseXml dcWidget is Null");
      continue;
    }
    out.push_back(widget);
  }
  // Hooks wait for the full list because a view may refer to one that comes after it.
  for (const auto& hook : afterParseHooks()) hook(out);
  return out;
}

void EventParser::registerKind(const std::string& tag, Constructor constructor) {
  eventKinds()[tag] = std::move(constructor);
}

// Looks at the table as it stands, without loading the built-in kinds first as the widget version
// does. That lets it be asked during their registration without entering call_once again.
bool EventParser::isRegistered(const std::string& tag) { return eventKinds().count(tag) > 0; }

// The attributes that parseXml copies for a kind; others in the XML stay behind, so a new
// attribute has to be listed here to reach its event. A kind that is not listed copies none. The
// returned reference is to static data and stays valid.
const std::vector<std::string>& EventParser::copiedAttributes(const std::string& tag) {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"interactive_msg", {"method", "silent", "onsuccess", "loading_style"}},
      {"local_event", {"action", "data", "next", "at"}},
      {"content_shift", {"data"}},
      {"upload", {"view", "onsuccess"}},
      {"jssdk", {"version", "method", "data", "onfail", "onsuccess", "listener"}},
      {"hover", {"method", "id"}},
      {"browser",
       {"url", "type", "need_process", "didopen", "didclose", "cardModalName", "cardModalSize"}},
  };
  static const std::vector<std::string> none;
  auto found = table.find(tag);
  return found == table.end() ? none : found->second;
}

// What all kinds share, whatever their own list says: the id becomes the event's key, and "views"
// is copied.
void EventParser::withXmlNode(DCEvent& event, const CardXmlNode& element) {
  event.key = element.attribute("id");
  event.putAttr(element, "views");
}

std::vector<std::shared_ptr<DCEvent>> EventParser::parseXml(const CardXmlNode& events) const {
  ensureBasicKinds();
  std::vector<std::shared_ptr<DCEvent>> out;
  for (const auto& child : events.childElements()) {
    auto found = eventKinds().find(child->name);
    if (found == eventKinds().end()) {
      LogUtil::info("EventParser[DC_PARSE_ENGINE]", "unknown event name " + child->name);
      continue;
    }
    auto event = found->second(*child);
    // A constructor may decline an element by returning null; the event is then left out without a
    // log line.
    if (!event) continue;
    withXmlNode(*event, *child);
    for (const auto& name : copiedAttributes(child->name)) event->putAttr(*child, name);
    out.push_back(event);
  }
  return out;
}

// Without the attribute all three chat types apply. Otherwise names are found as substrings and
// the order is fixed, so "person,group" gives {2, 1}. A text with none of the names gives an empty
// list, and the differ then has no effect.
std::vector<int> DifferParser::mapChatType(const CardXmlNode& element) {
  const auto chatType = element.attribute("chattype");
  if (!chatType) return {7, 2, 1};
  std::vector<int> out;
  if (chatType->find("service") != std::string::npos) out.push_back(7);
  if (chatType->find("group") != std::string::npos) out.push_back(2);
  if (chatType->find("person") != std::string::npos) out.push_back(1);
  return out;
}

std::vector<std::shared_ptr<DCDiffer>> DifferParser::parseXml(const CardXmlNode& element) const {
  std::vector<std::shared_ptr<DCDiffer>> out;
  if (element.name != "differ") return out;
  const auto platform = element.attribute("platform");
  // A missing platform fits. One that is given must contain "desktop" or "macos" somewhere, so
  // "ios,macos" passes and "ios" does not.
  if (platform && platform->find("desktop") == std::string::npos &&
      platform->find("macos") == std::string::npos) {
    LogUtil::waring("DifferParser", "platform " + *platform + " params not matched");
    return out;
  }
  LogUtil::waring("DifferParser", "platform " + platform.value_or("null") + " params matched");
  for (int code : mapChatType(element)) out.push_back(std::make_shared<DCDiffer>(code));
  // The children are read per chat type: without one they are not looked at.
  if (out.empty()) return out;
  for (const auto& child : element.childElements()) {
    const auto id = child->attribute("id");
    if (!id) throw CardParseError("differ entry " + child->name + " without id");
    // The attribute set is made anew for each chat type, so the differs never share one and a
    // change to one leaves the others alone.
    for (auto& differ : out) {
      std::shared_ptr<DCAttrEventBasic> set;
      // A button entry becomes a real button widget rather than a plain attribute set. The empty
      // context will do, as the button's constructor function ignores it.
      if (child->name == "button" && WidgetParser::isRegistered("button")) {
        set = WidgetParser::create("button", child, {});
      }
      if (!set) {
        set = std::make_shared<DCAttrEventBasic>(id);
        for (const auto& [k, v] : child->attributes) set->putAttrKeyValue(k, v);
      }
      auto& slot = differ->diffBasicMap[*id];
      // The first entry for an id fills the slot and decides its type; later ones with that id
      // only merge their attributes into it. The first is also merged with itself, so putAllAttr
      // has to accept its own object as the argument.
      if (!slot) slot = set;
      slot->putAllAttr(*set);
    }
  }
  return out;
}

std::vector<DCContentPtr> ContentsParser::parseXml(const CardXmlNode& contents) const {
  std::vector<DCContentPtr> out;
  for (const auto& child : contents.childElements()) {
    MsgParser parser;
    // Entries that MsgParser gives no item for, or an item that is no DCContent, are dropped
    // without notice.
    if (auto item = std::dynamic_pointer_cast<DCContent>(parser.parseMediaItem(*child))) {
      out.push_back(item);
    }
  }
  return out;
}

// Registers by overwriting: a kind set for one of these tags before the first lookup is lost,
// while one set after it replaces the built-in.
void registerBasicCardViews() {
  registerMarkdownCardViews();
  WidgetParser::registerKind("line", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCLine>(std::move(element));
  });
  WidgetParser::registerKind("progress_bar", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCProgressBar>(std::move(element));
  });
  WidgetParser::registerKind("button", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCButton>(std::move(element));
  });
  WidgetParser::registerKind("label", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCLabel>(std::move(element));
  });
  WidgetParser::registerKind("imageview", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCImageView>(std::move(element));
  });
  WidgetParser::registerKind("text_field", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCTextField>(std::move(element));
  });
  WidgetParser::registerKind("search", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCSearchField>(std::move(element));
  });
  WidgetParser::registerKind("radio_group", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCRadioGroup>(std::move(element));
  });
  WidgetParser::registerKind("texts_selector", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCTextSelector>(std::move(element));
  });
  WidgetParser::registerKind("time_selector", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCTimeSelector>(std::move(element));
  });
  WidgetParser::registerKind("contacts_selector", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCContactSelector>(std::move(element));
  });
  WidgetParser::registerKind("files", [](CardXmlElement element, const WidgetParseContext&) {
    return std::make_shared<DCFilesSelector>(std::move(element));
  });
  WidgetParser::registerKind("reorderable_container", [](CardXmlElement element,
                                                          const WidgetParseContext& c) {
    // The layout parser is null when a widget is created outside a section, with an empty context;
    // this kind cannot be built then.
    if (!c.layoutParser) throw CardParseError("reorderable_container needs the layout parser");
    // Static, so that the reference handed to the container does not point at a temporary when no
    // earlier views are given.
    static const std::vector<std::shared_ptr<DCWidget>> none;
    return std::make_shared<DCReorderableContainer>(std::move(element), *c.layoutParser,
                                                    c.parsedSoFar ? *c.parsedSoFar : none);
  });
  WidgetParser::registerKind("list_view", [](CardXmlElement element, const WidgetParseContext& c) {
    if (!c.layoutParser) throw CardParseError("list_view needs the layout parser");
    return std::make_shared<DCListView>(std::move(element), *c.layoutParser);
  });
  // Lists bind their cells' items to the views once the section is read
  // (hooked once, however often the kinds are registered).
  static const bool hooked = [] {
    // Each list gets the complete section, itself and the views after it included, which its
    // constructor could not have seen yet.
    WidgetParser::registerAfterParse([](const std::vector<std::shared_ptr<DCWidget>>& views) {
      for (const auto& view : views) {
        if (auto list = std::dynamic_pointer_cast<DCListView>(view)) list->setViews(views);
      }
    });
    return true;
  }();
  (void)hooked;
}
