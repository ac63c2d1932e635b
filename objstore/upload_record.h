#pragma once

// The record a multipart upload of a file keeps beside it while the upload is open on the
// service, so that a run that ends without completing or aborting it (killed, crashed, cut off
// from the service) leaves the next upload of the same file what to abort.
//
// One record per upload: "<file>.obxupload.<tag>", holding the target and the upload id, where
// the tag is drawn from the record's text. It is written only once the start has answered with
// an id (an upload is never looked for by anything but its own id), under a new name of its own
// (O_EXCL, 0600), synced and renamed, and it is locked for as long as its upload runs, so the
// next upload of the file tells a record left behind from one whose upload still runs.
//
// Only records of this user's that nobody else can write are read, and a record goes only once
// the service has said that its upload is gone.

#include <cstdint>
#include <string>

namespace tarvo::obx::cppsdk {

class Client;
class VkcResponse;

struct UploadRecordEntry {
  std::string bucket;
  std::string key;
  std::string upload_id;
};

// The record of one started upload, locked while this object lives.
class UploadRecord {
 public:
  // Writes the record of `entry` beside `file_path`; written() tells whether it could be.
  UploadRecord(const std::string& file_path, const UploadRecordEntry& entry);
  // Releases the lock; the record stays unless it was dropped, for the next run to act on.
  ~UploadRecord();
  UploadRecord(const UploadRecord&) = delete;
  UploadRecord& operator=(const UploadRecord&) = delete;

  bool written() const { return _lock_fd >= 0; }
  const std::string& path() const { return _path; }
  // Removes the record, for an upload that the service has completed or said is gone.
  void drop();

 private:
  std::string _path;
  int _lock_fd = -1;
};

// Aborts the uploads that earlier runs of `file_path` recorded and left open, and drops each
// record whose upload the service says is gone. Records of uploads that still run, of other
// users, writable by others or too large for the machine to hold are left alone and cost
// nothing; one whose abort did not get that answer is kept for a later run, behind the records
// not tried yet. At most a bounded number of aborts are asked for per start, the records tried
// least recently first. Nothing here changes the outcome of the upload that follows.
void abort_left_uploads(Client& client, const std::string& file_path);

// True when an abort's answer says the upload is gone: aborted (0), or unknown to the service
// (404 with the error code "NoSuchUpload": completed or aborted before). Any other 404 (a bucket
// or key the service does not know) leaves the upload's fate open.
bool upload_gone(int32_t abort_result, const VkcResponse& response);

}  // namespace tarvo::obx::cppsdk
