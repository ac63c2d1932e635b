/*
 * Turns the distance between the scheduler's clock and a fixed moment into one line of rich text,
 * refreshed every second. Both clocks start a repeating timer in the constructor, recompute their
 * stored state in its callback and then call notifyChanged(). content() formats the state stored
 * last rather than reading the clock, and cancels the timer once there is nothing left to count.
 * The callbacks capture `this`, so each destructor has to cancel its timer too.
 */
#include "app/im/cards/countdown_widget.h"

#include "app/l10n/s.h"
#include "platform/engine/scheduler.h"

namespace {

int64_t nowSeconds() { return engine::Scheduler::current().now() / 1000; }

std::string two(int64_t v) { return CountdownWidget::_formatTime(v); }

// The times come from the card's content; their differences wrap at the
// ends of the 64-bit range, as the content's integers do, where a plain
// subtraction would overflow.
int64_t wrappingDifference(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The English unit words end in the character reference of a no-break
// space; the text shows the space itself.
std::string unit(std::string word) {
  const std::string reference = "&#160;";
  // Each search resumes where the last replacement was made; the inserted space contains no
  // reference, so the loop ends.
  for (size_t at = word.find(reference); at != std::string::npos; at = word.find(reference, at))
    word.replace(at, reference.size(), "\u00A0");
  return word;
}

}  // namespace

CountdownWidget::CountdownWidget(uint32_t originalColor, int64_t finishTime, int64_t remindTime,
                                 uint32_t remindColor, int64_t displayType, double fontSize)
    : originalColor_(originalColor),
      remindColor_(remindColor),
      finishTime_(finishTime),
      remindTime_(remindTime),
      displayType_(displayType),
      fontSize_(fontSize) {
  _calculateTime();
  timer_ = engine::Scheduler::current().repeating(1000, [this] {
    _calculateTime();
    // Zero still counts as running; the first negative value ends the ticking, and the
    // notification after it lets the finished state be drawn.
    if (remaining_ < 0) stopTimer();
    notifyChanged();
  });
}

CountdownWidget::~CountdownWidget() { stopTimer(); }

void CountdownWidget::stopTimer() {
  if (timer_) engine::Scheduler::current().cancel(timer_);
  // Zero marks "no timer", so the callback, content() and the destructor can each call this
  // without cancelling twice.
  timer_ = 0;
}

void CountdownWidget::_calculateTime() {
  remaining_ = wrappingDifference(finishTime_, nowSeconds());
}

std::string CountdownWidget::_formatTime(int64_t value) {
  // Pads single digits only: 7 gives "07", while 123 stays "123", so large hour or day counts are
  // not cut.
  return value <= 9 ? "0" + std::to_string(value) : std::to_string(value);
}

std::string CountdownWidget::text() const {
  const S s;
  if (remaining_ < 0) {
    if (displayType_ == 0) return "00:00:00";
    return "00" + unit(s.count_down_days()) + "00" + unit(s.count_down_hours()) + "00" +
           unit(s.count_down_minutes()) + "00" + unit(s.count_down_seconds());
  }
  const int64_t v = remaining_;
  // For 93784 seconds the minutes are 3 and the seconds 4. Display type 0 folds days into the
  // hours, "26:03:04"; the other types split them into 1 day and 2 hours.
  const int64_t minutes = (v / 60) % 60, seconds = v % 60;
  if (displayType_ == 0) return two(v / 3600) + ":" + two(minutes) + ":" + two(seconds);
  return two(v / 86400) + unit(s.count_down_days()) + two((v / 3600) % 24) +
         unit(s.count_down_hours()) + two(minutes) + unit(s.count_down_minutes()) + two(seconds) +
         unit(s.count_down_seconds());
}

uint32_t CountdownWidget::color() const {
  if (remaining_ < 0) return originalColor_;
  // Remaining time is compared with the span between reminder and finish, which amounts to asking
  // whether the reminder time has come. With finish 1000 and reminder 900, the reminder colour
  // holds from 100 seconds left down to 1; at 0 the original colour returns.
  if (remindTime_ >= 1 && remaining_ >= 1 && remaining_ <= wrappingDifference(finishTime_, remindTime_))
    return remindColor_;
  return originalColor_;
}

DCRichText CountdownWidget::content(double) {
  // A finished countdown shows its finish text and ticks no more.
  if (remaining_ < 0) stopTimer();
  DCRichText rt;
  rt.style.fontSize = fontSize_;
  rt.style.color = color();
  rt.pieces.push_back({text(), rt.style});
  rt.maxLines = 1;
  return rt;
}

TimerWidget::TimerWidget(int64_t startTime, DCTextStyle style, int64_t status, std::string display)
    : startTime_(startTime), style_(style), status_(status), display_(std::move(display)) {
  // Any other status starts no timer and leaves `display_` as it was passed in.
  if (status_ != 0) return;
  _updateDuration();
  if (!timer_) {
    timer_ = engine::Scheduler::current().repeating(1000, [this] {
      _updateDuration();
      notifyChanged();
    });
  }
}

TimerWidget::~TimerWidget() { _stopTimer(); }

void TimerWidget::_stopTimer() {
  if (timer_) engine::Scheduler::current().cancel(timer_);
  timer_ = 0;
}

std::string TimerWidget::formatElapsed(int64_t elapsedMs) {
  const int64_t total = elapsedMs / 1000;
  // 3725000 ms is 3725 seconds, so 1, 2 and 5, shown as "01:02:05"; 59999 ms drops its fraction
  // and gives "00:59".
  const int64_t hours = total / 3600, minutes = (total / 60) % 60, seconds = total % 60;
  const std::string tail =
      CountdownWidget::_formatTime(minutes) + ":" + CountdownWidget::_formatTime(seconds);
  return hours > 0 ? CountdownWidget::_formatTime(hours) + ":" + tail : tail;
}

void TimerWidget::_updateDuration() {
  if (status_ == 1) return;
  const int64_t elapsed = wrappingDifference(engine::Scheduler::current().now(), startTime_);
  // A start time at or after the present keeps the previous text, at first the constructor's
  // `display`.
  if (elapsed > 0) display_ = formatElapsed(elapsed);
}

DCRichText TimerWidget::content(double) {
  DCRichText rt;
  rt.style = style_;
  rt.maxLines = 1;
  if (status_ != 0) {
    _stopTimer();
    // Returning before a piece is added leaves the line empty, which is how the clock is hidden.
    return rt;
  }
  rt.pieces.push_back({display_, style_});
  return rt;
}
