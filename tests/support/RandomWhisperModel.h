#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// Random-weight Whisper models in the ggml layout of the published files (2-D weights f16, or
// q5_0 as in the quantised files, convolutions f16, biases, norms and positional embeddings
// f32), built from the header, mel filters and vocabulary of a vocabulary-only model file. They
// run like real models but transcribe nonsense: for timing and memory, not for text.
namespace RandomWhisperModel {

struct Layout {
    const char* name;
    int audioLayers;
    int textLayers;
    int state;
    int heads;
    // Mel bands; with other than the vocabulary file's 80, a filter bank of that many bands.
    int mels = 80;
    // Vocabulary size in the header; 0 keeps the vocabulary file's.
    int vocabulary = 0;
    // 2-D weights in q5_0 blocks instead of f16.
    bool q5_0 = false;
};

inline constexpr Layout Layouts[] = {{"tiny", 4, 4, 384, 6},
                                     {"base", 6, 6, 512, 8},
                                     {"small", 12, 12, 768, 12},
                                     {"large-v3-turbo-q5_0", 32, 4, 1280, 20, 128, 51866, true}};

// The layout of that name, or nothing.
const Layout* layout(std::string_view name);

// Writes the model of `layout` to `out`. With `size`, a tensor that no model reads pads the file
// to exactly that many bytes, and the decoder's positional embedding goes in f16: half its bytes
// make room for the tiny model's vocabulary, a few kilobytes longer than that of the published
// large-v3-turbo files. False when the vocabulary file cannot be read, `out` cannot be written,
// or the model is larger than `size`.
bool write(const std::filesystem::path& vocabularyOnly, const Layout& layout,
           const std::filesystem::path& out, std::optional<std::uint64_t> size = std::nullopt);

} // namespace RandomWhisperModel
