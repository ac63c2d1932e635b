#pragma once
// Log lines of requests never carry credentials: query values, form fields,
// JSON members and heads with secret names are replaced by "***", the rest
// of the text stays as it was.
#include <string>

// True for names such as "access_token", "client_secret", "Authorization".
bool isSecretName(const std::string& name);
// A URL (or any "a=b&c=d" text) with secret query values masked.
std::string redactedUrl(const std::string& url);
// A request or response body: JSON members and form fields with secret names
// masked; "<n bytes>" for a body that is neither JSON nor a form.
std::string redactedBody(const std::string& body);
// A JSON text whose secret members (at any depth) are masked; the text
// itself when it is not JSON.
std::string redactedJson(const std::string& json);
