#pragma once
// The persistent draft box: "DCStorageUtil.gs" in the host's card file cache
// folder holds one JSON object, card id → the draft record's JSON text, and
// "DCStorageUtil.bak" a copy of it after every flush. Several window engines
// may open the same box, so each flush reads the file again, merges its own
// card's entry into what is there, and replaces the file through a temporary
// file and a rename, so that neither another engine's cards nor a torn file
// lose data. A main file that cannot be read is restored from the copy.
#include <qcoro/qcorotask.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/im/card_views/dc_input_widget.h"

class DynamicCardLogic;

class DCBox {
 public:
  explicit DCBox(std::string directory);
  // Reads the main file, else the copy, else starts empty; writes back what it used.
  void open();
  std::optional<std::string> read(const std::string& cardId) const;
  void write(const std::string& cardId, const std::string& text);
  std::string mainPath() const { return directory_ + "/DCStorageUtil.gs"; }
  std::string backupPath() const { return directory_ + "/DCStorageUtil.bak"; }

 private:
  std::optional<nlohmann::ordered_json> readObject(const std::string& path) const;
  void flush();
  std::string directory_;
  nlohmann::ordered_json contents_ = nlohmann::ordered_json::object();
};

class DCStorageUtil {
 public:
  static DCStorageUtil& instance();
  // Opens the box in the host's cache folder once, after moving old box
  // files out of the documents folder.
  QCoro::Task<void> init(DynamicCardLogic& logic);
  void insertOrUpdateDraftContent(const std::optional<DCInputContentTuple>& record);
  std::optional<DCInputContentTuple> queryInputDraftFromStorage(const std::string& cardId);
  bool isOpen() const { return box_.has_value(); }
  void close() { box_.reset(); }
  // Where the box used to live; the platform's documents folder by default.
  static std::function<std::string()>& documentsDirectory();

 private:
  void draftFileMove(const std::string& newDirectory);
  std::optional<DCBox> box_;
};
