#pragma once
// Streamed answers of the model platform: "data:" lines carrying JSON events,
// read piece by piece as they arrive, an event cut between pieces joined
// again.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/http_client.h"

// The stream's bytes are not UTF-8.
class StreamEncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StreamHttpUtil {
 public:
  using Callback = std::function<void(const std::vector<nlohmann::ordered_json>& events)>;

  explicit StreamHttpUtil(HttpClient& client) : client_(client) {}

  // Posts the body as JSON text and calls back with every event so far after
  // each piece. The end of the stream calls nothing; a failure of the
  // request, of the decoding or of the callback fails the task (after the
  // first one nothing more is called back).
  QCoro::Task<void> startStreamingRequest(std::string url, nlohmann::ordered_json body,
                                          Callback callback);

  // One piece of bytes; the events it completes are appended. Only lines
  // that begin with "data:" and hold a "{" are read; the piece's last line
  // is kept for the next piece only when it is such a line that does not
  // parse yet. Each byte is scanned once, however the line is cut.
  void addPiece(const std::string& bytes);
  const std::vector<nlohmann::ordered_json>& events() const { return events_; }
  const std::optional<std::string>& tail() const { return tail_; }

 private:
  // Where the scan of the unfinished data line stands.
  struct LineScan {
    size_t scanned = 0;
    size_t brace = std::string::npos;  // the event's first "{"
    int depth = 0;
    bool inString = false;
    bool escape = false;
    bool settled = false;  // the object closed and was tried
  };
  void takeLine(std::string line, bool last);
  // Appends the JSON object that starts at `brace`; false when it is none.
  bool takeEvent(const std::string& line, size_t brace);

  HttpClient& client_;
  LineScan scan_;
  std::vector<nlohmann::ordered_json> events_;
  std::optional<std::string> tail_;
  std::string pendingBytes_;  // a UTF-8 sequence cut by the piece boundary
};
