#ifndef SECURITY_DEVICE_INET_CJSON_UTIL_H_
#define SECURITY_DEVICE_INET_CJSON_UTIL_H_

// cJSON ownership and text access for the protocol's sources (cJSON stays out
// of the public headers).

#include <cjson/cJSON.h>

#include <memory>
#include <string>

namespace qzca {

struct JsonFree {
  void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonFree>;

// The text of a string item, empty for anything else.
inline std::string textOf(const cJSON* item) {
  return cJSON_IsString(item) && item->valuestring ? item->valuestring : std::string();
}

// Copies the text under key into *out; leaves *out as it was when the key is
// absent or not a text.
inline void copyText(const cJSON* object, const char* key, std::string* out) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
  if (out && cJSON_IsString(item) && item->valuestring) *out = item->valuestring;
}

// Formatted print of a tree; empty when cJSON cannot print it.
inline std::string printed(const cJSON* root) {
  char* p = cJSON_Print(root);
  if (!p) return {};
  std::string s(p);
  cJSON_free(p);
  return s;
}

}  // namespace qzca

#endif  // SECURITY_DEVICE_INET_CJSON_UTIL_H_
