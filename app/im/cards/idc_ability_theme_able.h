#pragma once
// Themes and view styles of the card resource folder: "themes/*.json" map a
// theme name to view kind → attribute → raw value → replacement, and
// "views/*.json" configure the look of tag chips. Both are loaded by every
// card build and shared by the cards of one window engine.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class IDCAbilityThemeAble {
 public:
  // The replacement when every level exists and the last is a text; else the value.
  static std::string replaceAttrWithTheme(const std::string& theme, const std::string& viewKind,
                                          const std::string& attrName, const std::string& value);
  static nlohmann::ordered_json& themeMap();
};

class IDCAbilityViewsConfig {
 public:
  // VIEW_STYLE_MAP["ttag"]["style"][name] when it is a text.
  static std::optional<std::string> getConfigAttrValue(const std::string& name);
  static nlohmann::ordered_json& viewStyleMap();
};

// Loading of both maps from `resDir` + "/themes" and "/views"; errors of one
// file are logged and skip that file.
void initStaticThemesMap(const std::optional<std::string>& resDir);
void initStaticStyleMap(const std::optional<std::string>& resDir);
