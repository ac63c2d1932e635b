#pragma once
// The text inputs of a card. `ContainerWithDynamicHeight` is the text field's
// edit box: as wide as the card gives, as high as its text needs from one line
// up to the field's line count, then scrolling. `ContainerWithDynamic` is the
// search field's one-line box with its suggestion list: the default options
// on a tap, the related search's results while the user types, the chosen
// option put into the box. Both keep the input as the card's draft, take the
// focus when the host asks, show a placeholder that does not fit as a host
// tooltip, and tell the host where they are.
//
// Each lives in the card logic's view states under the element key, so it
// outlives rebuilds of the card: the widget, its text and its focus stay.
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/cards/search_option.h"

class DynamicCardLogic;
class DCOverlayPanel;

// Text and collapsed caret an element hands its input view.
struct DCEditBuffer {
  std::string text;
  // The caret as an offset in UTF-16 units, clamped to the text.
  int selection = 0;
};

// The box's common look.
namespace dc_input {
inline constexpr double kLineHeight = 36;
inline constexpr uint32_t kDisabledText = 0xFFC8C9CC;
inline constexpr uint32_t kText = 0xFF11141A;
inline constexpr uint32_t kFill = 0xFFFFFFFF;
inline constexpr uint32_t kDisabledFill = 0xFFF2F4F7;
inline constexpr uint32_t kBorder = 0xFFE8E9EB;
inline constexpr uint32_t kFocusedBorder = 0xFF3275FA;
}  // namespace dc_input

class ContainerWithDynamicHeight : public DCEmbeddedView {
 public:
  struct Settings {
    std::optional<std::string> cardId;
    // The element key: the draft's second key and the id of host reports.
    std::string elementId;
    bool enabled = true;
    // The disabled colour, none while enabled.
    std::optional<uint32_t> textColor;
    double fontSize = 14;
    int64_t maxDisplayLines = 1;
    int64_t limit = 500;
    std::string placeholder;
    bool showTip = true;
    bool keepDraft = true;
    // The element's box height (a restored draft's), 36 by default.
    double elementHeight = kStartHeight;
    std::shared_ptr<DCEditBuffer> controller;
    DynamicCardLogic* cardLogic = nullptr;
    // The element's draft, read when the box starts empty.
    std::function<QCoro::Task<std::optional<std::string>>()> loadInput;
  };
  static constexpr double kStartHeight = 36;
  static constexpr double kVerticalPadding = 16;
  static constexpr double kSidePadding = 32;

  explicit ContainerWithDynamicHeight(Settings settings);
  ~ContainerWithDynamicHeight() override;
  // A rebuild of the card: what the view does not keep of its own.
  void update(Settings settings);

  QSizeF sizeFor(double width) override;
  double containerHeight() const { return containerHeight_; }
  std::string text() const;
  int selection() const;
  // Sets the text with the caret at its end (a restored draft, a test).
  void setText(const std::string& text);
  // The height the text asks for at the last width; `notify` tells the
  // host of a change and keeps the card from rebuilding for it.
  void updateContainerHeight(bool notify);
  std::string _createDraftData() const;
  // Whether the placeholder, on one line at the current width, overflows.
  bool isEllipsis() const;
  void focusInput();
  // Whether the text scrolls with its bar shown; whether Enter ends the input.
  bool scrollBarShown() const;
  bool doneOnEnter() const;

 protected:
  QWidget* createWidget() override;

 private:
  class Box;
  void onTextChanged();
  void reportTouch();
  void reportScroll(int value, int minimum, int maximum);

  Settings s_;
  double containerHeight_ = kStartHeight;
  double maxWidth_ = 0;
  std::optional<std::string> userInputText_;
  std::optional<QRectF> touchRect_;
  std::optional<int> scrollPosition_;
  bool started_ = false;
  struct Subscription;
  std::unique_ptr<Subscription> subscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ContainerWithDynamic : public DCEmbeddedView {
 public:
  struct Settings {
    std::optional<std::string> cardId;
    std::string elementId;
    bool enabled = true;
    double height = 36;
    std::string displayIcon = "1";
    std::string searchType;
    nlohmann::ordered_json requestParam = nlohmann::ordered_json::object();
    double fontSize = 14;
    std::optional<uint32_t> textColor;
    int64_t limit = 500;
    std::string placeholder;
    bool showTip = true;
    bool keepDraft = false;
    std::shared_ptr<DCEditBuffer> controller;
    std::vector<SearchOption> options;
    // The option chosen last, shared with the element.
    std::shared_ptr<std::optional<SearchOption>> userSelectOption;
    std::function<void()> onSelect;
    DynamicCardLogic* cardLogic = nullptr;
    std::function<QCoro::Task<std::optional<SearchOption>>()> loadInput;
    // The related search; the engine's unless a test gives its own.
    std::function<QCoro::Task<std::vector<SearchOption>>(std::string query, std::string type,
                                                         nlohmann::ordered_json expand)>
        search;
  };
  static constexpr double kListExtra = 8;
  static constexpr double kListCap = 202;

  explicit ContainerWithDynamic(Settings settings);
  ~ContainerWithDynamic() override;
  void update(Settings settings);
  QSizeF sizeFor(double width) override;

  std::string text() const;
  // Puts `text` in the box as if typed (searches run as for typing).
  void setText(const std::string& text);
  // Puts `text` in the box without a search (a restored draft).
  void setBoxText(const std::string& text);
  void tap();
  // The open list: its options (empty for the no-result panel) and box.
  bool listOpen() const;
  bool noResultShown() const { return noResult_; }
  std::vector<SearchOption> listedOptions() const { return listed_; }
  QRect listBox() const;
  // A click on the list's row `index`, or on the barrier.
  void pick(size_t index);
  void dismiss();
  std::string _createDraftData() const;
  bool isEllipsis() const;

 protected:
  QWidget* createWidget() override;

 private:
  class Box;
  void onTextChanged();
  void _showOverlay(const std::vector<SearchOption>& defaults,
                    const std::vector<SearchOption>& results, bool isSearch);
  void _removeOverlay(std::optional<SearchOption> selected, bool restore);

  Settings s_;
  double maxWidth_ = 0;
  bool started_ = false;
  // Guards the box's own text changes from starting searches.
  bool settingText_ = false;
  // Guarded: the window may delete the panel before the card goes.
  QPointer<DCOverlayPanel> overlay_;
  std::vector<SearchOption> listed_;
  bool noResult_ = false;
  struct Subscription;
  std::unique_ptr<Subscription> subscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
