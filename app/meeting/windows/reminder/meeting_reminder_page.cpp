/*
 * Carries a reminder from the host's event to a card on screen and reports the pointer moving over
 * it. The channel parses the event and fires the data on the shared bus; the view model signals a
 * change, and the page replaces its card with one built from the model's data. The model also
 * holds the flags that limit the hover reports, so the page asks it before each report. The model
 * must exist before the channel registers and must outlive both channel and card.
 */
#include "app/meeting/windows/reminder/meeting_reminder_page.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "app/im/cards/dynamic_card.h"
#include "app/im/panels/im_common_dc_view_model.h"
#include "app/im/panels/im_main_window_channel.h"
#include "app/services/api2_front_impl.h"
#include "app/services/json_params.h"
#include "app/services/listener_list.h"
#include "app/services/local_report.h"
#include "app/services/report_data.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/desktop_sovik_router.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {
using Json = nlohmann::ordered_json;
}  // namespace

MeetingReminderPageChannel::MeetingReminderPageChannel(EventBus& bus) : bus_(bus) {}

// The handler captures this object, so it has to be withdrawn before the object ends; without a
// registration there is nothing to withdraw.
MeetingReminderPageChannel::~MeetingReminderPageChannel() {
  if (handler_) DesktopEventBroadcast::unRegisterNativeEvents({kReminderEvent}, handler_);
}

void MeetingReminderPageChannel::registerNativeEvent() {
  // A repeated call reuses the same handler, the one the destructor later passes to unregister.
  if (!handler_) {
    handler_ = makeListener<NativeEventSignature>(
        [this](const std::string& name, const std::optional<std::string>& params) {
          // A reminder that does not read is dropped; the one shown stays.
          try {
            onReceiveNativeMsg(name, params);
          } catch (...) {
            // The error is reported here and does not reach the broadcaster, so the host still
            // gets its empty reply.
            engine::reportUncaught(std::current_exception());
          }
          return channels::EncodableValue();
        });
  }
  DesktopEventBroadcast::registerNativeEvents({kReminderEvent}, handler_);
}

void MeetingReminderPageChannel::onReceiveNativeMsg(const std::string& name,
                                                    const std::optional<std::string>& params) {
  if (name != kReminderEvent) return;
  // Parsing comes before firing: text that is no JSON object throws here, and no subscriber hears
  // of it.
  Json data = parseObjectParams(params.value_or(std::string()));
  bus_.fire(IMDCBusinessDataSyncEvent{std::make_shared<const Json>(std::move(data))});
}

MeetingReminderPage::MeetingReminderPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MeetingReminderPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  EventBus& bus = Api2FrontImpl::getEventBus();
  // Created before the channel registers, so the model is already there when the first reminder
  // arrives.
  model_ = std::make_unique<IMCommonDCViewModel>(bus);
  channel_ = std::make_unique<MeetingReminderPageChannel>(bus);
  channel_->registerNativeEvent();
  connect(model_.get(), &IMCommonDCViewModel::changed, this, [this] { rebuild(); });
  // Moves over the card reach its own widgets first; the filter sees them all.
  qApp->installEventFilter(this);
}

MeetingReminderPage::~MeetingReminderPage() {
  qApp->removeEventFilter(this);
  // The card and the channel go before the model whose events they carry.
  delete card_;
  card_ = nullptr;
  channel_.reset();
  model_.reset();
}

void MeetingReminderPage::rebuild() {
  // The old card goes even when no data follows, and the pointer is cleared before the early
  // return, so card() gives null instead of a deleted widget.
  delete card_;
  card_ = nullptr;
  const auto& data = model_->reminderData();
  if (!data) return;
  card_ = new DynamicCard(*data, DynamicCardMode::single, MultiDCSequence::card1, {}, this);
  layout()->addWidget(card_);
}

bool MeetingReminderPage::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees every object of the application, so the widget check has to precede the cast.
  // The event is never consumed here; the card still gets its moves.
  if (event->type() == QEvent::MouseMove && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == this || isAncestorOf(widget)) report();
  }
  return QWidget::eventFilter(watched, event);
}

void MeetingReminderPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (readySent_) return;
  // Set before posting, so hiding and showing the window again sends no second message.
  readySent_ = true;
  // After the first frame, once.
  engine::post([] { engine::detach(DesktopChannelManager::instance().sendPageReady()); });
}

// Runs on each mouse move, so flags in the model keep both reports to one. The review report is
// judged separately and goes first if both are due.
void MeetingReminderPage::report() {
  if (model_->reviewAreaShown && !model_->reviewHoverReported) {
    ReportData review;
    review.repId = "20010.2.32";
    review.repType = "show";
    LocalReport::uploadLocalReport(review);
    model_->reviewHoverReported = true;
  }
  if (!model_->hoverReported) {
    // Stays empty when the data has no textual event_id; the hover is reported all the same.
    std::string eventId;
    if (const auto& data = model_->reminderData()) {
      auto it = data->find("event_id");
      if (it != data->end() && it->is_string()) eventId = it->get<std::string>();
    }
    ReportData hover;
    hover.repId = "20005.1.37";
    hover.repType = "hover";
    hover.repParams = Json{{"event_id", eventId}};
    LocalReport::uploadLocalReport(hover);
    model_->hoverReported = true;
  }
}

void MeetingReminderPage::registerPage() {
  DesktopSovikRouter::setPageBuilder("MeetingReminderPage", [](const Json&) {
    return std::unique_ptr<QWidget>(new MeetingReminderPage());
  });
}
