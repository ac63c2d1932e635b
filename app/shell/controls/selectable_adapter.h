#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class RenderSelectableAdapter;

// Makes a view that is not text (a mention chip, an inline image) one
// indivisible unit of the selection area around it, copied as `text`.
struct SelectableAdapter {
  QWidget* child = nullptr;
  std::string text;  // UTF-8
  // The highlight colour; none takes the theme's selection colour.
  std::optional<QColor> selectColor;

  // Places the adapter under `parent`. Inside a selection area that is a
  // `RenderSelectableAdapter` around the child; outside, the child alone.
  QWidget* build(QWidget* parent) const;
};

// The adapter card views use: copies the JSON-info text of `info`, fixed when
// it is constructed.
struct JsonInfoSelectableAdapter : SelectableAdapter {
  JsonInfoSelectableAdapter(QWidget* child, const nlohmann::ordered_json& info,
                            std::optional<QColor> selectColor = std::nullopt);
};
