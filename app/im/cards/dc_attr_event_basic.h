#pragma once
// The attribute carriers under every card object: layout and view elements,
// events, menu entries and differ sets keep the raw attribute texts of their
// XML element and resolve dot-method expressions only when a value is read.
// A carrier may also hold differ entries: attribute sets that apply under one
// chat-type code (1 one-to-one chat, 2 group, 7 service account).
#include <QRectF>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/im/cards/card_xml.h"

class DCContent;
class DCEvent;
class DCEventForward;
class DynamicCardEngine;
class DynamicCardLogic;
struct ChatInfo;
struct SearchOption;

using DCContentPtr = std::shared_ptr<DCContent>;
// Content key to item: the engine's layers and their union.
using DCContentMap = std::map<std::string, DCContentPtr>;

// Root of every card item: the key is the element id, event id or content key.
class MediaItem {
 public:
  explicit MediaItem(std::optional<std::string> key = std::nullopt) : key(std::move(key)) {}
  virtual ~MediaItem() = default;
  // Items of one class with equal keys are equal; text items compare their texts too.
  bool operator==(const MediaItem& other) const { return equals(other); }
  std::optional<std::string> key;

 protected:
  virtual bool equals(const MediaItem& other) const {
    return typeid(*this) == typeid(other) && key == other.key;
  }
};

class DynamicCardBasic : public MediaItem {
 public:
  using MediaItem::MediaItem;
};

// The attribute map of one button state ("normal", "highlight", "disabled").
class DCWidgetState {
 public:
  std::map<std::string, std::string> attrs;
  std::optional<std::string> getAttr(const std::string& name) const;
};

class DCAttrEventBasic : public DynamicCardBasic {
 public:
  explicit DCAttrEventBasic(std::optional<std::string> key = std::nullopt)
      : DynamicCardBasic(std::move(key)) {}

  void putAttrKeyValue(const std::string& name, const std::optional<std::string>& value);
  virtual void putAttr(const CardXmlNode& element, const std::string& name);
  void putAllAttr(const DCAttrEventBasic& other);
  std::optional<std::string> getRawAttr(const std::string& name) const;
  // The raw text with its expressions resolved (even when that comes out
  // empty); the default for an absent or empty raw text.
  virtual std::string getStringAttr(const std::string& name, const std::string& defaultValue,
                                    const DCContentMap& contents) const;
  bool getboolAttr(const DCContentMap& contents) const;
  const DCWidgetState* getState(const std::string& name) const;
  virtual void addEvent(const std::string& name, std::shared_ptr<DCEvent> forward);
  // The stored event; else the engine's event that the attribute names.
  std::shared_ptr<DCEvent> getEvent(const std::string& name, const DynamicCardEngine* engine,
                                    const DCContentMap& contents) const;
  DCContentPtr getDCContentAttrByName(const std::string& name, const DCContentMap& contents) const;
  std::vector<DCContentPtr> getDCContentListAttrByName(const DCContentMap& contents) const;
  // For a business-data item, "defaultOptions" of its JSON text; throws
  // nlohmann::json errors (or std::invalid_argument) when that is missing.
  static std::vector<SearchOption> buildDefaultOptions(const DCContentPtr& content);
  static nlohmann::ordered_json buildExpandRequestParam(const std::vector<DCContentPtr>& items);

  const std::map<std::string, std::string>& attrMap() const { return attrMap_; }
  const std::map<std::string, std::shared_ptr<DCEvent>>& eventMap() const { return eventMap_; }
  std::map<std::string, DCWidgetState>& stateMap() { return stateMap_; }

 protected:
  std::map<std::string, std::string> attrMap_;
  std::map<std::string, std::shared_ptr<DCEvent>> eventMap_;
  std::map<std::string, DCWidgetState> stateMap_;
};

class DCDifferedAttrBasis : public DCAttrEventBasic {
 public:
  using DCAttrEventBasic::DCAttrEventBasic;

  virtual void addDifferBasic(int differKey, const DCAttrEventBasic& set);
  std::optional<std::string> getRawAttrWithDiffkey(const std::string& name, int differKey) const;
  virtual std::string getStringAttrWithDiffkey(const std::string& name, int differKey,
                                               const std::string& defaultValue,
                                               const DCContentMap& contents) const;
  int64_t getIntAttrWithDefault(const std::string& name, int differKey, int64_t defaultValue,
                                const DCContentMap& contents) const;
  double getDoubleAttrWithDiffKey(const std::string& name, int differKey,
                                  const DCContentMap& contents, double defaultValue) const;
  bool getBooleanAttr(const std::string& name, int differKey, bool defaultValue,
                      const DCContentMap& contents) const;
  const DCWidgetState* getStateWithDiffKey(const std::string& state, int differKey) const;
  std::optional<std::string> getPropertyStateRawAttr(const std::string& state,
                                                     const std::string& name, int differKey,
                                                     const std::optional<std::string>& def) const;
  std::shared_ptr<DCEvent> getEventWithDiffKey(const std::string& name, int differKey,
                                               const DynamicCardEngine* engine,
                                               const DCContentMap& contents) const;
  const DCAttrEventBasic* differEntry(int differKey) const;

 protected:
  std::optional<std::map<int, DCAttrEventBasic>> differMap_;
};

// What a running event is handed: the rectangle of the source view and the
// card that runs it.
struct DCEventContext {
  const DCContentMap* contents = nullptr;
  const ChatInfo* chatInfo = nullptr;
  int differKey = 1;
  std::optional<std::string> text;
  QRectF rect;
  DynamicCardLogic* logic = nullptr;
};

class DCEvent : public DCDifferedAttrBasis, public std::enable_shared_from_this<DCEvent> {
 public:
  using DCDifferedAttrBasis::DCDifferedAttrBasis;
  void onEvent(const DCEventContext& context) { onEventWithCallBack(context); }
  virtual void onEventWithCallBack(const DCEventContext& context) = 0;
  virtual std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int differKey, const DCContentMap& contents) const = 0;
  // The element name of the event kind ("interactive_msg", ...).
  virtual std::string eventKind() const = 0;
};

// Stands in an element's event map for an event attribute; its key is the
// event id that the attribute names.
class DCEventForward : public DCEvent {
 public:
  static std::shared_ptr<DCEventForward> create(const std::optional<std::string>& eventId);
  void onEventWithCallBack(const DCEventContext& context) override;
  std::optional<nlohmann::ordered_json> generateEventParamForReport(
      int differKey, const DCContentMap& contents) const override;
  std::string eventKind() const override { return "forward"; }
  std::shared_ptr<DCEvent> forwardedEvent;

 private:
  using DCEvent::DCEvent;
};

// The base of the content items: a value by method name.
class DCContent : public DynamicCardBasic {
 public:
  using DynamicCardBasic::DynamicCardBasic;
  // getValueWithMethodName("content").
  std::string getValue() const { return getValueWithMethodName("content").value_or(""); }
  // None only for "url", "openType" and "staffEmail" without a value, so
  // that a dot-method default applies.
  std::optional<std::string> getValueWithMethodName(const std::string& method) const;
  // The item's main value as text; the base gives empty text.
  virtual std::optional<std::string> getDCContent() const { return std::string(); }
  virtual std::optional<std::string> getUrl() const { return std::nullopt; }
  virtual std::optional<std::string> getOpenType() const { return std::nullopt; }
  virtual std::string getMd5() const { return ""; }
  virtual std::string getDisplayName() const { return ""; }
  virtual std::optional<std::string> getStaffEmail() const { return std::nullopt; }
  virtual std::string getStaffUserId() const { return ""; }
};

class DCDiffer : public DynamicCardBasic {
 public:
  explicit DCDiffer(int diffKey) : diffKey(diffKey) {}
  int diffKey;
  std::map<std::string, std::shared_ptr<DCAttrEventBasic>> diffBasicMap;
  std::string toString() const;
};

struct LayoutParams {
  std::optional<double> _width;
  std::optional<double> _height;
  std::string toString() const;
};
