#pragma once
// Log lines of requests never carry credentials: query values, form fields,
// JSON members and heads with secret names are replaced by "***", the rest
// of the text stays as it was.
#include <cstddef>
#include <string>
#include <string_view>

// True for names such as "access_token", "client_secret", "Authorization",
// "api_key", "sig", "sign", "sk", "private_key", "pwd", for meeting PINs ("pin",
// "meeting_pin", "hostPin", "hostpin", "meetingpin"), and for any of them written
// with percent or JSON escapes ("%74oken"), up to a few layers deep; a name
// wrapped in more layers than that counts as secret too.
bool isSecretName(const std::string& name);
// A secret value itself (a PIN, a token) as a log shows it: "***", or empty
// when there is none, so a log still tells a missing value from a given one.
std::string maskedSecret(std::string_view value);
// A URL (or any "a=b&c=d" text) with secret query and fragment values masked,
// and the credentials of its authority ("user:***@", or "***@" for a user
// name alone).
std::string redactedUrl(const std::string& url);
// `text` with the credentials in the authority of every address in it masked
// as redactedUrl does; the rest stays as it is.
std::string redactedUserInfo(std::string_view text);
// A request or response body: JSON members and form fields with secret names
// masked; "<n bytes>" for a body that is neither JSON nor a form.
std::string redactedBody(const std::string& body);
// A JSON text whose secret members (at any depth) are masked, and the
// secret query values of the addresses among its texts; redactedExcerpt's
// line when it is not JSON, "<n bytes>" when it nests deeper than JSON from
// outside may.
std::string redactedJson(const std::string& json);
// A line for the log about raw text received from outside, which may be any
// bytes of any size: at most its first `max_bytes` (cut where a character
// starts), with the values of secret JSON members, "name=value" pairs and
// "Name: value" heads masked, and bearer tokens and the credentials of
// addresses too, control bytes and bytes that are not UTF-8 written as \xNN,
// and " ...(n bytes)" when cut. The text is never parsed as a whole, so its
// nesting or size cannot cost the log anything.
std::string redactedExcerpt(std::string_view text, size_t max_bytes = 256);
