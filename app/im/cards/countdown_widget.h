#pragma once
// Inline clocks of card rich text: a countdown to a finish time that turns
// to its reminder colour from the reminder time on, and an elapsed-time
// clock. Both tick every second on the engine's scheduler while shown.
#include <cstdint>
#include <string>

#include "app/im/richtext/rich_text.h"

class CountdownWidget : public DCLiveText {
 public:
  // Times in seconds since 1970; a `remindTime` below 1 never reminds.
  CountdownWidget(uint32_t originalColor, int64_t finishTime, int64_t remindTime,
                  uint32_t remindColor, int64_t displayType, double fontSize);
  ~CountdownWidget() override;
  DCRichText content(double width) override;
  // The text and colour for `remaining` seconds.
  std::string text() const;
  uint32_t color() const;
  int64_t remaining() const { return remaining_; }
  bool ticking() const { return timer_ != 0; }
  static std::string _formatTime(int64_t value);

 private:
  void _calculateTime();
  void stopTimer();
  uint32_t originalColor_, remindColor_;
  int64_t finishTime_, remindTime_, displayType_;
  double fontSize_;
  int64_t remaining_ = 0;
  uint64_t timer_ = 0;
};

class TimerWidget : public DCLiveText {
 public:
  // `startTime` in milliseconds since 1970; a `status` other than 0 hides the clock.
  TimerWidget(int64_t startTime, DCTextStyle style, int64_t status, std::string display = "00:00");
  ~TimerWidget() override;
  DCRichText content(double width) override;
  const std::string& display() const { return display_; }
  bool ticking() const { return timer_ != 0; }
  // "mm:ss", or "HH:mm:ss" from one hour on (hours not wrapped).
  static std::string formatElapsed(int64_t elapsedMs);

 private:
  void _updateDuration();
  void _stopTimer();
  int64_t startTime_;
  DCTextStyle style_;
  int64_t status_;
  std::string display_;
  uint64_t timer_ = 0;
};
