/*
 * Lets the user edit a name in a small float page and hands the result to the page's opener. The
 * route builds the dialog from JSON arguments through instance(), which supplies the two
 * callbacks; the dialog itself just calls them, drops the field's focus and reports the choice.
 * Closing and sending run as detached coroutines on the desktop channel, so the button handlers
 * return without waiting for them.
 */
#include "app/meeting/content/members/conf_member_rename_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "app/im/panels/global_floating_panel_routes.h"
#include "app/l10n/s.h"
#include "app/meeting/extras/custom_length_limiting_text_input_formatter.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/shell/controls/tap_push_button.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTag = "ConfMemberRenameDialog";

// A missing name counts as empty; one that is no text fails the page.
std::string textAt(const Json& params, const char* key) { return textOr(params, key, ""); }

// Prefers the texts that belong to the view and falls back to the current ones when the view has
// none.
S texts(const QWidget* view) {
  if (auto s = S::maybeOf(view)) return *s;
  return S::current();
}

// The name is taken by value because the coroutine outlives the click that started it. The
// opener's method is awaited before the page closes, so the name has been handed over by the time
// the close is requested.
QCoro::Task<void> sendAndClose(std::string name) {
  auto& channel = DesktopChannelManager::instance();
  Json param = Json::object();
  param["newName"] = std::move(name);
  co_await channel.callFloatPageParentMethod("conf_member_rename", std::move(param));
  co_await channel.closeGlobalFloatPage();
}

QCoro::Task<void> closeOnly() { co_await DesktopChannelManager::instance().closeGlobalFloatPage(); }

// Tapped as the runtime taps.
QPushButton* button(const QString& text, bool primary, QWidget* parent) {
  auto* b = new TapPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(primary ? QStringLiteral(
                                 "QPushButton { background: #3d7eff; color: white; border: none;"
                                 " border-radius: 4px; font-size: 13px; }"
                                 "QPushButton:hover { background: #5a92ff; }")
                           : QStringLiteral(
                                 "QPushButton { background: white; color: #1f2023;"
                                 " border: 1px solid #d5d7dc; border-radius: 4px; font-size: 13px; }"
                                 "QPushButton:hover { background: #f3f4f6; }"));
  return b;
}

}  // namespace

// The layout is fixed: the field spans 16 to 344 of the 360 pixels, and the confirm button, 284
// plus 60, ends on the same right edge. The cancel button ends at 276, which leaves 8 pixels
// between the two.
ConfMemberRenameDialog::ConfMemberRenameDialog(QString initialName,
                                               std::function<void()> onCancel,
                                               std::function<void(QString)> onConfirm,
                                               QWidget* parent)
    : QWidget(parent),
      initialName_(std::move(initialName)),
      onCancel_(std::move(onCancel)),
      onConfirm_(std::move(onConfirm)) {
  setObjectName(QStringLiteral("ConfMemberRenameDialog"));
  // Needed for the rounded corners: paintEvent leaves the area outside them unpainted.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(kWidth, kHeight);
  const S s = texts(this);

  auto* title = new QLabel(QString::fromStdString(s.conf_modify_conf_name()), this);
  QFont titleFont = title->font();
  titleFont.setPixelSize(14);
  titleFont.setWeight(QFont::Medium);
  title->setFont(titleFont);
  title->setStyleSheet(QStringLiteral("color: #1f2023;"));
  title->adjustSize();
  title->move(16, 16);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("ConfMemberRenameField"));
  field_->setGeometry(16, 44, 328, 32);
  // Longer input is cut, also where it replaces a selection of a full field.
  CustomLengthLimitingTextInputFormatter(kMaxLength, MaxLengthEnforcement::enforced)
      .attach(*field_);
  // Set after the limit is attached and through the formatter's own setter, not directly on the
  // field.
  CustomLengthLimitingTextInputFormatter::setText(*field_, initialName_);
  // Shown once the field is emptied. It is a hint and no value: confirming then passes on an empty
  // text, not this name.
  field_->setPlaceholderText(initialName_);
  field_->installEventFilter(this);
  styleField();

  cancel_ = button(QString::fromStdString(s.dialog_cancel()), false, this);
  cancel_->setObjectName(QStringLiteral("ConfMemberRenameCancel"));
  cancel_->setGeometry(216, 92, 60, 28);
  confirm_ = button(QString::fromStdString(s.dialog_confirm()), true, this);
  confirm_->setObjectName(QStringLiteral("ConfMemberRenameConfirm"));
  confirm_->setGeometry(284, 92, 60, 28);
  // Return in the field is not a confirmation: only the button is.
  cancel_->setAutoDefault(false);
  confirm_->setAutoDefault(false);

  QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
    if (onCancel_) onCancel_();
    field_->clearFocus();
    ZelkMeetingCommonReport::reportSetMeetingName(false);
  });
  // The text is passed on as typed, without trimming. Whether it differs from the initial name is
  // left to the callback, so the report says true for an unchanged name as well.
  QObject::connect(confirm_, &QPushButton::clicked, this, [this] {
    if (onConfirm_) onConfirm_(field_->text());
    field_->clearFocus();
    ZelkMeetingCommonReport::reportSetMeetingName(true);
    LogUtil::info(kTag, "confirm tapped");
  });
}

ConfMemberRenameDialog::~ConfMemberRenameDialog() = default;

// With realName "Ann" and an empty customName the field starts as "Ann"; with customName "Annie"
// it starts as "Annie". The page is created without a parent, so whoever calls this takes it over.
ConfMemberRenameDialog* ConfMemberRenameDialog::instance(const Json& params) {
  const std::string custom = textAt(params, "customName");
  const QString initial = QString::fromStdString(custom.empty() ? textAt(params, "realName") : custom);
  return new ConfMemberRenameDialog(
      initial, [] { engine::detach(closeOnly()); },
      [initial](QString text) {
        // Compared with the name the dialog opened with, captured by value since the arguments may
        // be gone by now. Confirming "Ann" unchanged just closes the page, while clearing the
        // field sends "".
        if (text == initial) {
          engine::detach(closeOnly());
          LogUtil::info(kTag, "name unchanged");
          return;
        }
        engine::detach(sendAndClose(text.toStdString()));
      });
}

// Qt has already moved the focus when it delivers either event, so styleField() can ask hasFocus()
// for both. The event is passed on, because the field needs it for its cursor.
bool ConfMemberRenameDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    styleField();
  return QWidget::eventFilter(watched, event);
}

void ConfMemberRenameDialog::styleField() {
  field_->setStyleSheet(field_->hasFocus()
                            ? QStringLiteral("QLineEdit { background: white; color: #1f2023;"
                                             " border: 1px solid #3d7eff; border-radius: 4px;"
                                             " padding: 0 8px; font-size: 13px; }")
                            : QStringLiteral("QLineEdit { background: #f2f3f5; color: #1f2023;"
                                             " border: 1px solid transparent; border-radius: 4px;"
                                             " padding: 0 8px; font-size: 13px; }"));
}

// Draws the page's white ground itself, as the translucent window has none of its own.
void ConfMemberRenameDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void addMeetingContentFloatPages(GlobalFloatingPanelRoutes& routes) {
  routes.add("conf_member_rename", GlobalFloatingPanelRoutes::Arguments::object,
             [](const Json& arguments) -> QWidget* {
               return ConfMemberRenameDialog::instance(arguments);
             });
}
