#pragma once
// What the operations share: the decoded payload of an event and its JSON
// envelope.
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

#include "app/devices/link/device_event_entity.h"
#include "app/devices/link/linkage_records.h"

namespace device_link {

QCoro::Task<std::string> payloadOf(const DeviceEventEntity& entity);
// The payload's records. Throws when the text is no JSON object or one of its
// records cannot be read: the operations that handle no such payload let it
// reach the engine's report.
BaseJsonBean envelopeOf(const std::string& payload);

}  // namespace device_link
