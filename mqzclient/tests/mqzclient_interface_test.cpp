// A user of the shared library: the public header alone. An in-process topic round trip, the
// reference counting of start and stop, and the codes of a stopped client.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "mqzclient/api/mqz_client.h"

namespace {

int failures = 0;
std::string received;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

void OnData(const char* data, uint32_t length, void*) { received.assign(data, length); }

}  // namespace

int main() {
  MQZ_Topic topic;
  std::memset(&topic, 0, sizeof(topic));
  std::strcpy(topic.name, "conf_2_rezizodivi");
  topic.reserved = 1;
  topic.transport_type = 1;
  mqz_client_callback_t callbacks = {&OnData, nullptr, nullptr};
  Check(mqz_subscribe(&topic, nullptr, callbacks) == MQZ_ERR_NOT_RUNNING, "subscribe unstarted");
  Check(mqz_start() == MQZ_OK, "start");
  Check(mqz_start() == MQZ_OK, "second start");
  Check(mqz_subscribe(&topic, nullptr, callbacks) == MQZ_OK, "subscribe");
  Check(mqz_publish("card", 4, &topic, nullptr, 0) == MQZ_OK, "publish");
  for (int i = 0; i < 2000 && received.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Check(received == "card", "delivered");
  Check(mqz_stop() == MQZ_OK, "first stop");
  Check(mqz_unsubscribe(&topic) == MQZ_OK, "still running after one stop");
  Check(mqz_stop() == MQZ_OK, "last stop");
  Check(mqz_publish("x", 1, &topic, nullptr, 0) == MQZ_ERR_NOT_RUNNING, "publish stopped");
  return failures == 0 ? 0 : 1;
}
