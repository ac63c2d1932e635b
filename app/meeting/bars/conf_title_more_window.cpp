/*
 * Builds two popup menus from JSON parameters and reports the chosen row. Each constructor reads
 * its flags, fills a ConfCommonMenuWidget with row builders that go through menuRow, and hands the
 * result to setBody. A press goes through _onPressed to answer, which sends the item's enum number
 * to the opener and then closes the page. Those numbers are what the opener sees, so reordering
 * the enums changes the meaning of a choice.
 */
#include "app/meeting/bars/conf_title_more_window.h"

#include <QHBoxLayout>
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_stand_menu_widget.h"
#include "app/meeting/bars/float_menu_args.h"
#include "app/services/log_util.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

const QColor kSelectedBlue(0xFF5991FF);
constexpr char kIcons[] = "images/meeting/titlebar/";

// Nobody waits for the choice to reach the opener: a host that refuses it is the engine's
// uncaught error, and the menu closes all the same.
QCoro::Task<> answer(std::string method, int index) {
  // Both parameters are taken by value, so they live in the coroutine's frame and stay valid
  // across the awaits after _onPressed has returned.
  auto& channel = DesktopChannelManager::instance();
  try {
    Json param{{"index", index}};
    // Awaited before the close, so the page goes only after the opener's call has finished or
    // failed.
    co_await channel.callFloatPageParentMethod(method, std::move(param));
  } catch (...) {
    engine::reportUncaught(std::current_exception());
  }
  // Stands after the handler because co_await is not allowed inside a catch block; both paths come
  // through here.
  co_await channel.closeGlobalFloatPage();
}

// Filled by position in braces, so the order of the fields is part of each call below. An empty
// check leaves the box out, while false still builds one.
struct RowParts {
  std::optional<bool> check;
  QString icon;
  QString text;
  QColor color = Qt::white;
  bool tip = false;
};

// A menu row: the check mark when given, the icon with 6 on both sides, the
// text in the rest.
QWidget* menuRow(const RowParts& parts, std::function<void()> onPress, QWidget* parent) {
  // parts refers to a temporary of the caller, so it is copied: the container receives this
  // function and may run it after that temporary is gone.
  auto content = [parts](QWidget* row) {
    auto* line = new QWidget(row);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (parts.check) layout->addWidget(MenuCheckBox{*parts.check}.build(line));
    layout->addSpacing(6);
    QWidget* icon = ImageLoader::fromPath(kIcons + parts.icon, 16, 16).build(line);
    // Lets presses and moves on the icon through to the row beneath.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addSpacing(6);
    const TextStyle style = baseTextStyle(12, 400, parts.color);
    QWidget* text = parts.tip ? HoverTipText{parts.text, std::nullopt, style}.build(line)
                              : new OneLineText(parts.text, style, line);
    layout->addWidget(text, 1);
    line->setFixedHeight(16);
    return line;
  };
  return CommonHoverMenuItemContainer{content, std::move(onPress), kMenuHover,
                                      QMargins(16, 0, 16, 0), kMenuBackground}
      .createState(parent);
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ConfGalleryMenuWindow::ConfGalleryMenuWindow(Json params, QWidget* parent)
    : FloatMenuPage(nullptr, parent),
      speakerMode_(float_menu_args::truth(params, "is_speaker_mode", false)) {
  setObjectName(QStringLiteral("ConfGalleryMenuWindow"));
  setTracksPointer(false);
  // The rows hold the press handlers, and the guarded pointer turns a press after the window's end
  // into nothing.
  QPointer<ConfGalleryMenuWindow> self(this);
  auto press = [self](ConfGalleryMenuItemType item) {
    return [self, item] {
      if (self) self->_onPressed(item);
    };
  };
  // A local copy, so that the [=] builders below capture the value and not the window itself.
  const bool speaker = speakerMode_;
  ConfCommonMenuWidget menu;
  menu.width = kWidth;
  menu.arrowEdge = ArrowEdge::top;
  menu.children = {
      [=](QWidget* p) {
        QWidget* row =
            menuRow({speaker, "conf_speaker_icon.svg", text(S().conf_titlebar_speaker_view())},
                    press(ConfGalleryMenuItemType::speaker), p);
        row->setObjectName(QStringLiteral("ConfGalleryMenu.speaker"));
        return row;
      },
      [=](QWidget* p) {
        // The check is the opposite of the speaker row's, so exactly one of the two is ticked.
        QWidget* row = menuRow(
            {!speaker, "conf_gallery_icon.svg", text(S().conf_titlebar_gallery_view()), Qt::white,
             true},
            press(ConfGalleryMenuItemType::gallery), p);
        row->setObjectName(QStringLiteral("ConfGalleryMenu.gallery"));
        return row;
      }};
  setBody(menu.build());
}

void ConfGalleryMenuWindow::_onPressed(ConfGalleryMenuItemType item) {
  engine::detach(answer("conf_gallery_menu_item_click", static_cast<int>(item)));
}

ConfTitleMoreWindow::ConfTitleMoreWindow(Json params, QWidget* parent)
    : FloatMenuPage(nullptr, parent),
      showModeSwitch_(float_menu_args::truth(params, "show_mode_switch", false)),
      speakerMode_(float_menu_args::truth(params, "is_speaker_mode", false)),
      showFeedback_(float_menu_args::truth(params, "show_feedback", false)) {
  setObjectName(QStringLiteral("ConfTitleMoreWindow"));
  setTracksPointer(false);
  ConfCommonMenuWidget menu;
  menu.width = kWidth;
  menu.arrowEdge = ArrowEdge::top;
  for (ConfTitleMoreItemType item : items()) {
    switch (item) {
      case ConfTitleMoreItemType::speaker:
        // Unlike the press handlers, these builders hold the window directly, so they may run only
        // while it lives.
        menu.children.push_back([this](QWidget* p) { return _buildSpeakerItem(p); });
        break;
      case ConfTitleMoreItemType::gallary:
        menu.children.push_back([this](QWidget* p) { return _buildGallaryItem(p); });
        break;
      case ConfTitleMoreItemType::feedback:
        menu.children.push_back([this](QWidget* p) { return _buildFeedbackItem(p); });
        break;
    }
  }
  setBody(menu.build());
}

std::vector<ConfTitleMoreItemType> ConfTitleMoreWindow::items() const {
  std::vector<ConfTitleMoreItemType> out;
  // With both flags off the menu has no rows. With feedback alone it is the first row, yet its
  // press still sends the enum's number, not the row's position.
  if (showModeSwitch_) out = {ConfTitleMoreItemType::speaker, ConfTitleMoreItemType::gallary};
  if (showFeedback_) out.push_back(ConfTitleMoreItemType::feedback);
  return out;
}

QWidget* ConfTitleMoreWindow::_buildSpeakerItem(QWidget* parent) {
  QPointer<ConfTitleMoreWindow> self(this);
  // This menu marks the current mode by a blue text and a selected icon, so check stays empty.
  return menuRow({std::nullopt,
                  speakerMode_ ? "conf_speaker_icon_selected.svg" : "conf_speaker_icon.svg",
                  text(S().conf_titlebar_speaker_view()),
                  speakerMode_ ? kSelectedBlue : QColor(Qt::white)},
                 [self] {
                   if (self) self->_onPressed(ConfTitleMoreItemType::speaker);
                 },
                 parent);
}

QWidget* ConfTitleMoreWindow::_buildGallaryItem(QWidget* parent) {
  QPointer<ConfTitleMoreWindow> self(this);
  // Mirrors the speaker row: gallery is marked whenever speakerMode_ is false.
  return menuRow({std::nullopt,
                  speakerMode_ ? "conf_gallery_icon.svg" : "conf_gallery_icon_selected.svg",
                  text(S().conf_titlebar_gallery_view()),
                  speakerMode_ ? QColor(Qt::white) : kSelectedBlue},
                 [self] {
                   if (self) self->_onPressed(ConfTitleMoreItemType::gallary);
                 },
                 parent);
}

QWidget* ConfTitleMoreWindow::_buildFeedbackItem(QWidget* parent) {
  QPointer<ConfTitleMoreWindow> self(this);
  return menuRow({std::nullopt, "conf_feedback_icon.svg", text(S().conf_titlebar_feedback())},
                 [self] {
                   if (self) self->_onPressed(ConfTitleMoreItemType::feedback);
                 },
                 parent);
}

void ConfTitleMoreWindow::_onPressed(ConfTitleMoreItemType item) {
  // A method name of its own tells the opener that the index belongs to this menu's enum and not
  // to ConfGalleryMenuItemType.
  engine::detach(answer("conf_titlebar_more_item_click", static_cast<int>(item)));
}
