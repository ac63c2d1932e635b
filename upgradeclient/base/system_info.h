// System-information texts that the update client sends as meta parameters, and random
// identifiers. Here the sources are the kernel's: uname, /proc/cpuinfo, the DMI product name
// and the PCI vendor ids of display adapters; the texts keep the forms the server expects.
#ifndef UPGRADECLIENT_BASE_SYSTEM_INFO_H_
#define UPGRADECLIENT_BASE_SYSTEM_INFO_H_

#include <istream>
#include <optional>
#include <string>

namespace rodezi_tekl {
namespace comm_base {

// "major.minor.patch" of the kernel release; "0.0.0" when unknown.
std::string get_operating_system_version();
// "x64", "x86", "arm64", "arm64e", "ppc64", or the machine name unchanged.
std::string get_operating_system_architecture();
// The hardware model; empty when unknown.
std::string get_hardware_name();
// "apple", "intel" or "unknown".
std::string get_cpu_manufacture();
// "apple", "intel" or "unknown"; empty when the adapters cannot be listed.
std::string get_gpu_manufacture();

// The pure steps behind the above, for their sources' raw texts.
std::string version_from_release(const std::string& release);
std::string architecture_from_machine(const std::string& machine);
// "apple" when the text holds "Apple", else "intel" when it holds "Intel", else "unknown";
// trailing tabs and line ends are ignored, texts under five characters are "unknown".
std::string manufacture_from_text(std::string text);
// Chipset names, one a line, for the display adapters' PCI vendor ids.
std::string chipset_names_from_vendors(const std::string& vendor_ids);
// The maker of the first "model name" or "vendor_id" line of a /proc/cpuinfo text; "unknown"
// when there is none.
std::string cpu_manufacture_from_cpuinfo(std::istream& in);
// The vendor ids, one a line, of the display controllers (class 0x03...) among the PCI device
// folders in `devices`, each holding "class" and "vendor"; none when it cannot be listed.
std::optional<std::string> display_vendor_ids(const std::string& devices);

}  // namespace comm_base
}  // namespace rodezi_tekl

// Writes a new random UUID as 36 lower-case characters in the form 8-4-4-4-12 and a NUL into
// `buffer` (at least 37 bytes) and returns it.
char* create_guid(char* buffer);
char* uuid_create(char* buffer);

#endif  // UPGRADECLIENT_BASE_SYSTEM_INFO_H_
