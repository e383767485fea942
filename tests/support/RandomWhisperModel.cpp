/*
 * Turns a small source file into a full-size model file. `write` reads the source whole, patches
 * its header fields in memory, then sends header, filters, vocabulary and tensors in that order
 * through one `TensorWriter`. The writer draws the random values, converts them to the chosen
 * storage and counts the bytes, and `padTo` uses that count to reach an exact file size. Stream
 * errors are not checked along the way: they stay set in the stream until `finish` reports them,
 * so `finish` has to come last.
 */
#include "support/RandomWhisperModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace RandomWhisperModel {

namespace {

// How a tensor's values are stored, with the ggml type id of each.
enum class Storage : int32_t { F32 = 0, F16 = 1, Q5_0 = 6 };

// Values in one q5_0 block, which takes 22 bytes: 2 for the scale, 4 for the fifth bits and 16 for
// the low four bits of the values.
constexpr int Q5Block = 32;

class TensorWriter {
public:
    explicit TensorWriter(const std::filesystem::path& path)
        : m_out(path, std::ios::binary | std::ios::trunc) {}

    // Closes the file; false when any write failed.
    bool finish() {
        // Closing flushes what is still buffered, so the check has to follow it: a disk that fills
        // up at the last moment shows only here.
        m_out.close();
        return !m_out.fail();
    }
    [[nodiscard]] std::uint64_t written() const { return m_written; }

    // The count grows even when the stream has failed, so it means bytes asked for, not bytes on
    // disk.
    void bytes(const void* data, size_t size) {
        m_out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        m_written += size;
    }
    void integer(int32_t value) { bytes(&value, sizeof value); }

    // A tensor of random values with standard deviation `scale`, given in PyTorch order.
    void tensor(const std::string& name, std::vector<int32_t> shape, float scale, Storage storage) {
        header(name, shape, storage);
        size_t count = 1;
        for (const int32_t extent : shape)
            count *= static_cast<size_t>(extent);
        // The whole tensor is held as floats before it is converted: 51866 × 1280 values take
        // about 266 MB for a moment.
        std::vector<float> floats(count);
        for (float& value : floats)
            value = scale * normal();
        if (storage == Storage::F32) {
            bytes(floats.data(), floats.size() * 4);
        } else if (storage == Storage::F16) {
            std::vector<uint16_t> halves(count);
            std::transform(floats.begin(), floats.end(), halves.begin(), toHalf);
            bytes(halves.data(), halves.size() * 2);
        } else {
            // The count must be a multiple of 32, since a full block is read from each start. The
            // quantised layout keeps to this with rows of 1280 values: 1280 × 1280 values make
            // 51,200 blocks, or 1,126,400 bytes.
            std::vector<char> blocks;
            blocks.reserve(count / Q5Block * 22);
            for (size_t first = 0; first < count; first += Q5Block)
                appendQ5_0(floats.data() + first, blocks);
            bytes(blocks.data(), blocks.size());
        }
    }

    // A one-dimensional f16 tensor of zeros that ends the file at exactly `size` bytes; false
    // when that cannot be done.
    bool padTo(std::uint64_t size) {
        const std::string name = "padding";
        // Four integers (dimensions, name length, type, one extent) and the name: 16 + 7 = 23
        // bytes before any data.
        const std::uint64_t fixed = 4 * 4 + name.size();
        if (size == m_written)
            return true;
        // The smallest padding is 25 bytes, the header and one f16 value. A gap of 1 to 24 bytes
        // cannot be filled, and a file already past `size` fails here too, which keeps the
        // subtraction below from wrapping.
        if (size < m_written + fixed + 2)
            return false;
        std::uint64_t data = size - m_written - fixed;
        // An odd remainder goes into the name, so that the data is whole f16 values.
        const std::string padded = data % 2 == 0 ? name : name + "_";
        // With a gap of 26 bytes, 3 would be left for data; the longer name takes one of them and
        // leaves 2.
        data -= padded.size() - name.size();
        header(padded, {static_cast<int32_t>(data / 2)}, Storage::F16);
        const std::vector<char> zeros(1 << 20, 0);
        while (data > 0) {
            const size_t chunk = static_cast<size_t>(std::min<std::uint64_t>(data, zeros.size()));
            bytes(zeros.data(), chunk);
            data -= chunk;
        }
        return true;
    }

private:
    // The extents go out in reverse, because ggml puts the fastest-varying one first: {384, 80, 3}
    // is written as 3, 80, 384. The name has no terminator, so its length must come before it.
    void header(const std::string& name, const std::vector<int32_t>& shape, Storage storage) {
        integer(static_cast<int32_t>(shape.size()));
        integer(static_cast<int32_t>(name.size()));
        integer(static_cast<int32_t>(storage));
        for (auto it = shape.rbegin(); it != shape.rend(); ++it)
            integer(*it);
        bytes(name.data(), name.size());
    }

    float normal() {
        // Sum of four uniforms, scaled to unit variance.
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i) {
            // An xorshift step: it never turns a nonzero state into zero, but would stay at zero
            // for good if seeded with it.
            m_state ^= m_state << 13;
            m_state ^= m_state >> 7;
            m_state ^= m_state << 17;
            // The top 24 bits fit a float exactly and give a value from −0.5 up to, but not
            // including, 0.5.
            sum += static_cast<float>(m_state >> 40) / static_cast<float>(1 << 24) - 0.5f;
        }
        // Each uniform has variance 1/12, so four have 1/3, and the factor √3 brings that to 1. No
        // result lies further out than about 3.47.
        return sum * 1.7320508f;
    }

    // Cuts the mantissa instead of rounding it, and turns magnitudes below 2^-14 into a signed
    // zero. For 1.0 the exponent becomes 127 − 127 + 15 = 15, which gives 0x3c00. Large values get
    // no special case: the samples and scales used here stay far below the f16 limit.
    static uint16_t toHalf(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const uint32_t sign = (bits >> 16) & 0x8000u;
        const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
        if (exponent <= 0)
            return static_cast<uint16_t>(sign);
        return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) |
                                     ((bits >> 13) & 0x3ffu));
    }

    // One q5_0 block as ggml quantises it: the value of largest magnitude maps to −16, the
    // others round to the nearest of the 32 steps.
    static void appendQ5_0(const float* values, std::vector<char>& out) {
        // Keeps its sign, so the scale is negative when the largest value is positive.
        float largest = 0.0f;
        for (int j = 0; j < Q5Block; ++j) {
            if (std::fabs(values[j]) > std::fabs(largest))
                largest = values[j];
        }
        const float scale = largest / -16.0f;
        // A block of zeros has no scale to invert; with 0 here its values get code 16, which
        // stands for zero.
        const float inverse = scale != 0.0f ? 1.0f / scale : 0.0f;
        const uint16_t half = toHalf(scale);
        out.push_back(static_cast<char>(half & 0xff));
        out.push_back(static_cast<char>(half >> 8));
        uint32_t fifthBits = 0;
        char packed[Q5Block / 2];
        for (int j = 0; j < Q5Block / 2; ++j) {
            // With a largest value of 0.8 the scale is −0.05 and the inverse −20: 0.8 gives 0.5,
            // so code 0; 0.4 gives 8.5, so code 8; −0.8 gives 32.5, which is cut to 31, as five
            // bits hold no more.
            const auto low =
                static_cast<uint32_t>(std::min(31, static_cast<int>(values[j] * inverse + 16.5f)));
            const auto high = static_cast<uint32_t>(
                std::min(31, static_cast<int>(values[j + Q5Block / 2] * inverse + 16.5f)));
            // Value j and value j + 16 share a byte. At j = 3, codes 21 and 9 pack to 0x95, and
            // only the 21 sets its fifth bit, bit 3; the 9 leaves bit 19 clear.
            packed[j] = static_cast<char>((low & 0x0fu) | ((high & 0x0fu) << 4));
            fifthBits |= ((low >> 4) & 1u) << j;
            fifthBits |= ((high >> 4) & 1u) << (j + Q5Block / 2);
        }
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((fifthBits >> (8 * i)) & 0xffu));
        out.insert(out.end(), packed, packed + Q5Block / 2);
    }

    std::ofstream m_out;
    std::uint64_t m_written = 0;
    // Fixed, so equal inputs give equal files. The state runs on from tensor to tensor: adding or
    // moving one changes the values of those after it.
    uint64_t m_state = 0x9e3779b97f4a7c15ull;
};

void writeBlock(TensorWriter& w, const std::string& prefix, int n, bool cross, Storage weights) {
    // A product with n inputs and weights of this deviation keeps roughly the scale of its input,
    // so values neither blow up nor fade from layer to layer.
    const float linear = 1.0f / std::sqrt(static_cast<float>(n));
    for (const std::string& attention : {std::string("attn"), std::string("cross_attn")}) {
        if (attention == "cross_attn" && !cross)
            continue;
        const std::string p = prefix + "." + attention;
        w.tensor(p + "_ln.weight", {n}, 0.1f, Storage::F32);
        w.tensor(p + "_ln.bias", {n}, 0.1f, Storage::F32);
        for (const char* part : {"query", "key", "value", "out"}) {
            w.tensor(p + "." + part + ".weight", {n, n}, linear, weights);
            // Whisper's key projection has no bias.
            if (std::string(part) != "key")
                w.tensor(p + "." + part + ".bias", {n}, 0.1f, Storage::F32);
        }
    }
    w.tensor(prefix + ".mlp_ln.weight", {n}, 0.1f, Storage::F32);
    w.tensor(prefix + ".mlp_ln.bias", {n}, 0.1f, Storage::F32);
    w.tensor(prefix + ".mlp.0.weight", {4 * n, n}, linear, weights);
    w.tensor(prefix + ".mlp.0.bias", {4 * n}, 0.1f, Storage::F32);
    // This layer has 4n inputs, and half of 1/√n is 1/√(4n).
    w.tensor(prefix + ".mlp.2.weight", {n, 4 * n}, linear / 2, weights);
    w.tensor(prefix + ".mlp.2.bias", {n}, 0.1f, Storage::F32);
}

// Slaney-style mel filters (as the published models use) of `bands` bands over the 201 bins of
// a 400-point transform at 16 kHz, band-major.
std::vector<float> melFilterBank(int bands) {
    constexpr int Bins = 201;
    // Linear up to 1000 Hz, which is 15 mel, then logarithmic with 27 mel for each factor of 6.4.
    // `toHz` is its exact inverse and must change with it.
    const auto toMel = [](double hz) {
        return hz < 1000.0 ? hz * 3.0 / 200.0 : 15.0 + std::log(hz / 1000.0) * 27.0 / std::log(6.4);
    };
    const auto toHz = [](double mel) {
        return mel < 15.0 ? mel * 200.0 / 3.0
                          : 1000.0 * std::exp((mel - 15.0) * std::log(6.4) / 27.0);
    };
    // Band m rises from edge m to its peak at edge m + 1 and falls to edge m + 2, hence two edges
    // more than bands.
    std::vector<double> edges(static_cast<size_t>(bands) + 2);
    for (size_t i = 0; i < edges.size(); ++i)
        edges[i] = toHz(toMel(8000.0) * static_cast<double>(i) / static_cast<double>(bands + 1));
    std::vector<float> filters(static_cast<size_t>(bands) * Bins);
    for (int m = 0; m < bands; ++m) {
        for (int k = 0; k < Bins; ++k) {
            // The bins are 40 Hz apart, so bin 25 is 1000 Hz.
            const double hz = 8000.0 * k / (Bins - 1);
            const double rising = (hz - edges[m]) / (edges[m + 1] - edges[m]);
            const double falling = (edges[m + 2] - hz) / (edges[m + 2] - edges[m + 1]);
            // Outside the triangle one slope is negative and the value is cut to 0; the factor 2 /
            // width gives wide and narrow bands the same area.
            filters[static_cast<size_t>(m) * Bins + k] = static_cast<float>(
                std::max(0.0, std::min(rising, falling)) * 2.0 / (edges[m + 2] - edges[m]));
        }
    }
    return filters;
}

} // namespace

// The match is exact, and the pointer leads into the constant table, so it stays valid and is not
// to be freed.
const Layout* layout(std::string_view name) {
    for (const Layout& candidate : Layouts) {
        if (name == candidate.name)
            return &candidate;
    }
    return nullptr;
}

bool write(const std::filesystem::path& vocabularyOnly, const Layout& layout,
           const std::filesystem::path& out, std::optional<std::uint64_t> size) {
    // A file that cannot be opened reads as empty and fails the length check below. `out` is not
    // opened until the source has passed its checks, so a bad source leaves an existing `out`
    // untouched.
    std::ifstream vocabulary(vocabularyOnly, std::ios::binary);
    std::vector<char> header((std::istreambuf_iterator<char>(vocabulary)), {});
    // magic, vocab, audio ctx, state, heads, layers, text ctx, state, heads, layers, mels, ftype,
    // then the filter bank's rows and bins
    constexpr size_t HeaderFields = 14;
    if (header.size() < HeaderFields * sizeof(int32_t))
        return false;
    int32_t h[HeaderFields];
    std::memcpy(h, header.data(), sizeof h);
    const size_t filterBytes = static_cast<size_t>(h[12]) * static_cast<size_t>(h[13]) * 4;
    if (h[12] < 1 || h[13] < 1 || header.size() < sizeof h + filterBytes)
        return false;
    std::vector<char> filters(header.begin() + sizeof h,
                              header.begin() + static_cast<std::ptrdiff_t>(sizeof h + filterBytes));
    // Only the row count changes in the header, so the source's own filters must have 201 bins as
    // well.
    if (layout.mels != h[12]) {
        const std::vector<float> bank = melFilterBank(layout.mels);
        filters.assign(reinterpret_cast<const char*>(bank.data()),
                       reinterpret_cast<const char*>(bank.data() + bank.size()));
        h[12] = layout.mels;
    }
    if (layout.vocabulary != 0)
        h[1] = layout.vocabulary;
    // The two context lengths, h[2] and h[6], stay as the source has them and must be 1500 and 448
    // to agree with the positional embeddings below.
    h[3] = h[7] = layout.state;
    h[4] = h[8] = layout.heads;
    h[5] = layout.audioLayers;
    h[9] = layout.textLayers;
    h[10] = layout.mels;
    // Quantised files give the q5_0 file type with ggml's quantisation version 2.
    if (layout.q5_0)
        h[11] = 2008;
    const Storage weights = layout.q5_0 ? Storage::Q5_0 : Storage::F16;

    TensorWriter w(out);
    w.bytes(h, sizeof h);
    w.bytes(filters.data(), filters.size());
    // `filterBytes` is still the size of the source's filters, not of the new ones: with 80 × 201
    // floats the vocabulary starts at 56 + 64,320 bytes.
    w.bytes(header.data() + sizeof h + filterBytes, header.size() - sizeof h - filterBytes);
    const int n = layout.state;
    w.tensor("encoder.positional_embedding", {1500, n}, 1.0f, Storage::F32);
    // The convolutions stay f16 in quantised files too: their rows hold 3 values and cannot fill a
    // block of 32.
    w.tensor("encoder.conv1.weight", {n, layout.mels, 3}, 0.06f, Storage::F16);
    w.tensor("encoder.conv1.bias", {n, 1}, 0.1f, Storage::F32);
    w.tensor("encoder.conv2.weight", {n, n, 3}, 1.0f / std::sqrt(3.0f * n), Storage::F16);
    w.tensor("encoder.conv2.bias", {n, 1}, 0.1f, Storage::F32);
    for (int i = 0; i < layout.audioLayers; ++i)
        writeBlock(w, "encoder.blocks." + std::to_string(i), n, false, weights);
    w.tensor("encoder.ln_post.weight", {n}, 0.1f, Storage::F32);
    w.tensor("encoder.ln_post.bias", {n}, 0.1f, Storage::F32);
    // At a state of 1280, f16 takes 1,146,880 bytes instead of 2,293,760.
    w.tensor("decoder.positional_embedding", {448, n}, 0.1f, size ? Storage::F16 : Storage::F32);
    // The row count comes from the patched header, so the two agree whether or not the layout sets
    // a vocabulary size.
    w.tensor("decoder.token_embedding.weight", {h[1], n}, 0.25f, weights);
    for (int i = 0; i < layout.textLayers; ++i)
        writeBlock(w, "decoder.blocks." + std::to_string(i), n, true, weights);
    w.tensor("decoder.ln.weight", {n}, 0.1f, Storage::F32);
    w.tensor("decoder.ln.bias", {n}, 0.1f, Storage::F32);
    // Has to follow the last tensor, since it fills up from the bytes written so far. On failure
    // the unpadded file stays at `out`.
    if (size && !w.padTo(*size))
        return false;
    return w.finish();
}

} // namespace RandomWhisperModel
