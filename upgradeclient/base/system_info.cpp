/*
 * Gathers system facts from kernel sources and turns them into short fixed texts, and makes random
 * identifiers. Functions that read the system hand the raw text to separate conversion functions,
 * which can therefore run on any input. The processor and the display adapters end in the same
 * maker search, the adapters after their vendor ids have become names. Failures show as a fallback
 * text or an empty string, not as exceptions thrown by this code.
 */
#include "upgradeclient/base/system_info.h"

#include <dirent.h>
#include <sys/utsname.h>
#include <uuid/uuid.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "upgradeclient/base/md5.h"

namespace rodezi_tekl {
namespace comm_base {

namespace {

// The first line of a small system file, without its line end; empty when unreadable.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::string();
  return line;
}

}  // namespace

// Reads up to three numbers joined by dots and stops at the first other character; absent parts
// stay 0. "5.15.0-91-generic" gives "5.15.0", "6.1" gives "6.1.0" and "rc1" gives "0.0.0".
std::string version_from_release(const std::string& release) {
  unsigned long parts[3] = {0, 0, 0};
  size_t at = 0;
  int found = 0;
  for (; found < 3; ++found) {
    if (at >= release.size() || release[at] < '0' || release[at] > '9') break;
    size_t end = at;
    while (end < release.size() && release[end] >= '0' && release[end] <= '9') ++end;
    parts[found] = std::strtoul(release.substr(at, end - at).c_str(), nullptr, 10);
    at = end;
    if (at < release.size() && release[at] == '.') {
      ++at;
    } else {
      // The break skips the loop's own increment, so the number just read is counted here;
      // otherwise "6" alone would look like no number at all.
      ++found;
      break;
    }
  }
  if (found == 0) return "0.0.0";
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

std::string architecture_from_machine(const std::string& machine) {
  if (machine == "x86_64") return "x64";
  if (machine == "i386" || machine == "i686") return "x86";
  if (machine == "aarch64") return "arm64";
  return machine;
}

std::string manufacture_from_text(std::string text) {
  while (!text.empty() && (text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  if (text.size() < 5) return "unknown";
  // "Apple" is looked for first, so a text that names both makers yields "apple".
  if (text.find("Apple") != std::string::npos) return "apple";
  if (text.find("Intel") != std::string::npos) return "intel";
  return "unknown";
}

std::string chipset_names_from_vendors(const std::string& vendor_ids) {
  std::istringstream in(vendor_ids);
  std::string id, names;
  // Extraction splits at white space, so blank lines from unreadable vendor files disappear here.
  while (in >> id) {
    // Base 16 accepts the "0x" prefix, so "0x8086" and "8086" both match. Text that is not a
    // number becomes 0 and falls through to the last case.
    unsigned long vendor = std::strtoul(id.c_str(), nullptr, 16);
    if (vendor == 0x8086) {
      names += "Intel Graphics\n";
    } else if (vendor == 0x106b) {
      names += "Apple GPU\n";
    } else if (vendor == 0x1002) {
      names += "AMD Radeon\n";
    } else if (vendor == 0x10de) {
      names += "NVIDIA\n";
    } else {
      names += "Vendor " + id + "\n";
    }
  }
  return names;
}

std::string get_operating_system_version() {
  utsname name;
  if (uname(&name) != 0) return "0.0.0";
  return version_from_release(name.release);
}

std::string get_operating_system_architecture() {
  utsname name;
  if (uname(&name) != 0) return std::string();
  return architecture_from_machine(name.machine);
}

std::string get_hardware_name() {
  std::string model = first_line("/sys/class/dmi/id/product_name");
  if (model.size() > 255) model.resize(255);
  return model;
}

std::string cpu_manufacture_from_cpuinfo(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0 || line.rfind("vendor_id", 0) == 0) {
      // The first matching line decides, even when its maker is unknown. The whole line is
      // searched, key included: "vendor_id : GenuineIntel" gives "intel", while "vendor_id :
      // AuthenticAMD" gives "unknown".
      return manufacture_from_text(line);
    }
  }
  return "unknown";
}

std::optional<std::string> display_vendor_ids(const std::string& devices) {
  DIR* dir = opendir(devices.c_str());
  // No value means the folder could not be opened; an empty string means it was listed but held no
  // display controller.
  if (dir == nullptr) return std::nullopt;
  std::string vendors;
  while (dirent* entry = readdir(dir)) {
    // Skips "." and "..", along with other names that start with a dot.
    if (entry->d_name[0] == '.') continue;
    const std::string base = devices + "/" + entry->d_name;
    // Display controllers are PCI class 0x03.
    if (first_line(base + "/class").rfind("0x03", 0) != 0) continue;
    vendors += first_line(base + "/vendor") + "\n";
  }
  closedir(dir);
  return vendors;
}

std::string get_cpu_manufacture() {
  // If the file cannot be opened, the first read fails and the result is "unknown".
  std::ifstream in("/proc/cpuinfo");
  return cpu_manufacture_from_cpuinfo(in);
}

std::string get_gpu_manufacture() {
  const std::optional<std::string> vendors = display_vendor_ids("/sys/bus/pci/devices");
  if (!vendors) return std::string();
  // Names without "Apple" or "Intel" in them, such as "AMD Radeon", end as "unknown", and so does
  // an empty adapter list.
  return manufacture_from_text(chipset_names_from_vendors(*vendors));
}

}  // namespace comm_base
}  // namespace rodezi_tekl

char* create_guid(char* buffer) {
  uuid_t uuid;
  uuid_generate_random(uuid);
  // Groups of 4, 2, 2, 2 and 6 bytes become 8, 4, 4, 4 and 12 digits. With four hyphens that is 36
  // characters, and the NUL makes the 37 used below.
  std::string text = md5_comm::MD5::bytesToHexString(uuid, 4) + "-" +
                     md5_comm::MD5::bytesToHexString(uuid + 4, 2) + "-" +
                     md5_comm::MD5::bytesToHexString(uuid + 6, 2) + "-" +
                     md5_comm::MD5::bytesToHexString(uuid + 8, 2) + "-" +
                     md5_comm::MD5::bytesToHexString(uuid + 10, 6);
  std::snprintf(buffer, 37, "%s", text.c_str());
  return buffer;
}

char* uuid_create(char* buffer) { return create_guid(buffer); }
