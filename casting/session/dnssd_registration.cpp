#include "casting/session/dnssd_registration.h"

#include <algorithm>
#include <cctype>

#include "casting/session/miv_log.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

std::string withDot(std::string s) {
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

NXDNSSDRegistration::NXDNSSDRegistration(std::string domain, std::string type, std::string name,
                                         std::string ip, int64_t port)
    : domain_(withDot(std::move(domain))),
      type_(withDot(std::move(type))),
      name_(std::move(name)),
      ip_(std::move(ip)),
      port_(port) {}

NXDNSSDRegistration::NXDNSSDRegistration(std::string domain, std::string type, std::string name,
                                         std::string host, std::string ip, int64_t port,
                                         defaults::Value txtRecord)
    : NXDNSSDRegistration(std::move(domain), std::move(type), std::move(name), std::move(ip),
                          port) {
  host_ = std::move(host);
  txtRecord_ = std::move(txtRecord);
}

NXDNSSDRegistration::~NXDNSSDRegistration() {
  *self_ = nullptr;
  if (sdRef_) dnssd::LocalRegistry::shared().deallocate(sdRef_);
}

std::optional<std::vector<uint8_t>> NXDNSSDRegistration::txtData(const defaults::Value& txt,
                                                                  std::string* why) {
  std::vector<uint8_t> out;
  const auto* entries = txt.dictEntries();
  if (!entries) return out;
  for (const auto& [key, value] : *entries) {
    const std::string entry = key + "=" + value.text();
    // Its length goes into one byte.
    if (entry.size() > kMaxTxtEntry) {
      if (why)
        *why = formatText("TXT entry \"%s\" is %zu bytes, more than the %zu one entry can hold",
                          key.c_str(), entry.size(), kMaxTxtEntry);
      return std::nullopt;
    }
    if (out.size() + 1 + entry.size() > kTxtCapacity) {
      if (why)
        *why = formatText("TXT entry \"%s\" does not fit: the TXT data has room for %zu bytes",
                          key.c_str(), kTxtCapacity);
      return std::nullopt;
    }
    out.push_back(static_cast<uint8_t>(entry.size()));
    out.insert(out.end(), entry.begin(), entry.end());
  }
  return out;
}

std::optional<std::vector<uint8_t>> NXDNSSDRegistration::ipv4Bytes(const std::string& ip) {
  std::vector<uint8_t> out;
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    size_t digits = 0;
    unsigned value = 0;
    while (at < ip.size() && std::isdigit(static_cast<unsigned char>(ip[at])) && digits < 3) {
      value = value * 10 + (ip[at] - '0');
      ++at, ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    out.push_back(static_cast<uint8_t>(value));
    if (part < 3) {
      if (at >= ip.size() || ip[at] != '.') return std::nullopt;
      ++at;
    }
  }
  if (at != ip.size()) return std::nullopt;
  return out;
}

void NXDNSSDRegistration::start() {
  if (sdRef_) return;
  std::string why;
  const auto txt = txtData(txtRecord_, &why);
  // Values the box could not be found by: refused, each named.
  if (txt) {
    if (port_ < 1 || port_ > 65535)
      why = formatText("port %lld is not one of 1 to 65535", static_cast<long long>(port_));
    else if (type_.empty() || type_[0] == '.')
      why = "type \"" + type_ + "\" is empty or begins with \".\"";
    else if (!domain_.empty() && domain_[0] == '.')
      why = "domain \"" + domain_ + "\" begins with \".\"";
    else if (txtRecord_.isDict() && !ipv4Bytes(ip_))
      why = "address \"" + ip_ + "\" is no IPv4 address for the address record";
  }
  if (!why.empty()) {
    MIV_ERROR(formatText("dnssd: %s cannot be registered: %s", type_.c_str(), why.c_str()));
    return stopWithError(dnssd::kBadParam, true, why);
  }
  dnssd::ServiceRef ref = 0;
  const int32_t error = dnssd::LocalRegistry::shared().registerService(
      &ref, name_, type_, domain_, host_, static_cast<uint16_t>(port_), *txt, dispatch::mainQueue(),
      [self = self_](dnssd::ServiceRef r, const dnssd::RegisterReply& reply) {
        if (NXDNSSDRegistration* s = *self) s->registerReply(r, reply);
      });
  if (error != dnssd::kNoError) return stopWithError(error, true);
  sdRef_ = ref;
  if (delegate) delegate->dnssdRegistrationWillRegister(*this);
}

void NXDNSSDRegistration::registerReply(dnssd::ServiceRef ref, const dnssd::RegisterReply& reply) {
  if (ref != sdRef_) return;
  if (reply.error != dnssd::kNoError) return stopWithError(reply.error, true);
  if (!equalsIgnoringCase(reply.type, type_)) return;
  if (!(reply.flags & dnssd::kFlagsAdd)) return didUnregisterWithDomain(reply.domain, reply.name);
  if (txtRecord_.isDict()) {
    const int32_t error =
        dnssd::LocalRegistry::shared().addRecord(sdRef_, dnssd::kTypeA, *ipv4Bytes(ip_), 120);
    if (error != dnssd::kNoError) return stopWithError(error, true);
  }
  didRegisterWithDomain(reply.domain, reply.name);
}

void NXDNSSDRegistration::didRegisterWithDomain(const std::string& domain,
                                                const std::string& name) {
  if (!equalsIgnoringCase(domain, "local.")) return;
  registeredDomain = domain;
  registeredName = name;
  if (delegate) delegate->dnssdRegistrationDidRegister(*this);
}

void NXDNSSDRegistration::didUnregisterWithDomain(const std::string& domain, const std::string&) {
  if (equalsIgnoringCase(domain, "local.")) stopWithError(dnssd::kNameConflict, true);
}

void NXDNSSDRegistration::stopWithError(std::optional<int32_t> error, bool notify,
                                        std::string errorInfo) {
  if (error && notify && delegate)
    delegate->dnssdRegistrationDidNotRegister(
        *this, LinkError{kNSNetServicesErrorDomain, *error, std::move(errorInfo)});
  registeredDomain.reset();
  registeredName.reset();
  if (sdRef_) dnssd::LocalRegistry::shared().deallocate(sdRef_);
  sdRef_ = 0;
  if (notify && delegate) delegate->dnssdRegistrationDidStop(*this);
}

}  // namespace casting
