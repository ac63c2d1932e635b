#pragma once

// The record a multipart upload of a file keeps beside it while the upload is open on the
// service: "<file>.obxupload", holding the target and the upload id. A run that ends without
// completing or aborting the upload (killed, crashed, cut off from the service) leaves the
// record, and the next upload of the same file aborts what it names before it starts, so no
// upload stays open on the service for ever. The record is written under a new name (O_EXCL,
// 0600), synced and renamed, so a crash leaves the old record or the new one, never a part.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvo::obx::cppsdk {

class Client;

struct UploadRecordEntry {
  std::string bucket;
  std::string key;
  // Empty while the start of the upload is on its way: the service may have opened one that
  // the client never heard of.
  std::string upload_id;
  // When the start was sent, in seconds since 1970 (the service's clock dates uploads too).
  int64_t started = 0;
};

class UploadRecord {
 public:
  explicit UploadRecord(const std::string& file_path);

  const std::string& path() const { return _path; }
  // The entry, or nothing when there is no record or it cannot be read as one.
  std::optional<UploadRecordEntry> read() const;
  // False when the record could not be written whole (the old one, if any, is kept).
  bool write(const UploadRecordEntry& entry);
  void remove();

 private:
  std::string _path;
};

// Aborts the upload that `record` names, if any, and removes the record. For a start that was
// on its way, the target's open uploads begun around the recorded time are aborted. 0 when
// nothing is left to do; the send's failure code when the service could not be reached, the
// record then kept for the next try.
int32_t abort_recorded_upload(Client& client, UploadRecord& record);

// True when a send's result means the service answered (0, an HTTP status or a service error),
// false for a failure on the client's side, after which the outcome is unknown.
bool service_answered(int32_t result);

}  // namespace tarvo::obx::cppsdk
