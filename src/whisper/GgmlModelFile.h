#pragma once

#include "whisper/GgmlTensor.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The hyperparameters of a Whisper model, in the order of the file header.
struct WhisperHyperParameters {
    int32_t vocabularySize = 0;
    int32_t audioContext = 0;
    int32_t audioState = 0;
    int32_t audioHeads = 0;
    int32_t audioLayers = 0;
    int32_t textContext = 0;
    int32_t textState = 0;
    int32_t textHeads = 0;
    int32_t textLayers = 0;
    int32_t melCount = 0;
    int32_t fileType = 0;
};

enum class GgmlModelFileError {
    cannotOpen,
    notGgml,
    invalidHeader,
    truncated,
    invalidVocabulary,
    invalidTensor,
};

// A Whisper model file in the ggml format, memory-mapped and checked: magic, hyperparameters,
// mel filter bank, vocabulary and tensor directory. Every size and offset is validated against
// the file length before it is used, so a truncated or hostile file gives an error, never a read
// outside the mapping. Tensor data stay in the mapping for as long as the object lives.
class GgmlModelFile {
public:
    struct Opened {
        std::unique_ptr<GgmlModelFile> file;
        std::optional<GgmlModelFileError> error;
        QString detail;
    };

    static Opened open(const QString& path);
    static QString message(GgmlModelFileError error);

    ~GgmlModelFile();
    GgmlModelFile(const GgmlModelFile&) = delete;
    GgmlModelFile& operator=(const GgmlModelFile&) = delete;

    [[nodiscard]] const WhisperHyperParameters& hyperParameters() const { return m_hparams; }
    // The mel filter bank, melCount rows of filterBins() weights.
    [[nodiscard]] const std::vector<float>& melFilters() const { return m_filters; }
    [[nodiscard]] int filterBins() const { return m_filterBins; }
    // The byte strings of the stored tokens, by token id.
    [[nodiscard]] const std::vector<std::string>& vocabulary() const { return m_vocabulary; }
    [[nodiscard]] const GgmlTensor* tensor(const std::string& name) const;
    [[nodiscard]] size_t tensorCount() const { return m_tensors.size(); }

    // Reads every page of the file into the mapping, so that the first transcription after a
    // load meets no page faults (nor disk reads, when the file is not in the page cache).
    void prefault() const;
    // Gives back the memory of the whole pages within [data, data + size), bytes of the mapping
    // that a model keeps a copy of elsewhere; reading them again reads them in from the file.
    void release(const std::byte* data, size_t size) const;

private:
    GgmlModelFile() = default;
    class Reader;

    void* m_mapping = nullptr;
    size_t m_size = 0;
    WhisperHyperParameters m_hparams;
    std::vector<float> m_filters;
    int m_filterBins = 0;
    std::vector<std::string> m_vocabulary;
    std::map<std::string, GgmlTensor, std::less<>> m_tensors;
};
