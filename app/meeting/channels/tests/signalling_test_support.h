/*
 * Builds the BaseResponse records that tests feed in as host traffic: signal makes a notify unless
 * told otherwise, and reply goes through it with the notify flag off, which leaves the type unset.
 */
#pragma once
// Replies and notifies as the host hands them over, for the record tests.
#include <optional>
#include <string>

#include "app/services/host_api/host_api_records.h"

inline BaseResponse signal(const std::string& command, std::optional<HeadMap> heads,
                           std::optional<std::string> body = std::nullopt, int64_t code = 200,
                           const std::string& super = "multimedia", bool notify = true) {
  BaseResponse r;
  r.superCommand = super;
  r.command = command;
  r.responseHead = std::move(heads);
  r.commandBody = std::move(body);
  r.code = code;
  r.type = notify ? std::optional<std::string>("N") : std::nullopt;
  r.version = super == "lightim" ? "1.0" : "9.8";
  return r;
}

// The seq is not set here, so a test that answers a pending request copies the seq of the sent
// command into the record first.
inline BaseResponse reply(const std::string& command, std::optional<HeadMap> heads,
                          std::optional<std::string> body = std::nullopt, int64_t code = 200) {
  return signal(command, std::move(heads), std::move(body), code, "multimedia", false);
}
