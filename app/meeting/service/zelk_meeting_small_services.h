#pragma once
// The small services of the main meeting engine: the feedback service's
// speaker cache, the API service that answers the host's questions about the
// meeting settings, and the proximity-sensor service.
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"

class Conference;

// Whether the recordings root the host gives may be worked in and deleted: a
// plain absolute folder path, without "." or ".." parts and not "/". The host
// is outside this program, so any other path is left alone.
bool isPlainRecordRoot(const std::string& root);
// Deletes a plain recordings root with all it holds (a link in its place goes
// as a link); false when the root is not plain or the deletion failed.
bool removeRecordRoot(const std::string& root);
// Deletes `target` when it lies inside `folder` (after resolving links);
// false when it does not or the deletion failed.
bool removeInside(const std::string& folder, const std::string& target);

class ZelkMeetingFeedbackServiceDelegate {
 public:
  virtual ~ZelkMeetingFeedbackServiceDelegate() = default;
  virtual void onOpenFeedbackPage(std::shared_ptr<Conference>) {}
};

// "user_trace", "user_feedback"
std::string reportActionText(ConferenceReportActionType type);

// The data that goes with a participant's report of a problem in a meeting:
// the trace, the R packet with the main speakers, the questionnaire, other
// clients' report notifies, and the recordings of reported traces. It also
// keeps the three latest main speakers other than the user, per conference.
class ZelkMeetingFeedBackService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "FeedBackService";
  static constexpr char kRecordPathKey[] = "kVoipRecordFilePathKey";
  static constexpr int64_t kLiveThrottleSeconds = 10;
  void teklMainSpeakerChanged(int64_t uid) override;
  ~ZelkMeetingFeedBackService() override;
  // The retry of a failed recording upload.
  void start() override;

  bool liveFeedbackMark = false;
  bool liveTraceMark = false;

  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  void onReportNotify(const MultimediaReportNotify& notify) override;
  QCoro::Task<void> conferenceFeedbackEvent(Json params);
  QCoro::Task<void> conferenceUserTraceEvent();
  QCoro::Task<void> conferenceTcpReport(std::string text);
  void registerListener(const std::shared_ptr<ZelkMeetingFeedbackServiceDelegate>& listener);
  void unregisterListener(const ZelkMeetingFeedbackServiceDelegate* listener);
  void notifyOpenFeedbackPage(const std::shared_ptr<Conference>& conference);

  // Completes with whether the service took the R packet; never completes
  // when no reply came.
  QCoro::Task<void> _conferenceReport(ConferenceReportActionType action,
                                      std::function<void(bool)> completion);
  QCoro::Task<void> _conferenceFeedbackEvent(Json params);
  QCoro::Task<void> _conferenceUserTraceEvent();
  QCoro::Task<void> _handleReportNotify(MultimediaReportNotify notify);
  // A report notify of a live meeting whose mark it has taken.
  QCoro::Task<void> _handleLiveReportNotify(MultimediaReportNotify notify, bool trace);
  QCoro::Task<bool> _showEncryptAlert();
  void _openFeedbackPage(std::shared_ptr<Conference> conference);
  // At start and when the network comes back; one retry at a time.
  QCoro::Task<void> _uploadFeedbackFilesOfFailed();

  // At the end of a conference: its recordings are kept for the trace ids
  // the user reported and uploaded, the others deleted.
  QCoro::Task<void> _conferenceEndEvent(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _uploadFeedbackFiles(std::shared_ptr<Conference> conference);
  QCoro::Task<void> _uploadFiles(int64_t cid, std::string directory);

 private:
  // When each cached speaker last spoke, for the conference they belong to.
  int64_t speakerConference_ = 0;
  std::map<int64_t, std::pair<int64_t, int64_t>> speakerTimes_;
  int64_t speakerArrivals_ = 0;
  engine::TimerId throttleTimer_ = 0;
  // A retry under way; the network may come back twice before it ends.
  bool retryingFailedUpload_ = false;
  std::vector<std::weak_ptr<ZelkMeetingFeedbackServiceDelegate>> listeners_;
};

class ZelkMeetingAPIService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "ZelkMeetingAPIService";
  std::vector<std::string> getExpectedResponseCommandKey() const override {
    return {"meeting_setting_api"};
  }
  QCoro::Task<channels::EncodableValue> toFrontCommandWithResponse(
      std::string command, channels::EncodableValue params) override;
  // Commands of the meeting's web pages ("meeting_js_api").
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  std::string listenerText() const override { return kTag; }
};

// Tells the host once, at start-up, whether the screen may go off.
class ZelkMeetingProximitySensorService : public ZelkMeetingBaseService,
                                          public ZelkConferenceServiceDelegate,
                                          public ZelkMeetingContentServiceDelegate {
 public:
  static constexpr char kTag[] = "ZelkMeetingProximitySensorService";
  bool enableProximitySensor = true;
  bool enableScreenOff = false;
  bool _enableScreenOff() const;
  void onConferenceStateChanged() override;
  void contentShareTypeStateChanged() override;
  void start() override;
};
