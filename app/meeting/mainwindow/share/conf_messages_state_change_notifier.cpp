/*
 * Keeps a short queue of chat messages and ages it with an engine timer. New messages go in at the
 * back and push out the oldest when the queue is full, while dropAged takes from the front.
 * Receiving, ageing and switching the barrage all end in updateCheck, which decides whether the
 * timer runs; dispose and the destructor stop it as well.
 */
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"

#include <algorithm>

#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"

namespace {

std::shared_ptr<ZelkMeetingIMService> imService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingIMService>();
}

}  // namespace

std::shared_ptr<ConfMessagesStateChangeNotifier> ConfMessagesStateChangeNotifier::create() {
  std::shared_ptr<ConfMessagesStateChangeNotifier> self(new ConfMessagesStateChangeNotifier());
  if (auto im = imService()) im->registerListener(self);
  EmotionsManager::instance().listeners.push_back(self.get());
  self->registered_ = true;
  self->checkStart_ = engine::Scheduler::current().now();
  return self;
}

ConfMessagesStateChangeNotifier::~ConfMessagesStateChangeNotifier() {
  // The catalogue holds plain pointers: none may outlive this object.
  if (registered_) std::erase(EmotionsManager::instance().listeners, this);
  stopCheck();
}

void ConfMessagesStateChangeNotifier::dispose() {
  if (registered_) {
    registered_ = false;
    if (auto im = imService()) im->unregisterListener(this);
    std::erase(EmotionsManager::instance().listeners, this);
  }
  stopCheck();
  ZelkMeetingBaseViewModel::dispose();
}

void ConfMessagesStateChangeNotifier::updateCheck() {
  // Ticks only while there is something to age, on the beat the check took
  // when it began: an idle engine is not woken every second, and a stopped
  // barrage keeps its messages.
  if (isShow_ && !messages_.empty() && !isDisposed()) {
    startCheck();
  } else {
    stopCheck();
  }
}

void ConfMessagesStateChangeNotifier::startCheck() {
  // Nonzero also while the first single shot is still waiting, so messages arriving in that time
  // start no second timer.
  if (timer_ != 0) return;
  auto& scheduler = engine::Scheduler::current();
  // With the check begun at 10000 and now at 12300, 2300 ms have passed, 300 into the beat, so the
  // first tick comes 700 ms later, at 13000. The max keeps the remainder from going negative if
  // the clock was set back.
  const int64_t sinceStart = std::max<int64_t>(scheduler.now() - checkStart_, 0);
  const int64_t toNextBeat = kCheckIntervalMs - sinceStart % kCheckIntervalMs;
  std::weak_ptr<ConfMessagesStateChangeNotifier> weak = weak_from_this();
  timer_ = scheduler.singleShot(toNextBeat, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The repeating timer's id must be stored before dropAged runs: if that empties the list,
    // stopCheck has to cancel this timer and not the spent single shot.
    self->timer_ = engine::Scheduler::current().repeating(kCheckIntervalMs, [weak] {
      if (auto alive = weak.lock()) alive->dropAged();
    });
    self->dropAged();
  });
}

void ConfMessagesStateChangeNotifier::stopCheck() {
  if (timer_ == 0) return;
  engine::Scheduler::current().cancel(timer_);
  timer_ = 0;
}

void ConfMessagesStateChangeNotifier::syncNativeData(const nlohmann::ordered_json& params) {
  // An optional truth value: missing changes nothing, another kind fails.
  const auto show = optBool(params, "show");
  if (!show || *show == isShow_) return;
  isShow_ = *show;
  notifyListeners();
  if (isShow_) checkStart_ = engine::Scheduler::current().now();
  updateCheck();
}

void ConfMessagesStateChangeNotifier::onConferenceMessageReceive(
    const std::shared_ptr<ConferenceMessage>& message) {
  if (!message || isDisposed()) return;
  while (messages_.size() >= maxMessageCount_) messages_.pop_front();
  // Room is made before the push: if the limit fell from 5 to 2, four of five messages go and the
  // list ends at 2. The limit is at least 1, which ends the loop above at an empty list at the
  // latest.
  messages_.push_back({message, engine::Scheduler::current().now()});
  notifyListeners();
  updateCheck();
  MeetingLog::info(kTag, MeetingContext::confIM,
                   "### msg receive = " + std::to_string(message->msgId) +
                       " name = " + message->fromName.value_or("") +
                       " count:" + std::to_string(messages_.size()));
}

void ConfMessagesStateChangeNotifier::emotionResourcesLoadedComplete() { notifyListeners(); }

void ConfMessagesStateChangeNotifier::dropAged() {
  const int64_t now = engine::Scheduler::current().now();
  // Arrival order lets the first young message mark the cut. An age of 4999 ms stays, 5000 goes.
  auto young = std::find_if(messages_.begin(), messages_.end(),
                            [now](const auto& cache) { return now - cache.time < kShowMs; });
  if (young == messages_.begin()) return;
  messages_.erase(messages_.begin(), young);
  notifyListeners();
  updateCheck();
}
