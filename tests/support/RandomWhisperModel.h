#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// Random-weight Whisper models in the ggml layout of the published f16 files (2-D weights f16,
// biases, norms and positional embeddings f32), built from the header, mel filters and
// vocabulary of a vocabulary-only model file. They run like real models but transcribe nonsense:
// for timing and memory, not for text.
namespace RandomWhisperModel {

struct Layout {
    const char* name;
    int layers;
    int state;
    int heads;
};

inline constexpr Layout Layouts[] = {
    {"tiny", 4, 384, 6}, {"base", 6, 512, 8}, {"small", 12, 768, 12}};

// The layout of that name, or nothing.
const Layout* layout(std::string_view name);

// Writes the model of `layout` to `out`. With `size`, a tensor that no model reads pads the file
// to exactly that many bytes. False when the vocabulary file cannot be read, `out` cannot be
// written, or the model is larger than `size`.
bool write(const std::filesystem::path& vocabularyOnly, const Layout& layout,
           const std::filesystem::path& out, std::optional<std::uint64_t> size = std::nullopt);

} // namespace RandomWhisperModel
