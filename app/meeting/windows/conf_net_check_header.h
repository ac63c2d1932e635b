#pragma once
// The network-check window's sizes in its two modes, shared by the main
// engine that places the window and the page inside it.

struct ConfNetCheckHeader {
  static constexpr double kFullWidth = 306;
  static constexpr double kFullHeight = 309;
  static constexpr double kSimpleWidth = 294;
  static constexpr double kSimpleHeight = 241;
};
