/*
 * Answers both file panel events out of one temporary directory, so an engine gets a path back at
 * once with no dialog shown. The constructor registers the two handlers and the destructor clears
 * them, which means the api has to outlive this object. Paths are handed out as text and no file
 * is created here.
 */
#include "platform/host/file_panel_events.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "platform/host/host_api_service.h"

namespace devhost {

FilePanelEvents::FilePanelEvents(HostApiService& api, const std::string& parent)
    : api_(api),
      folder_((parent.empty() ? QDir::tempPath() : QString::fromStdString(parent)) +
              QStringLiteral("/velacord-host-files-XXXXXX")) {
  if (folder_.isValid())
    std::fprintf(stderr, "velacord-host: the file panels pick %s\n", folder().c_str());
  api_.setEventHandler("open_files_select_panel", [this](EngineId, const Front2NAMessage&,
                                                          HostApiService::Completion done) {
    // A directory that could not be made stays invalid for the object's life, so each request is
    // refused rather than given an unusable path.
    if (!folder_.isValid()) {
      done({}, HostApiError{"no_folder", "the host has no folder to give", {}});
      return;
    }
    done(channels::EncodableValue(channels::EncodableList{channels::EncodableValue(folder())}),
         std::nullopt);
  });
  api_.setEventHandler("open_file_save_panel", [this](EngineId, const Front2NAMessage& m,
                                                       HostApiService::Completion done) {
    if (!folder_.isValid()) {
      done({}, HostApiError{"no_folder", "the host has no folder to give", {}});
      return;
    }
    // Missing or broken JSON becomes an empty object and a fileName that is no text an empty
    // string, so both end at the default name.
    const QJsonObject p =
        QJsonDocument::fromJson(QByteArray::fromStdString(m.params.value_or(""))).object();
    done(channels::EncodableValue(saveTarget(p.value(QStringLiteral("fileName")).toString().toStdString())),
         std::nullopt);
  });
}

FilePanelEvents::~FilePanelEvents() {
  api_.setEventHandler("open_files_select_panel", nullptr);
  api_.setEventHandler("open_file_save_panel", nullptr);
}

std::string FilePanelEvents::folder() const {
  // QTemporaryDir gives a clean absolute path; cleanPath keeps it without a
  // trailing separator whatever the temp folder's setting says.
  return QDir::cleanPath(folder_.path()).toStdString();
}

std::string FilePanelEvents::saveTarget(const std::string& asked) const {
  QString name = QFileInfo(QString::fromStdString(asked)).fileName();
  // "a/b/x.png" leaves "x.png", while "dir/" leaves nothing; "." and ".." would name the folder
  // itself or its parent.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    name = QString::fromLatin1(kDefaultFileName);
  return folder() + "/" + name.toStdString();
}

}  // namespace devhost
