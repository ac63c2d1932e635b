/*
 * Decides whether an error is exempt from reporting by walking a map of two kinds of lists. Type
 * lists are compared with the error's dynamic type, text lists with its message. The first match
 * ends the search, and an error that matches nothing is not exempt.
 */
#include "app/services/exception_white_list.h"

#include <QString>
#include <typeinfo>

#include "app/services/api2_host.h"
#include "app/services/front_exception_catcher.h"
#include "app/services/network_errors.h"
#include "platform/navigator/framework_errors.h"

namespace {

// Rethrowing is how the object behind an exception_ptr is reached; typeid on the caught reference
// then gives the most derived type. Null and anything not derived from std::exception have no type
// here.
std::optional<std::type_index> runtimeType(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::type_index(typeid(e));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

ExceptionWhiteList& ExceptionWhiteList::instance() {
  static ExceptionWhiteList list;
  return list;
}

ExceptionWhiteList::ExceptionWhiteList() {
  whiteList_[1] = std::vector<std::type_index>{typeid(FPSException), typeid(SocketException),
                                               typeid(HandshakeException), typeid(HttpProtocolException),
                                               typeid(HostChannelError)};
  whiteList_[2] =
      std::vector<std::string>{"failed to find definition for url", "HTTP request failed",
                               "Invalid image data", "DatabaseException(no such table"};
}

bool ExceptionWhiteList::isInWhiteList(std::exception_ptr error) const {
  for (const auto& [key, entry] : whiteList_) {
    if (const auto* types = std::get_if<std::vector<std::type_index>>(&entry)) {
      const auto type = runtimeType(error);
      if (!type) continue;
      for (const auto& listed : *types) {
        // Equality of types, so a class derived from a listed one does not match.
        if (listed == *type) return true;
      }
    } else if (const auto* texts = std::get_if<std::vector<std::string>>(&entry)) {
      const QString text = nav::errorText(error).toLower();
      for (const auto& listed : *texts) {
        if (text.contains(QString::fromStdString(listed).toLower())) return true;
      }
    }
  }
  return false;
}
