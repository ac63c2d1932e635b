#pragma once
// The lower half of the entrance page: three tiles with what the linked room
// device can do now (start a meeting, an encrypted one, join one, cast). The
// function-list model decides which exist and which are enabled; a click on
// an enabled tile hands its function to the page.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/devices/models/base_view_model.h"
#include "app/devices/models/func_list_model.h"

namespace device_link {

class SmartDeviceConnViewModel;

class SmartDeviceEntranceFunAera : public QWidget {
 public:
  static constexpr int kTileWidth = 216;
  static constexpr int kTileHeight = 160;
  static constexpr int kTileGap = 12;
  // The hairline of the two-function tile, from its top.
  static constexpr int kSplit = 100;

  // What one tile shows.
  struct TileLook {
    QString name;
    QString hint;
    // Only on a two-function tile: the second function's name.
    QString secondName;
    QString icon;
    QColor tint;
    bool enabled = false;
  };

  // One text of a tile as drawn: its lines (wrapped at the tile's width less
  // its edges, at most two, the second cut with an ellipsis) in `box`, tile
  // coordinates. A hint keeps its bottom 24 above the tile's and its name
  // sits above it, 49 above the bottom over a one-line hint; the lower name
  // of a two-function tile hangs 14 below the hairline.
  struct TileText {
    QStringList lines;
    QRect box;
    int pixelSize = 0;
    bool hint = false;
  };
  static std::vector<TileText> tileTexts(const TileLook& look, bool twoFunc, const QFont& base);

  using FuncTap = std::function<void(const QeTvFuncEntity& entry)>;
  SmartDeviceEntranceFunAera(FuncListModel& funcList, SmartDeviceConnViewModel& conn,
                             FuncTap onFuncTap, QWidget* parent = nullptr);
  ~SmartDeviceEntranceFunAera() override;

  static QString getFuncName(int64_t id);
  static QString getFuncTipsName(int64_t id);
  static TileLook tileLook(const QeTvFuncEntity& entry, bool twoFunc);

  // Hands an enabled entry to the page; a disabled one does nothing.
  void _handleMainFuncTap(const QeTvFuncEntity& entry);

  // The tiles as shown, left to right.
  const std::vector<QWidget*>& tiles() const { return tiles_; }
  const TileLook& look(size_t tile) const { return looks_.at(tile); }

 private:
  void _buildFunctionArea();

  FuncListModel& funcList_;
  SmartDeviceConnViewModel& conn_;
  FuncTap onFuncTap_;
  BaseViewModel::ListenerId funcListener_ = 0;
  BaseViewModel::ListenerId connListener_ = 0;
  QWidget* row_ = nullptr;
  std::vector<QWidget*> tiles_;
  std::vector<TileLook> looks_;
};

}  // namespace device_link
