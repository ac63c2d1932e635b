// A host of the shared library: the public header alone, linked against the library only.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "upgradeclient/api/upgrade_client.h"

namespace {

std::vector<std::string> g_lines;

// The text is copied into a string, so nothing depends on the pointer after the call returns.
void Collect(int, const char*, const char* text, void*) { g_lines.push_back(text); }

int Fail(const char* what) {
  std::fprintf(stderr, "failed: %s\n", what);
  return 1;
}

}  // namespace

// Runs without a test framework: the first step that fails prints its name and ends the process
// with status 1. The log sink comes first because destroy returns nothing and a call before init
// shows only in the log.
int main() {
  if (ota_sdk_set_log_callback(&Collect, 3, nullptr) != 0) return Fail("log sink");
  upgrade_client_destroy();
  if (g_lines.empty() ||
      g_lines.back() != "[UpgradeClientWrapper]:upgrade client not init, please init") {
    return Fail("destroy before init");
  }
  MetaParam meta{};
  SdkUserInfo user{};
  ota_event_callback callbacks{};
  if (upgrade_client_init(meta, user, "{}", "", "", 0, callbacks, nullptr) != -5) {
    return Fail("interval 0");
  }
  if (ota_sdk_set_log_callback(nullptr, 0, nullptr) != 0) return Fail("silent sink");
  std::puts("upgrade client library answers through its interface");
  return 0;
}
