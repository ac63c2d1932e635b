#pragma once
// The reminder to turn the camera on for an interviewer of organisation 1 who
// sits alone with one candidate with the camera off: once the booked start
// has passed and the two have been together for the configured time.
//
// Each check waits on a 3 s periodic timer of the conference, and a new
// check first stops the one still running. A stopped check ends its waiter
// (a direct caller gets false), so no caller waits forever; the guide it
// belonged to then stops without a word.
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Conference;

class InterviewerCameraGuideService {
 public:
  static constexpr char kTag[] = "GuideService";
  static constexpr int64_t kTickMs = 3000;
  static constexpr int64_t kDefaultDurationSeconds = 30;

  // The booked start in seconds, none when unknown; the booking service
  // installs it.
  using BookedStart = std::function<QCoro::Task<std::optional<int64_t>>(std::shared_ptr<Conference>)>;
  static BookedStart& bookedStartTime();

  static void handleInterviewMember(const std::shared_ptr<Conference>& conference);
  static QCoro::Task<void> enterCameraGuideLogic(std::shared_ptr<Conference> conference);
  static QCoro::Task<bool> checkBookingMeetingStarted(std::shared_ptr<Conference> conference);
  static QCoro::Task<bool> checkOnlineDuration(std::shared_ptr<Conference> conference);
  static bool _isInvalidConf(const Conference& conference);
  static void stopInterviewBeginTimer(Conference& conference);
  static void stopOnlineDurationCheck(Conference& conference);
};
