#include "support/RandomWhisperModel.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace RandomWhisperModel {

namespace {

class TensorWriter {
public:
    explicit TensorWriter(const std::filesystem::path& path)
        : m_out(path, std::ios::binary | std::ios::trunc) {}

    // Closes the file; false when any write failed.
    bool finish() {
        m_out.close();
        return !m_out.fail();
    }
    [[nodiscard]] std::uint64_t written() const { return m_written; }

    void bytes(const void* data, size_t size) {
        m_out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        m_written += size;
    }
    void integer(int32_t value) { bytes(&value, sizeof value); }

    // A tensor of random values with standard deviation `scale`, given in PyTorch order.
    void tensor(const std::string& name, std::vector<int32_t> shape, float scale, bool half) {
        header(name, shape, half);
        size_t count = 1;
        for (const int32_t extent : shape)
            count *= static_cast<size_t>(extent);
        std::vector<uint16_t> halves;
        std::vector<float> floats;
        for (size_t i = 0; i < count; ++i) {
            const float value = scale * normal();
            if (half)
                halves.push_back(toHalf(value));
            else
                floats.push_back(value);
        }
        if (half)
            bytes(halves.data(), halves.size() * 2);
        else
            bytes(floats.data(), floats.size() * 4);
    }

    // A one-dimensional f16 tensor of zeros that ends the file at exactly `size` bytes; false
    // when that cannot be done.
    bool padTo(std::uint64_t size) {
        const std::string name = "padding";
        const std::uint64_t fixed = 4 * 4 + name.size();
        if (size == m_written)
            return true;
        if (size < m_written + fixed + 2)
            return false;
        std::uint64_t data = size - m_written - fixed;
        // An odd remainder goes into the name, so that the data is whole f16 values.
        const std::string padded = data % 2 == 0 ? name : name + "_";
        data -= padded.size() - name.size();
        header(padded, {static_cast<int32_t>(data / 2)}, true);
        const std::vector<char> zeros(1 << 20, 0);
        while (data > 0) {
            const size_t chunk = static_cast<size_t>(std::min<std::uint64_t>(data, zeros.size()));
            bytes(zeros.data(), chunk);
            data -= chunk;
        }
        return true;
    }

private:
    void header(const std::string& name, const std::vector<int32_t>& shape, bool half) {
        integer(static_cast<int32_t>(shape.size()));
        integer(static_cast<int32_t>(name.size()));
        integer(half ? 1 : 0);
        for (auto it = shape.rbegin(); it != shape.rend(); ++it)
            integer(*it);
        bytes(name.data(), name.size());
    }

    float normal() {
        // Sum of four uniforms, scaled to unit variance.
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i) {
            m_state ^= m_state << 13;
            m_state ^= m_state >> 7;
            m_state ^= m_state << 17;
            sum += static_cast<float>(m_state >> 40) / static_cast<float>(1 << 24) - 0.5f;
        }
        return sum * 1.7320508f;
    }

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

    std::ofstream m_out;
    std::uint64_t m_written = 0;
    uint64_t m_state = 0x9e3779b97f4a7c15ull;
};

void writeBlock(TensorWriter& w, const std::string& prefix, int n, bool cross) {
    const float linear = 1.0f / std::sqrt(static_cast<float>(n));
    for (const std::string& attention : {std::string("attn"), std::string("cross_attn")}) {
        if (attention == "cross_attn" && !cross)
            continue;
        const std::string p = prefix + "." + attention;
        w.tensor(p + "_ln.weight", {n}, 0.1f, false);
        w.tensor(p + "_ln.bias", {n}, 0.1f, false);
        for (const char* part : {"query", "key", "value", "out"}) {
            w.tensor(p + "." + part + ".weight", {n, n}, linear, true);
            if (std::string(part) != "key")
                w.tensor(p + "." + part + ".bias", {n}, 0.1f, false);
        }
    }
    w.tensor(prefix + ".mlp_ln.weight", {n}, 0.1f, false);
    w.tensor(prefix + ".mlp_ln.bias", {n}, 0.1f, false);
    w.tensor(prefix + ".mlp.0.weight", {4 * n, n}, linear, true);
    w.tensor(prefix + ".mlp.0.bias", {4 * n}, 0.1f, false);
    w.tensor(prefix + ".mlp.2.weight", {n, 4 * n}, linear / 2, true);
    w.tensor(prefix + ".mlp.2.bias", {n}, 0.1f, false);
}

} // namespace

const Layout* layout(std::string_view name) {
    for (const Layout& candidate : Layouts) {
        if (name == candidate.name)
            return &candidate;
    }
    return nullptr;
}

bool write(const std::filesystem::path& vocabularyOnly, const Layout& layout,
           const std::filesystem::path& out, std::optional<std::uint64_t> size) {
    std::ifstream vocabulary(vocabularyOnly, std::ios::binary);
    std::vector<char> header((std::istreambuf_iterator<char>(vocabulary)), {});
    constexpr size_t HeaderFields = 12;
    if (header.size() < HeaderFields * sizeof(int32_t))
        return false;
    // magic, vocab, audio ctx, state, heads, layers, text ctx, state, heads, layers, mels, ftype
    int32_t h[HeaderFields];
    std::memcpy(h, header.data(), sizeof h);
    h[3] = h[7] = layout.state;
    h[4] = h[8] = layout.heads;
    h[5] = h[9] = layout.layers;
    std::memcpy(header.data(), h, sizeof h);

    TensorWriter w(out);
    w.bytes(header.data(), header.size());
    const int n = layout.state;
    w.tensor("encoder.positional_embedding", {1500, n}, 1.0f, false);
    w.tensor("encoder.conv1.weight", {n, 80, 3}, 0.06f, true);
    w.tensor("encoder.conv1.bias", {n, 1}, 0.1f, false);
    w.tensor("encoder.conv2.weight", {n, n, 3}, 1.0f / std::sqrt(3.0f * n), true);
    w.tensor("encoder.conv2.bias", {n, 1}, 0.1f, false);
    for (int i = 0; i < layout.layers; ++i)
        writeBlock(w, "encoder.blocks." + std::to_string(i), n, false);
    w.tensor("encoder.ln_post.weight", {n}, 0.1f, false);
    w.tensor("encoder.ln_post.bias", {n}, 0.1f, false);
    w.tensor("decoder.positional_embedding", {448, n}, 0.1f, false);
    w.tensor("decoder.token_embedding.weight", {h[1], n}, 0.25f, true);
    for (int i = 0; i < layout.layers; ++i)
        writeBlock(w, "decoder.blocks." + std::to_string(i), n, true);
    w.tensor("decoder.ln.weight", {n}, 0.1f, false);
    w.tensor("decoder.ln.bias", {n}, 0.1f, false);
    if (size && !w.padTo(*size))
        return false;
    return w.finish();
}

} // namespace RandomWhisperModel
