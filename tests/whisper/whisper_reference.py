#!/usr/bin/python3
"""Random-weight Whisper model in the ggml format and an independent NumPy forward pass.

Usage: whisper_reference.py VOCAB_ONLY_MODEL WAV OUT_DIR SECONDS TOKENS

Writes to OUT_DIR: model.bin (the header, filters and vocabulary of VOCAB_ONLY_MODEL followed by
random tensors of every supported type), audio.f32 (the first SECONDS of WAV), mel.f32,
encoder.f32, logits.f32 (the logits after the English transcribe prompt) and tokens.txt (the
greedy tokens, at most TOKENS).
"""
import math
import struct
import sys
import wave

import numpy as np

F32, F16, Q5_0, Q5_1, Q8_0 = 0, 1, 6, 7, 8
BLOCK = 32


# ---- quantisation (ggml block formats) -------------------------------------------------------

def quantize(values, kind):
    flat = values.astype(np.float32).reshape(-1)
    if kind == F32:
        return flat.tobytes()
    if kind == F16:
        return flat.astype(np.float16).tobytes()
    blocks = flat.reshape(-1, BLOCK)
    if kind == Q8_0:
        d = np.abs(blocks).max(axis=1) / 127.0
        q = np.round(blocks / d[:, None]).astype(np.int8)
        return np.concatenate([d.astype(np.float16)[:, None].view(np.uint8),
                               q.view(np.uint8)], axis=1).tobytes()
    if kind == Q5_0:
        peak = blocks[np.arange(len(blocks)), np.argmax(np.abs(blocks), axis=1)]
        d = peak / -16.0
        q = np.minimum(31, (blocks / d[:, None] + 16.5).astype(np.int8)).astype(np.uint32)
        head = d.astype(np.float16)[:, None].view(np.uint8)
    else:
        low = blocks.min(axis=1)
        d = (blocks.max(axis=1) - low) / 31.0
        q = np.minimum(31, np.round((blocks - low[:, None]) / d[:, None])).astype(np.uint32)
        head = np.concatenate([d.astype(np.float16)[:, None].view(np.uint8),
                               low.astype(np.float16)[:, None].view(np.uint8)], axis=1)
    qh = (((q >> 4) & 1) << np.arange(BLOCK, dtype=np.uint32)).sum(axis=1).astype(np.uint32)
    qs = ((q[:, :16] & 0xF) | ((q[:, 16:] & 0xF) << 4)).astype(np.uint8)
    return np.concatenate([head, qh[:, None].view(np.uint8), qs], axis=1).tobytes()


def dequantize(data, kind, count):
    if kind == F32:
        return np.frombuffer(data, np.float32, count).astype(np.float64)
    if kind == F16:
        return np.frombuffer(data, np.float16, count).astype(np.float64)
    size = {Q8_0: 34, Q5_0: 22, Q5_1: 24}[kind]
    raw = np.frombuffer(data, np.uint8, count // BLOCK * size).reshape(-1, size)
    d = raw[:, 0:2].copy().view(np.float16).astype(np.float64)
    if kind == Q8_0:
        return (d * raw[:, 2:].view(np.int8)).reshape(-1)
    start = 2 if kind == Q5_0 else 4
    qh = raw[:, start:start + 4].copy().view(np.uint32)
    qs = raw[:, start + 4:].astype(np.uint32)
    bits = (qh >> np.arange(BLOCK, dtype=np.uint32)) & 1
    low = np.concatenate([qs & 0xF, qs >> 4], axis=1)
    q = (low | (bits << 4)).astype(np.float64)
    if kind == Q5_0:
        return (d * (q - 16)).reshape(-1)
    m = raw[:, 2:4].copy().view(np.float16).astype(np.float64)
    return (d * q + m).reshape(-1)


# ---- model file ------------------------------------------------------------------------------

def read_header(path):
    data = open(path, "rb").read()
    header = struct.unpack("<12i", data[:48])
    hp = dict(zip(["n_vocab", "n_audio_ctx", "n_audio_state", "n_audio_head", "n_audio_layer",
                   "n_text_ctx", "n_text_state", "n_text_head", "n_text_layer", "n_mels",
                   "ftype"], header[1:]))
    n_mel, n_fft = struct.unpack("<2i", data[48:56])
    offset = 56 + n_mel * n_fft * 4
    filters = np.frombuffer(data, np.float32, n_mel * n_fft, 56).reshape(n_mel, n_fft)
    (count,) = struct.unpack("<i", data[offset:offset + 4])
    offset += 4
    vocab = []
    for _ in range(count):
        (length,) = struct.unpack("<I", data[offset:offset + 4])
        vocab.append(data[offset + 4:offset + 4 + length])
        offset += 4 + length
    return data[:offset], hp, filters.astype(np.float64), vocab, offset


def sinusoids(length, channels):
    increment = math.log(10000) / (channels // 2 - 1)
    inv = np.exp(-increment * np.arange(channels // 2))
    scaled = np.arange(length)[:, None] * inv[None, :]
    return np.concatenate([np.sin(scaled), np.cos(scaled)], axis=1)


def random_tensors(hp, rng):
    """(name, array in PyTorch layout, ggml type) in the standard names."""
    state, mels = hp["n_audio_state"], hp["n_mels"]
    layer_types = [F16, Q8_0, Q5_0, Q5_1]
    tensors = []

    def linear(name, out, inp, kind, bias=True):
        tensors.append((name + ".weight", rng.standard_normal((out, inp)) / math.sqrt(inp), kind))
        if bias:
            tensors.append((name + ".bias", 0.1 * rng.standard_normal(out), F32))

    def norm(name, size):
        tensors.append((name + ".weight", 1 + 0.1 * rng.standard_normal(size), F32))
        tensors.append((name + ".bias", 0.1 * rng.standard_normal(size), F32))

    def block(prefix, size, kind, cross):
        attentions = ["attn", "cross_attn"] if cross else ["attn"]
        for attention in attentions:
            norm(f"{prefix}.{attention}_ln", size)
            linear(f"{prefix}.{attention}.query", size, size, kind)
            linear(f"{prefix}.{attention}.key", size, size, kind, bias=False)
            linear(f"{prefix}.{attention}.value", size, size, kind)
            linear(f"{prefix}.{attention}.out", size, size, kind)
        norm(f"{prefix}.mlp_ln", size)
        linear(f"{prefix}.mlp.0", 4 * size, size, kind)
        linear(f"{prefix}.mlp.2", size, 4 * size, kind)

    tensors.append(("encoder.positional_embedding", sinusoids(hp["n_audio_ctx"], state), F32))
    tensors.append(("encoder.conv1.weight",
                    rng.standard_normal((state, mels, 3)) / math.sqrt(3 * mels), F16))
    tensors.append(("encoder.conv1.bias", 0.1 * rng.standard_normal((state, 1)), F32))
    tensors.append(("encoder.conv2.weight",
                    rng.standard_normal((state, state, 3)) / math.sqrt(3 * state), F16))
    tensors.append(("encoder.conv2.bias", 0.1 * rng.standard_normal((state, 1)), F32))
    for i in range(hp["n_audio_layer"]):
        block(f"encoder.blocks.{i}", state, layer_types[i % 4], False)
    norm("encoder.ln_post", state)
    text = hp["n_text_state"]
    tensors.append(("decoder.positional_embedding",
                    rng.standard_normal((hp["n_text_ctx"], text)), F32))
    tensors.append(("decoder.token_embedding.weight",
                    0.25 * rng.standard_normal((hp["n_vocab"], text)), Q5_0))
    for i in range(hp["n_text_layer"]):
        block(f"decoder.blocks.{i}", text, layer_types[(i + 1) % 4], True)
    norm("decoder.ln", text)
    return tensors


def write_model(path, prefix, tensors):
    with open(path, "wb") as out:
        out.write(prefix)
        for name, values, kind in tensors:
            shape = list(reversed(values.shape))
            encoded = name.encode()
            out.write(struct.pack("<3i", len(shape), len(encoded), kind))
            out.write(struct.pack(f"<{len(shape)}i", *shape))
            out.write(encoded)
            out.write(quantize(values, kind))


def read_tensors(path, offset):
    data = open(path, "rb").read()
    weights = {}
    while offset < len(data):
        dims, length, kind = struct.unpack("<3i", data[offset:offset + 12])
        offset += 12
        shape = struct.unpack(f"<{dims}i", data[offset:offset + 4 * dims])
        offset += 4 * dims
        name = data[offset:offset + length].decode()
        offset += length
        count = int(np.prod(shape))
        size = {F32: 4 * count, F16: 2 * count, Q8_0: count // 32 * 34, Q5_0: count // 32 * 22,
                Q5_1: count // 32 * 24}[kind]
        values = dequantize(data[offset:offset + size], kind, count)
        weights[name] = values.reshape(tuple(reversed(shape)))
        offset += size
    return weights


# ---- forward pass ----------------------------------------------------------------------------

def log_mel(audio, filters, frames):
    padded = np.concatenate([audio, np.zeros(480000)])
    padded = np.pad(padded, 200, mode="reflect")
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(400) / 400)
    count = 1 + (len(padded) - 400) // 160
    spectra = np.stack([np.fft.rfft(padded[t * 160:t * 160 + 400] * window)
                        for t in range(count)])
    power = (np.abs(spectra) ** 2)[:-1].T
    mel = np.log10(np.maximum(filters @ power, 1e-10))
    mel = np.maximum(mel, mel.max() - 8.0)
    return ((mel + 4.0) / 4.0)[:, :frames]


def erf(x):
    # Abramowitz and Stegun 7.1.26, absolute error below 1.5e-7.
    t = 1.0 / (1.0 + 0.3275911 * np.abs(x))
    poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027
                                                                          + t * 1.061405429))))
    return np.sign(x) * (1.0 - poly * np.exp(-x * x))


def gelu(x):
    return 0.5 * x * (1.0 + erf(x / math.sqrt(2.0)))


def layer_norm(x, w, name):
    mean = x.mean(axis=-1, keepdims=True)
    var = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(var + 1e-5) * w[name + ".weight"] + w[name + ".bias"]


def linear(x, w, name):
    y = x @ w[name + ".weight"].T
    return y + w[name + ".bias"] if name + ".bias" in w else y


def softmax(x):
    e = np.exp(x - x.max(axis=-1, keepdims=True))
    return e / e.sum(axis=-1, keepdims=True)


def attention(x, source, w, name, heads, causal, keys_values=None):
    q = linear(x, w, name + ".query")
    if keys_values is None:
        keys_values = (linear(source, w, name + ".key"), linear(source, w, name + ".value"))
    k, v = keys_values
    size = q.shape[1] // heads
    out = np.zeros_like(q)
    for h in range(heads):
        part = slice(h * size, (h + 1) * size)
        scores = q[:, part] @ k[:, part].T / math.sqrt(size)
        if causal:
            scores = scores + np.triu(np.full(scores.shape, -np.inf), 1)
        out[:, part] = softmax(scores) @ v[:, part]
    return linear(out, w, name + ".out")


def conv(x, weight, bias, stride):
    padded = np.pad(x, ((0, 0), (1, 1)))
    outputs = (x.shape[1] + 2 - 3) // stride + 1
    taps = np.stack([padded[:, k:k + stride * (outputs - 1) + 1:stride] for k in range(3)])
    return np.einsum("ock,kct->ot", weight, taps) + bias.reshape(-1, 1)


def encode(mel, w, hp):
    x = gelu(conv(mel, w["encoder.conv1.weight"], w["encoder.conv1.bias"], 1))
    x = gelu(conv(x, w["encoder.conv2.weight"], w["encoder.conv2.bias"], 2)).T
    x = x + w["encoder.positional_embedding"]
    for i in range(hp["n_audio_layer"]):
        p = f"encoder.blocks.{i}"
        h = layer_norm(x, w, p + ".attn_ln")
        x = x + attention(h, h, w, p + ".attn", hp["n_audio_head"], False)
        h = layer_norm(x, w, p + ".mlp_ln")
        x = x + linear(gelu(linear(h, w, p + ".mlp.0")), w, p + ".mlp.2")
    return layer_norm(x, w, "encoder.ln_post")


def cross_keys_values(audio, w, hp):
    return [(linear(audio, w, f"decoder.blocks.{i}.cross_attn.key"),
             linear(audio, w, f"decoder.blocks.{i}.cross_attn.value"))
            for i in range(hp["n_text_layer"])]


def decode_logits(tokens, cross, w, hp):
    """Logits of every position, recomputed from all tokens (no cache)."""
    x = w["decoder.token_embedding.weight"][tokens] + w["decoder.positional_embedding"][:len(tokens)]
    for i in range(hp["n_text_layer"]):
        p = f"decoder.blocks.{i}"
        h = layer_norm(x, w, p + ".attn_ln")
        x = x + attention(h, h, w, p + ".attn", hp["n_text_head"], True)
        h = layer_norm(x, w, p + ".cross_attn_ln")
        x = x + attention(h, None, w, p + ".cross_attn", hp["n_text_head"], False, cross[i])
        h = layer_norm(x, w, p + ".mlp_ln")
        x = x + linear(gelu(linear(h, w, p + ".mlp.0")), w, p + ".mlp.2")
    x = layer_norm(x, w, "decoder.ln")
    return x @ w["decoder.token_embedding.weight"].T


def main():
    vocab_path, wav_path, out_dir, seconds, limit = sys.argv[1:6]
    rng = np.random.default_rng(20240611)
    prefix, hp, filters, vocab, offset = read_header(vocab_path)
    model_path = out_dir + "/model.bin"
    write_model(model_path, prefix, random_tensors(hp, rng))
    weights = read_tensors(model_path, offset)

    with wave.open(wav_path) as wav:
        frames = wav.readframes(int(float(seconds) * wav.getframerate()))
    audio = np.frombuffer(frames, np.int16).astype(np.float32) / 32768.0
    audio.tofile(out_dir + "/audio.f32")

    mel = log_mel(audio.astype(np.float64), filters, 2 * hp["n_audio_ctx"])
    mel.astype(np.float32).tofile(out_dir + "/mel.f32")
    encoded = encode(mel, weights, hp)
    encoded.astype(np.float32).tofile(out_dir + "/encoder.f32")

    multilingual = hp["n_vocab"] >= 51865
    eot = 50257 if multilingual else 50256
    languages = hp["n_vocab"] - 51765 - (1 if multilingual else 0)
    transcribe = eot + 1 + 1 + languages + 1 if multilingual else 50358
    no_timestamps = transcribe + 4
    prompt = [eot + 1, eot + 2, transcribe, no_timestamps] if multilingual else [eot + 1, no_timestamps]
    cross = cross_keys_values(encoded, weights, hp)
    logits = decode_logits(prompt, cross, weights, hp)
    logits[-1].astype(np.float32).tofile(out_dir + "/logits.f32")

    blank = vocab.index(b" ")
    tokens = []
    for step in range(int(limit)):
        row = decode_logits(prompt + tokens, cross, weights, hp)[-1]
        row[eot + 1:] = -np.inf
        if step == 0:
            row[[eot, blank]] = -np.inf
        token = int(np.argmax(row))
        if token == eot:
            break
        tokens.append(token)
    with open(out_dir + "/tokens.txt", "w") as out:
        out.write(" ".join(map(str, tokens)))


if __name__ == "__main__":
    main()
