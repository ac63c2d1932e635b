/*
 * Asks the host for folders or a save path over the desktop channel, and formats byte counts. Both
 * panel calls send an event name with the same set of parameters, suspend until the host answers,
 * and turn an answer of an unexpected type into an absent result.
 */
#include "app/shell/controls/files_util.h"

#include <nlohmann/json.hpp>

#include "app/shell/desktop_channel_manager.h"

namespace {

using Json = nlohmann::ordered_json;

Json panelParams(const char* fileName) {
  Json p = Json::object();
  p["canCreateDirectories"] = true;
  p["canChooseFiles"] = false;
  p["canChooseDirectories"] = true;
  p["allowsMultipleSelection"] = false;
  p["title"] = "";
  p["message"] = "";
  p["showMode"] = "";
  p["fileName"] = fileName;
  return p;
}

}  // namespace

QCoro::Task<std::optional<std::vector<std::string>>> FilesUtil::openSelectPanel() {
  std::string event = "open_files_select_panel";
  Json params = panelParams("tesmor");
  const channels::EncodableValue answer =
      co_await DesktopChannelManager::instance().sendMessage(std::move(event), std::move(params));
  const auto* list = answer.getIf<channels::EncodableList>();
  if (!list) co_return std::nullopt;
  std::vector<std::string> paths;
  for (const auto& entry : *list) {
    const auto* path = entry.getIf<std::string>();
    // One entry that is no text discards the whole answer, while an empty list gives an empty
    // vector and not an absent result.
    if (!path) co_return std::nullopt;
    paths.push_back(*path);
  }
  co_return paths;
}

QCoro::Task<std::optional<std::string>> FilesUtil::openSavePanel() {
  std::string event = "open_file_save_panel";
  Json params = panelParams("Velacord-RezizOdivi.png");
  const channels::EncodableValue answer =
      co_await DesktopChannelManager::instance().sendMessage(std::move(event), std::move(params));
  const auto* path = answer.getIf<std::string>();
  if (!path) co_return std::nullopt;
  co_return *path;
}

std::string FilesUtil::prettyFileSize(int64_t bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  // In hundredths, wide enough that no count overflows.
  __int128 v = static_cast<__int128>(bytes) * 100;
  int unit = 0;
  // The limit is strict: 1024 bytes stay "1024B", while 1536 become 153600 / 1024 = 150
  // hundredths, "1.50KB". No unit follows TB, so from there the number just grows.
  while (unit < 4 && v > 102400) {
    v /= 1024;
    ++unit;
  }
  // Each division drops its remainder, so sizes are cut off and not rounded. In bytes the fraction
  // is 0, and a negative count stays in bytes.
  const int fraction = static_cast<int>(v % 100);
  const __int128 whole = v / 100;
  std::string digits;
  __int128 rest = whole < 0 ? -whole : whole;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    rest /= 10;
  } while (rest > 0);
  if (whole < 0) digits.insert(digits.begin(), '-');
  if (fraction == 0) return digits + kUnits[unit];
  const char tens = static_cast<char>('0' + fraction / 10);
  const char ones = static_cast<char>('0' + fraction % 10);
  return digits + "." + tens + ones + kUnits[unit];
}
