/*
 * Signs requests with two chained HMACs. The first turns the secret key and a prefix (key id,
 * time, lifetime) into a signing key, and the second signs the canonical request text with it.
 * sign() puts the result in a header, presign() in the query. Both go through generate_auth(),
 * which changes the request when the credential has a token.
 */
#include "objstore/signer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <set>

#include "objstore/http.h"
#include "objstore/log_util.h"
#include "objstore/string_util.h"
#include "objstore/time_util.h"

namespace tarvo::obx::cppsdk {

namespace {

std::string hex_of(const std::string& bytes) {
  return StringUtil::hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace

std::string hmac_sha256(const std::string& key, const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &length);
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string DefaultSigner::canonical_request(const HttpRequest& request) const {
  std::string text = http_method_text(request.method);
  text += "\n";
  text += StringUtil::url_encode(request.uri, false);
  text += "\n";
  // The set orders the pairs by their encoded text, so the signature does not depend on parameter
  // order: b=2 and a="x y" give "a=x%20y&b=2".
  std::set<std::string> query;
  for (const auto& [name, value] : request.parameters) {
    query.insert(StringUtil::url_encode(StringUtil::trim(name), true) + "=" +
                 StringUtil::url_encode(StringUtil::trim(value), true));
  }
  bool first = true;
  for (const std::string& item : query) {
    if (!first) text += "&";
    first = false;
    text += item;
  }
  text += "\n";
  // Slashes and colons are encoded here, so a host "h:80" is signed as "h%3A80".
  text += "host:" + StringUtil::url_encode(request.host, true);
  if (!_credential.security_token.empty()) {
    text += "\nx-vkc-security-token:" + StringUtil::url_encode(_credential.security_token, true);
  }
  return text;
}

std::string DefaultSigner::generate_auth(HttpRequest& request, int32_t expire_seconds) const {
  std::string timestamp = DateUtil::format_iso8601_date(TimeUtil::now());
  std::string prefix = "vkc-auth-v1/" + _credential.access_key_id + "/" + timestamp + "/" +
                       std::to_string(expire_seconds);
  // The second HMAC is keyed with the 64 hex characters of the first one, not its 32 raw bytes.
  std::string signing_key = hex_of(hmac_sha256(_credential.secret_access_key, prefix));
  std::string canonical = canonical_request(request);
  if (LogUtil::enabled(LOG_DEBUG)) {
    std::string shown = canonical;
    size_t token = shown.find("\nx-vkc-security-token:");
    // The token line comes last in the canonical text, so cutting there hides the whole token.
    if (token != std::string::npos) shown = shown.substr(0, token) + "\nx-vkc-security-token:******";
    OBX_LOG(LOG_DEBUG) << "canonical request: [" << shown << "]";
  }
  std::string signature = hex_of(hmac_sha256(signing_key, canonical));
  std::string signed_headers = "host";
  // This must be the same condition as in canonical_request(), so that the listed headers match
  // the signed ones.
  if (!_credential.security_token.empty()) {
    signed_headers += ";x-vkc-security-token";
    request.append_header("x-vkc-security-token", _credential.security_token);
  }
  return prefix + "/" + signed_headers + "/" + signature;
}

void DefaultSigner::sign(HttpRequest& request) const {
  request.append_header("Authorization", generate_auth(request, _expire_seconds));
}

void DefaultSigner::presign(HttpRequest& request, int32_t expire_seconds) const {
  // The signature is computed before either parameter is added here, so neither of these additions
  // is covered by it as a query item; the token is signed as a header line.
  request.parameters["authorization"] = generate_auth(request, expire_seconds);
  if (!_credential.security_token.empty()) {
    request.parameters["x-vkc-security-token"] = _credential.security_token;
  }
}

}  // namespace tarvo::obx::cppsdk
