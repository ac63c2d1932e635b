#!/usr/bin/env python3
"""Writes the model fixtures of the model parser tests, byte by byte from the
formats: the naive buffer is little-endian fixed-width numbers, 64-bit lengths
before strings and blobs, 64-bit counts before lists, records as their fields
back to back. Run it from this directory; the tests compare against its output."""

import struct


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


if __name__ == "__main__":
    main()
