// The update client's log functions: error, warning and information go to the process log sink
// with levels 1, 2 and 3 under a tag that names the component; nothing happens while there is
// no sink.
#ifndef UPGRADECLIENT_BASE_OTA_LOG_H_
#define UPGRADECLIENT_BASE_OTA_LOG_H_

namespace upgrade_client {

void LOGE(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LOGW(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LOGI(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace upgrade_client

#endif  // UPGRADECLIENT_BASE_OTA_LOG_H_
