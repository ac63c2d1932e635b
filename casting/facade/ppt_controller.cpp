/*
 * Runs fixed AppleScript texts through the scripting service and turns their results into truth
 * values and slide counts. Methods ending in K address Keynote and those ending in P address
 * PowerPoint; the ones without a suffix ask which application applies and then hand over to its
 * method. Starting a show and counting slides are decided by an open document, leaving and
 * stepping by a running show. Since nothing is remembered, one such call can run several scripts
 * in a row: a process check, a document or playing check, then the action.
 */
#include "casting/facade/ppt_controller.h"

#include "casting/facade/bk_log.h"
#include "platform/scripting/apple_script.h"

namespace casting {
namespace ppt_scripts {

// The question goes to System Events because a tell block addressed to Keynote itself can launch
// it. The document and playing checks therefore run only after this one has said yes.
const char* const kIsProcessExistK =
    "tell application \"System Events\"\n    get exists application process \"Keynote\"\nend tell";
const char* const kIsDocumentExistK = "tell application \"Keynote\"\n    exists document 1\nend tell";
// A frozen show counts as not playing, so exit, next and previous then pass over Keynote and ask
// PowerPoint.
const char* const kIsPlayingK = "tell application \"Keynote\"\n    return (not frozen) and playing\nend tell";
const char* const kRunSlideK =
    "tell application \"Keynote\"\n    activate\n    tell document 1\n        start from slide 1\n    end tell\nend tell";
const char* const kRunCurrentSlideK =
    "tell application \"Keynote\"\n    activate\n    tell document 1\n        set currentNumber to slide number of "
    "current slide\n        start from slide currentNumber\n    end tell\nend tell";
// The value of the last statement is the script's result, so a deck of 12 slides standing at the
// third gives {12, 3}. The order matters: it becomes positions [0] and [1] of Counts.
const char* const kCountOfSlidesK =
    "tell application \"Keynote\"\n   set numberOfSlides to count of slides in document 1\n   set currentNumber to "
    "slide number of current slide in document 1\n   set numberRecord to {numberOfSlides, currentNumber}\nend tell";
const char* const kExitSlideK =
    "tell application \"Keynote\"\n    activate\n    tell document 1\n        stop\n    end tell\nend tell";
const char* const kNextSlideK =
    "tell application \"Keynote\"\n    activate\n    tell document 1\n        show next\n    end tell\nend tell";
const char* const kPrevSlideK =
    "tell application \"Keynote\"\n    activate\n    tell document 1\n        show previous\n    end tell\nend tell";
const char* const kIsProcessExistP =
    "tell application \"System Events\"\n    get exists application process \"Microsoft PowerPoint\"\nend tell";
const char* const kIsDocumentExistP =
    "tell application \"Microsoft PowerPoint\"\n    exists active presentation\nend tell";
// The slide show window exists only while a show runs, which makes its existence the test for
// playing.
const char* const kIsPlayingP =
    "tell application \"Microsoft PowerPoint\"\n    exists slide show window of active presentation\nend tell";
// The slide show settings belong to the presentation, so both ends and the range type are written
// before the run; otherwise a range set earlier would still apply.
const char* const kRunSlideP =
    "tell application \"Microsoft PowerPoint\"\n    activate\n    delay 0.2\n    set temp to active presentation's "
    "slide show settings\n    set firstSlideNumber to slide number of first slide of active presentation\n    set "
    "lastSlideNumber to slide number of last slide of active presentation\n    set temp's starting slide to "
    "firstSlideNumber\n    set temp's ending slide to lastSlideNumber\n    set temp's range type to slide show "
    "range\n    run slide show temp\nend tell";
// Begins at the first slide of the selection in the active window and runs to the last slide of
// the deck. It also sets manual advance, which the text that starts from the beginning leaves
// alone.
const char* const kRunCurrentSlideP =
    "tell application \"Microsoft PowerPoint\"\n    activate\n    delay 0.2\n    set temp to active presentation's "
    "slide show settings\n    set firstSlideNumber to slide number of first slide of slide range of selection of "
    "active window\n    set lastSlideNumber to slide number of last slide of active presentation\n    set temp's "
    "starting slide to firstSlideNumber\n    set temp's ending slide to lastSlideNumber\n    set temp's range type "
    "to slide show range\n    set temp's advance mode to slide show advance manual advance\n    run slide show "
    "temp\nend tell";
// The current slide is read from the slide show window, so this text needs a running show, while
// the Keynote one reads the document's current slide. Without that window the script ends in an
// error and the counts stay empty.
const char* const kCountOfSlidesP =
    "tell application \"Microsoft PowerPoint\"\n   set numberOfSlides to (get count of slides of presentation of "
    "document window 1)\n   set currentNumber to slide index of slide of slide show view of slide show window 1\n   "
    "set numberRecord to {numberOfSlides, currentNumber}\nend tell";
const char* const kExitSlideP =
    "tell application \"Microsoft PowerPoint\"\n    activate\n    set temp to slide show view of first slide show "
    "window of active presentation\n    exit slide show temp\nend tell";
const char* const kNextSlideP =
    "tell application \"Microsoft PowerPoint\"\n    activate\n    tell slide show view of slide show window of "
    "active presentation\n        go to next slide\n    end tell\nend tell";
const char* const kPrevSlideP =
    "tell application \"Microsoft PowerPoint\"\n    activate\n    tell slide show view of slide show window of "
    "active presentation\n        go to previous slide\n    end tell\nend tell";

}  // namespace ppt_scripts

using namespace ppt_scripts;

namespace {

// A truth value from a script's result; none when there is no result.
std::optional<bool> truthOf(const std::optional<defaults::Value>& v) {
  // No result stays distinct from false so that callers can log it. A number is true unless 0, and
  // a value that is neither truth value nor number counts as false.
  if (!v) return std::nullopt;
  if (auto b = v->boolean()) return *b;
  return v->isNumber() ? std::optional<bool>(v->intValue() != 0) : std::optional<bool>(false);
}

}  // namespace

BKPPTController& BKPPTController::shared() {
  // The controller is never deleted, so the reference stays valid even while other static objects
  // are destroyed at exit.
  static auto* controller = new BKPPTController();
  return *controller;
}

std::optional<defaults::Value> BKPPTController::executeAppleScript(const std::string& source) {
  scripting::ScriptResult r = scripting::scriptService().run(source);
  if (!r.value) BKLog::system("error: " + r.error);
  return r.value;
}

// A failed Keynote check leaves two log lines, the script's error and this one; the PowerPoint
// check leaves only the error.
bool BKPPTController::isProcessExistK() {
  auto answer = truthOf(executeAppleScript(kIsProcessExistK));
  if (!answer) BKLog::system("executeAppleScript failed");
  return answer.value_or(false);
}

bool BKPPTController::isProcessExistP() { return truthOf(executeAppleScript(kIsProcessExistP)).value_or(false); }

bool BKPPTController::isDocumentExistK() {
  // Returning here keeps the document script from addressing Keynote, and perhaps starting it,
  // when it is not running.
  if (!isProcessExistK()) return false;
  auto answer = truthOf(executeAppleScript(kIsDocumentExistK));
  if (!answer) BKLog::system("executeAppleScript failed");
  return answer.value_or(false);
}

bool BKPPTController::isPlayingK() {
  if (!isProcessExistK()) return false;
  auto answer = truthOf(executeAppleScript(kIsPlayingK));
  if (!answer) BKLog::system("executeAppleScript failed");
  return answer.value_or(false);
}

bool BKPPTController::isDocumentExistP() {
  // The && carries the same guard: the PowerPoint text runs only once the process is known to
  // exist.
  return isProcessExistP() && truthOf(executeAppleScript(kIsDocumentExistP)).value_or(false);
}

bool BKPPTController::isPlayingP() {
  return isProcessExistP() && truthOf(executeAppleScript(kIsPlayingP)).value_or(false);
}

// Success of an action means that its script gave a value, whatever that value is; the value
// itself is not looked at.
bool BKPPTController::runSlideK() { return executeAppleScript(kRunSlideK).has_value(); }
bool BKPPTController::runCurrentSlideK() { return executeAppleScript(kRunCurrentSlideK).has_value(); }
bool BKPPTController::exitSlideK() { return executeAppleScript(kExitSlideK).has_value(); }
bool BKPPTController::nextSlideK() { return executeAppleScript(kNextSlideK).has_value(); }
bool BKPPTController::prevSlideK() { return executeAppleScript(kPrevSlideK).has_value(); }
bool BKPPTController::runSlideP() { return executeAppleScript(kRunSlideP).has_value(); }
bool BKPPTController::runCurrentSlideP() { return executeAppleScript(kRunCurrentSlideP).has_value(); }
bool BKPPTController::exitSlideP() { return executeAppleScript(kExitSlideP).has_value(); }
bool BKPPTController::nextSlideP() { return executeAppleScript(kNextSlideP).has_value(); }
bool BKPPTController::prevSlideP() { return executeAppleScript(kPrevSlideP).has_value(); }

// A null item is left out rather than kept as a gap, so later items move up. Callers have to check
// the size before they read [1].
BKPPTController::Counts BKPPTController::countOfSlidesK() {
  auto list = executeAppleScript(kCountOfSlidesK);
  Counts counts;
  if (!list) {
    BKLog::system("countOfSlidesK failed");
    return counts;
  }
  // A result that is not a list ends like a failure, with empty counts, but without the log line.
  if (auto* items = list->array())
    for (const auto& item : *items)
      if (!item.isNull()) counts.push_back(item.text());
  return counts;
}

BKPPTController::Counts BKPPTController::countOfSlidesP() {
  auto list = executeAppleScript(kCountOfSlidesP);
  Counts counts;
  if (!list) {
    BKLog::system("countOfSlidesP descriptor = nil");
    return counts;
  }
  // Items with empty text are dropped here too, whereas the Keynote count drops only null ones.
  if (auto* items = list->array())
    for (const auto& item : *items)
      if (std::string t = item.isNull() ? "" : item.text(); !t.empty()) counts.push_back(t);
  return counts;
}

bool BKPPTController::isDocumentExist() { return isDocumentExistK() || isDocumentExistP(); }
bool BKPPTController::isPlaying() { return isPlayingK() || isPlayingP(); }

// With documents open in both applications Keynote gets the command, and if its script fails
// PowerPoint is not tried instead.
bool BKPPTController::runSlide() {
  if (isDocumentExistK()) return runSlideK();
  if (isDocumentExistP()) return runSlideP();
  return false;
}

bool BKPPTController::runCurrentSlide() {
  if (isDocumentExistK()) return runCurrentSlideK();
  if (isDocumentExistP()) return runCurrentSlideP();
  return false;
}

// None means that neither application has a document; an empty list means that one was found but
// its count gave nothing.
std::optional<BKPPTController::Counts> BKPPTController::countOfSlides() {
  if (isDocumentExistK()) return countOfSlidesK();
  if (isDocumentExistP()) return countOfSlidesP();
  return std::nullopt;
}

// Goes by the running show, not the open document: with an idle Keynote document and a PowerPoint
// show on screen, the command reaches PowerPoint.
bool BKPPTController::exitSlide() {
  if (isPlayingK()) return exitSlideK();
  if (isPlayingP()) return exitSlideP();
  return false;
}

// With Keynote running but idle and PowerPoint playing, this takes five scripts: two checks for
// each application and the step itself. When nothing plays, no step is sent and the answer is
// false.
bool BKPPTController::nextSlide() {
  if (isPlayingK()) return nextSlideK();
  if (isPlayingP()) return nextSlideP();
  return false;
}

bool BKPPTController::prevSlide() {
  if (isPlayingK()) return prevSlideK();
  if (isPlayingP()) return prevSlideP();
  return false;
}

}  // namespace casting
