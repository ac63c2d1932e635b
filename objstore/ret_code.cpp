#include "objstore/ret_code.h"

namespace tarvo::obx::cppsdk {

const char* stringfy_ret_code(int32_t code) {
  switch (code) {
    case RET_OK: return "OK";
    case RET_SERVICE_ERROR: return "OBX service occurs error";
    case RET_CLIENT_ERROR: return "OBX client occurs error";
    case RET_INIT_CURL_FAIL: return "Init CURL Net handle failed";
    case RET_AUTH_GENERATE_FAIL: return "Generate auth string failed";
    case RET_AUTH_SIGN_FAIL: return "signature for auth string failed";
    case RET_AUTH_WRONG_PREFIX: return "vkc auth with wrong prefix";
    case RET_ILLEGAL_ARGUMENT: return "argument is illegal";
    case RET_LOAD_MULTIPART_CACHE_FAIL: return "load multipart cache fail";
    case RET_FILE_INVALID: return "file pointer is invalid";
    case RET_ILLEGAL_OPERATION: return "operation is illegal";
    default: return "Unknown Error";
  }
}

const std::string& sdk_package_string() {
  static const std::string text = "tarvo/obx/cppsdk@0.8.6";
  return text;
}

}  // namespace tarvo::obx::cppsdk
