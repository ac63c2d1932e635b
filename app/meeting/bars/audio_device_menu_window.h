#pragma once
// The speaker and microphone menu ("conf_audio_menu", "conf_speaker_menu"):
// the host's output and input devices with the current ones checked, and
// the way to the settings window's audio tab.
#include <qcoro/qcorotask.h>

#include <QPointer>

#include "app/meeting/bars/device_menu_window.h"

class AudioDeviceMenuWindow : public DeviceMenuPage {
 public:
  static constexpr const char* kLogTag = "AudioDeviceMenuWindow";

  // "mic" and "speaker" are required truth values (FloatMenuArgsError).
  static QWidget* instance(const nlohmann::ordered_json& args);
  AudioDeviceMenuWindow(const nlohmann::ordered_json& args, QWidget* parent = nullptr);

  bool showsMic() const { return mic_; }
  bool showsSpeaker() const { return speaker_; }

 protected:
  void onItemTap(const ConfMenuItem& item) override;
  void onTitleTap() override;

 private:
  static QCoro::Task<> initMenu(QPointer<AudioDeviceMenuWindow> page);
  bool mic_ = true;
  bool speaker_ = true;
};
