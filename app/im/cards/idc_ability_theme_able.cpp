/*
 * Fills two shared JSON maps from the card resource folder and answers lookups in them. loadFolder
 * walks a sub-folder and stores each parsed object under its file's base name, so that name
 * becomes the first key of a lookup. The init functions need to run before the lookups: until then
 * replaceAttrWithTheme hands back the raw value and getConfigAttrValue gives none. Loading again
 * adds or replaces entries and removes none.
 */
#include "app/im/cards/idc_ability_theme_able.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr char kTag[] = "DC-DynamicCardEngine";

// Folders are cut off before the dot is sought, so a dot in a folder name does not count as an
// extension. Only the last extension goes: "themes/dark.v2.json" gives "dark.v2". A name without a
// dot throws, which loadFolder catches, skipping that file.
std::string baseName(const std::string& path) {
  std::string name = path;
  if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  if (auto back = name.rfind('\\'); back != std::string::npos) name = name.substr(back + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) throw std::invalid_argument("no extension in " + path);
  return name.substr(0, dot);
}

void loadFolder(const std::optional<std::string>& resDir, const char* sub, const char* prefix,
                nlohmann::ordered_json& into) {
  if (!resDir || resDir->empty()) {
    LogUtil::error(kTag, "initStaticStyleMap resDir is empty");
    return;
  }
  const QString folder = QString::fromStdString(*resDir + sub);
  if (!QFileInfo(folder).isDir()) {
    LogUtil::error(kTag, std::string(prefix) + "no folder " + folder.toStdString());
    return;
  }
  // Every entry, sub-folders too, in the order the folder lists them: of
  // files with one base name the one listed last wins.
  std::vector<std::pair<QString, bool>> entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    entries.emplace_back(path, it.fileInfo().isFile());
  }
  if (entries.empty()) {
    LogUtil::error(kTag, "initStaticStyleMap files is empty");
    return;
  }
  for (const auto& [path, isFile] : entries) {
    if (!isFile) continue;
    // The try sits inside the loop, so after a failing file the next one is still read.
    try {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read");
      const QByteArray bytes = file.readAll();
      if (bytes.isEmpty()) continue;
      const std::string key = baseName(path.toStdString());
      auto value = bounded_json::parseOrThrow<nlohmann::ordered_json>(
          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
      if (!value.is_object()) throw std::runtime_error("not a JSON object");
      // Reached only after the checks, so a failing file leaves an earlier value of this key in
      // place.
      into[key] = std::move(value);
    } catch (const std::exception& e) {
      LogUtil::error(kTag, std::string(prefix) + path.toStdString() + ": " + e.what());
    }
  }
}

}  // namespace

nlohmann::ordered_json& IDCAbilityThemeAble::themeMap() {
  static nlohmann::ordered_json map = nlohmann::ordered_json::object();
  return map;
}

nlohmann::ordered_json& IDCAbilityViewsConfig::viewStyleMap() {
  static nlohmann::ordered_json map = nlohmann::ordered_json::object();
  return map;
}

std::string IDCAbilityThemeAble::replaceAttrWithTheme(const std::string& theme,
                                                      const std::string& viewKind,
                                                      const std::string& attrName,
                                                      const std::string& value) {
  const auto& map = themeMap();
  const nlohmann::ordered_json* level = &map;
  // With {"dark": {"text": {"color": {"#000": "#fff"}}}} the keys dark, text, color, #000 lead to
  // "#fff"; with #111 the last step finds nothing and #111 itself comes back.
  for (const std::string* key : {&theme, &viewKind, &attrName, &value}) {
    if (!level->is_object()) return value;
    auto found = level->find(*key);
    if (found == level->end()) return value;
    level = &*found;
  }
  return level->is_string() ? level->get<std::string>() : value;
}

std::optional<std::string> IDCAbilityViewsConfig::getConfigAttrValue(const std::string& name) {
  const auto& map = viewStyleMap();
  // This key exists once loadFolder has read a file whose base name is ttag.
  auto ttag = map.find("ttag");
  if (ttag == map.end() || !ttag->is_object()) return std::nullopt;
  auto style = ttag->find("style");
  if (style == ttag->end() || !style->is_object()) return std::nullopt;
  auto value = style->find(name);
  if (value == style->end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

void initStaticThemesMap(const std::optional<std::string>& resDir) {
  loadFolder(resDir, "/themes", "initStaticThemesMap:", IDCAbilityThemeAble::themeMap());
  // The size counts entries of earlier loads too.
  LogUtil::waring(kTag, "initStaticStyleMap THEME_MAP size " +
                            std::to_string(IDCAbilityThemeAble::themeMap().size()));
}

void initStaticStyleMap(const std::optional<std::string>& resDir) {
  loadFolder(resDir, "/views", "initStaticStyleMap:", IDCAbilityViewsConfig::viewStyleMap());
}
