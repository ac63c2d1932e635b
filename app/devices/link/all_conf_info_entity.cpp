/*
 * Converts the description of a device's meeting between JSON and structs of optional fields.
 * AllConfInfoEntity is the entry point and hands each half to the entity that knows its keys.
 * Reading picks out the known keys and drops the rest, so a record that is read and written again
 * keeps only what is listed here. The reading and writing lists must name the same keys, as
 * nothing else ties them together.
 */
#include "app/devices/link/all_conf_info_entity.h"

#include "app/devices/link/link_json.h"

namespace device_link {

using namespace link_json;

// The check for an object comes first, because the reads below look up keys in map. The entity is
// filled locally, so a read that throws leaves the caller with no half-filled one.
ConfInfoEntity ConfInfoEntity::fromJson(const Json& map) {
  requireObject(map, "conf_info");
  ConfInfoEntity c;
  c.uid = textAt(map, "uid");
  c.confId = textAt(map, "conf_id");
  c.type = intAt(map, "type");
  c.confClass = textAt(map, "conf_class");
  c.lockConf = intAt(map, "lock_conf");
  // The members are the one nested list here, read and written by helpers of their own.
  c.memberSet = membersAt(map, "member_set");
  c.encrypt = intAt(map, "encrypt");
  c.confConnectTimeStamp = intAt(map, "conf_connect_time_stamp");
  c.recording = intAt(map, "recording");
  c.mediaType = intAt(map, "media_type");
  return c;
}

// Json is an ordered type, so the keys come out in the order of these assignments; moving a line
// changes the text that is written.
Json ConfInfoEntity::toJson() const {
  Json out = Json::object();
  out["uid"] = orNull(uid);
  out["conf_id"] = orNull(confId);
  out["type"] = orNull(type);
  out["conf_class"] = orNull(confClass);
  out["lock_conf"] = orNull(lockConf);
  out["member_set"] = listOrNull(memberSet);
  out["encrypt"] = orNull(encrypt);
  out["conf_connect_time_stamp"] = orNull(confConnectTimeStamp);
  out["recording"] = orNull(recording);
  out["media_type"] = orNull(mediaType);
  return out;
}

ConfMediaEntity ConfMediaEntity::fromJson(const Json& map) {
  requireObject(map, "conf_media");
  ConfMediaEntity m;
  m.audioSize = intAt(map, "audio_size");
  m.autoFocus = intAt(map, "auto_focus");
  m.autoTrace = intAt(map, "auto_trace");
  // These three are read as real numbers, the other numbers as integers. One that does not parse
  // ends the whole read, including that of the enclosing AllConfInfoEntity.
  m.cameraMoveX = realAt(map, "camera_move_x");
  m.cameraMoveY = realAt(map, "camera_move_y");
  m.cameraZoomSize = realAt(map, "camera_zoom_size");
  m.galleryPageIndex = intAt(map, "gallery_page_index");
  m.galleryPageNum = intAt(map, "gallery_page_num");
  m.localMasterId = textAt(map, "local_master_id");
  m.localMasterType = textAt(map, "local_master_type");
  // Text, unlike audio_size, which is an integer; the two cannot be compared without a conversion.
  m.minAudioSize = textAt(map, "min_audio_size");
  m.mode = textAt(map, "mode");
  m.mute = intAt(map, "mute");
  m.realMasterId = textAt(map, "real_master_id");
  m.realMasterType = textAt(map, "real_master_type");
  m.speakerphone = textAt(map, "speakerphone");
  m.supportFeedback = intAt(map, "support_feedback");
  m.videoMute = intAt(map, "video_mute");
  m.hideInfoBar = intAt(map, "hide_info_bar");
  m.enableSyncCastGuide = intAt(map, "enable_sync_cast_guide");
  m.doubleScreen = intAt(map, "double_screen");
  m.batchCallEnableFlag = intAt(map, "batch_call_enable_flag");
  m.batchCallShowTipsThresholdLimit = intAt(map, "batch_call_show_tips_threshold_limit");
  m.disablePtz = intAt(map, "disable_ptz");
  m.showRecordingEntry = intAt(map, "show_recording_entry");
  m.chatPop = intAt(map, "chat_pop");
  return m;
}

// A new field needs a line here and one in fromJson. With only one of them the code still
// compiles, but the value is lost on the way in or out.
Json ConfMediaEntity::toJson() const {
  Json out = Json::object();
  out["audio_size"] = orNull(audioSize);
  out["auto_focus"] = orNull(autoFocus);
  out["auto_trace"] = orNull(autoTrace);
  out["camera_move_x"] = orNull(cameraMoveX);
  out["camera_move_y"] = orNull(cameraMoveY);
  out["camera_zoom_size"] = orNull(cameraZoomSize);
  out["gallery_page_index"] = orNull(galleryPageIndex);
  out["gallery_page_num"] = orNull(galleryPageNum);
  out["local_master_id"] = orNull(localMasterId);
  out["local_master_type"] = orNull(localMasterType);
  out["min_audio_size"] = orNull(minAudioSize);
  out["mode"] = orNull(mode);
  out["mute"] = orNull(mute);
  out["real_master_id"] = orNull(realMasterId);
  out["real_master_type"] = orNull(realMasterType);
  out["speakerphone"] = orNull(speakerphone);
  out["support_feedback"] = orNull(supportFeedback);
  out["video_mute"] = orNull(videoMute);
  out["hide_info_bar"] = orNull(hideInfoBar);
  out["enable_sync_cast_guide"] = orNull(enableSyncCastGuide);
  out["double_screen"] = orNull(doubleScreen);
  out["batch_call_enable_flag"] = orNull(batchCallEnableFlag);
  out["batch_call_show_tips_threshold_limit"] = orNull(batchCallShowTipsThresholdLimit);
  out["disable_ptz"] = orNull(disablePtz);
  out["show_recording_entry"] = orNull(showRecordingEntry);
  out["chat_pop"] = orNull(chatPop);
  return out;
}

AllConfInfoEntity AllConfInfoEntity::fromJson(const Json& map) {
  requireObject(map, "all conference information");
  AllConfInfoEntity a;
  // Each half is read on its own, and a null pointer from objectAt leaves that half empty. A
  // record holding just conf_info thus gives a confInfo and no confMedia, and toJson then writes
  // conf_media as null.
  if (const Json* media = objectAt(map, "conf_media"))
    a.confMedia = ConfMediaEntity::fromJson(*media);
  if (const Json* info = objectAt(map, "conf_info")) a.confInfo = ConfInfoEntity::fromJson(*info);
  return a;
}

Json AllConfInfoEntity::toJson() const {
  Json out = Json::object();
  // A default-built Json is null, not an empty object. That keeps a missing half apart from one
  // that was present with no known keys, which is written as an object with its full set of keys.
  out["conf_media"] = confMedia ? confMedia->toJson() : Json();
  out["conf_info"] = confInfo ? confInfo->toJson() : Json();
  return out;
}

}  // namespace device_link
