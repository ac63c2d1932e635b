/*
 * Keeps one draft text per card id in memory and mirrors it to two files on disk. Until init has
 * set box_, inserts are dropped and queries give none. A query reads memory alone, so a draft from
 * another engine shows up here after this engine's next write has read the main file again. Disk
 * errors travel as exceptions inside the box; init and insertOrUpdateDraftContent turn them into
 * log lines.
 */
#include "app/im/cards/dc_storage_util.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/im/cards/card_content_items.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"

using json = nlohmann::ordered_json;

namespace {

constexpr char kTag[] = "DCStorageUtil";

void writeFileAtomically(const std::string& path, const std::string& text) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + path);
  // The result goes unchecked because QSaveFile remembers a write error and makes commit fail,
  // which leaves the old file as it was.
  file.write(text.data(), static_cast<qint64>(text.size()));
  if (!file.commit()) throw std::runtime_error("cannot replace " + path);
}

}  // namespace

DCBox::DCBox(std::string directory) : directory_(std::move(directory)) {}

// Missing, unopenable, malformed and non-object files all give none, so a caller that must tell a
// missing file from a damaged one checks for existence itself, as open does.
std::optional<json> DCBox::readObject(const std::string& path) const {
  QFile file(QString::fromStdString(path));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  try {
    auto value = bounded_json::parseOrThrow<json>(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (value.is_object()) return value;
  } catch (const json::exception&) {
  }
  return std::nullopt;
}

void DCBox::open() {
  if (!QDir().mkpath(QString::fromStdString(directory_))) {
    throw std::runtime_error("cannot create " + directory_);
  }
  // Asked before reading, so that a first run without a main file is not logged as a damaged one.
  const bool mainExists = QFile::exists(QString::fromStdString(mainPath()));
  if (auto main = readObject(mainPath())) {
    contents_ = *main;
    return;
  }
  if (mainExists)
    LogUtil::error(kTag, "DCStorageUtil.gs unreadable, restoring from DCStorageUtil.bak");
  contents_ = readObject(backupPath()).value_or(json::object());
  flush();
}

std::optional<std::string> DCBox::read(const std::string& cardId) const {
  auto found = contents_.find(cardId);
  if (found == contents_.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

void DCBox::write(const std::string& cardId, const std::string& text) {
  // Another engine may have written since our last look: take its cards.
  if (auto current = readObject(mainPath())) {
    contents_ = std::move(*current);
  } else if (auto backup = readObject(backupPath())) {
    // Memory wins over the copy here: with {a: 1} in memory and {a: 0, b: 2} in the copy, the
    // result is {a: 1, b: 2}. A readable main file instead replaces memory whole.
    for (const auto& [k, v] : backup->items()) {
      if (!contents_.contains(k)) contents_[k] = v;
    }
  }
  contents_[cardId] = text;
  flush();
}

void DCBox::flush() {
  const std::string text = bounded_json::dump(contents_);
  // The main file goes first: if that fails, the exception leaves the copy with its last good
  // contents.
  writeFileAtomically(mainPath(), text);
  writeFileAtomically(backupPath(), text);
}

DCStorageUtil& DCStorageUtil::instance() {
  static DCStorageUtil util;
  return util;
}

std::function<std::string()>& DCStorageUtil::documentsDirectory() {
  // The function is handed out by reference, so a caller can assign another one; draftFileMove
  // calls it afresh each time.
  static std::function<std::string()> dir = [] {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  };
  return dir;
}

void DCStorageUtil::draftFileMove(const std::string& newDirectory) {
  const std::string documents = documentsDirectory()();
  try {
    for (const char* name : {"DCStorageUtil.gs", "DCStorageUtil.bak"}) {
      const QString old = QString::fromStdString(documents + "/" + name);
      if (!QFile::exists(old)) continue;
      LogUtil::waring(kTag, std::string(name) + " existsSync document: " + documents +
                                " newFilePath: " + newDirectory);
      if (!QDir().mkpath(QString::fromStdString(newDirectory))) {
        throw std::runtime_error("cannot create " + newDirectory);
      }
      const QString target = QString::fromStdString(newDirectory + "/" + name);
      // QFile::copy refuses to overwrite, so the target has to go first; the file from the
      // documents folder therefore replaces one already in the new folder.
      QFile::remove(target);
      if (!QFile::copy(old, target)) throw std::runtime_error("cannot copy " + old.toStdString());
      // Deleted after the copy succeeded, so a failed copy leaves the old file for a later
      // attempt.
      if (!QFile::remove(old)) throw std::runtime_error("cannot delete " + old.toStdString());
    }
  } catch (const std::exception& e) {
    // The first error ends the loop, but init still goes on to open the box.
    LogUtil::error(kTag, std::string("DCStorageUtil::move error ") + e.what());
  }
}

QCoro::Task<void> DCStorageUtil::init(DynamicCardLogic& logic) {
  if (box_) co_return;
  try {
    const std::string path = co_await DynamicEngineLogic::getInstance().getFileCachePath(logic);
    // Another init may have opened the box while this one was waiting for the path.
    if (box_) co_return;
    // An empty path (the host named no folder) fails the move and the opening.
    draftFileMove(path);
    DCBox box(path);
    box.open();
    // Set after open succeeded, so a failed opening leaves box_ empty and a later init tries
    // again.
    box_ = std::move(box);
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("DCStorageUtil::init ") + e.what());
  }
}

void DCStorageUtil::insertOrUpdateDraftContent(const std::optional<DCInputContentTuple>& record) {
  if (!record || !record->cardId || !box_) return;
  const std::string text = record->toJsonString();
  LogUtil::info(kTag,
                "dcs::insertOrUpdateDraftContent cardId " + *record->cardId + " data " + text);
  try {
    box_->write(*record->cardId, text);
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("DCStorageUtil::write ") + e.what());
  }
}

std::optional<DCInputContentTuple> DCStorageUtil::queryInputDraftFromStorage(
    const std::string& cardId) {
  if (!box_) {
    LogUtil::info(kTag, "dcs::queryInputDraftFromStorage _box is null");
    return std::nullopt;
  }
  const auto text = box_->read(cardId);
  if (!text) {
    LogUtil::info(kTag, "dcs::queryInputDraftFromStorage cardId " + cardId + " data is null");
    return std::nullopt;
  }
  // Reading the box cannot fail, its entries are in memory; an entry that
  // does not parse as a record fails the query.
  const json value = bounded_json::parseOrThrow<json>(*text);
  if (!value.is_object())
    throw CardContentError("stored draft of " + cardId + " is no JSON object");
  // A stored {} counts as no draft, not as a record with empty fields.
  if (value.empty()) {
    LogUtil::info(kTag,
                  "dcs::queryInputDraftFromStorage cardId " + cardId + " map is null " + *text);
    return std::nullopt;
  }
  return DCInputContentTuple::fromMap(value);
}
