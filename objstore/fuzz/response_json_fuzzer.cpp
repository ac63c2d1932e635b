// Error bodies and every JSON answer the SDK reads. The first byte chooses the
// response; the rest is the body.

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "objstore/bucket.h"
#include "objstore/log_util.h"
#include "objstore/multipart.h"
#include "objstore/object_request.h"

using namespace tarvo::obx::cppsdk;

namespace {

// The remainder picks the type: byte 14 gives 14 % 12 = 2, a GetObjectAclResponse, and remainder
// 11 falls to the default. A further response type needs both a new case and a larger modulus, or
// it is not reached.
std::unique_ptr<JsonResponse> make_response(uint8_t kind) {
  switch (kind % 12) {
    case 0: return std::make_unique<ListBucketsResponse>();
    case 1: return std::make_unique<GetBucketAclResponse>();
    case 2: return std::make_unique<GetObjectAclResponse>();
    case 3: return std::make_unique<GetBucketLocationResponse>();
    case 4: return std::make_unique<GetBucketTrashResponse>();
    case 5: return std::make_unique<CopyObjectResponse>();
    case 6: return std::make_unique<ListObjectsResponse>();
    case 7: return std::make_unique<InitMultiUploadResponse>();
    case 8: return std::make_unique<CopyPartResponse>();
    case 9: return std::make_unique<ListPartsResponse>();
    case 10: return std::make_unique<ListMultipartUploadsResponse>();
    default: return std::make_unique<CompleteMultipartUploadResponse>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sdk_set_log_level(-1);
  // The selector byte must exist before data[0] is read and size - 1 is computed.
  if (size == 0) return 0;
  std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::unique_ptr<JsonResponse> response = make_response(data[0]);
  // The status must come before the body, because write_body sends anything from 400 up to
  // error_body instead of the output stream.
  response->http_response.write_header("HTTP/1.1 200 OK");
  response->http_response.write_body(body.data(), int64_t(body.size()));
  response->handle_response(response->http_response);
  PutObjectResponse failed;
  // The same bytes are also read as an error body, with a status from 400 to 599; a first byte of
  // 255 gives 455.
  failed.set_error_by_json(400 + data[0] % 200, body);
  return 0;
}
