#pragma once
// The host's file panels, answered without a person to pick: the folder
// panel ("open_files_select_panel") gives one folder of the host's own, the
// save panel ("open_file_save_panel") a file of the asked name in it. The
// folder is made when the host starts and removed when it ends; its text has
// no trailing separator.
#include <QTemporaryDir>
#include <string>

namespace devhost {

class HostApiService;

class FilePanelEvents {
 public:
  // Used for a save panel without a usable file name.
  static constexpr char kDefaultFileName[] = "Velacord.png";

  explicit FilePanelEvents(HostApiService& api);
  ~FilePanelEvents();

  std::string folder() const;
  // The file the save panel gives for `asked`: only its last component
  // counts, so no name leads out of the folder.
  std::string saveTarget(const std::string& asked) const;

 private:
  HostApiService& api_;
  QTemporaryDir folder_;
};

}  // namespace devhost
