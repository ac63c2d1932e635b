/*
 * Turns a ring type into a sound item from a fixed table, hands it to a backend and waits until
 * the item's done completes or its time-out passes. currentItem_ is the shared state: starting
 * sets it, stopping clears it and completes done, and the backend's end report reads it to choose
 * between another round and a stop. The Qt backend builds its player at the first sound that finds
 * an output device. The constructor sets the backend's complete callback and the destructor clears
 * it.
 */
#include "app/meeting/service/zelk_meeting_audio_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include "app/meeting/model/report/meeting_log.h"
#include "app/services/asset_bundle.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr char kRingFolder[] = "packages/domain_module/assets/voip_ring/";

std::string typeText(const std::shared_ptr<_AudioPlayerItem>& item) {
  return item ? enumText(item->type) : std::string("null");
}

std::string repeatText(const std::shared_ptr<_AudioPlayerItem>& item) {
  if (!item) return "null";
  return item->isRepeat ? "true" : "false";
}

class QtRingPlayerBackend : public RingPlayerBackend {
 public:
  void play(const std::string& assetPath, double volume) override {
    if (!ensurePlayer()) return;
    const QString file = AssetBundle::filePath(QString::fromStdString(assetPath));
    output_->setVolume(static_cast<float>(volume));
    player_->setSource(QUrl::fromLocalFile(file));
    player_->play();
  }
  void stop() override {
    if (player_) player_->stop();
  }

 private:
  // Made at the first sound, so that engines that never ring need no device.
  bool ensurePlayer() {
    if (player_) return true;
    // The outputs are asked for again at each play until a player exists, so a device plugged in
    // later is used from the next sound on. reported_ keeps the log to one line.
    if (QMediaDevices::audioOutputs().isEmpty()) {
      if (!reported_) {
        MeetingLog::waring(ZelkMeetingAudioPlayer::kTag, MeetingContext::ring,
                           "no audio output on this machine; ring sounds are not played");
        reported_ = true;
      }
      return false;
    }
    player_ = std::make_unique<QMediaPlayer>();
    output_ = std::make_unique<QAudioOutput>();
    player_->setAudioOutput(output_.get());
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged,
                     [this](QMediaPlayer::MediaStatus status) {
                       if (status == QMediaPlayer::EndOfMedia && complete) complete("completed");
                     });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred,
                     [this](QMediaPlayer::Error, const QString& text) {
                       MeetingLog::waring(ZelkMeetingAudioPlayer::kTag, MeetingContext::ring,
                                          "player error: " + text.toStdString());
                     });
    return true;
  }

  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> output_;
  bool reported_ = false;
};

}  // namespace

std::unique_ptr<RingPlayerBackend> makeQtRingPlayerBackend() {
  return std::make_unique<QtRingPlayerBackend>();
}

std::function<std::unique_ptr<RingPlayerBackend>()>& ringBackendFactory() {
  static std::function<std::unique_ptr<RingPlayerBackend>()> factory;
  return factory;
}

std::shared_ptr<_AudioPlayerItem> _AudioPlayerItem::forType(ZelkMeetingRingType type,
                                                            double volume) {
  struct Row {
    const char* file;
    bool repeat;
    bool vibrate;
    int64_t timeoutMs;
  };
  // The row is picked by the enumerator's number, so the rows must stay in the order of
  // ZelkMeetingRingType and a new type needs a row here. Number 2, for example, gives
  // connect_normal.mp3: played once, with vibration and a time-out of 2000 ms.
  static const Row kRows[] = {
      {"caller_calling.mp3", true, false, 100000},
      {"callee_calling.mp3", true, false, 100000},
      {"connect_normal.mp3", false, true, 2000},
      {"disconnect_normal.mp3", false, true, 2000},
      {"weak_network_sound.mp3", false, false, 2000},
      {"ring_sound.mp3", true, false, 100000},
      {"summary_timer_ring_du.mp3", false, false, 2000},
      {"summary_timer_ring_ding.mp3", false, false, 2000},
  };
  const Row& row = kRows[static_cast<size_t>(type)];
  auto item = std::make_shared<_AudioPlayerItem>();
  item->type = type;
  item->assetPath = std::string(kRingFolder) + row.file;
  item->isRepeat = row.repeat;
  item->vibrate = row.vibrate;
  item->timeoutMs = row.timeoutMs;
  item->volume = volume;
  return item;
}

ZelkMeetingAudioPlayer::ZelkMeetingAudioPlayer(std::unique_ptr<RingPlayerBackend> backend)
    : backend_(backend               ? std::move(backend)
               : ringBackendFactory() ? ringBackendFactory()()
                                      : makeQtRingPlayerBackend()) {
  backend_->complete = [this](const std::string& event) { _onPlayerComplete(event); };
}

// Both steps cut callbacks that hold a raw this: a pending repeat timer finds its copy of alive_
// false, and the backend can no longer report into a player being torn down.
ZelkMeetingAudioPlayer::~ZelkMeetingAudioPlayer() {
  *alive_ = false;
  backend_->complete = nullptr;
}

// The time-out runs from the first start and is not renewed by a repeat, which reuses the same
// item. A looping sound of 5 s starts at about 0, 5.3 and 10.6 s and so on, and is stopped at 100
// s.
QCoro::Task<void> ZelkMeetingAudioPlayer::playVoipRing(ZelkMeetingRingType type, double volume) {
  auto item = _AudioPlayerItem::forType(type, volume);
  _startPlayerItem(item);
  auto ended = engine::withTimeout(item->done.future(), item->timeoutMs);
  try {
    co_await ended;
  } catch (const engine::TimeoutError&) {
    // Names the sound playing now, which a ring of the same type may have replaced.
    MeetingLog::waring(kTag, MeetingContext::ring,
                       "timeout  currentType:" + typeText(currentItem_) +
                           " isRepeat:" + repeatText(currentItem_));
    _stopPlayerItem(item);
  }
}

QCoro::Task<void> ZelkMeetingAudioPlayer::stopVoipRing(std::optional<ZelkMeetingRingType> type) {
  if (type && currentItem_ && currentItem_->type != *type) co_return;
  if (currentItem_) {
    _stopPlayerItem(currentItem_);
  } else {
    // With nothing current there is no done to complete, so the backend alone is told.
    backend_->stop();
  }
}

void ZelkMeetingAudioPlayer::_startPlayerItem(const std::shared_ptr<_AudioPlayerItem>& item) {
  MeetingLog::info(kTag, MeetingContext::ring,
                   "_startPlayerItem type:" + typeText(item) + "  _currentType:" +
                       typeText(currentItem_));
  // A repeat passes currentItem_ itself, whose type is equal, so it is not stopped here. Stopping
  // it would complete done and end playVoipRing after the first round.
  if (currentItem_ && currentItem_->type != item->type) _stopPlayerItem(currentItem_);
  currentItem_ = item;
  if (item->vibrate) backend_->vibrate();
  backend_->play(item->assetPath, item->volume);
}

void ZelkMeetingAudioPlayer::_stopPlayerItem(const std::shared_ptr<_AudioPlayerItem>& item) {
  MeetingLog::info(kTag, MeetingContext::ring,
                   "_stopPlayerItem  type:" + typeText(item) + "  _currentType:" +
                       typeText(currentItem_));
  backend_->stop();
  if (!item->done.isCompleted()) item->done.complete();
  // This must stay the last use of item: callers pass currentItem_ itself by reference, so the
  // reset can turn item null as well.
  if (item == currentItem_) currentItem_.reset();
}

void ZelkMeetingAudioPlayer::_onPlayerComplete(const std::string& event) {
  MeetingLog::info(kTag, MeetingContext::ring,
                   "_onPlayerComplete event:" + event + " type:" + typeText(currentItem_) +
                       " isRepeat:" + (currentItem_ && currentItem_->isRepeat ? "true" : "false"));
  if (currentItem_ && currentItem_->isRepeat) {
    // done stays open during the gap, so the caller of playVoipRing keeps waiting. A stop within
    // the gap clears currentItem_, and the timer then finds nothing to start. The alive copy is
    // tested before any member is touched.
    engine::Scheduler::current().singleShot(kRepeatGapMs, [this, alive = alive_] {
      if (*alive && currentItem_) _startPlayerItem(currentItem_);
    });
    return;
  }
  if (currentItem_) _stopPlayerItem(currentItem_);
}
