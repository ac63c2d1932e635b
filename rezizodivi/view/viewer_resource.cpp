// The shared resource page, read from the folder of the binary that holds this code.
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "rezizodivi/api/logger.h"
#include "rezizodivi/view/viewer.h"

namespace {

// The folder the resource page ships in: REZIZODIVI_RESOURCE_DIR when set (tests point it at
// the source tree), else the folder of the library or program this function was linked into.
std::string resourceDirectory() {
  if (const char* dir = std::getenv("REZIZODIVI_RESOURCE_DIR"); dir && *dir) return dir;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&resourceDirectory), &info) || !info.dli_fname) return ".";
  const std::string binary = info.dli_fname;
  const size_t slash = binary.rfind('/');
  return slash == std::string::npos ? "." : binary.substr(0, slash);
}

}  // namespace

std::string loadFromResource() {
  logger::logI("<loadFromResource> load resource");
  std::ifstream in(resourceDirectory() + "/resource.xml", std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  const std::string out = text.str();
  logger::logI("<loadFromResource> resource lenght: %d", int(out.size()));
  return out;
}
