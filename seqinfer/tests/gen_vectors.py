#!/usr/bin/python3
"""Writes reference values for the engine's float kernels, computed in
float64 with numpy from the functions' mathematical definitions.

Output: tests/data/vectors.txt, one case a line:
  unary <name> <param> <x> <expected>
  softmax <n> <x...> <expected...>
  layer_norm <n> <epsilon> <x...> <expected...>
  lstm <n> <clip_upper> <clip_lower> <gates 4n> <peep i n> <peep f n> <peep o n> <cell n> <new cell n> <out n>
  <kind> <case> <name>:<count> <values...> <name>:<count> <values...> ...
    (operator references: named arrays, scalars as arrays of one)
Run with Debian's python3 (python3-numpy): /usr/bin/python3 seqinfer/tests/gen_vectors.py
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "data", "vectors.txt")


def f32(v):
    return np.float64(np.float32(v))


def sigmoid(x):
    return 1.0 / (1.0 + np.exp(-x))


def erf(x):
    # Exact enough in float64 for single-precision references.
    from math import erf as merf
    return merf(x)


def softplus(x):
    return np.logaddexp(0.0, x)


# Inputs where the vector and the scalar columns differ by design (log of 0:
# NaN and -inf; softplus past exp's clamp: 88.37626 and +inf) are left out
# here: unary_math_test checks each path for them.
UNARY = {
    "exp": (lambda x, p: np.exp(x), [-87.0, -20.0, -1.5, -0.25, 0.0, 0.1, 1.0, 3.7, 20.0, 80.0]),
    "log": (lambda x, p: np.log(x) if x > 0 else (-np.inf if x == 0 else np.nan),
            [-1.0, 1e-30, 1e-3, 0.5, 0.70710677, 1.0, 2.0, 10.0, 12345.678, 3e38]),
    "tanh": (lambda x, p: np.tanh(x), [-5.0, -1.0, -0.3, -1e-3, 0.0, 1e-3, 0.25, 0.9, 2.0, 4.5]),
    "sigmoid": (lambda x, p: sigmoid(x), [-30.0, -5.0, -1.0, -0.1, 0.0, 0.1, 0.5, 2.0, 7.0]),
    "softsign": (lambda x, p: x / (1 + abs(x)), [-3.0, -0.5, 0.0, 0.5, 2.0, 100.0]),
    "softplus": (lambda x, p: softplus(x), [-10.0, -1.0, 0.0, 0.5, 3.0, 15.0, 25.0]),
    "gelu": (lambda x, p: 0.5 * x * (1 + np.tanh(np.sqrt(2 / np.pi) * (x + 0.044715 * x ** 3))),
             [-3.0, -1.0, -0.2, 0.0, 0.2, 1.0, 2.5, 10.0]),
    "gelu_accurate": (lambda x, p: 0.5 * x * (1 + erf(x / np.sqrt(2))),
                      [-3.0, -1.0, -0.2, 0.0, 0.2, 1.0, 2.5]),
    "elu": (lambda x, p: x if x > 0 else p * (np.exp(x) - 1), [-3.0, -1.0, -0.1, 0.0, 0.5, 3.0]),
    "selu": (lambda x, p: 1.0507009873554805 * x if x >= 0
             else 1.0507009873554805 * 1.6732632423543772 * (np.exp(x) - 1),
             [-3.0, -1.0, -0.1, 0.0, 0.5, 2.0]),
    "leaky_relu": (lambda x, p: x if x > 0 else p * x, [-3.0, -0.5, 0.0, 0.5, 3.0]),
    "sin": (lambda x, p: np.sin(x), [-7.5, -3.0, -1.0, -0.1, 0.0, 0.3, 1.5707963, 2.0, 3.14159, 6.0]),
    "cos": (lambda x, p: np.cos(x), [-7.5, -3.0, -1.0, -0.1, 0.0, 0.3, 1.5707963, 2.0, 3.14159, 6.0]),
    "gsu": (lambda x, p: 0.5 * x / (1 + abs(x)) + 0.5, [-3.0, -1.0, 0.0, 1.0, 3.0]),
    "mish": (lambda x, p: x * np.tanh(softplus(x)), [-5.0, -1.0, 0.0, 0.5, 2.0, 10.0, 100.0]),
    # Names of the activation operator that have no kernel of their own.
    "relu": (lambda x, p: max(0.0, x), [-2.0, -0.0, 0.0, 1.5]),
    "relu6": (lambda x, p: min(6.0, max(0.0, x)), [-1.0, 3.0, 6.0, 7.5]),
    "swish": (lambda x, p: x * sigmoid(x), [-4.0, -1.0, 0.0, 0.5, 3.0]),
    "modified_sigmoid": (lambda x, p: f32(2.0 * f32(sigmoid(x)) ** 2.3026) + 1e-7,
                         [-40.0, -2.0, 0.0, 1.0, 4.0]),
    "modified_relu": (lambda x, p: 1.0 if x >= p else 0.0, [-1.0, -0.0, 0.0, 0.49, 0.5, 2.0]),
    "linear": (lambda x, p: x, [-1.0, 0.0, 2.5]),
}

PARAMS = {"elu": [1.0, 0.5], "leaky_relu": [0.1], "modified_relu": [0.0, 0.5]}


def fmt(v):
    v = float(v)
    if np.isnan(v):
        return "nan"
    if np.isinf(v):
        return "inf" if v > 0 else "-inf"
    return repr(v)


def record(kind, case, **arrays):
    parts = [kind, case]
    for name, v in arrays.items():
        v = np.atleast_1d(np.asarray(v, dtype=np.float64)).ravel()
        parts.append("%s:%d" % (name, v.size))
        parts.extend(fmt(x) for x in v)
    return " ".join(parts)


def rand32(rng, shape, scale=1.0):
    return np.vectorize(f32)(rng.normal(0, scale, shape))


def lstm_run(x_rows, step, B, H, reverse, zc, zo):
    """Rows taken B at a time; row k*B + j uses state row j. step(rows, h)
    gives the gate rows (i, c~, f, o order) of one step."""
    N = x_rows.shape[0]
    xs = x_rows[::-1] if reverse else x_rows
    h = np.zeros((B, H))
    c = np.zeros((B, H))
    y = np.zeros((N, H))
    for k in range(0, N, B):
        n = min(B, N - k)
        i, cand, f, o = step(xs[k:k + n], h[:n])
        c_new = i * cand + f * c[:n]
        h_new = o * np.tanh(c_new)
        y[k:k + n] = h_new
        h[:n] = zc * h[:n] + (1 - zc) * h_new
        c[:n] = zo * c[:n] + (1 - zo) * c_new
    return (y[::-1] if reverse else y), h, c


def lstm_cases(rng):
    lines = []
    # Combined projection: W (D + H, 4H) in blocks i, c~, f, o.
    for name, D, H, B, N, rev, zc, zo in (("partial_step", 3, 6, 2, 5, 0, 0.5, 0.0),
                                          ("reversed", 4, 4, 1, 4, 1, 0.0, 0.0),
                                          ("blended", 2, 5, 3, 7, 0, 0.3, 0.7),
                                          ("reversed_streams", 3, 8, 2, 6, 1, 0.0, 0.5)):
        x = rand32(rng, (N, D))
        w = rand32(rng, (D + H, 4 * H), 0.5)
        b = rand32(rng, 4 * H, 0.5)

        def step(rows, h):
            g = np.concatenate([rows, h], axis=1) @ w + b
            return (sigmoid(g[:, :H]), np.tanh(g[:, H:2 * H]), sigmoid(g[:, 2 * H:3 * H]),
                    sigmoid(g[:, 3 * H:]))
        y, h, c = lstm_run(x, step, B, H, rev, f32(zc), f32(zo))
        lines.append(record("lstm_tf_combine", name, D=D, H=H, B=B, N=N, reversed=rev,
                            zoneout_cell=zc, zoneout_outputs=zo, x=x, w=w, b=b, y=y, h=h, c=c))
    # Projected input: x (N, 4H) and W_r (H, 4H), both in blocks c~, i, f, o.
    for name, H, B, N, rev, zc, zo in (("partial_step", 6, 2, 5, 0, 0.0, 0.0),
                                       ("reversed_blended", 5, 1, 4, 1, 0.5, 0.25),
                                       ("reversed_streams", 4, 2, 6, 1, 0.0, 0.0),
                                       ("blended", 9, 3, 8, 0, 0.2, 0.6)):
        x = rand32(rng, (N, 4 * H))
        w = rand32(rng, (H, 4 * H), 0.5)

        def step(rows, h):
            g = rows + h @ w
            return (sigmoid(g[:, H:2 * H]), np.tanh(g[:, :H]), sigmoid(g[:, 2 * H:3 * H]),
                    sigmoid(g[:, 3 * H:]))
        y, h, c = lstm_run(x, step, B, H, rev, f32(zc), f32(zo))
        lines.append(record("lstm_tf", name, H=H, B=B, N=N, reversed=rev, zoneout_cell=zc,
                            zoneout_outputs=zo, x=x, w=w, y=y, h=h, c=c))
    return lines


ACTS = {"tanh": np.tanh, "linear": lambda v: v, "relu": lambda v: np.maximum(v, 0),
        "sigmoid": sigmoid}


def lstmp_cases(rng):
    """Peephole LSTM with clip, projection, zoneout of c (zoneout_cell) and
    of the projected state (zoneout_outputs); B streams or skip_num."""
    lines = []
    for (name, H, P, B, skip, N, rev, lo, hi, zc, zo, act) in (
            ("plain", 6, 3, 2, 0, 5, 0, 0.0, 0.0, 0.0, 0.0, "tanh"),
            ("clipped", 5, 4, 1, 0, 6, 0, -0.3, 0.3, 0.0, 0.0, "tanh"),
            ("reversed_blended", 4, 2, 2, 0, 6, 1, 0.0, 0.0, 0.3, 0.5, "linear"),
            ("skip_num", 7, 3, 1, 3, 8, 0, -1.0, 1.0, 0.0, 1e-8, "relu"),
            ("sigmoid_projection", 8, 5, 3, 0, 7, 0, 0.0, 0.0, 0.6, 0.25, "sigmoid")):
        streams = skip if skip > 0 else B
        x = rand32(rng, (N, 4 * H))
        wci, wco, wcf = (rand32(rng, H, 0.5) for _ in range(3))
        wr = rand32(rng, (P, 4 * H), 0.5)
        wy = rand32(rng, (H, P), 0.5)
        xs = x[::-1] if rev else x
        r = np.zeros((streams, P))
        c = np.zeros((streams, H))
        y = np.zeros((N, P))
        clip = float(np.float32(hi) - np.float32(lo)) > 1e-6
        zo32 = f32(zo)
        for k in range(0, N, streams):
            n = min(streams, N - k)
            g = xs[k:k + n] + r[:n] @ wr
            cp = c[:n]
            i = sigmoid(g[:, H:2 * H] + wci * cp)
            f = sigmoid(g[:, 2 * H:3 * H] + wcf * cp)
            cn = np.tanh(g[:, :H]) * i + f * cp
            if clip:
                cn = np.minimum(f32(hi), np.maximum(f32(lo), cn))
            o = sigmoid(g[:, 3 * H:] + wco * cn)
            h = o * np.tanh(cn)
            out = ACTS[act](h @ wy)
            y[k:k + n] = out
            c[:n] = f32(zc) * cp + (1 - f32(zc)) * cn
            r[:n] = (1 - zo32) * out + zo32 * r[:n] if abs(zo32) > 1.1920929e-7 else out
        y = y[::-1] if rev else y
        lines.append(record("lstmp", name, H=H, P=P, B=B, skip_num=skip, N=N, reversed=rev,
                            low_limit=lo, hi_limit=hi, zoneout_cell=zc, zoneout_outputs=zo,
                            rec_act=list(ACTS).index(act), x=x, wc_i=wci, wc_o=wco, wc_f=wcf,
                            wr=wr, wy=wy, y=y, r=r, c=c))
    return lines


def gru_cases(rng):
    """Blocks r, z, candidate. cudnn: r on (h·Wh_h + bh_h), h = z·h + (1 − z)·n;
    gru: r on h before its product; tf: r on (h·Wh_h + b_h), h = z·n + (1 − z)·h."""
    lines = []
    for kind, name, D, H, B, N, rev, with_bh in (
            ("gru_cudnn", "streams", 3, 5, 2, 6, 0, 1), ("gru_cudnn", "reversed", 2, 4, 1, 4, 1, 1),
            ("gru", "partial_step", 3, 6, 2, 5, 0, 1), ("gru", "reversed", 4, 3, 1, 4, 1, 1),
            ("gru_tf", "with_b_h", 3, 5, 2, 4, 0, 1), ("gru_tf", "reversed_no_b_h", 2, 4, 1, 3, 1, 0)):
        x = rand32(rng, (N, D))
        wx = rand32(rng, (D, 3 * H), 0.5)
        wh = rand32(rng, (H, 3 * H), 0.5)
        bx = rand32(rng, 3 * H, 0.5)
        bh = rand32(rng, 3 * H, 0.5) if kind == "gru_cudnn" else rand32(rng, H, 0.5)
        if not with_bh:
            bh = np.zeros(H)
        xs = x[::-1] if rev else x
        h = np.zeros((B, H))
        y = np.zeros((N, H))
        gx = xs @ wx + bx
        for k in range(0, N, B):
            n = min(B, N - k)
            a, hp = gx[k:k + n], h[:n]
            if kind == "gru_cudnn":
                b = hp @ wh + bh
                r = sigmoid(a[:, :H] + b[:, :H])
                z = sigmoid(a[:, H:2 * H] + b[:, H:2 * H])
                c = np.tanh(a[:, 2 * H:] + r * b[:, 2 * H:])
                hn = z * hp + (1 - z) * c
            elif kind == "gru":
                rz = sigmoid(a[:, :2 * H] + hp @ wh[:, :2 * H])
                r, z = rz[:, :H], rz[:, H:]
                c = np.tanh((r * hp) @ wh[:, 2 * H:] + a[:, 2 * H:])
                hn = z * hp + (1 - z) * c
            else:
                b = hp @ wh
                r = sigmoid(a[:, :H] + b[:, :H])
                z = sigmoid(a[:, H:2 * H] + b[:, H:2 * H])
                c = np.tanh(a[:, 2 * H:] + r * (b[:, 2 * H:] + bh))
                hn = z * c + (1 - z) * hp
            y[k:k + n] = hn
            h[:n] = hn
        y = y[::-1] if rev else y
        lines.append(record(kind, name, D=D, H=H, B=B, N=N, reversed=rev, with_b_h=with_bh,
                            x=x, wx=wx, wh=wh, bx=bx, bh=bh, y=y, h=h))
    return lines


def simple_rnn_cases(rng):
    """rnn: h = sigmoid(x[:, :H] + h.W + b) from h = init_state; sru: blocks
    x~, forget, highway, reset; c = f.c + (1 - f).x~, h = r.tanh(c) + (1 - r).x_hw."""
    lines = []
    for name, D, H, N, init, with_b in (("bias_wide_input", 7, 5, 4, 0, 1),
                                        ("init_state_one", 3, 3, 3, 1, 0)):
        x = rand32(rng, (N, D))
        w = rand32(rng, (H, H), 0.5)
        b = rand32(rng, H, 0.5) if with_b else np.zeros(H)
        h = np.full(H, float(init))
        y = np.zeros((N, H))
        for t in range(N):
            h = sigmoid(x[t, :H] + h @ w + b)
            y[t] = h
        lines.append(record("rnn", name, D=D, H=H, N=N, init_state=init, with_b=with_b, x=x, w=w,
                            b=b, y=y, h=h))
    for name, K, N in (("four_wide_and_tail", 6, 5), ("narrow", 3, 4)):
        x = rand32(rng, (N, 4 * K), 1.5)
        c = np.zeros(K)
        y = np.zeros((N, K))
        for t in range(N):
            xt, f, hw, r = (x[t, j * K:(j + 1) * K] for j in range(4))
            f, r = sigmoid(f), sigmoid(r)
            c = f * c + (1 - f) * xt
            y[t] = r * np.tanh(c) + (1 - r) * hw
        lines.append(record("sru", name, K=K, N=N, x=x, y=y, c=c))
    return lines


def softmax_rows(s):
    e = np.exp(np.maximum(s - s.max(axis=-1, keepdims=True), -64.0))
    return e / e.sum(axis=-1, keepdims=True)


def attention_cases(rng):
    """v1 softmax(E).V; v2 softmax(Q.M^T).M; v3 per head softmax(Q_h.K_h^T/sqrt(d)).V_h,
    columns past hidden_dim zero; pooling, multi-head pooling, self-attention and
    scaled dot-product attention as their layers define them."""
    lines = []
    e, v = rand32(rng, (2, 3), 2.0), rand32(rng, (3, 4))
    lines.append(record("attention", "v1", version=1, x0=e, x0_dims=e.shape, x1=v,
                        x1_dims=v.shape, y=softmax_rows(e) @ v))
    q, m = rand32(rng, (5, 8)), rand32(rng, (7, 8))
    lines.append(record("attention", "v2", version=2, x0=q, x0_dims=q.shape, x1=m,
                        x1_dims=m.shape, y=softmax_rows(q @ m.T) @ m))
    for name, tq, tk, D, Dv, heads, hidden in (("v3", 4, 6, 8, 8, 2, 8),
                                               ("v3_narrow_heads", 3, 5, 12, 10, 2, 8)):
        q, k, vv = rand32(rng, (tq, D)), rand32(rng, (tk, D)), rand32(rng, (tk, Dv))
        d = hidden // heads
        y = np.zeros((tq, D))
        for h in range(heads):
            c = slice(h * d, (h + 1) * d)
            y[:, c] = softmax_rows(f32(1 / np.sqrt(d)) * (q[:, c] @ k[:, c].T)) @ vv[:, c]
        lines.append(record("attention", name, version=3, num_heads=heads, hidden_dim=hidden,
                            x0=q, x0_dims=q.shape, x1=k, x1_dims=k.shape, x2=vv,
                            x2_dims=vv.shape, y=y))
    for name, B, T, W, a, r in (("matrix", 1, 5, 6, 4, 3), ("batched", 2, 4, 5, 3, 2)):
        x = rand32(rng, (B, T, W))
        w1, w2 = rand32(rng, (a, W), 0.5), rand32(rng, (r, a), 0.5)
        att = np.stack([softmax_rows(w2 @ np.tanh(w1 @ x[b].T)) for b in range(B)])
        y = np.stack([att[b] @ x[b] for b in range(B)])
        lines.append(record("attention_pooling", name, B=B, T=T, W=W, a_dim=a, r_dim=r, x=x,
                            w1=w1, w2=w2, y=y, a=att))
    T, heads, d, O = 6, 3, 4, 5
    x = rand32(rng, (T, heads * d))
    wa, w, b = rand32(rng, (d, 1)), rand32(rng, (heads * d, O), 0.5), rand32(rng, O)
    pooled = np.concatenate([softmax_rows((x[:, h * d:(h + 1) * d] @ wa).T)[0]
                             @ x[:, h * d:(h + 1) * d] for h in range(heads)])
    lines.append(record("multihead_attention_pooling", "three_heads", T=T, heads=heads, d=d,
                        O=O, x=x, wa=wa, w=w, b=b, y=pooled @ w + b))

    def self_attend(q, k, vv, heads):
        W = q.shape[1]
        d = W // heads
        qs = q * f32(1 / np.sqrt(np.float32(d)))
        y = np.zeros_like(q)
        for h in range(heads):
            c = slice(h * d, (h + 1) * d)
            y[:, c] = softmax_rows(qs[:, c] @ k[:, c].T) @ vv[:, c]
        return y
    T, W, heads = 5, 6, 2
    x = rand32(rng, (T, 3 * W))
    lines.append(record("multihead_self_attention", "packed", T=T, W=W, heads=heads, B=0, x=x,
                        y=self_attend(x[:, :W], x[:, W:2 * W], x[:, 2 * W:], heads)))
    B, T, W, heads = 2, 3, 8, 4
    x = rand32(rng, (3, B, T, W))
    y = np.stack([self_attend(x[1, b], x[0, b], x[2, b], heads) for b in range(B)])
    lines.append(record("multihead_self_attention", "slabs", T=T, W=W, heads=heads, B=B, x=x,
                        y=y))
    for name, T, D, dq, nk in (("three_keys", 4, 5, 3, 3), ("one_key", 3, 4, 2, 1)):
        x = rand32(rng, (T, D))
        wq, wk = rand32(rng, (D, dq), 0.5), rand32(rng, (D, nk * dq), 0.5)
        qq, kk = x @ wq, x @ wk
        y = np.stack([softmax_rows(qq[t] @ kk[t].reshape(nk, dq).T) @ kk[t].reshape(nk, dq)
                      for t in range(T)])
        lines.append(record("scaled_dot_product_attention", name, T=T, D=D, dq=dq, nk=nk, x=x,
                            wq=wq, wk=wk, y=y))
    return lines


def norm_cases(rng):
    """batch_norm: y = x.gamma + beta per column; layer_norm: per row over the last
    dimension, (x - mean) / sqrt(population variance + epsilon) . s + b."""
    lines = []
    x = rand32(rng, (4, 6), 2.0)
    g, b = rand32(rng, 6), rand32(rng, 6)
    lines.append(record("batch_norm", "columns", T=4, F=6, x=x, gamma=g, beta=b,
                        y=np.vectorize(f32)(x * g) + b))
    for name, dims, eps in (("three_d", (2, 3, 5), 1e-5), ("default_epsilon", (4, 9), 1e-6),
                            ("wide", (2, 37), 1e-3)):
        x = rand32(rng, dims, 3.0) + 1.0
        s, b = rand32(rng, dims[-1]), rand32(rng, dims[-1])
        m = x.mean(axis=-1, keepdims=True)
        v = ((x - m) ** 2).mean(axis=-1, keepdims=True)
        y = (x - m) / np.sqrt(v + f32(eps)) * s + b
        lines.append(record("layer_norm_op", name, dims=dims, epsilon=eps, x=x, s=s, b=b, y=y))
    return lines


def conv1d_ref(x, w, b, K, s, d, G, top, bottom, reflect, Ty):
    """w is (K*Cg, O): row t*Cg + c weighs tap t, channel c of the group."""
    T, C = x.shape
    if reflect:
        p = np.concatenate([x[top - i][None] for i in range(top)] + [x] +
                           [x[T - 2 - i][None] for i in range(bottom)]) if top + bottom else x
    else:
        p = np.concatenate([np.zeros((top, C)), x, np.zeros((bottom, C))])
    Cg, O = C // G, w.shape[1]
    Og = O // G
    y = np.zeros((Ty, O))
    for j in range(Ty):
        for g in range(G):
            col = np.concatenate([p[j * s + t * d, g * Cg:(g + 1) * Cg] for t in range(K)])
            y[j, g * Og:(g + 1) * Og] = col @ w[:, g * Og:(g + 1) * Og]
    return y + b


def conv_cases(rng):
    """conv1d over P (x padded by the rule), Xc.w + b; pool1d max or mean over k rows."""
    lines = []
    for (name, T, C, O, K, s, d, G, padding, top, bottom, mode) in (
            ("same_k3", 10, 3, 4, 3, 1, 1, 1, "same", 1, 1, "zero"),
            ("same_k4_s2", 10, 2, 3, 4, 2, 1, 1, "same", 1, 1, "zero"),
            ("same_k4", 10, 2, 2, 4, 1, 1, 1, "same", 1, 2, "zero"),
            ("valid_dilated", 10, 3, 2, 3, 3, 2, 1, "valid", 0, 0, "zero"),
            ("explicit", 5, 2, 3, 3, 2, 1, 1, "explicit", 2, 1, "zero"),
            ("groups_dilated", 9, 4, 6, 3, 1, 2, 2, "same", 2, 2, "zero"),
            ("reflection", 4, 2, 3, 5, 1, 1, 1, "same", 2, 2, "reflection"),
            ("reflection_explicit", 6, 3, 2, 3, 2, 1, 1, "explicit", 2, 3, "reflection")):
        x = rand32(rng, (T, C))
        w = rand32(rng, (K * C // G, O), 0.5)
        b = rand32(rng, O, 0.5)
        if padding == "valid":
            Ty = -(-(T - (K - 1) * d) // s)
        elif padding == "explicit":
            Ty = (T - (K - 1) * d - 1 + top + bottom) // s + 1
        else:
            Ty = -(-T // s)
        y = conv1d_ref(x, w, b, K, s, d, G, top, bottom, mode == "reflection", Ty)
        lines.append(record("conv1d", name, T=T, C=C, O=O, K=K, s=s, d=d, G=G,
                            padding=["same", "valid", "explicit"].index(padding), top=top,
                            bottom=bottom, reflection=int(mode == "reflection"), x=x, w=w, b=b,
                            y=y))
    for name, T, C, k, s, padding, mx in (("max_same", 5, 3, 2, 2, "same", 1),
                                          ("average_same", 7, 2, 3, 2, "same", 0),
                                          ("max_valid", 6, 2, 3, 1, "valid", 1),
                                          ("average_valid", 5, 4, 2, 2, "valid", 0)):
        x = rand32(rng, (T, C)) - 0.5
        if padding == "same":
            Ty = -(-T // s)
            total = max(0, k + s * (Ty - 1) - T)
            left = total // 2
            right = left + (total & 1)
        else:
            Ty, left, right = -(-(T - k + 1) // s), 0, 0
        p = np.concatenate([np.zeros((left, C)), x, np.zeros((right, C))])
        red = np.max if mx else np.mean
        y = np.stack([red(p[i * s:i * s + k], axis=0) for i in range(Ty)])
        lines.append(record("pool1d", name, T=T, C=C, k=k, s=s, same=int(padding == "same"),
                            max=mx, x=x, y=y))
    return lines


def conv_transpose_cases(rng):
    """Acc row i*s + t += x[i].w[:, t*O:(t+1)*O]; y = Acc rows pt .. pt+L-1, + b."""
    lines = []
    for name, N, C, O, K, s, pt, pb, op in (("k4_s2_pads", 4, 3, 2, 4, 2, 1, 1, 0),
                                            ("k1_s1", 3, 2, 3, 1, 1, 0, 0, 0),
                                            ("output_padding", 3, 2, 2, 3, 2, 0, 1, 2)):
        x = rand32(rng, (N, C))
        w = rand32(rng, (C, K * O), 0.5)
        b = rand32(rng, O, 0.5)
        L = K + op + (N - 1) * s - pt - pb
        acc = np.zeros((L + pt + pb, O))
        for i in range(N):
            for t in range(K):
                acc[i * s + t] += x[i] @ w[:, t * O:(t + 1) * O]
        lines.append(record("conv1d_transpose", name, N=N, C=C, O=O, K=K, s=s, pt=pt, pb=pb,
                            op=op, x=x, w=w, b=b, y=acc[pt:pt + L] + b))
    return lines


def position_cases():
    """pos_embedding v1: position R-1-r, sin/cos halves of 10000^(-2(j mod half)/D);
    v4: position start-1-r, alternating sin/cos of exp(2i * -ln(10000)/D)."""
    lines = []
    for name, R, D in (("v1_small", 3, 4), ("v1_wide", 5, 10)):
        half = D // 2
        y = np.array([[(np.sin if j < half else np.cos)(
            (R - 1 - r) / 10000.0 ** (2.0 * (j % half) / D)) for j in range(D)] for r in range(R)])
        lines.append(record("pos_embedding", name, version=1, R=R, D=D, start_pos=0, y=y))
    for name, R, D, start in (("v4_from_rows", 3, 6, -1), ("v4_from_ten", 3, 4, 10),
                              ("v4_default", 3, 5, 0)):
        st = R if start == -1 else start
        y = np.zeros((R, D))
        for r in range(R):
            for i in range(D // 2):
                f = np.exp(2 * i * -np.log(10000.0) / D)
                y[r, 2 * i] = np.sin((st - 1 - r) * f)
                y[r, 2 * i + 1] = np.cos((st - 1 - r) * f)
        lines.append(record("pos_embedding", name, version=4, R=R, D=D, start_pos=start, y=y))
    return lines


def layer_norm_ref(y, s, b):
    m = y.mean(axis=1, keepdims=True)
    v = ((y - m) ** 2).mean(axis=1, keepdims=True)
    return (y - m) / np.sqrt(v + f32(1e-6)) * s + b


def pos_encoding_cases(rng):
    """scorelib one input: col_mode 0 column parity sin/cos(r / 10000^(2j/D)), col_mode 1
    halves of exp(k * -ln(100000) / (half - 1)); three inputs: row parity code of position
    c + r added to x, then layer norm; tf: halves of 100000^((j mod half)/(1 - half)) * i
    added to x, then layer norm."""
    lines = []
    for name, R, D, col in (("col_mode_0", 3, 6, 0), ("col_mode_1", 4, 8, 1)):
        y = np.zeros((R, D))
        half = D // 2
        for r in range(R):
            for j in range(D):
                if col == 0:
                    a = r / 10000.0 ** (2.0 * j / D)
                    y[r, j] = np.sin(a) if j % 2 == 0 else np.cos(a)
                else:
                    k = j if j < half else j - half
                    f = np.exp(k * -np.log(100000.0) / (half - 1))
                    y[r, j] = np.sin(f * r) if j < half else np.cos(f * r)
        lines.append(record("pos_encoding", name, variant=0, R=R, D=D, col_mode=col, y=y))
    R, D, c = 3, 5, 5
    x, s, b = rand32(rng, (R, D)), rand32(rng, D), rand32(rng, D)
    code = np.array([[(np.sin if (c + r) % 2 == 0 else np.cos)((c + r) / 10000.0 ** (2.0 * k / D))
                      for k in range(D)] for r in range(R)])
    lines.append(record("pos_encoding", "row_parity", variant=1, R=R, D=D, cur=c, x=x, s=s, b=b,
                        y=layer_norm_ref(x + code, s, b)))
    R, D = 4, 6
    x, s, b = rand32(rng, (R, D)), rand32(rng, D), rand32(rng, D)
    half = D // 2
    code = np.array([[(np.sin if j < half else np.cos)(100000.0 ** ((j % half) / (1 - half)) * i)
                      for j in range(D)] for i in range(R)])
    lines.append(record("pos_encoding", "tf", variant=2, R=R, D=D, x=x, s=s, b=b,
                        y=layer_norm_ref(x + code, s, b)))
    return lines


def qrnn_cases(rng):
    """Gates of step t: x'_t.w + x'_{t+1}.u (+ b), blocks z, f, o; c = (1-f)tanh(z) + f c,
    h = o c; reversed walks the chunk backwards."""
    lines = []
    for name, T, D, n, rev, bias in (("forward_bias", 5, 3, 6, 0, 1), ("reversed", 4, 2, 4, 1, 0),
                                     ("single_frame", 1, 3, 5, 0, 1)):
        x = rand32(rng, (T, D))
        w, u = rand32(rng, (D, 3 * n), 0.5), rand32(rng, (D, 3 * n), 0.5)
        b = rand32(rng, 3 * n, 0.5) if bias else np.zeros(3 * n)
        xs = x[::-1] if rev else x
        g = xs @ w + b
        g[:-1] += xs[1:] @ u
        c = np.zeros(n)
        y = np.zeros((T, n))
        for t in range(T):
            f, o = sigmoid(g[t, n:2 * n]), sigmoid(g[t, 2 * n:])
            c = (1 - f) * np.tanh(g[t, :n]) + f * c
            y[t] = o * c
        y = y[::-1] if rev else y
        lines.append(record("qrnn", name, T=T, D=D, n=n, reversed=rev, with_b=bias, x=x, w=w, u=u,
                            b=b, y=y, c=c))
    return lines


def rnn_lm_cases(rng):
    """A language model label -> gru_tf -> lstm_tf_combine, one step per call
    for a beam of hypotheses, each from its own history (gru h, lstm h, lstm
    c); the beam changes from call to call on one instance."""
    H1, H2, zc, zo = 5, 4, 0.25, 0.5
    wx = rand32(rng, (1, 3 * H1), 0.5)
    wh = rand32(rng, (H1, 3 * H1), 0.5)
    bx = rand32(rng, 3 * H1, 0.5)
    bh = rand32(rng, H1, 0.5)
    w = rand32(rng, (H1 + H2, 4 * H2), 0.5)
    b = rand32(rng, 4 * H2, 0.5)
    lines = [record("rnn_lm", "weights", H1=H1, H2=H2, zoneout_cell=zc, zoneout_outputs=zo,
                    wx=wx, wh=wh, bx=bx, bh=bh, w=w, b=b)]
    for B in (1, 2, 3, 4, 2):
        labels = rng.integers(0, 7, B)
        hin = rand32(rng, (B, H1 + 2 * H2))
        y = np.zeros((B, H2))
        hout = np.zeros((B, H1 + 2 * H2))
        for j in range(B):
            gh, lh, lc = hin[j, :H1], hin[j, H1:H1 + H2], hin[j, H1 + H2:]
            a = np.array([float(labels[j])]) @ wx + bx
            g = gh @ wh
            r = sigmoid(a[:H1] + g[:H1])
            z = sigmoid(a[H1:2 * H1] + g[H1:2 * H1])
            cand = np.tanh(a[2 * H1:] + r * (g[2 * H1:] + bh))
            gh2 = z * cand + (1 - z) * gh
            q = np.concatenate([gh2, lh]) @ w + b
            i, c_, f, o = (sigmoid(q[:H2]), np.tanh(q[H2:2 * H2]), sigmoid(q[2 * H2:3 * H2]),
                           sigmoid(q[3 * H2:]))
            c_new = i * c_ + f * lc
            h_new = o * np.tanh(c_new)
            y[j] = h_new
            hout[j] = np.concatenate([gh2, f32(zc) * lh + (1 - f32(zc)) * h_new,
                                      f32(zo) * lc + (1 - f32(zo)) * c_new])
        lines.append(record("rnn_lm", "beam%d" % B, B=B, labels=labels, hin=hin, y=y, hout=hout))
    return lines


def operator_cases():
    rng = np.random.default_rng(27)
    lines = lstm_cases(rng) + lstmp_cases(rng) + gru_cases(rng)
    # A generator of its own, so adding layers leaves the cases above unchanged.
    return (lines + simple_rnn_cases(np.random.default_rng(116)) +
            attention_cases(np.random.default_rng(111)) + norm_cases(np.random.default_rng(117)) +
            conv_cases(np.random.default_rng(112)) +
            conv_transpose_cases(np.random.default_rng(120)) + position_cases() +
            pos_encoding_cases(np.random.default_rng(109)) + qrnn_cases(np.random.default_rng(113)) +
            rnn_lm_cases(np.random.default_rng(125)))


def main():
    lines = []
    for name, (fn, xs) in UNARY.items():
        for p in PARAMS.get(name, [0.0]):
            for x in xs:
                xf = f32(x)
                lines.append("unary %s %s %s %s" % (name, fmt(p), fmt(xf), fmt(fn(xf, f32(p)))))
    rng = np.random.default_rng(26)
    for n in (1, 3, 4, 7, 9, 16, 21):
        x = np.array([f32(v) for v in rng.normal(0, 4, n)])
        e = np.exp(x - x.max())
        lines.append("softmax %d %s %s" % (n, " ".join(map(fmt, x)), " ".join(map(fmt, e / e.sum()))))
    for n, eps in ((4, 0.0), (7, 1e-5), (12, 1e-3), (19, 1e-6)):
        x = np.array([f32(v) for v in rng.normal(1, 3, n)])
        y = (x - x.mean()) / np.sqrt(x.var() + f32(eps))
        lines.append("layer_norm %d %s %s %s" % (n, fmt(f32(eps)), " ".join(map(fmt, x)),
                                                 " ".join(map(fmt, y))))
    for n, hi, lo in ((6, 0.0, 0.0), (5, 1.0, -1.0), (9, 0.0, 0.0)):
        g = np.array([f32(v) for v in rng.normal(0, 1.5, 4 * n)])
        pi, pf, po = (np.array([f32(v) for v in rng.normal(0, 0.5, n)]) for _ in range(3))
        c = np.array([f32(v) for v in rng.normal(0, 1, n)])
        i = sigmoid(pi * c + g[n:2 * n])
        f = sigmoid(pf * c + g[2 * n:3 * n])
        cand = np.tanh(g[:n])
        c2 = cand * i + f * c
        if hi - lo > 1e-6:
            c2 = np.minimum(hi, np.maximum(lo, c2))
        o = sigmoid(po * c2 + g[3 * n:])
        h = np.tanh(c2) * o
        parts = [g, pi, pf, po, c, c2, h]
        lines.append("lstm %d %s %s %s" % (n, fmt(hi), fmt(lo),
                                          " ".join(" ".join(map(fmt, p)) for p in parts)))
    lines += operator_cases()
    with open(OUT, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
