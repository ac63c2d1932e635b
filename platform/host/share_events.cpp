/*
 * Answers screen-shot requests with one built-in picture and records what was asked, together with
 * two share commands picked out of the meeting commands. The constructor registers both handlers
 * with WindowEvents, and they write to the Kept lists that the accessors read. The handlers hold
 * only a weak reference to those lists, so they can go on running after this object is gone, and
 * then they still answer and log but record nothing.
 */
#include "platform/host/share_events.h"

#include <cstdio>

#include "platform/host/window_events.h"

namespace devhost {
namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// A 64 × 36 JPEG: an orange square and blue and green bars on dark grey.
constexpr char kTestPictureBase64[] =
    "/9j/4AAQSkZJRgABAQEAYABgAAD/"
    "2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYWICwgIyYnKSopGR8tMC0oMCUoKSj/"
    "2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCj/"
    "wAARCAAkAEADASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/"
    "8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo"
    "0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZmqKjpKWmp6ipqrKztLW2t"
    "7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/"
    "8QAHwEAAwEBAQEBAQEBAQAAAAAAAAECAwQFBgcICQoL/"
    "8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAVYnLRChYkNOEl8RcYGRomJyg"
    "pKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaXmJmaoqOkpaanqKmqsrO0t"
    "ba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwDzDwl4b/4SH7X/"
    "AKX9n8jZ/wAs9+7dn3GOldD/AMK3/wCor/5L/wD2VHwl/wCYr/2y/"
    "wDZ69Cr5jM8zxVDFSp05WSt0XZeR9NluW4avho1Kkbt36vu/M89/wCFb/8AUV/8l/8A7Kj/AIVv/wBRX/yX/wDsq9Corh/"
    "tnG/z/gv8ju/sfB/yfi/8zxjwx4f/ALd+0/6T5Hk7f+We7Oc+49K3f+EA/wCol/5A/wDsqPhh/wAxL/tl/"
    "wCz13VfrGDwdGrRjOcbt36vufkGY5jiaOJlTpyslbouy8jhf+EA/wCol/5A/wDsqwvE/h/+wvs3+k+f527/"
    "AJZ7cYx7n1r1euF+J/8AzDf+2v8A7JRjMHRpUZThGzVur7hl2Y4mtiY06krp36Ls/IsfCX/mK/8AbL/2evQq89+Ev/MV/"
    "wC2X/s9ehV+T5z/AL7P5fkj9fyf/c4fP82FFFFeWemeQeDfC/8Awkn2z/TPs32fZ/yy37t273GPu/rXS/8ACr/+ox/"
    "5Lf8A2dHwa/5jH/bH/wBnr0qvtMXi61Os4xeny7H4zjMZWp1pQhLT5djzX/hV/wD1GP8AyW/+zrmvGXhf/hG/"
    "sf8Apn2n7Rv/AOWWzbt2+5z979K9vrzX4y/"
    "8wf8A7bf+yUYTF1qlZRk9Pl2DB4ytUrRhOWny7HmtFFFe2e4FFFFABRRRQAUUUUAf/9k=";

// The capture types the window asks for; a longer text is not one of them.
constexpr size_t kMaxTypeBytes = 64;

// Drops the oldest item to make room, so a list holds the latest 256: the 257th item pushes out
// the first.
template <typename T>
void keep(std::vector<T>& list, T item) {
  // Testing for equality is enough because items are added to the lists only through here, so the
  // size never passes kMaxKept. The erase moves all later items up, which keeps the list oldest
  // first.
  if (list.size() == ShareEvents::kMaxKept) list.erase(list.begin());
  list.push_back(std::move(item));
}

}  // namespace

// Decodes the same text the responder sends, so the bytes here are those a window gets once it
// decodes "image".
QByteArray ShareEvents::testPicture() {
  return QByteArray::fromBase64(QByteArray(kTestPictureBase64));
}

ShareEvents::ShareEvents(WindowEvents& events) {
  events.setMeetingResponder(
      "get_screen_shot",
      [weak = std::weak_ptr<Kept>(kept_)](EngineId engine,
                                          const EncodableValue& params) -> EncodableValue {
        // Parameters that are no map are treated like a map without a type.
        const auto* map = params.getIf<EncodableMap>();
        const EncodableValue* type = map ? map->find(EncodableValue("type")) : nullptr;
        // The length is checked before the type is logged or kept: 64 bytes pass, 65 get the empty
        // answer below.
        if (!type || !type->is<std::string>() || type->as<std::string>().size() > kMaxTypeBytes) {
          std::fprintf(stderr, "velacord-host: engine %lld get_screen_shot without a type\n",
                       static_cast<long long>(engine));
          return EncodableValue();
        }
        std::fprintf(stderr, "velacord-host: engine %lld screen shot of \"%s\"\n",
                     static_cast<long long>(engine), type->as<std::string>().c_str());
        if (auto kept = weak.lock()) keep(kept->screenShotTypes, type->as<std::string>());
        // The picture is the same for any type asked for; the type only shows in the log and the
        // kept list.
        return EncodableValue(EncodableMap{
            {EncodableValue("image"), EncodableValue(std::string(kTestPictureBase64))}});
      });
  events.addMeetingCommandObserver(
      [weak = std::weak_ptr<Kept>(kept_)](EngineId engine, const std::string& command,
                                          const EncodableValue& params) {
        // The observer is also called for other meeting commands, which are neither logged nor
        // kept.
        if (command != "openAuthNoticeDetail" && command != "lumShareAction") return;
        std::fprintf(stderr, "velacord-host: engine %lld %s\n", static_cast<long long>(engine),
                     command.c_str());
        if (auto kept = weak.lock()) keep(kept->commands, Command{engine, command, params});
      });
}

}  // namespace devhost
