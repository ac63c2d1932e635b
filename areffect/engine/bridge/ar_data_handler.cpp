/*
 * Flattens a live frame record into a MapData payload and can deliver such a payload to the bus.
 * parse_data resolves the address through live_handle_data, checks the type and then lets the
 * parse steps write their own keys; the steps share no state beyond the record and the output map.
 * Results are copied by value, while textures and float buffers travel as address text.
 */
#include "areffect/engine/bridge/ar_data_handler.h"

#include <string>

#include "areffect/engine/bridge/ar_bridge.h"

namespace ae {
namespace {

std::string decimal(long long v) { return std::to_string(v); }

}  // namespace

const QzArHandleData* live_handle_data(long long handle) {
  const auto* record = reinterpret_cast<const QzArHandleData*>(static_cast<intptr_t>(handle));
  // Registered as the LiveHandle base, which sits at the record's address.
  const auto* base = static_cast<const LiveHandle<HandleKind::frame_data>*>(record);
  // The address is only compared with the registry here; nothing is read through it until it is
  // known to be live.
  return handle != 0 && is_live_handle(HandleKind::frame_data, base) ? record : nullptr;
}

void ARBaseDataHandler::send_message_with_data(const MapData& payload) {
  // A record that parse_data rejected gives an empty map, so it ends here without using up a
  // message id.
  if (payload.get_size() == 0) return;
  ArBridge* bus = ArBridge::get_instance();
  bus->receive_msg_from_top(1902, bus->get_msg_id(), payload, -1);
}

MapData ARDataHandler::parse_data(long long handle) {
  MapData out;
  const QzArHandleData* record = live_handle_data(handle);
  if (record == nullptr) return out;
  const QzArHandleData& d = *record;
  // Checked before the first key is written, so the result is either empty or has the full set of
  // basic fields.
  if (d.type <= 0) return out;
  set_handle(handle, out);
  parse_type(d, out);
  parse_time_stamp(d, out);
  parse_format(d, out);
  parse_width(d, out);
  parse_height(d, out);
  parse_is_front(d, out);
  parse_orientation(d, out);
  parse_enable_sync(d, out);
  parse_data_size(d, out);
  parse_width_stride(d, out);
  parse_flip(d, out);
  parse_result(d, out);
  parse_texture(d, out);
  parse_float_handle(d, out);
  return out;
}

void ARDataHandler::set_handle(long long handle, MapData& out) {
  // Written as text because an int cell cannot hold a 64-bit address.
  out.put_string("handle", decimal(handle));
}

void ARDataHandler::parse_type(const QzArHandleData& d, MapData& out) { out.put_int("type", d.type); }

void ARDataHandler::parse_time_stamp(const QzArHandleData& d, MapData& out) {
  out.put_string("time_stamp", decimal(d.time_stamp));
}

void ARDataHandler::parse_format(const QzArHandleData& d, MapData& out) {
  out.put_int("format", d.format);
}

void ARDataHandler::parse_width(const QzArHandleData& d, MapData& out) {
  out.put_int("width", d.width);
}

void ARDataHandler::parse_height(const QzArHandleData& d, MapData& out) {
  out.put_int("height", d.height);
}

void ARDataHandler::parse_is_front(const QzArHandleData& d, MapData& out) {
  out.put_int("is_front", d.is_front ? 1 : 0);
}

void ARDataHandler::parse_orientation(const QzArHandleData& d, MapData& out) {
  out.put_int("orientation", d.orientation);
}

void ARDataHandler::parse_enable_sync(const QzArHandleData& d, MapData& out) {
  out.put_int("enable_sync", d.enable_sync ? 1 : 0);
}

void ARDataHandler::parse_data_size(const QzArHandleData& d, MapData& out) {
  out.put_int("data_size", d.data_size);
}

void ARDataHandler::parse_width_stride(const QzArHandleData& d, MapData& out) {
  out.put_int("width_stride", d.width_stride);
}

void ARDataHandler::parse_flip(const QzArHandleData& d, MapData& out) { out.put_int("flip", d.flip); }

void ARDataHandler::parse_result(const QzArHandleData& d, MapData& out) {
  // Without results all three keys are absent, which a reader can tell from a present but empty
  // array.
  if (d.result == nullptr) return;
  out.put_string("result_handle", handle_text(d.result));
  // The values are copied: the record is not kept past this call.
  ArrayData values(MAP_DATA_FLOAT);
  // result must hold at least result_length floats; a length of 0 or below copies none.
  for (int32_t i = 0; i < d.result_length; ++i) values.push_back(d.result[i]);
  out.put_array_data("result_array_data", values);
  out.put_int("result_length", d.result_length);
}

void ARDataHandler::parse_texture(const QzArHandleData& d, MapData& out) {
  if (d.texture_handles.empty()) return;
  ArrayData texts(MAP_DATA_STRING);
  // A null entry becomes "0", which resolve_handle rejects, so the other entries keep their
  // positions.
  for (const auto* t : d.texture_handles) texts.push_back(handle_text(t));
  out.put_array_data("texture_array_data", texts);
  out.put_array_data("texture_handle_list", texts);
}

void ARDataHandler::parse_float_handle(const QzArHandleData& d, MapData& out) {
  if (d.float_data_handles.empty()) return;
  ArrayData texts(MAP_DATA_STRING);
  for (const auto* f : d.float_data_handles) texts.push_back(handle_text(f));
  out.put_array_data("float_handle_list", texts);
}

}  // namespace ae
