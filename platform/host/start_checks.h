#pragma once
// What the dev host checks of its command line and its machine before it
// opens a window, so that a wrong start ends at once with a message that
// says what to do, and what its help says beyond the options.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/window_notice.h"

class QLockFile;

namespace devhost {

// A start the host refuses; the host ends with `exitStatus`: 2 for a wrong
// command line, 1 for what the machine or the build lacks.
class StartError : public std::runtime_error {
 public:
  StartError(const std::string& message, int exitStatus)
      : std::runtime_error(message), exitStatus_(exitStatus) {}
  int exitStatus() const { return exitStatus_; }

 private:
  int exitStatus_;
};

// The languages of the client.
inline constexpr const char* kLanguages[] = {"zh", "en"};

// "zh" or "en" for a --lang value: its language part (before "_" or "-"),
// in any case, so "en_US" and "EN" are English. Throws StartError (2).
std::string languageOf(const std::string& value);

// The route paths the engine program knows, as `program --list-pages`
// prints them. Throws StartError (1) when it gives none.
std::vector<std::string> enginePages(const std::string& program);

// Throws StartError (2), naming the pages, when the route's path is none of
// them (the path: the route up to "?" or "#", percent escapes decoded).
void checkPage(const std::string& route, const std::vector<std::string>& pages);

// A page of the float panel: its name and, for one that its openers always
// give parameters and that cannot be shown without them, their form in short
// and a whole parameter object that shows it (both empty for the others).
struct FloatPage {
  std::string name;
  std::string paramForm;
  std::string paramExample;
  bool operator==(const FloatPage&) const = default;
};

// The pages of the float panel the engine program knows, as
// `program --list-float-pages` prints them: a name a line, then for a page
// that needs parameters a tab, their form, a tab and the example. Throws
// StartError (1) when it gives none.
std::vector<FloatPage> engineFloatPages(const std::string& program);

// Throws StartError (2) when `page` is none of the float pages, naming them,
// or when it needs parameters and `paramGiven` is false, saying what it
// takes with its example.
void checkFloatPage(const std::string& page, bool paramGiven,
                    const std::vector<FloatPage>& floatPages);

// Throws StartError (2), saying how to start it, when the route's path is not
// the float panel's page `panelPage`, where --float shows `floatPage`.
void checkFloatPanelPage(const std::string& floatPage, const std::string& panelPage,
                         const std::string& route);

// Throws StartError (2), saying how to start it, when the route's path is
// none of the pages the scenario `name` plays in.
void checkScenarioPage(const std::string& name, const std::vector<std::string>& scenarioPages,
                       const std::string& route);

// The absolute file a --screenshot value names. Throws StartError: 2 for an
// empty value, 1 for a folder or a file in a folder that does not exist.
std::string screenshotFile(const std::string& value);

// The settle time that VELACORD_SCREENSHOT_SETTLE_MS gives a --screenshot
// run's picture. Throws StartError (2) for a value that is no whole number of
// milliseconds from 1 to the largest.
int screenshotSettleMs();

// True when no window can be seen: no display, or Qt told to draw off screen.
bool headless();

// Holds the data folder for one host at a time. Throws StartError (1)
// naming the other host's process when it is held already; a lock left by
// a host that died is taken over.
class DataFolderLock {
 public:
  explicit DataFolderLock(const std::string& dataFolder);
  ~DataFolderLock();

  // Once the lock is held, what a host of this folder that ended without its
  // clean-up (killed) left is a dead host's: the folders it recorded (its
  // sockets' folder, its boards' message bus and file panels' folders in
  // `temporaryFolder`) are removed, and nothing else: hosts of other data
  // folders may share the temporary folder (the cache's, without --data-dir).
  void removeWhatADeadHostLeft(const std::string& temporaryFolder);
  // Records a folder this host made, for the next start on this data folder
  // to remove should this host not end by itself; the record goes when the
  // lock does. Throws StartError (1) when the record cannot be written.
  void recordFolder(const std::string& folder);

 private:
  std::string recordFile() const;
  std::string dataFolder_;
  std::unique_ptr<QLockFile> lock_;
  // This host's folders, a line each, as the record holds them.
  std::string recorded_;
};

// What to do with a store file that cannot be read; the file stays as it is.
std::string unreadableStoreAdvice(const std::string& file);

// One line for a window whose page failed before it was ready: its engine and
// the page and message of the crash report it sent (the report's JSON text),
// on one line and at most a few hundred characters. With `floatPage` the
// failure is that float page's, shown in the window's float panel.
std::string pageFailureLine(long long engine, const std::string& crashReport,
                            const std::string& floatPage = {});

// The reason a card gave for failing to be built, when `report` (the text of
// an engine's "local_report_others") is its "dynamic_card_exception"; none
// for any other report.
std::optional<std::string> cardFailureOf(const std::string& report);

// The notice the host lays over the first window when its page (query
// left out) has nothing to show without what a scenario brings (a meeting,
// a call): its title, then what to start instead, in English or Chinese;
// empty for the other pages.
std::vector<std::string> startNotice(const std::string& page, bool english);
// The part of the first window that notice lies over: the host's own part
// of the IM window (right of its navigation bar and conversation column,
// below its top bar), the whole window for the others.
WindowNotice::Area startNoticeArea(const std::string& page);
// Whether the notice stays while a scenario plays in the window: no
// scenario fills the host's part of the IM window; the others bring what
// their window lacked.
bool startNoticeOutlivesScenario(const std::string& page);

// The help beyond the options: the pages (or why they are not known), the
// languages and defaults, how route data is passed, the float pages and the
// parameters they take, where data is kept and how to stop.
std::string moreHelp(const std::vector<std::string>& pages, const std::string& pagesUnknownWhy,
                     const std::string& defaultPage, const std::vector<FloatPage>& floatPages = {});

}  // namespace devhost
