#!/usr/bin/env python3
"""Writes the model fixtures of the model parser tests, byte by byte from the
formats: the naive buffer is little-endian fixed-width numbers, 64-bit lengths
before strings and blobs, 64-bit counts before lists, records as their fields
back to back. FlatBuffers tables are built with the FlatBuffers library by field
id, protobuf messages with classes generated from the schema. Run it from this
directory with Debian's python3 (python3-protobuf, python3-flatbuffers); the
tests compare against its output.

`gen_models.py --check-fbs-program FILE`, `--check-fbs-model FILE` and
`--check-pb-program FILE` read a program or model that the engine wrote and exit 0 when it holds what the tests put in."""

import os
import struct
import subprocess
import sys
import tempfile


def i32(v):
    return struct.pack("<i", v)


def i64(v):
    return struct.pack("<q", v)


def f32(v):
    return struct.pack("<f", v)


def boolean(v):
    return b"\x01" if v else b"\x00"


def string(s):
    data = s.encode() if isinstance(s, str) else s
    return struct.pack("<Q", len(data)) + data


def lst(items):
    return struct.pack("<Q", len(items)) + b"".join(items)


LOD_TENSOR = 10
INT = 0


def tensor_desc(data_type=0, dims=()):
    return i32(data_type) + lst([i64(d) for d in dims])


def lod_tensor_desc():
    return tensor_desc() + i32(0)


def var_type(kind):
    # kind, selected_rows, lod_tensor, tensor_array, reader, tuple
    return i32(kind) + tensor_desc() + lod_tensor_desc() + lod_tensor_desc() + lst([]) + lst([])


def var_desc(name, kind, persistable):
    return string(name) + var_type(kind) + boolean(persistable)


def op_var(parameter, arguments):
    return string(parameter) + lst([string(a) for a in arguments])


def int_attr(name, value):
    # name, type, i, f, s, ints, floats, strings, b, bools, block_idx, l, blocks_idx, longs
    return (string(name) + i32(INT) + i32(value) + f32(0) + string("") + lst([]) + lst([]) +
            lst([]) + boolean(False) + lst([]) + i32(0) + i64(0) + lst([]) + lst([]))


def op_desc(op_type, inputs, outputs, attrs):
    return (string(op_type) + lst([op_var(p, a) for p, a in inputs]) +
            lst([op_var(p, a) for p, a in outputs]) + lst(attrs) + boolean(False))


def block_desc(variables, ops):
    return i32(0) + i32(0) + lst(variables) + lst(ops) + i32(-1)


def program_desc(blocks, version):
    return lst(blocks) + i64(version)


FP32 = 5


def param_desc(name, data_type, dims, data, lod=(), tensor_version=0):
    # name, model_version, lod_level, lod, tensor_version, tensor_desc, data
    return (string(name) + struct.pack("<I", 0) + struct.pack("<Q", len(lod)) +
            lst([lst([struct.pack("<Q", v) for v in level]) for level in lod]) +
            struct.pack("<I", tensor_version) + tensor_desc(data_type, dims) + string(data))


# FlatBuffers: element type numbers of VarType_.Type, attribute types.
FBS_FP32 = 5
FBS_LOD_TENSOR = 7
FBS_FEED_MINIBATCH = 9
FBS_FETCH_LIST = 10


def fbs_program():
    """One block: feed -> x, fetch <- x; a persistable w; program version 3."""
    import flatbuffers
    b = flatbuffers.Builder(1024)

    def strings(items):
        offs = [b.CreateString(t) for t in items]
        b.StartVector(4, len(offs), 4)
        for o in reversed(offs):
            b.PrependUOffsetTRelative(o)
        return b.EndVector()

    def tables(offs):
        b.StartVector(4, len(offs), 4)
        for o in reversed(offs):
            b.PrependUOffsetTRelative(o)
        return b.EndVector()

    def longs(items):
        b.StartVector(8, len(items), 8)
        for v in reversed(items):
            b.PrependInt64(v)
        return b.EndVector()

    def var(name, kind, persistable, data_type=0, dims=None):
        n = b.CreateString(name)
        lod = None
        if dims is not None:
            d = longs(dims)
            b.StartObject(2)  # TensorDesc
            b.PrependUOffsetTRelativeSlot(1, d, 0)
            b.PrependInt32Slot(0, data_type, 0)
            t = b.EndObject()
            b.StartObject(2)  # LoDTensorDesc
            b.PrependUOffsetTRelativeSlot(0, t, 0)
            lod = b.EndObject()
        b.StartObject(6)  # VarType
        if lod is not None:
            b.PrependUOffsetTRelativeSlot(2, lod, 0)
        b.PrependInt32Slot(0, kind, 0)
        vt = b.EndObject()
        b.StartObject(4)  # VarDesc
        b.PrependUOffsetTRelativeSlot(0, n, 0)
        b.PrependUOffsetTRelativeSlot(1, vt, 0)
        b.PrependBoolSlot(2, persistable, False)
        return b.EndObject()

    def arg(parameter, arguments):
        p = b.CreateString(parameter)
        a = strings(arguments)
        b.StartObject(2)
        b.PrependUOffsetTRelativeSlot(0, p, 0)
        b.PrependUOffsetTRelativeSlot(1, a, 0)
        return b.EndObject()

    def int_attr(name, value):
        n = b.CreateString(name)
        b.StartObject(14)
        b.PrependUOffsetTRelativeSlot(0, n, 0)
        b.PrependInt32Slot(1, 0, 0)  # INT
        b.PrependInt32Slot(2, value, 0)
        return b.EndObject()

    def op(op_type, inputs, outputs, attrs):
        t = b.CreateString(op_type)
        ins = tables([arg(p, a) for p, a in inputs])
        outs = tables([arg(p, a) for p, a in outputs])
        ats = tables(attrs)
        b.StartObject(5)
        b.PrependUOffsetTRelativeSlot(0, t, 0)
        b.PrependUOffsetTRelativeSlot(1, ins, 0)
        b.PrependUOffsetTRelativeSlot(2, outs, 0)
        b.PrependUOffsetTRelativeSlot(3, ats, 0)
        return b.EndObject()

    variables = tables([
        var("feed", FBS_FEED_MINIBATCH, True),
        var("x", FBS_LOD_TENSOR, False, FBS_FP32, [1, 2]),
        var("w", FBS_LOD_TENSOR, True, FBS_FP32, [2]),
        var("fetch", FBS_FETCH_LIST, True),
    ])
    ops = tables([
        op("feed", [("X", ["feed"])], [("Out", ["x"])], [int_attr("col", 0)]),
        op("fetch", [("X", ["x"])], [("Out", ["fetch"])], [int_attr("col", 0)]),
    ])
    b.StartObject(5)  # BlockDesc; forward_block_idx -1 is the default
    b.PrependUOffsetTRelativeSlot(2, variables, 0)
    b.PrependUOffsetTRelativeSlot(3, ops, 0)
    block = b.EndObject()
    blocks = tables([block])
    b.StartObject(1)  # Version
    b.PrependInt64Slot(0, 3, 0)
    version = b.EndObject()
    b.StartObject(3)
    b.PrependUOffsetTRelativeSlot(0, blocks, 0)
    b.PrependUOffsetTRelativeSlot(1, version, 0)
    b.Finish(b.EndObject())
    return bytes(b.Output())


def fbs_param(name, data_type, dims, data, builder=None):
    import flatbuffers
    b = builder or flatbuffers.Builder(1024)
    n = b.CreateString(name)
    b.StartVector(8, 0, 8)
    lod = b.EndVector()
    b.StartVector(8, len(dims), 8)
    for v in reversed(dims):
        b.PrependInt64(v)
    dim = b.EndVector()
    d = b.CreateByteVector(data)
    b.StartObject(5)  # ParamDesc_.LoDTensorDesc
    b.PrependUOffsetTRelativeSlot(1, lod, 0)
    b.PrependUOffsetTRelativeSlot(2, dim, 0)
    b.PrependInt32Slot(3, data_type, 0)
    b.PrependUOffsetTRelativeSlot(4, d, 0)
    t = b.EndObject()
    b.StartObject(4)  # ParamDesc
    b.PrependUOffsetTRelativeSlot(1, n, 0)
    b.PrependUint8Slot(2, 1, 0)
    b.PrependUOffsetTRelativeSlot(3, t, 0)
    if builder:
        return b.EndObject()
    b.Finish(b.EndObject())
    return bytes(b.Output())


def fbs_combined(params):
    """CombinedParamsDesc: the tables in the order given."""
    import flatbuffers
    b = flatbuffers.Builder(1024)
    offs = [fbs_param(*p, builder=b) for p in params]
    b.StartVector(4, len(offs), 4)
    for o in reversed(offs):
        b.PrependUOffsetTRelative(o)
    vec = b.EndVector()
    b.StartObject(1)
    b.PrependUOffsetTRelativeSlot(0, vec, 0)
    b.Finish(b.EndObject())
    return bytes(b.Output())


def param_stream(params, extension=b"", header_pad=b""):
    largest = max([len(p[3]) for p in params], default=0)
    out = struct.pack("<HH", 0, len(extension)) + extension
    out += struct.pack("<HHI", 6, len(params), largest)
    for p in sorted(params):
        payload = fbs_param(*p)
        out += struct.pack("<II", len(payload) + 4 + len(header_pad), 4 + len(header_pad))
        out += header_pad + payload
    return out


def single_file(meta_version, program, params):
    text = b"0123abcde".ljust(16, b"\0")
    return struct.pack("<H", meta_version) + text + struct.pack("<Q", len(program)) + program + params


def framework_pb2():
    """Classes generated from the engine's schema into a scratch folder."""
    schema = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../core")
    out = tempfile.mkdtemp()
    subprocess.run(["protoc", "--proto_path=" + schema, "--python_out=" + out,
                    os.path.join(schema, "framework.proto")], check=True,
                   stderr=subprocess.DEVNULL)
    sys.path.insert(0, out)
    import framework_pb2 as pb
    return pb


def pb_program(pb):
    """The same program as fbs_program, inputs listed Y before X on one op."""
    prog = pb.ProgramDesc()
    prog.version.version = 3
    block = prog.blocks.add()
    block.idx = 0
    block.parent_idx = 0
    for name, kind, persistable, dims in [("feed", pb.VarType.FEED_MINIBATCH, True, None),
                                          ("x", pb.VarType.LOD_TENSOR, False, [1, 2]),
                                          ("w", pb.VarType.LOD_TENSOR, True, [2]),
                                          ("fetch", pb.VarType.FETCH_LIST, True, None)]:
        v = block.vars.add()
        v.name = name
        v.persistable = persistable
        v.type.type = kind
        if dims is not None:
            v.type.lod_tensor.tensor.data_type = pb.VarType.FP32
            v.type.lod_tensor.tensor.dims.extend(dims)
    for op_type, ins, outs in [("feed", [("X", ["feed"])], [("Out", ["x"])]),
                               ("fetch", [("Y", ["w"]), ("X", ["x"])], [("Out", ["fetch"])])]:
        op = block.ops.add()
        op.type = op_type
        for p, args in ins:
            e = op.inputs.add()
            e.parameter = p
            e.arguments.extend(args)
        for p, args in outs:
            e = op.outputs.add()
            e.parameter = p
            e.arguments.extend(args)
        a = op.attrs.add()
        a.name = "col"
        a.type = pb.INT
        a.i = 0
    return prog.SerializeToString()


def lod_tensor_stream(pb, data_type, dims, data, lod=()):
    desc = pb.VarType.TensorDesc()
    desc.data_type = data_type
    desc.dims.extend(dims)
    body = desc.SerializeToString()
    out = struct.pack("<IQ", 0, len(lod))
    for level in lod:
        out += struct.pack("<Q", 8 * len(level)) + struct.pack("<%dQ" % len(level), *level)
    return out + struct.pack("<Ii", 0, len(body)) + body + data


def check_fbs_program(path):
    """Reads an engine-written program table by table; fails on any mismatch."""
    return check_fbs_program_bytes(bytearray(open(path, "rb").read()))


def fbs_root(buf):
    import flatbuffers
    from flatbuffers import table, number_types as N
    return table.Table(buf, flatbuffers.encode.Get(N.UOffsetTFlags.packer_type, buf, 0))


def check_fbs_program_bytes(buf):
    from flatbuffers import table, number_types as N
    root = fbs_root(buf)

    def field(t, slot):
        return t.Offset(4 + 2 * slot)

    def sub(t, slot):
        o = field(t, slot)
        return table.Table(t.Bytes, t.Indirect(o + t.Pos)) if o else None

    def vec(t, slot):
        o = field(t, slot)
        return (t.Vector(o), t.VectorLen(o)) if o else (None, 0)

    def text(t, slot):
        return t.String(field(t, slot) + t.Pos).decode()

    version = sub(root, 1)
    assert version.Get(N.Int64Flags, version.Pos + field(version, 0)) == 3
    start, count = vec(root, 0)
    assert count == 1
    block = table.Table(buf, root.Indirect(start))
    start, count = vec(block, 2)
    names = [text(table.Table(buf, block.Indirect(start + 4 * i)), 0) for i in range(count)]
    assert names == ["feed", "x", "w", "fetch"], names
    start, count = vec(block, 3)
    ops = [text(table.Table(buf, block.Indirect(start + 4 * i)), 0) for i in range(count)]
    assert ops[0] == "feed", ops
    return 0


def check_fbs_model(path):
    """An engine-written meta version 2 model: the program, then one parameter w."""
    from flatbuffers import table, number_types as N
    data = open(path, "rb").read()
    meta, = struct.unpack_from("<H", data, 0)
    size, = struct.unpack_from("<Q", data, 18)
    assert meta == 2
    check_fbs_program_bytes(bytearray(data[26:26 + size]))
    stream = data[26 + size:]
    version, extension = struct.unpack_from("<HH", stream, 0)
    summary, count, largest = struct.unpack_from("<HHI", stream, 4 + extension)
    assert (version, summary, count, largest) == (0, 6, 1, 8)
    record, header = struct.unpack_from("<II", stream, 12 + extension)
    payload = bytearray(stream[12 + extension + 4 + header:12 + extension + 4 + record])
    param = fbs_root(payload)
    name = param.String(param.Offset(6) + param.Pos).decode()
    assert name == "w" and param.Get(N.Uint8Flags, param.Pos + param.Offset(8)) == 1
    tensor = table.Table(payload, param.Indirect(param.Offset(10) + param.Pos))
    dim = tensor.Offset(8)
    dims = [tensor.Get(N.Int64Flags, tensor.Vector(dim) + 8 * i) for i in range(tensor.VectorLen(dim))]
    assert dims == [2], dims
    assert tensor.Get(N.Int32Flags, tensor.Pos + tensor.Offset(10)) == FBS_FP32
    raw = tensor.Offset(12)
    values = struct.unpack_from("<2f", payload, tensor.Vector(raw))
    assert tensor.VectorLen(raw) == 8 and values == (1.5, -2.0), values
    return 0


def check_pb_program(path):
    pb = framework_pb2()
    prog = pb.ProgramDesc()
    prog.ParseFromString(open(path, "rb").read())
    assert prog.version.version == 3
    block = prog.blocks[0]
    assert [v.name for v in block.vars] == ["feed", "x", "w", "fetch"]
    assert list(block.vars[1].type.lod_tensor.tensor.dims) == [1, 2]
    fetch = block.ops[1]
    assert [e.parameter for e in fetch.inputs] == ["X", "Y"]
    assert not prog.HasField("op_version_map")
    return 0


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def main():
    write("program_empty_block.nb", program_desc([block_desc([], [])], 0))
    write("program_one_op.nb",
          program_desc([
              block_desc([var_desc("x", LOD_TENSOR, True)],
                         [op_desc("feed", [("X", ["feed"])], [("Out", ["x"])],
                                  [int_attr("col", 0)])])
          ], 7))
    write("param_w.nb", param_desc("w", FP32, [2, 2], struct.pack("<4f", 1, 2, 3, 4)))

    w = struct.pack("<2f", 1.5, -2.0)
    program = fbs_program()
    write("program.fbs.bin", program)
    write("param_w.fbs.bin", fbs_param("w", FBS_FP32, [2], w))
    write("stream_empty.bin", param_stream([]))
    write("model_meta2.nb", single_file(2, program, param_stream([("w", FBS_FP32, [2], w)])))
    write("model_meta1.nb", single_file(1, program, fbs_combined([("w", FBS_FP32, [2], w)])))
    write("model_meta2_padded.nb",
          single_file(2, program,
                      param_stream([("w", FBS_FP32, [2], w)], b"ext", b"pad!")))
    naive = program_desc([
        block_desc([var_desc("feed", 12, True), var_desc("x", LOD_TENSOR, False),
                    var_desc("w", LOD_TENSOR, True), var_desc("fetch", 13, True)],
                   [op_desc("feed", [("X", ["feed"])], [("Out", ["x"])], [int_attr("col", 0)]),
                    op_desc("fetch", [("X", ["x"])], [("Out", ["fetch"])], [int_attr("col", 0)])])
    ], 3)
    write("model_meta0.nb", single_file(0, naive, lst([param_desc("w", FP32, [2], w)])))

    pb = framework_pb2()
    write("program.pb.bin", pb_program(pb))
    write("lod_tensor.bin", lod_tensor_stream(pb, pb.VarType.FP32, [2], w, [[0, 1, 2]]))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check-fbs-program":
        sys.exit(check_fbs_program(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "--check-fbs-model":
        sys.exit(check_fbs_model(sys.argv[2]))
    if len(sys.argv) == 3 and sys.argv[1] == "--check-pb-program":
        sys.exit(check_pb_program(sys.argv[2]))
    main()
