/*
 * Decides when an interview shows its camera guide. handleInterviewMember looks at who has joined
 * and detaches enterCameraGuideLogic, which awaits two checks in turn: the booked start, then the
 * time spent together. A check that must wait leaves a Completer in a shared map under the
 * conference and the kind of check, and a repeating timer held by the conference completes it
 * through answer(). Stopping that timer completes the same entry with stopped, so the waiting
 * coroutine wakes and ends. The conference's hasEnteredCameraGuide flag keeps a finished guide
 * from starting again.
 */
#include "app/meeting/flows/interviewer_camera_guide_service.h"

#include <map>

#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = InterviewerCameraGuideService::kTag;

void log(const std::string& text, MeetingContext context = MeetingContext::interview) {
  MeetingLog::info(kTag, context, text);
}

// The answer each running check waits for, by conference and timer kind. A
// stopped check gives no answer of its own: it ends its waiter quietly, so
// that no frame is left waiting and nothing more is logged for it.
enum class Check { begin, online };
// A no comes from a tick that found the conference unfit; stopped comes from outside the tick,
// through stop().
enum class Answer { no, yes, stopped };
// The raw pointer serves as a key and is not followed. The waiting coroutine holds a shared_ptr to
// the conference, so the address cannot pass to another conference while its check waits.
std::map<std::pair<const Conference*, Check>, engine::Completer<Answer>>& waiting() {
  static std::map<std::pair<const Conference*, Check>, engine::Completer<Answer>> map;
  return map;
}

void answer(const Conference& conference, Check check, Answer value) {
  auto& map = waiting();
  auto it = map.find({&conference, check});
  if (it == map.end()) return;
  // Copied out of the map, because the erase destroys the entry the iterator points to.
  const auto completer = it->second;
  map.erase(it);  // Erase first: completing resumes the waiting check at once.
  completer.complete(value);
}

// A timer id of 0 means that no check runs, so a second stop neither logs nor answers. The id is
// cleared before the answer because the waiter resumes inside that call and must find the timer
// gone.
bool stop(Conference& conference, engine::TimerId& timer, Check check, const char* line) {
  if (!timer) return false;
  engine::Scheduler::current().cancel(timer);
  timer = 0;
  log(line);
  answer(conference, check, Answer::stopped);
  return true;
}

}  // namespace

// Returns a reference so that the lookup can be assigned from outside. While it is empty,
// bookingStarted works with a start of 0.
InterviewerCameraGuideService::BookedStart& InterviewerCameraGuideService::bookedStartTime() {
  static BookedStart lookup;
  return lookup;
}

bool InterviewerCameraGuideService::_isInvalidConf(const Conference& conference) {
  return conference.clientStatus() == ConfClientStatus::ended || conference.isPlaceholderConf ||
         conference.ending || conference.joinedMembers.size() != 2;
}

void InterviewerCameraGuideService::stopInterviewBeginTimer(Conference& conference) {
  stop(conference, conference.interviewBeginTimer, Check::begin,
       "[CameraGuide] stopInterviewBeginTimer");
}

void InterviewerCameraGuideService::stopOnlineDurationCheck(Conference& conference) {
  stop(conference, conference.onlineDurationTimer, Check::online,
       "[CameraGuide] stopOnlineDurationCheck");
}

void InterviewerCameraGuideService::handleInterviewMember(
    const std::shared_ptr<Conference>& conference) {
  if (!conference || conference->meetingSource != MeetingSource::interview) return;
  // This stands before the hasEnteredCameraGuide test, so a third member joining or one leaving
  // stops both timers in every case.
  if (conference->joinedMembers.size() != 2) {
    stopInterviewBeginTimer(*conference);
    stopOnlineDurationCheck(*conference);
    return;
  }
  if (conference->hasEnteredCameraGuide) return;
  const auto& me = conference->currentMember();
  // The user of this device must be the interviewer, and the opposite member must not be one; two
  // interviewers alone together start nothing.
  if (!conference->isTarvoer() || !me || !conference->isInterviewerForConfMember(*me)) return;
  const MemberPtr other = conference->getJoinedOpposite();
  if (!other || conference->isInterviewerForConfMember(*other)) return;
  // A check under way starts over: its timers are stopped and set anew.
  engine::detach(enterCameraGuideLogic(conference));
}

namespace {

using Guide = InterviewerCameraGuideService;

// Answers yes at once when the start has passed, otherwise waits for a tick to find that it has.
// An unknown start stays 0, which lies before the server's time, so such a meeting counts as
// started.
QCoro::Task<Answer> bookingStarted(std::shared_ptr<Conference> conference) {
  int64_t start = 0;
  if (const auto& lookup = Guide::bookedStartTime()) {
    auto ask = lookup(conference);
    start = (co_await std::move(ask)).value_or(0);
  }
  log("[CameraGuide] bookMeetingStartTime: " + std::to_string(start));
  auto server = conference->getServerTime();
  const int64_t now = static_cast<int64_t>(co_await server) / 1000;
  log("[CameraGuide] currentServerTime: " + std::to_string(now), MeetingContext::join);
  // Strictly less: with a start of 1000 and a server time of 1000 the check still waits, and a
  // tick that reads 1003 answers yes.
  if (start < now) {
    log("[CameraGuide] booking meeting time started, from begin time: " +
        std::to_string(now - start));
    co_return Answer::yes;
  }
  log("[CameraGuide] booking meeting time not started, from begin time: " +
      std::to_string(now - start));
  // Must come before the new entry is stored under the same key: overwriting a live entry would
  // leave its waiter without an answer for good.
  Guide::stopInterviewBeginTimer(*conference);
  engine::Completer<Answer> result;
  waiting()[{conference.get(), Check::begin}] = result;
  // The timer holds the conference weakly, so the repeating callback does not itself keep it
  // alive.
  std::weak_ptr<Conference> weak = conference;
  conference->interviewBeginTimer =
      engine::Scheduler::current().repeating(Guide::kTickMs, [weak, start] {
        // The values are passed as parameters, not captured: a coroutine copies its parameters
        // into its frame, while captures would die with this temporary lambda at the first
        // suspension.
        engine::detach([](std::weak_ptr<Conference> weak, int64_t start) -> QCoro::Task<void> {
          auto conf = weak.lock();
          if (!conf || !conf->interviewBeginTimer) co_return;
          auto ask = conf->getServerTime();
          const int64_t seconds = static_cast<int64_t>(co_await ask) / 1000;
          // When the server takes longer than 3 s to answer, ticks overlap; one that ended the
          // check has set the id to 0, and the later one leaves here.
          if (!conf->interviewBeginTimer) co_return;  // stopped while asking
          if (Guide::_isInvalidConf(*conf)) {
            log("[CameraGuide] check aborted");
            engine::Scheduler::current().cancel(conf->interviewBeginTimer);
            conf->interviewBeginTimer = 0;
            // Answered last, since the guide resumes within this call and may go straight on to
            // the next check.
            answer(*conf, Check::begin, Answer::no);
          } else if (start < seconds) {
            engine::Scheduler::current().cancel(conf->interviewBeginTimer);
            conf->interviewBeginTimer = 0;
            log("[CameraGuide] booking meeting time checked!");
            answer(*conf, Check::begin, Answer::yes);
          }
        }(weak, start));
      });
  auto future = result.future();
  co_return co_await future;
}

// Measures from the moment this check begins, not from when the second member joined, so a restart
// counts from zero again.
QCoro::Task<Answer> togetherLongEnough(std::shared_ptr<Conference> conference) {
  Guide::stopOnlineDurationCheck(*conference);
  const Json config = VoipABTestConfig::interview_meeting_config();
  // Absent: the built-in 30 s; a value of another kind fails the check.
  const int64_t duration = model_json::optInt(config, "current_meeting_duration")
                               .value_or(Guide::kDefaultDurationSeconds);
  // The default of 30 gives a threshold of 27. A punctual tick at 27 s is not above it, and the
  // next one at 30 s passes; a late tick that reads 28 passes too.
  const int64_t threshold = duration - 3;
  // The local clock is enough here, because just the difference between two readings counts.
  const int64_t start = engine::now() / 1000;
  engine::Completer<Answer> result;
  waiting()[{conference.get(), Check::online}] = result;
  std::weak_ptr<Conference> weak = conference;
  conference->onlineDurationTimer =
      engine::Scheduler::current().repeating(Guide::kTickMs, [weak, start, threshold] {
        // Nothing in this tick suspends, so it needs no second look at the timer id as the booking
        // tick does.
        auto conf = weak.lock();
        if (!conf) return;
        if (Guide::_isInvalidConf(*conf)) {
          log("[CameraGuide] check aborted");
          engine::Scheduler::current().cancel(conf->onlineDurationTimer);
          conf->onlineDurationTimer = 0;
          answer(*conf, Check::online, Answer::no);
          return;
        }
        const int64_t elapsed = engine::now() / 1000 - start;
        if (elapsed > threshold) {
          log("[CameraGuide] online duration checked: " + std::to_string(elapsed));
          engine::Scheduler::current().cancel(conf->onlineDurationTimer);
          conf->onlineDurationTimer = 0;
          answer(*conf, Check::online, Answer::yes);
        }
      });
  auto future = result.future();
  co_return co_await future;
}

}  // namespace

// Runs the checks in sequence, so the time together starts to count after the booked start has
// passed.
QCoro::Task<void> InterviewerCameraGuideService::enterCameraGuideLogic(
    std::shared_ptr<Conference> conference) {
  log("[CameraGuide] enterCameraGuideLogic");
  auto started = bookingStarted(conference);
  const Answer booked = co_await std::move(started);
  // A check stopped by a later one (or by the end) has nothing more to say.
  if (booked == Answer::stopped) co_return;
  if (booked == Answer::no) {
    log("[CameraGuide] booking meeting time check failed");
    co_return;
  }
  auto together = togetherLongEnough(conference);
  const Answer online = co_await std::move(together);
  if (online == Answer::stopped) co_return;
  if (online == Answer::no) {
    log("[CameraGuide] online duration check failed");
    co_return;
  }
  // The flag stays unset here, so a later change of members can try again.
  if (!conference->showInterviewCameraGuide) {
    log("callback is null");
    co_return;
  }
  // Read after the waits, so the camera state is the one at this moment. An open camera marks the
  // guide as entered without showing it.
  const auto& me = conference->currentMember();
  if (me && me->camState == DeviceState::open) {
    log("current member camera is open");
    conference->hasEnteredCameraGuide = true;
    co_return;
  }
  MeetingLog::info("interview", MeetingContext::normal, "[CameraGuide] show camera guide block");
  // Set before the callback, so that a member change handled during the callback finds the guide
  // already entered.
  conference->hasEnteredCameraGuide = true;
  conference->showInterviewCameraGuide();
}

// Gives false both for a conference that became unfit and for a stopped check. It shares the timer
// with the guide: if it has to wait, it stops a booking check the guide is waiting on, and that
// guide ends.
QCoro::Task<bool> InterviewerCameraGuideService::checkBookingMeetingStarted(
    std::shared_ptr<Conference> conference) {
  auto check = bookingStarted(std::move(conference));
  co_return co_await std::move(check) == Answer::yes;
}

QCoro::Task<bool> InterviewerCameraGuideService::checkOnlineDuration(
    std::shared_ptr<Conference> conference) {
  auto check = togetherLongEnough(std::move(conference));
  co_return co_await std::move(check) == Answer::yes;
}
