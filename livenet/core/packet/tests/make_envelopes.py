#!/usr/bin/python3
"""Writes the signalling envelope fixtures of livenet/tests/data with Debian's python3-protobuf.

The messages are built field by field from the schema (rtn.proto, compiled here with protoc
into a temporary directory), independently of the client's C++ code; the tests pack the same
messages with the client and compare the bytes, and parse these files back.
Run: /usr/bin/python3 livenet/core/packet/tests/make_envelopes.py
"""
import importlib
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACKET = os.path.dirname(HERE)
DATA = os.path.join(os.path.dirname(os.path.dirname(PACKET)), "tests", "data")


def load_schema():
    out = tempfile.mkdtemp()
    subprocess.check_call(["protoc", "--proto_path", PACKET, "--python_out", out,
                           os.path.join(PACKET, "rtn.proto")])
    sys.path.insert(0, out)
    return importlib.import_module("rtn_pb2")


def main():
    rtn = load_schema()
    fixtures = {}

    # REGISTER of an own node with both outer addresses; the Register body is present and empty.
    msg = rtn.RtnMsg()
    msg.node.type = rtn.SDK
    msg.node.id = (3 << 36) | (7 << 32) | 1001
    msg.node.addrs.append("203.0.113.5:6000")
    msg.node.addrs.append("192.168.1.5:4000")
    msg.type = rtn.REGISTER
    msg.transaction = "t1"
    msg.body = rtn.Register().SerializeToString()
    fixtures["envelope_register.bin"] = msg

    # REGISTER_ACK from the service with its result.
    msg = rtn.RtnMsg()
    msg.node.type = rtn.SDK
    msg.node.id = 7
    msg.type = rtn.REGISTER_ACK
    msg.transaction = "t1"
    msg.reply.code = 0
    msg.reply.text = "ok"
    fixtures["envelope_register_ack.bin"] = msg

    # ROUTE_CTRL with one route of two hops, a previous hop and a priority; opaque node value.
    route_ctrl = rtn.RouteCtrl()
    route = route_ctrl.routes.add()
    route.policy = rtn.QUALITY
    route.src = 11
    route.dst = (5 << 32) | 1
    hop = route.next.add()
    hop.id = 21
    hop.ends.extend([31, 32])
    route.next.add().id = 22
    route.prev.id = 20
    route.priority = 3
    msg = rtn.RtnMsg()
    msg.node.type = rtn.SDK
    msg.node.id = 12
    msg.node.opaque = 0xDEADBEEF
    msg.type = rtn.ROUTE_CTRL
    msg.transaction = "rc-9"
    msg.body = route_ctrl.SerializeToString()
    fixtures["envelope_route_ctrl.bin"] = msg

    # In-band session control to a relay node.
    control = rtn.SessionControl()
    control.direction = rtn.SUB
    control.session_id = (5 << 32) | 2
    control.op = 1
    msg = rtn.RtnMsg()
    msg.node.type = rtn.RELAY
    msg.node.id = 900
    msg.type = rtn.MSG_INBAND_SESSION_CONTROL
    msg.transaction = "sub|open"
    msg.body = control.SerializeToString()
    fixtures["envelope_session_control.bin"] = msg

    os.makedirs(DATA, exist_ok=True)
    for name, message in fixtures.items():
        with open(os.path.join(DATA, name), "wb") as f:
            f.write(message.SerializeToString())


if __name__ == "__main__":
    main()
