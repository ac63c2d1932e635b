#pragma once
// The request body store: bodies the page script captured, filed by URL (and
// by tag when several share one URL), bodies that arrive in slices, and the
// parked start of a task whose body is announced but not here yet. Scheme
// handlers write the stored body into the request they re-issue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/queue.h"
#include "platform/foundation/ns_error.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

namespace webproxy {

// The length check's result.
struct QZPWKPostCheckObj {
  bool checkValid = false;
  // The record's "requestType" when the sizes differ; 6 without a record; 0 when they agree.
  int64_t postRequestType = 0;
  std::optional<std::string> dataSize;
};

// The error a request whose body memory could not hold fails with.
foundation::NSError bodyTooLargeError();

class QZPWKPostDataManager {
 public:
  static QZPWKPostDataManager& sharedInstance();

  void setDictonaryForURL(const foundation::Value& record, const std::string& url);
  void setSliceDataForURL(const foundation::Value& body, const std::string& url);
  // Null when there is none; `lost`, when given, tells whether the pieces were lost.
  std::optional<foundation::List> getSliceDataWithURL(const std::string& url,
                                                      bool* lost = nullptr) const;
  void deleteSliceDataWithURL(const std::string& url);
  // A body memory could not hold. Its pieces are dropped and later ones ignored until the
  // slices are deleted, so no cut body is gathered; a lost body fails the next request of its
  // URL instead of letting it go out without one (takeLostBodyForRequest), until a new body is
  // filed under the URL.
  void loseSliceDataWithURL(const std::string& url);
  void setBodyLostForURL(const std::string& url);
  // A body the page announced and then could not capture is lost the same way: the request
  // it announced, parked or still to come, fails instead of waiting for it for ever. Without
  // an announcement under the URL nothing changes.
  void setAnnouncedBodyNotCapturedForURL(const std::string& url);
  // The error, once, for a POST or PUT whose body was lost.
  std::optional<foundation::NSError> takeLostBodyForRequest(const foundation::URLRequest& request);
  void setDelayBodyForURL(const foundation::Value& body, const std::string& url);
  // True when the body of `request` is announced and `restart` was parked; it
  // then runs once, on a global queue, when the body is filed. False: the
  // caller runs `restart` itself.
  bool isDelayRestart(const foundation::URLRequest& request, std::function<void()> restart);
  void restartDelayProtocolRequest(const std::string& url);
  // POST and PUT only: body, "Cookie", "Content-Type" and "Content-Length"
  // from the record, which is consumed.
  void buildPostRequestBodyForRequest(foundation::URLRequest& request);
  // The same, but the record stays for checkBodyLengthWithRequest.
  void buildPostRequestBodyAndCaculateForRequest(foundation::URLRequest& request);
  std::optional<std::string> getRequestRomdom(const foundation::URLRequest& request) const;
  const foundation::Value* findBodyWithReuqetRomdomInArray(const foundation::URLRequest& request,
                                                           const foundation::List& records) const;
  QZPWKPostCheckObj checkBodyLengthWithRequest(const foundation::URLRequest& request);

  // For tests: empties every table.
  void resetForTesting();

  std::optional<std::string> last_post_data;

  QZPWKPostDataManager();
  ~QZPWKPostDataManager();

 private:
  struct Tables;
  std::unique_ptr<Tables> t_;
  void applyRecord(foundation::URLRequest& request, bool consume);
  // `dropRecords`: the records filed under the URL go too.
  void loseBody(const std::string& url, foundation::NSError why, bool dropRecords);
  // Runs the continuation parked under a table key.
  void restartDelayed(const std::string& key);
};

}  // namespace webproxy
