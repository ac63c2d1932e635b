#pragma once
// The list form of the host-API records: a record as the list of its fields,
// one element per field in order, null for an unset field. The byte format of
// the shared host-API codec defines it; these functions go through that codec,
// so both forms can never disagree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/services/host_api/host_api_records.h"
#include "platform/channels/encodable_value.h"
#include "plugins/domain_module/domain_module_export.h"

namespace domain_module {

// Builders from every field, in list order.
DOMAIN_MODULE_EXPORT BaseCommand
makeWithSeq(std::optional<int64_t> seq, std::optional<std::string> command,
            std::optional<HeadMap> commandHead, std::optional<std::string> superCommand,
            std::optional<std::string> version, std::optional<double> delayInMillis,
            std::optional<double> timeoutInMillis, std::optional<std::string> commandBody);
DOMAIN_MODULE_EXPORT BaseResponse makeWithResponseHead(
    std::optional<HeadMap> responseHead, std::optional<std::string> superCommand,
    std::optional<std::string> command, std::optional<std::string> commandBody,
    std::optional<std::string> type, std::optional<std::string> version, std::optional<int64_t> seq,
    std::optional<std::string> contentType, std::optional<int64_t> code,
    std::optional<int64_t> contentLength, std::optional<int64_t> logId);
DOMAIN_MODULE_EXPORT Front2NAMessage makeWithMsgType(std::optional<std::string> msgType,
                                                     std::optional<std::string> event,
                                                     std::optional<std::string> params);
DOMAIN_MODULE_EXPORT NA2FrontMessage makeWithEvent(std::optional<std::string> event,
                                                   std::optional<std::string> params);
DOMAIN_MODULE_EXPORT User
makeWithAccount(std::optional<std::string> account, std::optional<int64_t> imid,
                std::optional<std::string> displayName, std::optional<std::string> head,
                std::optional<std::string> nickName, std::optional<std::string> commentName,
                std::optional<std::string> staffName, std::optional<std::string> staffEmail,
                std::optional<std::string> staffMobile, std::optional<int64_t> corpId,
                std::optional<bool> corpAuthed, std::optional<bool> hasLandline,
                std::optional<bool> staffTopMgr, std::optional<bool> allowPstn,
                std::optional<int64_t> personType, std::optional<bool> isAnonymous,
                std::optional<std::string> displayNameSkipComment,
                std::optional<std::string> roomId, std::optional<std::string> staffUserId);

// The element at `index`, or null when it is the standard null or the list ends before it.
DOMAIN_MODULE_EXPORT const channels::EncodableValue* GetNullableObjectAtIndex(
    const channels::EncodableList& list, size_t index);

// Element i becomes field i; a null element, or one past the list's end, leaves
// the field unset; elements after the last field are ignored. An element of the
// wrong kind throws channels::DecodeError, as it would on the wire.
template <typename Record>
DOMAIN_MODULE_EXPORT Record fromList(const channels::EncodableList& list);
// Unset for null, else fromList of the list; any other value throws channels::DecodeError.
template <typename Record>
DOMAIN_MODULE_EXPORT std::optional<Record> nullableFromList(const channels::EncodableValue& value);

DOMAIN_MODULE_EXPORT channels::EncodableList toList(const BaseCommand& record);
DOMAIN_MODULE_EXPORT channels::EncodableList toList(const BaseResponse& record);
DOMAIN_MODULE_EXPORT channels::EncodableList toList(const Front2NAMessage& record);
DOMAIN_MODULE_EXPORT channels::EncodableList toList(const NA2FrontMessage& record);
DOMAIN_MODULE_EXPORT channels::EncodableList toList(const User& record);

}  // namespace domain_module
