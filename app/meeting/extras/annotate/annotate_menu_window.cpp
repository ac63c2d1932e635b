/*
 * Fills a float menu page in two stages. The constructor reads the flags and the anchor from the
 * arguments, then detaches buildMenu, which waits for the stored recognition setting and passes
 * the finished groups to showMenu. A tapped row comes back through onItemTap, which picks the
 * engine call by the row's tag and closes the page. The recognition argument counts only until the
 * stored value has been read.
 */
#include "app/meeting/extras/annotate/annotate_menu_window.h"

#include <QFontMetricsF>
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_sub_title_menu_widget.h"
#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/key_value_preferences.h"
#include "app/shell/controls/pointer_region.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
namespace args = float_menu_args;

// The tag is the row's identity: onItemTap compares it literally, so a new row needs a branch
// there too. showCheck stays true for unticked rows, and only check carries the state.
ConfMenuItem checked(const std::string& desc, const char* tag, bool check) {
  ConfMenuItem item;
  item.desc = desc;
  item.tag = tag;
  item.check = check;
  item.showCheck = true;
  item.containSpace = true;
  item.enable = true;
  return item;
}

// Not waited for: a store that refuses it is the engine's uncaught error.
QCoro::Task<> storeRecognize(bool allow) {
  // Works on its own copy of the flag and never touches the page, so the write can outlast the
  // menu that started it.
  co_await KeyValuePreferences().set(AnnotateMenuWindow::kRecognizeKey,
                                     channels::EncodableValue(allow));
}

}  // namespace

QWidget* AnnotateMenuWindow::instance(const Json& a) { return new AnnotateMenuWindow(a); }

AnnotateMenuWindow::AnnotateMenuWindow(const Json& a, QWidget* parent)
    : FloatMenuPage(nullptr, parent),
      allowAdd_(args::truth(a, "allowAdd", true)),
      allowModify_(args::truth(a, "allowModify", false)),
      allowDisplay_(args::truth(a, "allowDisplay", true)),
      allowRecognize_(args::truth(a, "allowRecognize", true)),
      isSharer_(args::truth(a, "isSharer", true)) {
  setObjectName(QStringLiteral("AnnotateMenuWindow"));
  // Both are required; an empty text counts as 0.
  anchor_.origin = QPointF(args::requiredNumber(a, "originX", args::EmptyText::zero),
                           args::requiredNumber(a, "originY", args::EmptyText::zero));
  anchor_.arrowEdge = args::arrowEdge(a);
  setPlacement(centredOn(anchor_.origin, anchor_.arrowEdge));
  // buildMenu runs inside this constructor up to its first real wait, so the anchor it hands on
  // through showMenu must be set before this call.
  engine::detach(buildMenu(this));
}

QCoro::Task<> AnnotateMenuWindow::buildMenu(QPointer<AnnotateMenuWindow> page) {
  try {
    const KeyValuePreferences prefs;
    std::optional<bool> stored = co_await prefs.getBool(kRecognizeKey);
    // On first use the default is written back, so later reads find a value. That write is awaited
    // inside the try: if it throws, no menu is shown.
    if (!stored) {
      co_await prefs.set(kRecognizeKey, channels::EncodableValue(true));
      stored = true;
    }
    // The page may have been destroyed during either wait. Nothing below waits again, so one check
    // covers the rest of the block.
    if (!page) co_return;
    // From here on the stored value replaces the argument, and it is this one that onItemTap
    // inverts.
    page->allowRecognize_ = *stored;
    ConfMenuData data;
    const ConfMenuItem recognize =
        checked(S().white_board_enable_image_recognition(), "annotate_allowRecognize", *stored);
    if (page->isSharer_) {
      data.groups.push_back(ConfMenuData::GroupItem{
          "",
          {checked(S().white_board_allow_other_attendees_annotate(), "annotate_allowAdd",
                   page->allowAdd_),
           checked(S().white_board_allow_attendees_modify_all_comments(), "annotate_allowModify",
                   page->allowModify_),
           checked(S().white_board_show_annotator_name(), "annotate_allowDisplay",
                   page->allowDisplay_)},
          true});
    }
    // Added last, so recognition follows the sharer's permissions and is a viewer's only group.
    data.groups.push_back(ConfMenuData::GroupItem{"", {recognize}, false});
    page->showMenu(std::move(data));
  } catch (const std::exception& e) {
    // The menu stays an empty, invisible box that asks for no frame.
    MeetingLog::error(kLogTag, MeetingContext::ui, e.what());
    if (page) page->setBody(nullptr);
  }
}

// The labels here must mirror the rows buildMenu creates; a row missing here could be wider than
// the menu. If the widest label measures 200, the menu is 200 + 32 + 30 = 262 wide.
double AnnotateMenuWindow::menuWidth() const {
  std::vector<std::string> labels{S().white_board_enable_image_recognition()};
  if (isSharer_) {
    labels.push_back(S().white_board_allow_other_attendees_annotate());
    labels.push_back(S().white_board_allow_attendees_modify_all_comments());
    labels.push_back(S().white_board_show_annotator_name());
  }
  const QFontMetricsF metrics(baseTextStyle(13).font);
  double widest = 0;
  for (const auto& label : labels)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(label)));
  return widest + 32 + 30;
}

void AnnotateMenuWindow::showMenu(ConfMenuData data) {
  // Copied before the move below empties data, so menuData() can still report what is shown.
  menuData_ = data;
  ConfSubTitleMenuWidget menu;
  menu.width = menuWidth();
  menu.menuData = std::move(data);
  menu.backgroundColor = kMenuBackground;
  menu.hoverColor = kMenuHover;
  menu.arrowEdge = anchor_.arrowEdge;
  QPointer<AnnotateMenuWindow> self(this);
  // The callback holds a guarded pointer, so a tap that arrives after the page is gone does
  // nothing.
  menu.onItemTap = [self](const ConfMenuItem& item) {
    if (self) self->onItemTap(item);
  };
  setBody(menu.build());
}

// voipMain must be set by now, as it is dereferenced before the tag is looked at.
void AnnotateMenuWindow::onItemTap(const ConfMenuItem& item) {
  ConfEngineVoipMain& main = *ConfEngineStateUtil::instance().voipMain;
  if (item.tag == "annotate_allowAdd") {
    main.menuActionAlllowAdd();
  } else if (item.tag == "annotate_allowModify") {
    main.menuActionalllowModify();
  } else if (item.tag == "annotate_allowDisplay") {
    main.menuActionAlllowDisplay();
  } else if (item.tag == "annotate_allowRecognize") {
    // The store and the engine get the same inverted value: with recognition on, both receive
    // false. The member keeps its old value, because the page closes right after.
    engine::detach(storeRecognize(!allowRecognize_));
    main.menuActionAllowRecognize(!allowRecognize_);
  }
  closeFloatMenu();
}
