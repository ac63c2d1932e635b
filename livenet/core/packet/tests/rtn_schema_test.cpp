#include <gtest/gtest.h>

#include "livenet/core/packet/rtn.pb.h"

namespace rtn {
namespace {

TEST(RtnSchemaTest, TypeNames) {
  EXPECT_EQ(SessionControl().GetTypeName(), "rtn.SessionControl");
  EXPECT_EQ(RtnMsg().GetTypeName(), "rtn.RtnMsg");
}

TEST(RtnSchemaTest, RequiredHopIdInsideRouteCtrl) {
  RouteCtrl ctrl;
  Route* route = ctrl.add_routes();
  route->set_policy(COST);
  route->set_src(1);
  route->set_dst(2);
  route->add_next();  // no id
  const std::string bytes = ctrl.SerializePartialAsString();
  RouteCtrl parsed;
  EXPECT_FALSE(parsed.ParseFromString(bytes));
  route->mutable_next(0)->set_id(5);
  ASSERT_TRUE(parsed.ParseFromString(ctrl.SerializeAsString()));
  EXPECT_EQ(parsed.routes(0).priority(), 0u);
  EXPECT_FALSE(parsed.routes(0).has_prev());
}

TEST(RtnSchemaTest, RepeatedIdsPackedOrNot) {
  // Field 1 of RouteCtrlNotify: unpacked tags, then one packed run of the same values.
  const std::string unpacked("\x08\x05\x08\x96\x01", 5);
  const std::string packed("\x0a\x03\x05\x96\x01", 5);
  RouteCtrlNotify a;
  RouteCtrlNotify b;
  ASSERT_TRUE(a.ParseFromString(unpacked));
  ASSERT_TRUE(b.ParseFromString(packed));
  ASSERT_EQ(a.session_ids_size(), 2);
  EXPECT_EQ(a.session_ids(1), 150u);
  EXPECT_EQ(b.session_ids_size(), 2);
  EXPECT_EQ(b.session_ids(1), 150u);
  // Written back one tag per value.
  EXPECT_EQ(b.SerializeAsString(), unpacked);
}

TEST(RtnSchemaTest, EnumOutOfRangeIsUnknownAndKept) {
  // Envelope with type 25: the value lands in the unknown fields.
  std::string bytes("\x0a\x02\x08\x01\x10\x19\x1a\x01t", 9);
  RtnMsg msg;
  EXPECT_FALSE(msg.ParseFromString(bytes));
  EXPECT_TRUE(msg.ParsePartialFromString(bytes));
  EXPECT_FALSE(msg.has_type());
  EXPECT_NE(msg.SerializePartialAsString().find(std::string("\x10\x19", 2)), std::string::npos);
  // Direction out of range fails a SessionControl.
  SessionControl control;
  EXPECT_FALSE(control.ParseFromString(std::string("\x08\x02\x10\x01\x18\x01", 6)));
  EXPECT_TRUE(control.ParseFromString(std::string("\x08\x01\x10\x01\x18\x07", 6)));
  EXPECT_EQ(control.op(), 7u);
}

}  // namespace
}  // namespace rtn
