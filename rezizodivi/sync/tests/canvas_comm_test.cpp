// The canvas messages on the wire, against hand-computed bytes.
#include <gtest/gtest.h>

#include <string>

#include "rezizodivi/sync/canvas_comm.pb.h"

namespace {

// Takes ints so that values above 0x7F can stand in the braces; a list of char would reject them
// as narrowing. Each value is cut to one byte.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(char(v));
  return s;
}

// A tag byte is the field number times eight plus the wire type: 0x0A is field 1 with a length,
// 0x10 is field 2 as a varint. An empty canvas_id that was set is still written, as length 0, and
// still counts as present after parsing.
TEST(CanvasCommTest, AReleaseOfNoBoardIsFourBytes) {
  canvas_comm::Canvas c;
  c.set_canvas_id("");
  c.set_type(canvas_comm::CANVAS_TYPE_RELEASE);
  EXPECT_EQ(c.SerializeAsString(), bytes({0x0A, 0x00, 0x10, 0x05}));
  canvas_comm::Canvas back;
  const std::string wire = bytes({0x0A, 0x00, 0x10, 0x05});
  ASSERT_TRUE(back.ParseFromArray(wire.data(), int(wire.size())));
  EXPECT_TRUE(back.has_canvas_id());
  EXPECT_EQ(back.type(), canvas_comm::CANVAS_TYPE_RELEASE);
  EXPECT_EQ(c.GetTypeName(), "canvas_comm.Canvas");
  EXPECT_EQ(canvas_comm::Svg().GetTypeName(), "canvas_comm.Svg");
  EXPECT_EQ(canvas_comm::ConfInfo().GetTypeName(), "canvas_comm.ConfInfo");
}

// The second item's length 0x0E is 2 bytes of op, 3 of id, 3 of ts and 6 of data. The ts 300 is
// split into groups of seven bits, lowest first: 0x2C with the continuation bit gives 0xAC, then
// 300 >> 7 gives 0x02.
TEST(CanvasCommTest, FieldsGoInNumberOrderWithTheirTags) {
  canvas_comm::Canvas c;
  c.set_type(canvas_comm::CANVAS_TYPE_SVG);  // set before the id: the order is the numbers'
  c.set_canvas_id("b");
  auto* req = c.add_svg();
  req->set_op(canvas_comm::SVG_OP_REQ);
  req->set_id("e");
  auto* full = c.add_svg();
  full->set_data("<g/>");
  full->set_ts(300);
  full->set_id("f");
  full->set_op(canvas_comm::SVG_OP_DRAW_FULL);
  EXPECT_EQ(c.SerializeAsString(),
            bytes({0x0A, 0x01, 'b', 0x10, 0x02,                      // canvas_id, type
                   0x1A, 0x05, 0x08, 0x07, 0x12, 0x01, 'e',          // SVG_OP_REQ: op and id only
                   0x1A, 0x0E, 0x08, 0x03, 0x12, 0x01, 'f', 0x18, 0xAC, 0x02,  // op, id, ts 300
                   0x22, 0x04, '<', 'g', '/', '>'}));                // data
}

// A negative value is sign-extended to 64 bits before it is written, and 64 bits in groups of
// seven need ten bytes. With the tag 0x20 that makes 11, plus 6 for the three fields before it:
// the length 0x11.
TEST(CanvasCommTest, ANegativeDeviceTypeTakesTenBytesAndReadsBack) {
  canvas_comm::Canvas c;
  c.set_canvas_id("");
  c.set_type(canvas_comm::CANVAS_TYPE_INIT);
  auto* info = c.mutable_conf_info();
  info->set_room_id(1);
  info->set_conf_user_id("");
  info->set_user_id("");
  info->set_dev_type(-1);
  const std::string wire = c.SerializeAsString();
  EXPECT_EQ(wire, bytes({0x0A, 0x00, 0x10, 0x01, 0x22, 0x11, 0x08, 0x01, 0x12, 0x00, 0x1A, 0x00, 0x20,
                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  canvas_comm::Canvas back;
  ASSERT_TRUE(back.ParseFromString(wire));
  EXPECT_EQ(back.conf_info().dev_type(), -1);
}

// An enum number outside the known ones is set aside as an unknown field, so "type 6" and "op 9"
// fail just as a missing required field does. The string case announces five bytes where three
// follow; 0x82 promises another varint byte that never comes.
TEST(CanvasCommTest, IncompleteOrUnknownValuesRejectTheWholeCanvas) {
  struct Case {
    const char* what;
    std::string wire;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"no items", bytes({0x0A, 0x01, 'b', 0x10, 0x02}), true},
      {"fields in another order", bytes({0x10, 0x02, 0x0A, 0x01, 'b'}), true},
      {"no canvas_id", bytes({0x10, 0x05}), false},
      {"no type", bytes({0x0A, 0x00}), false},
      {"type 6", bytes({0x0A, 0x00, 0x10, 0x06}), false},
      {"op 9", bytes({0x0A, 0x00, 0x10, 0x02, 0x1A, 0x02, 0x08, 0x09}), false},
      {"no op", bytes({0x0A, 0x00, 0x10, 0x02, 0x1A, 0x02, 0x12, 0x00}), false},
      {"conf_info without user_id", bytes({0x0A, 0x00, 0x10, 0x01, 0x22, 0x04, 0x08, 0x01, 0x12, 0x00}), false},
      {"cut in a string", bytes({0x0A, 0x05, 'b', 0x10, 0x02}), false},
      {"cut in a varint", bytes({0x0A, 0x00, 0x10, 0x82}), false},
  };
  for (const auto& c : cases) {
    canvas_comm::Canvas canvas;
    EXPECT_EQ(canvas.ParseFromArray(c.wire.data(), int(c.wire.size())), c.valid) << c.what;
  }
}

// Unknown fields are written after the known ones of their own message. The input already has them
// last, in the item as well as in the canvas, which is why the bytes can be compared whole.
TEST(CanvasCommTest, UnknownFieldsSurviveAParseAndASerialisation) {
  const std::string wire = bytes({0x0A, 0x00, 0x10, 0x02,
                                  0x1A, 0x04, 0x08, 0x02, 0x40, 0x07,  // Svg with unknown 8
                                  0x48, 0x2A,                                // unknown varint 9
                                  0x7A, 0x02, 'h', 'i'});                    // unknown string 15
  canvas_comm::Canvas c;
  ASSERT_TRUE(c.ParseFromString(wire));
  EXPECT_EQ(c.svg(0).op(), canvas_comm::SVG_OP_DRAW_SUBSTITUTION);
  EXPECT_EQ(c.SerializeAsString(), wire);
}

}  // namespace
