#pragma once
// The parameters of a new native window, as the multi-window plugin reads
// them: every record becomes a map in field order, without absent entries.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"

class QRectF;

struct SizeParam {
  std::optional<double> width;
  std::optional<double> height;
  channels::EncodableMap toJson() const;
};

struct PositionParam {
  std::optional<double> left;
  std::optional<double> top;
  channels::EncodableMap toJson() const;
};

// macOS window options.
struct MacParam {
  std::optional<bool> isPanel;
  std::optional<int64_t> level;
  std::optional<bool> utility;
  std::optional<bool> hasTitle;
  std::optional<bool> sharingType;
  std::optional<int64_t> mouseTrackingMode;
  std::optional<bool> hasShadow;
  channels::EncodableMap toJson() const;
};

// Windows options.
struct WinParam {
  std::optional<int64_t> windowOrder;
  std::optional<bool> transparent;
  std::optional<int64_t> windowFilter;
  channels::EncodableMap toJson() const;
};

struct MultiWindowParam {
  std::optional<std::string> routeName;
  std::optional<std::string> title;
  std::optional<bool> borderless;
  std::optional<bool> releaseWhenClose;
  std::optional<bool> hideWhenDeactive;
  std::optional<double> cornerRadius;
  std::optional<bool> movable;
  std::optional<bool> resizable;
  std::optional<bool> showCloseBtn;
  std::optional<bool> showMinBtn;
  std::optional<bool> showZoomBtn;
  std::optional<SizeParam> minSize;
  std::optional<SizeParam> size;
  std::optional<PositionParam> position;
  std::optional<MacParam> mac;
  std::optional<WinParam> win;
  channels::EncodableMap toJson() const;
};

// A fixed-size panel floating over the meeting at `frame`: no title bar,
// buttons or shadow, level 24, movable, released once closed; the mac
// "action" flag is `shareAction`. The caller adds its "win" options.
nlohmann::ordered_json floatingPanelOptions(const std::string& routeName, const QRectF& frame,
                                            bool shareAction);
