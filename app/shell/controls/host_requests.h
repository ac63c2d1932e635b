#pragma once

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/channels/encodable_value.h"

// A window request to the host through the desktop channel manager: the
// request name and the JSON text of its parameters, without a message type.
// Answers the host's reply; fails as the host call does.
QCoro::Task<channels::EncodableValue> sendHostRequest(std::string name,
                                                      nlohmann::ordered_json params);

// A number that tells live views of this engine apart in host requests; each
// call gives a new one.
int64_t nextViewIdentity();
