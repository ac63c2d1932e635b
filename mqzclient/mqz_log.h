// The message bus's four log functions. Each line goes to the sink installed with
// mqz_set_log_callback as "[" tag "]:" message; without a sink they do nothing.
#ifndef MQZCLIENT_MQZ_LOG_H_
#define MQZCLIENT_MQZ_LOG_H_

#include <cstdint>

#include "mqzclient/api/mqz_client.h"

namespace mqz_client {

// Tags of the client's parts.
inline constexpr const char kTagApi[] = "MQZ-API";
inline constexpr const char kTagEngine[] = "MQZ-Engine";
inline constexpr const char kTagWorker[] = "MQZ-Worker";
inline constexpr const char kTagTimer[] = "MQZ-Timer";
inline constexpr const char kTagTopic[] = "MQZ-Topic";
inline constexpr const char kTagTopicManager[] = "MQZ-TopicManager";
inline constexpr const char kTagBransk[] = "MQZ-BRANSK";

void LOGE(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LOGW(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LOGI(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LOGD(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces the sink: MQZ_OK, or MQZ_ERR_LOG_SINK when it cannot be created.
int32_t SetLogSink(mqz_log_callback_t callback, int32_t level, void* user_data);

}  // namespace mqz_client

#endif  // MQZCLIENT_MQZ_LOG_H_
