#pragma once
// The host's file panels, answered without a person to pick: the folder
// panel ("open_files_select_panel") gives one folder of the host's own, the
// save panel ("open_file_save_panel") a file of the asked name in it. The
// folder is made in the host's temporary folder (under --data-dir when one is
// given) when the host starts and removed when it ends; its text has no
// trailing separator.
#include <QTemporaryDir>
#include <string>

namespace devhost {

class HostApiService;

class FilePanelEvents {
 public:
  // Used for a save panel without a usable file name.
  static constexpr char kDefaultFileName[] = "Velacord.png";

  // The folder is made in `parent`; the system's temporary folder when empty.
  explicit FilePanelEvents(HostApiService& api, const std::string& parent = {});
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
