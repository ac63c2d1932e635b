#!/usr/bin/env python3
"""Trains the shape model on generated figures and writes the recogniser's package.

The network is the one the engine runs (see shape_model.h): three 1-D convolutions over the
rebuilder's normalised features, per-frame scores, and the engine's handwriting decoder,
stepped from the start label to the shape's label and the end label. The features come from
the C++ code through shape_model_tool, so training sees the numbers the recogniser computes;
the trained weights go back through the tool into the engine's own model writer, and the
engine's outputs are checked against this network's before the package is kept.

Usage: train_shape_model.py --tool PATH --out PACKAGE [--work DIR] [--figures N] [--epochs E]
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

# The products are small: OpenBLAS's own threads only contend with PyTorch's (and on a busy
# machine make every product hundreds of times slower).
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np
import torch
import torch.nn.functional as F

FEATURES = 8
FRAME_CLASSES = 10
VOCAB = 14
LABEL_OFFSET = 5
START, END = 2, 3
CLASSES = 9
NAMES = ["triangle", "ellipse", "quad", "pentagram", "square", "rectangle", "arrow", "circle", "none"]

TRAIN_SEED, VALIDATION_SEED = 1, 2


def log(*args):
    print(*args, flush=True)


def run(tool, *args):
    subprocess.run([tool, *map(str, args)], check=True)


def read_features(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"SHPF":
        raise SystemExit(f"{path}: not a features file")
    at, out = 8, []
    while at < len(data):
        index, kind, frames = struct.unpack_from("<III", data, at)
        at += 12
        values = np.frombuffer(data, dtype="<f4", count=frames * FEATURES, offset=at).reshape(frames, FEATURES)
        at += frames * FEATURES * 4
        out.append((index, kind, values.copy()))
    out.sort(key=lambda r: r[0])
    return out


def layer_norm(x, scale, shift):
    mean = x.mean(-1, keepdim=True)
    var = ((x - mean) ** 2).mean(-1, keepdim=True)
    return (x - mean) / torch.sqrt(var + 1e-6) * scale + shift


def positions(steps, width):
    half = width // 2
    inc = math.log(100000.0) / (half - 1) if half > 1 else 0.0
    s = torch.arange(steps, dtype=torch.float32)[:, None]
    rates = torch.exp(-torch.arange(half, dtype=torch.float32) * inc)[None, :]
    signal = torch.zeros(steps, width)
    signal[:, :half] = torch.sin(s * rates)
    signal[:, half : 2 * half] = torch.cos(s * rates)
    return signal


class ShapeNet(torch.nn.Module):
    """Mirrors the engine: weights are kept in the model file's own layout where the engine
    reads them as products (x . W with W of shape (in, out))."""

    def __init__(self, hidden=64, heads=4, inner=128, blocks=1, width=5, layers=3):
        super().__init__()
        self.hidden, self.heads, self.blocks, self.width = hidden, heads, blocks, width
        g = torch.Generator().manual_seed(7)

        def param(*shape, scale=None, value=None):
            if value is not None:
                return torch.nn.Parameter(torch.full(shape, float(value)))
            fan_in = shape[0] if scale is None else scale
            return torch.nn.Parameter(torch.randn(*shape, generator=g) / math.sqrt(fan_in))

        H = hidden
        self.conv_w = torch.nn.ParameterList()
        self.conv_b = torch.nn.ParameterList()
        c = FEATURES
        for _ in range(layers):
            self.conv_w.append(param(H, c, width, scale=c * width))
            self.conv_b.append(param(H, value=0))
            c = H
        self.frames_w = param(H, FRAME_CLASSES)
        self.frames_b = param(FRAME_CLASSES, value=0)
        self.w_embedding = param(H, VOCAB, scale=H)
        self.w_tag_embedding = param(H, 2, scale=H * 4)
        self.ln_embedding = torch.nn.ParameterList([param(H, value=1), param(H, value=0)])
        self.block_params = torch.nn.ModuleList()
        for _ in range(blocks):
            p = torch.nn.ParameterDict(
                {
                    "w_glu_0": param(H, inner), "b_glu_0": param(inner, value=0),
                    "w_ff_0": param(inner, H), "b_ff_0": param(H, value=0),
                    "ln_ff_0_scale": param(H, value=1), "ln_ff_0_shift": param(H, value=0),
                    "w_qkv": param(H, 3 * H), "b_qkv": param(3 * H, value=0),
                    "w_linear_self": param(H, H), "b_linear_self": param(H, value=0),
                    "ln_self_scale": param(H, value=1), "ln_self_shift": param(H, value=0),
                    "w_q": param(H, H), "b_q": param(H, value=0),
                    "w_kv": param(H, 2 * H), "b_kv": param(2 * H, value=0),
                    "w_linear_van": param(H, H), "b_linear_van": param(H, value=0),
                    "ln_van_scale": param(H, value=1), "ln_van_shift": param(H, value=0),
                    "w_glu_1": param(H, inner), "b_glu_1": param(inner, value=0),
                    "w_ff_1": param(inner, H), "b_ff_1": param(H, value=0),
                    "ln_ff_1_scale": param(H, value=1), "ln_ff_1_shift": param(H, value=0),
                }
            )
            self.block_params.append(p)

    def encode(self, x, mask):
        # x [B, T, 8]; the engine pads every sequence with zeros of its own, so padded frames
        # are zeroed before each layer.
        h = x.transpose(1, 2)
        m = mask[:, None, :]
        pad = (self.width - 1) // 2
        for i in range(len(self.conv_w)):
            h = h * m
            h = F.conv1d(F.pad(h, (pad, pad)), self.conv_w[i], self.conv_b[i])
            if i + 1 < len(self.conv_w):
                h = torch.relu(h)
        e = (h * m).transpose(1, 2)
        frame_logits = e @ self.frames_w + self.frames_b
        return e, frame_logits

    def attend(self, q, k, v, key_mask):
        # q [B, Lq, H], k/v [B, Lk, H], key_mask [B, Lq or 1, Lk] true where a key may be read.
        B, Lq, H = q.shape
        d = H // self.heads
        q = q.view(B, Lq, self.heads, d).transpose(1, 2) * (1.0 / math.sqrt(d))
        k = k.view(B, -1, self.heads, d).transpose(1, 2)
        v = v.view(B, -1, self.heads, d).transpose(1, 2)
        scores = q @ k.transpose(-1, -2)
        scores = scores.masked_fill(~key_mask[:, None, :, :], float("-inf"))
        return (torch.softmax(scores, -1) @ v).transpose(1, 2).reshape(B, Lq, H)

    def decode(self, e, mask, labels):
        B, L = labels.shape
        H = self.hidden
        root = math.sqrt(H)
        x = self.w_embedding.t()[labels] * root + self.w_tag_embedding[:, 0] * root
        x = layer_norm(x, self.ln_embedding[0], self.ln_embedding[1])
        x = x + positions(L, H)[None]
        causal = torch.tril(torch.ones(L, L, dtype=torch.bool))[None].expand(B, L, L)
        enc_mask = mask.bool()[:, None, :].expand(B, L, mask.shape[1])
        for p in self.block_params:
            hid = x @ p["w_glu_0"] + p["b_glu_0"]
            x = layer_norm(x + 0.5 * ((hid * torch.sigmoid(hid)) @ p["w_ff_0"] + p["b_ff_0"]),
                           p["ln_ff_0_scale"], p["ln_ff_0_shift"])
            qkv = x @ p["w_qkv"] + p["b_qkv"]
            ctx = self.attend(qkv[..., :H], qkv[..., H : 2 * H], qkv[..., 2 * H :], causal)
            x = layer_norm(x + ctx @ p["w_linear_self"] + p["b_linear_self"], p["ln_self_scale"], p["ln_self_shift"])
            kv = e @ p["w_kv"] + p["b_kv"]
            q = x @ p["w_q"] + p["b_q"]
            ctx = self.attend(q, kv[..., :H], kv[..., H:], enc_mask)
            x = layer_norm(x + ctx @ p["w_linear_van"] + p["b_linear_van"], p["ln_van_scale"], p["ln_van_shift"])
            hid = x @ p["w_glu_1"] + p["b_glu_1"]
            x = layer_norm(x + 0.5 * ((hid * torch.sigmoid(hid)) @ p["w_ff_1"] + p["b_ff_1"]),
                           p["ln_ff_1_scale"], p["ln_ff_1_shift"])
        return x @ self.w_embedding

    def weights(self):
        """The named weights in the model file's layout, for shape_model_tool."""
        out = {}
        for i in range(len(self.conv_w)):
            w = self.conv_w[i].detach()  # (out, in, width): the file's is (width * in, out)
            out[f"encoder.conv{i}.w"] = w.permute(2, 1, 0).reshape(-1, w.shape[0])
            out[f"encoder.conv{i}.b"] = self.conv_b[i].detach()
        out["encoder.frames.w"] = self.frames_w.detach()
        out["encoder.frames.b"] = self.frames_b.detach()
        out["decoder.w_embedding"] = self.w_embedding.detach()
        out["decoder.w_tag_embedding"] = self.w_tag_embedding.detach()
        out["decoder.ln_embedding_scale"] = self.ln_embedding[0].detach()
        out["decoder.ln_embedding_shift"] = self.ln_embedding[1].detach()
        for b, p in enumerate(self.block_params):
            for name, value in p.items():
                out[f"decoder{b}.{name}"] = value.detach()
        out["decoder.heads"] = torch.tensor([float(self.heads)])
        out["decoder.blocks"] = torch.tensor([float(self.blocks)])
        return out


def write_weights(path, weights):
    with open(path, "wb") as f:
        f.write(b"SHPW" + struct.pack("<I", len(weights)))
        for name in sorted(weights):
            value = weights[name].contiguous().numpy().astype("<f4")
            f.write(struct.pack("<I", len(name)) + name.encode())
            f.write(struct.pack("<I", value.ndim) + struct.pack(f"<{value.ndim}i", *value.shape))
            f.write(value.tobytes())


def batches(samples, size, rng):
    """Batches of similar lengths, in a fresh order every epoch."""
    order = sorted(range(len(samples)), key=lambda i: (samples[i][2].shape[0], rng.random()))
    groups = [order[i : i + size] for i in range(0, len(order), size)]
    rng.shuffle(groups)
    return groups


def collate(samples, ids):
    T = max(samples[i][2].shape[0] for i in ids)
    x = np.zeros((len(ids), T, FEATURES), dtype=np.float32)
    mask = np.zeros((len(ids), T), dtype=np.float32)
    kinds = np.zeros(len(ids), dtype=np.int64)
    lengths = np.zeros(len(ids), dtype=np.int64)
    for row, i in enumerate(ids):
        _, kind, f = samples[i]
        x[row, : f.shape[0]] = f
        mask[row, : f.shape[0]] = 1
        kinds[row] = kind
        lengths[row] = f.shape[0]
    return torch.from_numpy(x), torch.from_numpy(mask), torch.from_numpy(kinds), torch.from_numpy(lengths)


def loss_of(net, x, mask, kinds, lengths, rng_labels):
    e, frame_logits = net.encode(x, mask)
    labels = kinds + LABEL_OFFSET
    # The second step ends any hypothesis, its own class or another the beam kept.
    other = torch.where(rng_labels < CLASSES, rng_labels + LABEL_OFFSET, labels)
    second = torch.where(torch.rand(len(kinds)) < 0.3, other, labels)
    inputs = torch.stack([torch.full_like(labels, START), second], 1)
    logits = net.decode(e, mask, inputs)
    targets = torch.stack([labels, torch.full_like(labels, END)], 1)
    step_loss = F.cross_entropy(logits.reshape(-1, VOCAB), targets.reshape(-1))
    frame_log = torch.log_softmax(frame_logits, -1).transpose(0, 1)
    ctc = F.ctc_loss(frame_log, (kinds + 1)[:, None], lengths, torch.ones_like(lengths), blank=0,
                     zero_infinity=True)
    return step_loss + 0.2 * ctc, logits[:, 0]


def predict(net, samples, size=512):
    net.eval()
    probs = []
    with torch.no_grad():
        for start in range(0, len(samples), size):
            ids = list(range(start, min(start + size, len(samples))))
            x, mask, kinds, lengths = collate(samples, ids)
            e, _ = net.encode(x, mask)
            first = torch.softmax(net.decode(e, mask, torch.full((len(ids), 1), START))[:, 0], -1)
            probs.append(first)
    net.train()
    return torch.cat(probs)


def report(probs, kinds, threshold):
    labels = probs.argmax(-1)
    shape = torch.where((probs.max(-1).values >= threshold) & (labels >= LABEL_OFFSET), labels - LABEL_OFFSET,
                        torch.full_like(labels, CLASSES - 1))
    shapes = kinds < CLASSES - 1
    accuracy = (shape[shapes] == kinds[shapes]).float().mean().item()
    refused = (shape[~shapes] == CLASSES - 1).float().mean().item()
    return accuracy, refused


def check_against_engine(tool, package, net, samples, work):
    """The engine's outputs for some figures against this network's."""
    sub = samples[:200]
    path = os.path.join(work, "probe_features.bin")
    with open(path, "wb") as f:
        f.write(b"SHPF" + struct.pack("<I", len(sub)))
        for index, kind, feats in sub:
            f.write(struct.pack("<III", index, kind, feats.shape[0]) + feats.astype("<f4").tobytes())
    out = os.path.join(work, "probe_out.bin")
    run(tool, "probe", "--package", package, "--features", path, "--out", out)
    with open(out, "rb") as f:
        data = f.read()
    worst, at = 0.0, 0
    net.eval()
    with torch.no_grad():
        for index, kind, feats in sub:
            _, frames = struct.unpack_from("<II", data, at)
            at += 8
            engine_frames = np.frombuffer(data, "<f4", frames * FRAME_CLASSES, at).reshape(frames, FRAME_CLASSES)
            at += frames * FRAME_CLASSES * 4
            engine = np.frombuffer(data, "<f4", 3 * VOCAB, at).reshape(3, VOCAB)
            at += 3 * VOCAB * 4
            x = torch.from_numpy(feats)[None]
            mask = torch.ones(1, feats.shape[0])
            e, frame_logits = net.encode(x, mask)
            mine_frames = torch.softmax(frame_logits[0], -1).numpy()
            own = net.decode(e, mask, torch.tensor([[START, kind + LABEL_OFFSET]]))
            end = net.decode(e, mask, torch.tensor([[START, END]]))
            mine = torch.stack([torch.softmax(own[0, 0], -1), torch.softmax(own[0, 1], -1),
                                torch.softmax(end[0, 1], -1)]).numpy()
            worst = max(worst, float(np.abs(engine_frames - mine_frames).max()), float(np.abs(engine - mine).max()))
    net.train()
    return worst


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--work", default=None)
    ap.add_argument("--figures", type=int, default=120000, help="new figures every epoch")
    ap.add_argument("--epochs", type=int, default=24)
    ap.add_argument("--threads", type=int, default=4, help="threads drawing the figures")
    # Convolutions of width 1 read each frame on its own and the decoder's attention gathers
    # them, so the order in which the strokes come hardly matters.
    ap.add_argument("--hidden", type=int, default=96)
    ap.add_argument("--blocks", type=int, default=2, help="of the decoder")
    ap.add_argument("--width", type=int, default=1, help="of the convolutions, odd")
    ap.add_argument("--layers", type=int, default=3, help="convolutions")
    args = ap.parse_args()

    # One thread: the network's products are far too small to share out, and more threads only
    # wait on each other. --threads is for drawing the figures.
    torch.set_num_threads(1)
    torch.manual_seed(0)
    torch.use_deterministic_algorithms(True)
    started = time.time()
    work = args.work or tempfile.mkdtemp(prefix="shape_model_")
    os.makedirs(work, exist_ok=True)
    valid_path = os.path.join(work, "validation.bin")
    run(args.tool, "features", "--seed", VALIDATION_SEED, "--first", 0, "--count", 5000, "--habits", "training",
        "--threads", args.threads, "--out", valid_path)
    valid = read_features(valid_path)

    # Every epoch learns from figures it has not seen; the next epoch's are drawn meanwhile.
    def draw(epoch):
        path = os.path.join(work, f"train{epoch % 2}.bin")
        process = subprocess.Popen([args.tool, "features", "--seed", str(TRAIN_SEED), "--first",
                                    str(epoch * args.figures), "--count", str(args.figures), "--habits", "training",
                                    "--threads", str(args.threads), "--out", path])
        return process, path

    def drawn(pending):
        process, path = pending
        if process.wait() != 0:
            raise SystemExit("shape_model_tool could not draw the figures")
        return read_features(path)

    pending = draw(0)
    net = ShapeNet(hidden=args.hidden, heads=4, inner=2 * args.hidden, blocks=args.blocks, width=args.width,
                   layers=args.layers)
    optimiser = torch.optim.Adam(net.parameters(), lr=3e-3)
    rng = np.random.default_rng(0)
    steps_per_epoch = math.ceil(args.figures / 256)
    total = steps_per_epoch * args.epochs
    schedule = torch.optim.lr_scheduler.LambdaLR(
        optimiser, lambda s: min(1.0, (s + 1) / 300) * 0.5 * (1 + math.cos(math.pi * min(s, total) / total)))
    valid_kinds = torch.tensor([k for _, k, _ in valid])
    for epoch in range(args.epochs):
        train = drawn(pending)
        if epoch + 1 < args.epochs:
            pending = draw(epoch + 1)
        seen, running = 0, 0.0
        for ids in batches(train, 256, rng):
            x, mask, kinds, lengths = collate(train, ids)
            others = torch.from_numpy(rng.integers(0, CLASSES, len(ids)))
            loss, _ = loss_of(net, x, mask, kinds, lengths, others)
            optimiser.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(net.parameters(), 1.0)
            optimiser.step()
            schedule.step()
            running += loss.item() * len(ids)
            seen += len(ids)
        accuracy, refused = report(predict(net, valid), valid_kinds, 0.5)
        log(f"epoch {epoch + 1}: loss {running / seen:.4f}, validation accuracy {accuracy:.4f}, "
            f"no shape refused {refused:.4f} ({time.time() - started:.0f} s)")

    # The threshold: the lowest that refuses nearly every no-shape figure of the validation
    # set, as long as the shapes lose almost nothing to it.
    probs = predict(net, valid)
    threshold = 0.5
    for t in [0.5, 0.6, 0.7, 0.8]:
        accuracy, refused = report(probs, valid_kinds, t)
        log(f"threshold {t}: accuracy {accuracy:.4f}, refused {refused:.4f}")
        base, _ = report(probs, valid_kinds, 0.5)
        if accuracy >= base - 0.002:
            threshold = t

    weights_path = os.path.join(work, "weights.bin")
    write_weights(weights_path, net.weights())
    candidate = os.path.join(work, "geometry.pkg")
    run(args.tool, "package", "--weights", weights_path, "--out", candidate, "--threshold", threshold)
    worst = check_against_engine(args.tool, candidate, net, valid, work)
    log(f"engine against the trained network: largest difference {worst:.2e}")
    if worst > 1e-3:
        raise SystemExit("the engine does not run the network that was trained")
    partial = args.out + ".partial"
    shutil.copyfile(candidate, partial)
    os.replace(partial, args.out)
    log(f"wrote {args.out} ({os.path.getsize(args.out)} bytes, threshold {threshold}) "
        f"in {time.time() - started:.0f} s")


if __name__ == "__main__":
    main()
