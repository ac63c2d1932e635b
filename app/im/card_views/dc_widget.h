#pragma once
// The base of every card element: `DCWidget` and its abstract descendants
// (groups, forwards), their attribute rules (differ key, content binding,
// theme), the version and organisation gates of `getView`, margins, clicks
// and their report, appear events and the search of a group's children.
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_view_node.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_attr_event_basic.h"
#include "app/im/cards/interact_field.h"

class DynamicCardLogic;
class DCWidgetGroup;

// What every view build carries down the tree.
struct ViewBuildArgs {
  const DCContentMap* contents = nullptr;
  const ChatInfo* chatInfo = nullptr;
  int diffKey = 1;
  std::optional<bool> inRow;
  bool nested = false;
  std::optional<std::string> instanceKey;
  DynamicCardLogic* logic = nullptr;
  const DCContentMap& contentMap() const;
};

class IDCAbilityUserInputProvider {
 public:
  virtual ~IDCAbilityUserInputProvider() = default;
  // The fields the element submits, or none.
  virtual std::optional<std::vector<InteractField>> getUserInput() = 0;
};

class DCWidget : public DCDifferedAttrBasis, public std::enable_shared_from_this<DCWidget> {
 public:
  explicit DCWidget(CardXmlElement xml);

  virtual std::string getWidgetType() const = 0;
  virtual DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                                 const ViewBuildArgs& args) = 0;
  virtual std::shared_ptr<DCWidget> copy() const = 0;
  // None when the version or organisation gate says so.
  virtual DCViewPtr getView(const ViewBuildArgs& args);

  std::string getWidgetId() const;
  std::string getStringAttrWithDiffkey(const std::string& name, int differKey,
                                       const std::string& defaultValue,
                                       const DCContentMap& contents) const override;
  DCContentPtr getDCContentAttrWithDiffKey(const std::string& name, int differKey,
                                           const DCContentMap& contents) const;
  std::string parsePropertyStateAttr(const std::string& state, const std::string& name,
                                     int differKey, const std::string& defaultValue,
                                     const DCContentMap& contents) const;
  double parsePropertyStateAttrDouble(const std::string& state, const std::string& name,
                                      int differKey, const DCContentMap& contents,
                                      double defaultValue) const;
  bool isEnabled(const DCContentMap& contents, int differKey) const;
  // A tap handler that runs the click event and reports it; none without a click event.
  std::function<void()> getClickEventListener(const std::optional<std::string>& action,
                                              const ViewBuildArgs& args, bool eventIdAsAction,
                                              const std::optional<std::string>& positionKey);
  std::optional<std::string> getSubLogJson(const DCWidgetGroup* root, int differKey,
                                           const DCContentMap& contents) const;
  // Runs the appear events when the appear interval has passed since the last run.
  void onAppear(const DynamicCardEngine& engine, const ChatInfo& chatInfo, int differKey,
                DynamicCardLogic* logic);
  // Labels answer for their drop-down items.
  virtual bool holdsDropDownItem(const std::string&) const { return false; }

  const CardXmlElement& xml() const { return xml_; }
  DCWidgetGroup* parentGroup = nullptr;
  std::optional<std::string> forwarderId;
  std::optional<std::string> instanceKey;
  DCMargins margins;

  // Root element only, set by the layout parse.
  int64_t _widthDesktop = 0;
  std::optional<std::string> appearEvent;
  int64_t _appearEventInterval = 0;
  int64_t lastAppearTime = 0;
  bool showBorder = true;
  int64_t showMark = 0;

 protected:
  // The view wrapped for its "hover_over" and "hover_out" events, keyed
  // "hover_" + base message id + "_" + id; unchanged without such events.
  DCViewPtr wrapHoverEvents(DCViewPtr view, const ViewBuildArgs& args) const;
  // Whether the last resolved value held a content reference.
  mutable bool dotMethodFlag_ = false;
  CardXmlElement xml_;
};

class DCGroupAttrWidget : public DCWidget {
 public:
  explicit DCGroupAttrWidget(CardXmlElement xml);
};

class DCWidgetGroup : public DCGroupAttrWidget {
 public:
  using DCGroupAttrWidget::DCGroupAttrWidget;
  // The first element below whose id, or forwarded view id, is `viewId`.
  std::shared_ptr<DCWidget> findChildWidgetByViewId(const std::string& viewId) const;
  std::shared_ptr<DCWidget> findDropDownItemByViewId(const std::string& popoverId) const;
  std::vector<std::shared_ptr<DCWidget>> children;
};

class DCWidgetForward : public DCGroupAttrWidget, public IDCAbilityUserInputProvider {
 public:
  explicit DCWidgetForward(CardXmlElement xml);
  // Attaches the element; the forward's attributes win over the element's.
  void setForwardWidget(std::shared_ptr<DCWidget> widget);
  const std::shared_ptr<DCWidget>& target() const { return target_; }
  DCViewPtr getView(const ViewBuildArgs& args) override;
  void putAttr(const CardXmlNode& element, const std::string& name) override;
  void addEvent(const std::string& name, std::shared_ptr<DCEvent> forward) override;
  std::string getStringAttr(const std::string& name, const std::string& defaultValue,
                            const DCContentMap& contents) const override;
  void addDifferBasic(int differKey, const DCAttrEventBasic& set) override;
  std::optional<std::vector<InteractField>> getUserInput() override;
  DCViewPtr generateView(const LayoutParams&, const DCMargins&, const ViewBuildArgs&) override;
  std::string _viewId;

 private:
  std::shared_ptr<DCWidget> target_;
};

// Layout of a card: a column, a row or a wrapping row of children.
class DCFlexBoxLayout : public DCWidgetGroup {
 public:
  explicit DCFlexBoxLayout(CardXmlElement xml);
  std::string getWidgetType() const override { return "flexbox"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
  bool isColumn() const { return column_; }

 private:
  DCViewPtr wrapBackground(DCViewPtr view, const ViewBuildArgs& args, bool root);
  bool column_;
};

class DCFlexItem : public DCWidgetForward {
 public:
  explicit DCFlexItem(CardXmlElement xml) : DCWidgetForward(std::move(xml)) {}
  std::string getWidgetType() const override { return "item"; }
  std::shared_ptr<DCWidget> copy() const override;
};

class DCFlexCell : public DCWidgetForward {
 public:
  explicit DCFlexCell(CardXmlElement xml) : DCWidgetForward(std::move(xml)) {}
  std::string getWidgetType() const override { return "cell"; }
  std::shared_ptr<DCWidget> copy() const override;
};

// The hover events of an element: the pointer entering runs the hover-over
// event once (a key-value under the wrapper's key remembers it across
// rebuilds), leaving runs the hover-out event and clears it.
class DCDesktopHoverWidget {
 public:
  static DCViewPtr wrap(const std::string& key, DCViewPtr child, std::shared_ptr<DCEvent> hoverOver,
                        std::shared_ptr<DCEvent> hoverOut, const ViewBuildArgs& args);
};

class DCLine : public DCWidget {
 public:
  explicit DCLine(CardXmlElement xml);
  std::string getWidgetType() const override { return "line"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
};

class DCProgressBar : public DCWidget {
 public:
  explicit DCProgressBar(CardXmlElement xml);
  std::string getWidgetType() const override { return "progress_bar"; }
  DCViewPtr generateView(const LayoutParams& params, const DCMargins& margins,
                         const ViewBuildArgs& args) override;
  std::shared_ptr<DCWidget> copy() const override;
};
