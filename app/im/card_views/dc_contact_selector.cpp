/*
 * Shows a card's contact field and carries a choice from a tap through to the submitted value. On
 * a build, generateView reads the draft or the preset into the element and passes a Settings
 * snapshot to a field view, which is kept by key and reused by later builds. The field loads its
 * list in a background task and redraws when it arrives; a tap runs tapSelector, whose answer goes
 * through onPicked into the contact list, the select result and the draft. These tasks hold the
 * element by shared pointer across their awaits, while the field is guarded by a flag that they
 * test before touching it.
 */
#include "app/im/card_views/dc_contact_selector.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <charconv>
#include <nlohmann/json.hpp>

#include "app/im/card_views/dc_embedded_view.h"
#include "app/im/card_views/ellipsis_wrap.h"
#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dc_input_looks.h"
#include "app/im/cards/dc_storage_util.h"
#include "app/im/cards/dynamic_card_engine.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/im/richtext/rich_text.h"
#include "app/services/log_util.h"
#include "app/shell/controls/top_conversation.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kTag = "DCContactSelector";
constexpr const char* kPersonIcon = "images/dynamic_card/dc_widget_contacts_selector_person.svg";

// A decimal 64-bit integer, nothing else.
std::optional<int64_t> decimal(const std::string& text) {
  // from_chars takes no leading space or plus sign and reports overflow as an error. It also stops
  // quietly at the first foreign character, so ptr must reach the end: "12a" stops at the "a" and
  // gives nothing.
  int64_t n = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return n;
}

// A missing key and a value that is not a string both read as empty, which lets callers chain
// fallbacks with a plain empty() test.
std::string textOf(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The Item type chosen here is what isGroup later tests to tell groups from persons, so a contact
// must be created with the right one.
template <typename Item>
DCContentPtr contact(int64_t id, std::string name, std::string avatar) {
  return std::make_shared<Item>(id, std::move(name), std::move(avatar));
}

// A null entry gives false and so counts as a person.
bool isGroup(const DCContentPtr& c) { return dynamic_cast<const GroupItem*>(c.get()) != nullptr; }

// Gives 0 for a null entry or for content that carries no id. addCharacterItemToJsData and
// getUserInput leave out ids of 0 or less.
int64_t idOf(const DCContentPtr& c) {
  auto* item = dynamic_cast<const CharacterItem*>(c.get());
  return item ? item->cid : 0;
}

// The decimal strings of a js-data list, as ids.
std::vector<int64_t> presetIds(const json& data, const char* key) {
  // Entries that are not decimal strings are dropped one by one, without failing the list: ["12",
  // 7, "x"] gives just 12.
  std::vector<int64_t> out;
  auto it = data.find(key);
  if (it == data.end() || !it->is_array()) return out;
  for (const auto& entry : *it) {
    if (!entry.is_string()) continue;
    if (auto id = decimal(entry.get<std::string>())) out.push_back(*id);
  }
  return out;
}

// A user record's display name: a phone contact's name, or its number.
std::string userName(const json& user) {
  // An empty string counts as missing, so the next key is tried. The result is empty when none of
  // the three has text, and the caller then drops the user.
  std::string name = textOf(user, "displayName");
  if (name.empty()) name = textOf(user, "name");
  if (name.empty()) name = textOf(user, "phone");
  return name;
}

// The id may come as a JSON integer or as decimal text. Other forms give none, and a user without
// an id is not added to the list.
std::optional<int64_t> userImid(const json& user) {
  auto it = user.find("imid");
  if (it == user.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_string()) return decimal(it->get<std::string>());
  return std::nullopt;
}

using dc_input::argb;
using dc_input::rectInWindow;
QFont fontOf(double size) { return dc_input::fontOfSize(size); }

}  // namespace

// ---------------------------------------------------------------------------
// The field: old style, the names joined with a count on a person icon; new
// style, a chip per contact and the total when not all chips fit.

class DCContactSelectorField : public DCEmbeddedView {
 public:
  // The new style's height lies between 36 and this limit, its padding included.
  static constexpr double kNewMax = 100;
  static constexpr double kNewPadding = 5;
  // Left and right inset of the content, in both styles.
  static constexpr double kSide = 12;
  // What the field's height limit leaves its chips.
  static constexpr double kWrapMax = kNewMax - 2 * kNewPadding;
  // What one build hands to the field. The element is held weakly, so a field that outlives its
  // build does not keep the element alive.
  struct Settings {
    std::weak_ptr<DCContactSelector> element;
    std::string placeholder;
    double fontSize = 14;
    bool enabled = true;
    int64_t uiStyle = 0;
    DynamicCardLogic* logic = nullptr;
  };
  explicit DCContactSelectorField(Settings s) : s_(std::move(s)) {}
  ~DCContactSelectorField() override;

  // Runs for a new field as well as for a reused one. Without a widget the fetch is left to the
  // first sizeFor call.
  void update(Settings s) {
    s_ = std::move(s);
    // Each build shows what the draft or the preset holds now.
    fetched_ = false;
    if (hasWidget()) fetch();
    redraw();
  }
  // The first measure starts the fetch if update has not. The new style needs its chips for a
  // height, and redraw creates those only once the widget exists; until then the field is 36 high.
  QSizeF sizeFor(double width) override {
    if (!fetched_) fetch();
    if (s_.uiStyle != 1) return {width, 36};
    if (shown_.empty() || !wrap_) return {width, 36};
    const double line = std::max(0.0, width - 2 * kSide);
    // Chips are measured against the width between the side insets. A chip block 20 high gives 20
    // + 10 = 30, raised to 36; one 58 high gives 68; one that fills the 90 allowed gives 100.
    const double h = wrap_->renderWrap()->measure(QSizeF(line, kWrapMax)).height();
    return {width, std::clamp(h + 2 * kNewPadding, 36.0, kNewMax)};
  }

  // What the field shows.
  bool hint() const { return hint_; }
  size_t selectedCount() const { return selectedCount_; }
  std::string displayText() const { return displayText_; }
  // The old style's texts: the line and the count on the icon.
  std::string updateText() const { return hint_ ? s_.placeholder : displayText_; }
  std::string countText() const { return DCContactSelector::selectedCountText(selectedCount_); }
  const DCContactSelector::Contacts& shown() const { return shown_; }
  void tap();

  // Sets the count, the hint flag and the text together, since the old style draws from all three.
  // A null contact adds an empty name but is still counted: "A", null, "B" gives "A,,B" and 3.
  std::string buildDisplayText(const DCContactSelector::Contacts& list) {
    if (list.empty()) {
      selectedCount_ = 0;
      displayText_.clear();
      hint_ = true;
      return displayText_;
    }
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i)
      joined += (i ? "," : "") + (list[i] ? list[i]->getValue() : std::string());
    selectedCount_ = list.size();
    hint_ = false;
    displayText_ = joined;
    LogUtil::info(kTag, "buildDisplayText:" + displayText_);
    LogUtil::info(kTag, "_showHint:false");
    return displayText_;
  }

 protected:
  QWidget* createWidget() override;

 private:
  class Box;
  void fetch();
  // The text is built before the list is moved into shown_, as it reads the same list. With
  // withText false, the hint flag, count and text keep their former values; only the old style
  // paints them.
  void show(DCContactSelector::Contacts list, bool withText) {
    if (withText) buildDisplayText(list);
    shown_ = std::move(list);
    redraw();
  }
  void redraw();
  void placeContent();

  Settings s_;
  // These three are written by buildDisplayText and describe the list it was last given, which
  // need not be the one in shown_.
  bool hint_ = true;
  size_t selectedCount_ = 0;
  std::string displayText_;
  DCContactSelector::Contacts shown_;
  // Cleared by update and set at the start of fetch, so repeated measuring within one build starts
  // a single load.
  bool fetched_ = false;
  // Guarded pointers, because Qt deletes these child widgets through the box or deleteLater, and
  // the pointer then turns null by itself.
  QPointer<EllipsisWrap> wrap_;
  QPointer<QWidget> hintView_;
  // Tasks keep a weak pointer to this flag. Once the field is destroyed the lock fails, and they
  // stop before using their raw pointer to the field.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The widget that paints the field and takes its mouse input. The old style is painted here in
// full; in the new style this paints the rounded box alone, and child widgets hold the hint or the
// chips.
class DCContactSelectorField::Box : public QWidget {
 public:
  explicit Box(DCContactSelectorField* f) : f_(f) {
    setObjectName(QStringLiteral("contacts_selector_field"));
    setCursor(Qt::PointingHandCursor);
    // Rendered once at 16 by 16, the size that paintEvent reserves for it on the right.
    icon_ = QIcon(QString::fromStdString(cardAssetPath(kPersonIcon))).pixmap(QSize(16, 16));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!f_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = f_->s_.enabled;
    const bool newStyle = f_->s_.uiStyle == 1;
    // The outline is stroked along its centre, so the rectangle is pulled in by half the border;
    // otherwise the outer half of the line would be clipped at the widget's edge.
    const double border = newStyle ? 0.5 : 1;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2),
                        18, 18);
    p.fillPath(path, argb(enabled ? 0xFFFFFFFF : 0xFFF2F4F7));
    p.setPen(QPen(argb(0xFFE8E9EB), border));
    p.drawPath(path);
    // The hint label or the chip wrap covers the inside in the new style, so no text or icon may
    // be painted beneath it.
    if (newStyle) return;
    // The text, then the icon block: the person icon with the count over it.
    const double iconLeft = width() - 12 - 16;
    const QFont font = fontOf(f_->s_.fontSize);
    p.setFont(font);
    // A disabled field uses the hint's grey even when it shows chosen names.
    p.setPen(argb(f_->hint_ || !enabled ? 0xFFC8C9CC : 0xFF1C1D1F));
    // The text ends where the icon starts. At a width of 200 the icon begins at 172, which leaves
    // the text 12 to 172, that is 160 wide.
    const QRectF textRect(kSide, 0, std::max(0.0, iconLeft - kSide), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font).elidedText(QString::fromStdString(f_->updateText()),
                                              Qt::ElideRight, textRect.width()));
    // The reduced opacity is meant for the icon alone. It is reset below because the count has its
    // own colour for the disabled state.
    p.setOpacity(enabled ? 1.0 : 0.4);
    const double iconTop = (height() - 16) / 2;
    p.drawPixmap(QPointF(iconLeft, iconTop), icon_);
    p.setOpacity(1);
    const QString count = QString::fromStdString(f_->countText());
    if (!count.isEmpty()) {
      p.setFont(fontOf(9));
      p.setPen(argb(enabled ? 0xFF78787A : 0xFFC8C9CC));
      // Drawing text at a point places its baseline there, so the ascent is added to bring the top
      // of the digits level with the top of the icon.
      p.drawText(QPointF(iconLeft + 12, iconTop + QFontMetricsF(fontOf(9)).ascent()), count);
    }
  }
  void resizeEvent(QResizeEvent*) override {
    if (f_) f_->placeContent();
  }
  // The field is one control: it takes the press and its release, so the
  // card behind runs no tap of its own, and a press and release both on it
  // are its tap (a disabled field's does nothing).
  void mousePressEvent(QMouseEvent* e) override {
    // The base class ignores the event, which passes it on to the parent. Returning without that
    // call keeps a left press here.
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    pressed_ = true;
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release counts only after a press that began on this widget.
    if (!pressed_ || e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    // Qt sends the release here even when the pointer has left the widget, so the position is
    // checked: dragging off the field cancels the tap.
    if (f_ && rect().contains(e->position().toPoint())) f_->tap();
  }

 private:
  friend class DCContactSelectorField;
  // Set to null by the field's destructor, as this widget can outlive the field; the event
  // handlers that use it test it first.
  DCContactSelectorField* f_;
  QPixmap icon_;
  bool pressed_ = false;
};

DCContactSelectorField::~DCContactSelectorField() {
  *alive_ = false;
  // The box goes later: until then it must not reach this field.
  if (hasWidget()) {
    // deleteLater or a parent may still hold the box for a while. With this pointer cleared, its
    // paint, resize and release handlers do nothing with the field.
    static_cast<Box*>(widget())->f_ = nullptr;
    widget()->hide();
  }
}

QWidget* DCContactSelectorField::createWidget() { return new Box(this); }

// Rebuilds the new style's child widgets from shown_; in the old style a repaint is enough.
// Without a widget nothing is built.
void DCContactSelectorField::redraw() {
  if (!hasWidget()) return;
  QWidget* box = widget();
  if (wrap_) {
    // Deletion waits for the event loop, so hiding and detaching come first; they take the old
    // chips off the box before the new ones appear.
    wrap_->hide();
    wrap_->setParent(nullptr);
    wrap_->deleteLater();
  }
  if (hintView_) {
    hintView_->hide();
    hintView_->setParent(nullptr);
    hintView_->deleteLater();
  }
  if (s_.uiStyle == 1) {
    if (shown_.empty()) {
      auto* hint = new QLabel(box);
      hint->setObjectName(QStringLiteral("contacts_hint"));
      hint->setFont(fontOf(s_.fontSize));
      hint->setStyleSheet(QStringLiteral("color:#C8C9CC;background:transparent"));
      // Lets presses fall through to the box, which handles the tap. Without it, clicking on the
      // hint would reach the label first.
      hint->setAttribute(Qt::WA_TransparentForMouseEvents);
      hint->setText(QString::fromStdString(s_.placeholder));
      hintView_ = hint;
      hint->show();
    } else {
      std::vector<QWidget*> chips;
      for (const auto& item : shown_) {
        auto record = std::make_shared<TopConversation>();
        record->chatId = idOf(item);
        // The same codes, 2 for a group and 1 for a person, are the keys that
        // _updateSelectResultJsonStr sends to the host.
        record->chatType = isGroup(item) ? 2 : 1;
        record->displayName = item ? item->getValue() : std::string();
        const std::string key = item ? item->getMd5() : std::string();
        // An empty key stays empty, so no record asks for a picture named just ".jpg".
        record->md5 = key.empty() ? std::string() : key + ".jpg";
        chips.push_back(new ContactChip(record));
        chips.back()->setObjectName(QStringLiteral("contact_chip"));
      }
      // Counts the whole list, groups and contacts whose chips do not fit included.
      auto* total = new QLabel(QStringLiteral("共%1人").arg(shown_.size()));
      total->setObjectName(QStringLiteral("contacts_total"));
      QFont f = fontOf(13);
      f.setWeight(QFont::Normal);
      total->setFont(f);
      total->setStyleSheet(QStringLiteral("color:#878D99;background:transparent"));
      wrap_ = new EllipsisWrap(chips, total, 8, 8, {}, box);
      wrap_->setObjectName(QStringLiteral("contacts_chips"));
      // The same limit that sizeFor measures with, so the laid-out chips match the height the
      // field asked for.
      wrap_->renderWrap()->setLayoutHeight(kWrapMax);
      wrap_->setAttribute(Qt::WA_TransparentForMouseEvents);
      wrap_->show();
    }
  }
  // New children have no geometry yet, and no resize event need follow, so they are placed here.
  placeContent();
  box->update();
  // Comes last, when the new chips exist, because the height that sizeFor gives may differ now.
  notifyChanged();
}

// Runs from redraw and from the box's resize. At a width of 300 the content gets 300 - 24 = 276; a
// box narrower than the insets gives 0, not a negative width.
void DCContactSelectorField::placeContent() {
  if (!hasWidget()) return;
  const QRect r = widget()->rect();
  const int inner = std::max(0, r.width() - int(2 * kSide));
  if (wrap_)
    wrap_->setGeometry(int(kSide), int(kNewPadding), inner,
                       std::max(0, r.height() - int(2 * kNewPadding)));
  if (auto* hint = qobject_cast<QLabel*>(hintView_.data())) {
    // The label is centred at a fixed height of 25. Its text is cut from the full placeholder in
    // the settings, not from what the label shows, so widening the field brings the lost letters
    // back.
    hint->setGeometry(int(kSide), (r.height() - 25) / 2, inner, 25);
    // One line, cut with an ellipsis where the field is too narrow.
    hint->setText(QFontMetricsF(hint->font())
                      .elidedText(QString::fromStdString(s_.placeholder), Qt::ElideRight, inner));
  }
}

// Loads the list in two steps: the draft first, then the preset if the draft leaves the list
// empty. The flag is set before anything can return, so an expired element is not asked again in
// this build.
void DCContactSelectorField::fetch() {
  fetched_ = true;
  auto element = s_.element.lock();
  if (!element) return;
  // The element's own list until the draft or the preset answers.
  shown_ = *element->contacts;
  std::weak_ptr<bool> alive = alive_;
  // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
  // parameters in its own frame, while captures would vanish with the temporary lambda at the
  // first suspension.
  engine::detach([](DCContactSelectorField* self, std::weak_ptr<bool> alive,
                    std::weak_ptr<DCContactSelector> weak,
                    DynamicCardLogic* logic) -> QCoro::Task<void> {
    // This strong pointer keeps the element alive through the awaits below; an element already
    // gone ends the task.
    auto e = weak.lock();
    if (!e) co_return;
    // A failing fetch leaves the field as it started (hint shown, count
    // empty); the engine's report gets the failure.
    DCContactSelector::Contacts list = co_await e->loadSelected(logic);
    // A chosen list from the draft wins over the preset. Without js data the call returns at once,
    // and the list stays empty.
    if (list.empty()) {
      co_await e->parseJsDataToCustomItem();
      list = *e->contacts;
    }
    // Must stay between the last await and the first use of self, since the field may be destroyed
    // while the task is suspended.
    if (!alive.lock()) co_return;
    const size_t count = list.size();
    self->show(std::move(list), true);
    LogUtil::info(kTag, "fetchData:" + std::to_string(count));
  }(this, alive, s_.element, s_.logic));
}

// Opens the selector through the element and shows the list it returns. A disabled field or an
// expired element makes the tap do nothing.
void DCContactSelectorField::tap() {
  if (!s_.enabled) return;
  auto element = s_.element.lock();
  if (!element) return;
  std::weak_ptr<bool> alive = alive_;
  // Taken before the task starts, while the widget is known to exist; it tells the selector where
  // the field lies in its window.
  const QRectF rect = hasWidget() ? rectInWindow(widget()) : QRectF();
  engine::detach([](DCContactSelectorField* self, std::weak_ptr<bool> alive,
                    std::shared_ptr<DCContactSelector> e, QRectF rect) -> QCoro::Task<void> {
    // A failed tap changes nothing in the field; the engine's report gets it.
    DCContactSelector::Contacts list = co_await e->tapSelector(rect);
    if (!alive.lock()) co_return;
    LogUtil::info(kTag, "_contactSelectorTap:" + std::to_string(list.size()));
    // The new style paints no joined names, so their text is rebuilt for the old style only.
    self->show(std::move(list), self->s_.uiStyle != 1);
  }(this, alive, element, rect));
}

// ---------------------------------------------------------------------------

DCContactSelector::DCContactSelector(CardXmlElement xml) : DCInputWidget(std::move(xml)) {
  logTag = kTag;
  if (!xml_) return;
  for (const char* name : {"placeholder", "data", "ui_style"}) putAttr(*xml_, name);
}

// The copy starts from the same XML with a contact list of its own; the current choice and select
// result are not carried over.
std::shared_ptr<DCWidget> DCContactSelector::copy() const {
  return std::make_shared<DCContactSelector>(xml_);
}

void DCContactSelector::replaceContacts(Contacts next) {
  // In place: the field views hold this very list.
  contacts->clear();
  for (auto& c : next) contacts->push_back(std::move(c));
}

// Brings the element up to date with the card's attributes, the draft and the preset, then updates
// the field view. The draft is read at once, while a preset is resolved in the background and
// reaches the list later.
DCViewPtr DCContactSelector::generateView(const LayoutParams& params, const DCMargins& margins,
                                          const ViewBuildArgs& args) {
  const auto& contents = args.contentMap();
  const int diff = args.diffKey;
  (void)params;  // The field is 36 high, or grows with its chips.
  logic_ = args.logic;
  // Keeps the chat and the engine from the arguments, which onPicked needs for its report long
  // after this build has returned.
  build_ = std::make_shared<DCInputBuild>();
  build_->takeArgs(args);
  if (args.chatInfo && args.chatInfo->engine)
    engineVersion = IDCAbilityNumColorParser::parseInt(args.chatInfo->engine->version);
  const bool enabled = isEnabled(contents, diff);
  const double fontSize = IDCAbilityNumColorParser::parseTextSize(
      getStringAttrWithDiffkey("font", diff, "14", contents));
  uiStyle = getIntAttrWithDefault("ui_style", diff, 0, contents);
  const auto saved = queryDraft();
  // Empty in two cases: no draft is saved, or the draft has no "selected_string". The branches
  // below tell them apart by testing saved as well.
  const auto selected = saved ? _restoreDraft(*saved) : std::nullopt;
  auto data = getDCContentAttrWithDiffKey("data", diff, contents);
  auto readDraft = [&] { parseJsChooseResultToCharacterItem(*selected); };
  // The type of the "data" content decides the mode: a business item switches to js data, and
  // anything else, null included, leaves it.
  if (auto* biz = dynamic_cast<const BizDataItem*>(data.get())) {
    jsDataMode = true;
    jsData = biz->content.value_or("");
    if (!saved) {
      // A saved draft, even one without a selection, keeps the preset from being applied here, so
      // the user's own choice is not overwritten.
      engine::detach(parseJsDataToCustomItem());
    } else {
      // Assigned even when the draft holds no selection, which clears a result left by an earlier
      // build.
      selectResult = selected;
      if (selected) readDraft();
    }
  } else {
    jsDataMode = false;
    if (selected) readDraft();
  }
  placeholder = getStringAttrWithDiffkey("placeholder", diff, "请选择", contents);

  DCContactSelectorField::Settings s;
  s.element = std::static_pointer_cast<DCContactSelector>(shared_from_this());
  s.placeholder = placeholder;
  s.fontSize = fontSize;
  s.enabled = enabled;
  s.uiStyle = uiStyle;
  s.logic = args.logic;
  // The instance key separates repeated copies of one widget: id "w" in instance "c3" gives
  // "w#c3#contacts", and without an instance it gives "w#w#contacts".
  const std::string key =
      getWidgetId() + "#" + args.instanceKey.value_or(getWidgetId()) + "#contacts";
  auto field = DCViewStates::obtain<DCContactSelectorField>(
      args.logic, key, [&] { return std::make_shared<DCContactSelectorField>(s); });
  // A reused field still has the former build's settings, as the factory above runs only for a new
  // one.
  field->update(s);
  auto node = std::make_shared<DCViewNode>();
  node->kind = "embedded";
  node->key = key;
  node->fillsWidth = true;
  node->embedded = field;
  return wrapWidget(node, margins, args);
}

// Opens the host's selector with the current choice, applies the answer through onPicked and
// returns a copy of the list. A cancelled selector returns the list as it was.
QCoro::Task<DCContactSelector::Contacts> DCContactSelector::tapSelector(QRectF rect) {
  auto keep = shared_from_this();
  // Copies: QCoro moves what `co_return` names, and the list is the element's own.
  Contacts out;
  // Without a card logic, as before the first build, the selector cannot be opened and the present
  // list is returned.
  if (!logic_) {
    out = *contacts;
    co_return out;
  }
  auto& engineLogic = DynamicEngineLogic::getInstance();
  // The host's selector knows the element by its own id, in a list's cells too.
  const std::string selectorId = key.value_or("");
  if (jsDataMode) {
    // Empty or unreadable js data cannot open the selector: this throws. The
    // host gets the js data back as the text it came in.
    const json params(addCharacterItemToJsData(jsData.value_or("")));
    const auto answer = co_await engineLogic.showContactSelector(selectorId, params,
                                                                 std::nullopt, rect, *logic_);
    LogUtil::info(kTag, "contactSelectorTap:" + answer.value_or("null"));
    // onPicked changes the list in place, so the copy for the caller must be made after it.
    onPicked(answer);
    LogUtil::info(kTag, "contactSelectorTap:" + std::to_string(contacts->size()));
    out = *contacts;
    co_return out;
  }
  // In this mode the selector is given persons alone; groups in the list are not passed on.
  Contacts persons;
  for (const auto& c : *contacts)
    if (!isGroup(c)) persons.push_back(c);
  const auto answer =
      co_await engineLogic.showContactSelector(selectorId, std::nullopt, persons, rect, *logic_);
  onPicked(answer);
  out = *contacts;
  co_return out;
}

// Parsing comes first: an answer that cannot be read throws here, before it is reported or saved
// as a draft.
void DCContactSelector::onPicked(const std::optional<std::string>& answer) {
  if (!answer) return;
  parseJsChooseResultToCharacterItem(*answer);
  // An emptied selection is not reported, yet it is still saved below, so clearing the field
  // survives a rebuild.
  if (!contacts->empty() && build_) {
    // Works on a copy, so setting the engine leaves the chat kept in build_ unchanged.
    ChatInfo chat = build_->chatInfo;
    chat.engine = build_->cardEngine();
    if (chat.engine)
      DynamicEngineLogic::getInstance().onSelectEvent(logic_ ? logic_->reportScene : "message",
                                                      std::nullopt,
                                                      "contacts_selector:" + key.value_or(""), chat);
  }
  // The answer is saved as it came, so a restored draft passes through the same parser as a fresh
  // choice.
  saveDraft(_createDraftData(*answer));
}

void DCContactSelector::parseJsChooseResultToCharacterItem(const std::string& text) {
  LogUtil::info(kTag, "js choose result: " + text);
  const json answer = bounded_json::parse<json>(text);
  if (!answer.is_object() || !answer.contains("contacts") || !answer["contacts"].is_array())
    throw CardContentError("choose result without a \"contacts\" list");
  // Contacts gather in a local list, and the element is touched only after the last entry was
  // read; that is what keeps the old list on a throw.
  Contacts next;
  for (const auto& entry : answer["contacts"]) {
    if (!entry.is_object() || !entry.contains("type")) continue;
    // Checked before the type is compared, so an entry of an unknown type that lacks "uid" or
    // "name" still fails the whole answer, though with both it would merely be skipped.
    const auto uid = entry.find("uid");
    const auto name = entry.find("name");
    if (uid == entry.end() || !uid->is_string() || name == entry.end() || !name->is_string())
      throw CardContentError("contact without its \"uid\" and \"name\": " +
                             bounded_json::dump(entry));
    const std::string type = entry["type"].is_string() ? entry["type"].get<std::string>() : "";
    if (type != "person" && type != "group" && type != "topic") continue;
    const std::string uidText = uid->get<std::string>();
    // An empty uid is accepted as id 0: the contact is shown but left out of submitted ids. Text
    // such as "12x" is an error.
    const auto id = uidText.empty() ? std::optional<int64_t>(0) : decimal(uidText);
    if (!id) throw CardContentError("contact with a non-numeric \"uid\": " + uidText);
    std::string avatar = textOf(entry, "avatarMD5");
    if (type == "person") {
      next.push_back(contact<PersonItemNew>(*id, name->get<std::string>(), std::move(avatar)));
    } else {
      // A "topic" is kept as a group from here on.
      next.push_back(contact<GroupItem>(*id, name->get<std::string>(), std::move(avatar)));
    }
  }
  replaceContacts(std::move(next));
  // Keeps the full text, with the entries skipped above, since newer engines are sent this text
  // and not the list.
  selectResult = text;
  LogUtil::info(kTag, "parseJsChooseResultToCharacterItem:" + std::to_string(contacts->size()));
}

// Persons 5 and 0 and group 9 give selectedImids [5] and selectedGroupids [9]; other keys of the
// data pass through. The result is returned and jsData stays as it was, so a later tap starts
// again from the card's own data.
std::string DCContactSelector::addCharacterItemToJsData(const std::string& text) const {
  json data = bounded_json::parse<json>(text);
  if (!data.is_object()) throw CardContentError("js data is no JSON object");
  json persons = json::array(), groups = json::array();
  for (const auto& c : *contacts) {
    const int64_t id = idOf(c);
    if (id <= 0) continue;
    (isGroup(c) ? groups : persons).push_back(id);
  }
  // Written even when empty: otherwise the card's preset ids would remain and bring back contacts
  // the user had removed.
  data["selectedImids"] = persons;
  data["selectedGroupids"] = groups;
  LogUtil::info(kTag, "addCharacterItemToJsData " + bounded_json::dump(data));
  return bounded_json::dump(data);
}

std::string DCContactSelector::selectedCountText(size_t count) {
  if (count == 0) return "";
  return count < 100 ? std::to_string(count) : "99+";
}

// Cuts at the last dot if there is one, and otherwise takes the part after the last slash:
// "ab12.jpg" gives "ab12", "x/ab12" gives "ab12", and "x/ab12.jpg" gives "x/ab12".
std::string DCContactSelector::avatarKeyOfMd5(const std::string& value) {
  if (value.empty()) return "";
  const size_t dot = value.rfind('.');
  if (dot == std::string::npos) {
    const size_t slash = value.rfind('/');
    return slash == std::string::npos ? value : value.substr(slash + 1);
  }
  return value.substr(0, dot);
}

// Takes the file name without folder and extension. In "/x/h1.png" the last slash is at 2 and the
// dot at 5, giving "h1". In "/a.b/c" the dot belongs to the folder, so it is ignored and the
// result is "c".
std::string DCContactSelector::avatarKeyOfHead(const std::string& head) {
  if (head.empty()) return "";
  const size_t slash = head.rfind('/');
  const size_t from = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = head.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return head.substr(from);
  return head.substr(from, dot - from);
}

// Looks up persons by imid, falls back to user ids, then adds the groups, and swaps the list in at
// the end. Until then the list keeps its former contacts.
QCoro::Task<void> DCContactSelector::parseJsDataToCustomItem() {
  auto keep = shared_from_this();
  if (!jsData) {
    LogUtil::info(kTag, "parseJsDataToCustomItem _jsData is null");
    co_return;
  }
  const json data = bounded_json::parse<json>(*jsData);
  if (!data.is_object()) {
    LogUtil::error(kTag, "parseJsDataToCustomItem:" + *jsData);
    LogUtil::error(kTag, "parseJsDataToCustomItem: js data is no JSON object");
    LogUtil::error(kTag, "parseJsDataToCustomItem: at DCContactSelector::parseJsDataToCustomItem");
    co_return;
  }
  auto& engineLogic = DynamicEngineLogic::getInstance();
  Contacts next;
  for (const int64_t id : presetIds(data, "selectedImids")) {
    // Lookups run one after another, so the contacts keep the order of the preset ids. An answer
    // without a record drops that id and the loop goes on.
    const json answer = co_await engineLogic.getFriend(std::to_string(id));
    if (!answer.is_array() || answer.empty() || !answer[0].is_object()) continue;
    const json& record = answer[0];
    std::string avatar = textOf(record, "md5");
    if (avatar.empty()) avatar = textOf(record, "headPath");
    next.push_back(contact<PersonItemNew>(id, textOf(record, "name"), avatarKeyOfMd5(avatar)));
  }
  // User ids are tried only when no imid led to a person; one resolved imid is enough to leave
  // them unused.
  if (next.empty()) {
    auto users = data.find("selectedUserids");
    if (users != data.end() && users->is_array() && !users->empty()) {
      const json answer = co_await engineLogic.getFriendByUserId(*users);
      if (answer.is_array()) {
        for (const auto& user : answer) {
          if (!user.is_object()) continue;
          const auto imid = userImid(user);
          const std::string name = userName(user);
          // A user needs both an id and some name to be listed, unlike the imid lookup above,
          // which accepts an empty name.
          if (!imid || name.empty()) continue;
          next.push_back(
              contact<PersonItemNew>(*imid, name, avatarKeyOfHead(textOf(user, "head"))));
        }
      }
    }
  }
  for (const int64_t id : presetIds(data, "selectedGroupids")) {
    LogUtil::info(kTag, "parseJsDataToCustomItem intGid :" + std::to_string(id));
    const json answer = co_await engineLogic.getGroup(std::to_string(id));
    if (!answer.is_array() || answer.empty() || !answer[0].is_object()) continue;
    next.push_back(contact<GroupItem>(id, textOf(answer[0], "name"), textOf(answer[0], "md5")));
  }
  LogUtil::info(kTag, "parseJsDataToCustomItem " + std::to_string(next.size()));
  // Runs even if nothing was resolved, in which case the list becomes empty.
  replaceContacts(std::move(next));
  // Started after the list is in place, because it reads the contacts. It is detached, so callers
  // get the list without waiting for the result text.
  engine::detach(_updateSelectResultJsonStr());
}

QCoro::Task<void> DCContactSelector::_updateSelectResultJsonStr() {
  auto keep = shared_from_this();
  json byKind = json::object();
  // The first push_back turns a missing key into an array: persons 5 and 7 with group 9 give
  // {"1":[5,7],"2":[9]}.
  for (const auto& c : *contacts) byKind[isGroup(c) ? "2" : "1"].push_back(idOf(c));
  // With no contacts or no card logic the select result keeps its former value.
  if (byKind.empty() || !logic_) co_return;
  selectResult =
      co_await DynamicEngineLogic::getInstance().querySelectedResultJsonStr(byKind, *logic_);
}

// The answer is stored as a string inside the record, not as nested JSON, so _restoreDraft returns
// it character for character.
std::string DCContactSelector::_createDraftData(const std::string& chooseResult) {
  return bounded_json::dump(json{{"selected_string", chooseResult}});
}

// A record without "selected_string" gives none; a record that is no object, or one whose value is
// not text, throws.
std::optional<std::string> DCContactSelector::_restoreDraft(const std::string& draftText) {
  const json d = bounded_json::parseOrThrow<json>(draftText);
  if (!d.is_object()) throw CardContentError("contact draft is no JSON object");
  auto it = d.find("selected_string");
  if (it == d.end()) return std::nullopt;
  if (!it->is_string()) throw CardContentError("contact draft's \"selected_string\" is no text");
  return it->get<std::string>();
}

QCoro::Task<DCContactSelector::Contacts> DCContactSelector::loadSelected(DynamicCardLogic* logic) {
  auto keep = shared_from_this();
  // The storage is initialised before the draft is queried; the order of these two steps matters.
  if (logic) co_await DCStorageUtil::instance().init(*logic);
  const auto saved = queryDraft();
  onRestoreDraft(saved);
  LogUtil::info(kTag, "loadSelected : " + (saved ? redactedJson(*saved) : std::string("null")));
  // A copy, so the caller's list does not change when the element's own is replaced later.
  Contacts out = *contacts;
  co_return out;
}

// No draft, or a draft without a selection, leaves the list and the result untouched.
void DCContactSelector::onRestoreDraft(const std::optional<std::string>& draftText) {
  if (!draftText || draftText->empty()) return;
  const auto selected = _restoreDraft(*draftText);
  if (!selected) return;
  if (jsDataMode) selectResult = selected;
  parseJsChooseResultToCharacterItem(*selected);
}

// Below engine version 7, or with no version known, the value is the person ids joined by commas,
// with a converter named for the receiver: persons 5 and 8 with group 9 give "5,8". From 7 on it
// is the select result text, which covers groups too.
std::optional<std::vector<InteractField>> DCContactSelector::getUserInput() {
  LogUtil::info(kTag, "getUserInput engineVersion:" +
                          (engineVersion ? std::to_string(*engineVersion) : std::string("null")));
  InteractField f;
  f.name = key.value_or("");
  f.placeholder = placeholder;
  if (!engineVersion || *engineVersion < 7) {
    std::string ids;
    for (const auto& c : *contacts) {
      if (isGroup(c) || idOf(c) <= 0) continue;
      ids += (ids.empty() ? "" : ",") + std::to_string(idOf(c));
    }
    f.value = ids;
    f.convertFunc = "imid2userid";
  } else {
    // The field carries text: an unset result is submitted empty.
    f.value = selectResult.value_or("");
  }
  // One field is returned even when its value is empty, so callers need not handle a missing
  // field.
  return std::vector<InteractField>{f};
}

// True as soon as the "data" attribute yields content for this key, whether or not it is a
// business item.
bool DCContactSelector::isRemoveInputDraft(int differKey, const DCContentMap& contents) const {
  return getDCContentAttrWithDiffKey("data", differKey, contents) != nullptr;
}
