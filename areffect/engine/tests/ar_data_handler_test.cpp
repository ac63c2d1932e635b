/*
 * Checks the path from a native frame record to script data. A QzArHandleData goes in as its
 * address in an integer, parse_data copies its fields into a MapData, and send_message_with_data
 * delivers that on the shared bus. Pointers travel in the payload as text, and the handle registry
 * turns such text back into a pointer only while the object is alive and of the kind asked for.
 */
#include "areffect/engine/bridge/ar_data_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "areffect/engine/bridge/ar_bridge.h"

namespace {

using ae::MapData;

// The number is just the address, so the record has to stay alive while parse_data reads it.
long long handle_of(const QzArHandleData& d) {
  return static_cast<long long>(reinterpret_cast<intptr_t>(&d));
}

TEST(DataHandlerTest, ARecordWithoutResultsGivesTheHandleAndElevenScalars) {
  QzArHandleData d;
  d.type = 1;
  // This is 2^53 + 1; a double would round it to 9007199254740992.
  d.time_stamp = 9007199254740993;  // beyond a double's integers: kept exact as text
  d.format = 4;
  d.width = 1280;
  d.height = 720;
  d.is_front = true;
  d.orientation = 90;
  d.enable_sync = true;
  d.data_size = 1382400;
  d.width_stride = 1280;
  d.flip = 1;
  d.face_handle = 1234;
  ae::ARDataHandler h;
  const MapData m = h.parse_data(handle_of(d));
  // The handle plus eleven scalars. The face_handle set above is not among them, as the last check
  // shows.
  EXPECT_EQ(m.get_size(), 12);
  EXPECT_EQ(m.get_string("handle"), std::to_string(handle_of(d)));
  EXPECT_EQ(*m.get_int("type"), 1);
  EXPECT_EQ(m.get_string("time_stamp"), "9007199254740993");
  EXPECT_EQ(*m.get_int("format"), 4);
  EXPECT_EQ(*m.get_int("width"), 1280);
  EXPECT_EQ(*m.get_int("height"), 720);
  EXPECT_EQ(*m.get_int("is_front"), 1);
  EXPECT_EQ(*m.get_int("orientation"), 90);
  EXPECT_EQ(*m.get_int("enable_sync"), 1);
  EXPECT_EQ(*m.get_int("data_size"), 1382400);
  EXPECT_EQ(*m.get_int("width_stride"), 1280);
  EXPECT_EQ(*m.get_int("flip"), 1);
  EXPECT_EQ(m.get_int("face_handle"), nullptr);
}

TEST(DataHandlerTest, ZeroHandlesAndUntypedRecordsGiveNothing) {
  ae::ARDataHandler h;
  EXPECT_EQ(h.parse_data(0).get_size(), 0);
  // A type of zero or below makes the whole result empty, even though width is set.
  for (int type : {0, -3}) {
    QzArHandleData d;
    d.type = type;
    d.width = 5;
    EXPECT_EQ(h.parse_data(handle_of(d)).get_size(), 0) << type;
  }
}

TEST(DataHandlerTest, ResultsAndHandleListsAreCopiedOut) {
  float values[3] = {0.5f, -1.0f, 2.0f};
  auto tex = std::make_unique<QzArHandleData::TextureHandle>();
  auto fl1 = std::make_unique<QzArHandleData::FloatDataHandle>();
  auto fl2 = std::make_unique<QzArHandleData::FloatDataHandle>();
  QzArHandleData d;
  d.type = 2;
  d.result = values;
  d.result_length = 3;
  d.texture_handles = {tex.get()};
  d.float_data_handles = {fl1.get(), fl2.get()};
  ae::ARDataHandler h;
  const MapData m = h.parse_data(handle_of(d));
  // The payload carries the results twice: as the address in text form and as an array of copied
  // floats.
  EXPECT_EQ(m.get_string("result_handle"), ae::handle_text(values));
  ae::ArrayData* result = m.get_array_data("result_array_data");
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->get_size(), 3);
  EXPECT_EQ(*result->get_float(1), -1.0f);
  values[1] = 99;  // the payload holds its own copy
  EXPECT_EQ(*result->get_float(1), -1.0f);
  EXPECT_EQ(*m.get_int("result_length"), 3);
  // The same texture list is stored under two keys, so a change to one has to be made to the other
  // as well.
  for (const char* key : {"texture_array_data", "texture_handle_list"}) {
    ae::ArrayData* list = m.get_array_data(key);
    ASSERT_NE(list, nullptr) << key;
    ASSERT_EQ(list->get_size(), 1);
    EXPECT_EQ(list->get_string(0), ae::handle_text(tex.get()));
  }
  ae::ArrayData* floats = m.get_array_data("float_handle_list");
  ASSERT_NE(floats, nullptr);
  ASSERT_EQ(floats->get_size(), 2);
  EXPECT_EQ(floats->get_string(1), ae::handle_text(fl2.get()));
  // Twelve basic entries, three for the result (handle, array, length) and three for the lists
  // (textures under two keys, floats under one).
  EXPECT_EQ(m.get_size(), 12 + 3 + 3);

  // A result pointer with length 0 (or below) gives an empty array.
  d.result_length = 0;
  d.texture_handles.clear();
  d.float_data_handles.clear();
  const MapData empty = h.parse_data(handle_of(d));
  ASSERT_NE(empty.get_array_data("result_array_data"), nullptr);
  EXPECT_EQ(empty.get_array_data("result_array_data")->get_size(), 0);
  EXPECT_EQ(*empty.get_int("result_length"), 0);
  // An empty handle list leaves its key out, unlike a result of length 0, which still gives an
  // empty array.
  EXPECT_EQ(empty.get_array_data("texture_array_data"), nullptr);
  d.result_length = -4;
  EXPECT_EQ(h.parse_data(handle_of(d)).get_array_data("result_array_data")->get_size(), 0);
}

TEST(DataHandlerTest, SendsNonEmptyPayloadsDownAs1902) {
  ae::ArBridge* bus = ae::ArBridge::get_instance();
  int calls = 0;
  int seen_type = 0;
  // Registered on the shared bus, which the data handler sends through. The lambda refers to
  // locals, so it is removed at the end of the test.
  const int id = bus->register_msg_handler(1902, [&](int type, int, const MapData& p) {
    ++calls;
    seen_type = type;
    EXPECT_EQ(p.get_string("k"), "v");
  });
  ae::ARDataHandler h;
  // An empty payload is dropped before it reaches the bus.
  h.send_message_with_data(MapData());
  EXPECT_EQ(calls, 0);
  MapData m;
  m.put_string("k", "v");
  h.send_message_with_data(m);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen_type, 1902);
  bus->remove_msg_handler(id);
}

TEST(HandleRegistryTest, OnlyLiveRecordsOfTheAskedKindResolve) {
  auto tex = std::make_unique<QzArHandleData::TextureHandle>();
  // Kept as text now, because the object is freed further down and its old number is then looked
  // up again.
  const std::string text = ae::handle_text(tex.get());
  EXPECT_EQ(ae::resolve_handle_as<QzArHandleData::TextureHandle>(ae::HandleKind::texture, text),
            tex.get());
  // A live object asked for under the wrong kind gives null, so a texture cannot be taken for
  // float data.
  EXPECT_EQ(ae::resolve_handle(ae::HandleKind::float_data, text), nullptr);
  // The whole text has to be a nonzero number: trailing letters, a leading blank and a value too
  // large for an address all give null.
  for (const char* bad : {"", "0", "abc", "12x", " 12", "99999999999999999999999"}) {
    EXPECT_EQ(ae::resolve_handle(ae::HandleKind::texture, bad), nullptr) << bad;
  }
  int stray = 0;
  // A valid address is not enough; the object behind it has to be registered.
  EXPECT_EQ(ae::resolve_handle(ae::HandleKind::texture, ae::handle_text(&stray)), nullptr);
  // Copying registers the copy under its own address, so handles made by copying resolve too.
  QzArHandleData::TextureHandle copy = *tex;
  EXPECT_NE(ae::resolve_handle(ae::HandleKind::texture, ae::handle_text(&copy)), nullptr);
  tex.reset();  // freed: the old number names nothing any more
  EXPECT_EQ(ae::resolve_handle(ae::HandleKind::texture, text), nullptr);
}

}  // namespace
