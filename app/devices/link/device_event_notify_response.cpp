/*
 * Reads a received notify into eventEntity during construction: first the token from the head,
 * then the attributes of the device element, then its direct func children in document order.
 * Numbers go through a strict decimal reader. A bad number or a broken document ends construction
 * with DeviceEventFormatError, so no half-read response reaches a caller.
 */
#include "app/devices/link/device_event_notify_response.h"

#include <QDomElement>
#include <limits>

#include "app/devices/link/link_errors.h"

namespace device_link {
namespace {

// An absent or empty attribute counts as 0; anything but an optionally
// signed run of decimal digits that fits is no number.
int64_t decimalAttribute(const QDomElement& element, const char* name) {
  const QString text = element.attribute(QString::fromLatin1(name));
  if (text.isEmpty()) return 0;
  const std::string s = text.toStdString();
  size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  // A sign alone, such as "-", leaves no digits to read and is refused here.
  if (i == s.size()) throw DeviceEventFormatError(std::string(name) + " is not a number: " + s);
  const bool negative = s[0] == '-';
  int64_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9')
      throw DeviceEventFormatError(std::string(name) + " is not a number: " + s);
    const int digit = c - '0';
    // Tested before multiplying, because signed overflow is undefined in C++. The magnitude stays
    // within the int64_t maximum, so the negation below cannot overflow, and the lowest int64_t
    // value is refused as out of range. "-12" builds 1, then 12, and returns -12.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
      throw DeviceEventFormatError(std::string(name) + " is out of range: " + s);
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::optional<std::string> optionalAttribute(const QDomElement& element, const char* name) {
  const QString key = QString::fromLatin1(name);
  // Keeps a missing attribute (absent) apart from one that is there but empty ("").
  if (!element.hasAttribute(key)) return std::nullopt;
  return element.attribute(key).toStdString();
}

std::string textAttribute(const QDomElement& element, const char* name) {
  return element.attribute(QString::fromLatin1(name)).toStdString();
}

}  // namespace

DeviceEventNotifyResponse::DeviceEventNotifyResponse(const BaseResponse& notify)
    : BaseWrapperNotifyResponse(notify) {
  if (responseHead) {
    if (const std::string* token = responseHead->find("auth_token")) eventEntity.authToken = *token;
  }
  std::optional<QDomDocument> document;
  try {
    document = parse();
  } catch (const XmlParseError& e) {
    throw DeviceEventFormatError(e.what());
  }
  // The token taken from the head is kept even when there is no body to read.
  if (!document) return;
  // Only the document's own element counts; a "device" nested in another is no event.
  const QDomElement device = document->documentElement();
  if (device.tagName() != QStringLiteral("device")) return;
  CDeviceEventEntity& e = eventEntity;
  // A missing type reads as 0, which setDeviceType ignores, so the event stays QE_TV_NEW.
  e.setDeviceType(decimalAttribute(device, "type"));
  e.funcId = decimalAttribute(device, "func_id");
  e.funcType = decimalAttribute(device, "func_type");
  // A missing func_seq gives a present 0, not an absent value; res_code below behaves the same.
  e.funcSeq = decimalAttribute(device, "func_seq");
  e.fromUid = decimalAttribute(device, "func_fromuid");
  e.data = textAttribute(device, "data");
  e.resCode = decimalAttribute(device, "res_code");
  e.resMsg = optionalAttribute(device, "res_msg");
  e.resInternalMsg = optionalAttribute(device, "res_i18n_msg");
  for (QDomElement func = device.firstChildElement(QStringLiteral("func")); !func.isNull();
       func = func.nextSiblingElement(QStringLiteral("func"))) {
    DeviceFuncEntity f;
    f.funcId = decimalAttribute(func, "func_id");
    f.funcName = textAttribute(func, "func_name");
    f.funcInternalName = textAttribute(func, "func_i18n_name");
    f.data = textAttribute(func, "data");
    e.funcEntityList.push_back(std::move(f));
  }
}

}  // namespace device_link
