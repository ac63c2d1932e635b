#pragma once

// Result codes of every object-storage operation: 0, 1000 to 1010, or an HTTP
// status from 400 up for a service error.

#include <cstdint>
#include <string>

#include "objstore/export.h"

namespace tarvo::obx::cppsdk {

constexpr int32_t RET_OK = 0;
constexpr int32_t RET_SERVICE_ERROR = 1000;
constexpr int32_t RET_CLIENT_ERROR = 1001;
constexpr int32_t RET_INIT_CURL_FAIL = 1003;
constexpr int32_t RET_AUTH_GENERATE_FAIL = 1004;
constexpr int32_t RET_AUTH_SIGN_FAIL = 1005;
constexpr int32_t RET_AUTH_WRONG_PREFIX = 1006;
constexpr int32_t RET_ILLEGAL_ARGUMENT = 1007;
constexpr int32_t RET_LOAD_MULTIPART_CACHE_FAIL = 1008;
constexpr int32_t RET_FILE_INVALID = 1009;
constexpr int32_t RET_ILLEGAL_OPERATION = 1010;

// The text of a result code; "Unknown Error" for codes outside the table.
OBX_API const char* stringfy_ret_code(int32_t code);

// "tarvo/obx/cppsdk@0.8.6", the default User-Agent.
OBX_API const std::string& sdk_package_string();

}  // namespace tarvo::obx::cppsdk
