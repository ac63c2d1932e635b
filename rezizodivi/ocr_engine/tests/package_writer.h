#pragma once
// Writes recognition resource packages the way a deployment's packer does: the verification
// slot, one slot per entry in order, zero padding to 5000 bytes, then the data back to back.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ocrtest {

struct PackageEntry {
  std::string tag;
  std::string data;
};

inline std::string writePackage(const std::vector<PackageEntry>& entries, const std::string& version = "1.0.0") {
  std::string header(5000, '\0');
  size_t total = 5000;
  for (const auto& e : entries) total += e.data.size();
  auto slot = [&](int k, const std::string& line) { header.replace(size_t(k) * 100, line.size(), line); };
  slot(0, "verify-resource 0 " + std::to_string(total) + " " + version);
  size_t offset = 5000;
  std::string body;
  for (size_t i = 0; i < entries.size() && i < 49; ++i) {
    slot(int(i + 1), entries[i].tag + " " + std::to_string(offset) + " " + std::to_string(entries[i].data.size()));
    offset += entries[i].data.size();
    body += entries[i].data;
  }
  return header + body;
}

// A UTF-16 little-endian text entry with its byte-order mark, as dictionaries and patterns are.
inline std::string utf16Entry(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) {
    out.push_back(char(u & 0xFF));
    out.push_back(char(u >> 8));
  }
  return out;
}

inline bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace ocrtest
