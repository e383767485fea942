/*
 * Builds a model from the tensors of a ggml file, checking each one's name and shape. TensorSource
 * copies biases, norms, positions and convolutions into floats, while f16 and quantised matrices
 * keep pointing into the file, which the model therefore holds on to. arrangeDecoder() runs last,
 * when all decoder matrices are in place, and copies those with an arranged layout into memory of
 * the model's own. A missing or misshapen tensor travels as an exception up to load(), which
 * returns its message and no model.
 */
#include "whisper/WhisperModel.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// A type of its own, so that load() turns only these complaints about tensors into a message and
// lets other runtime errors pass. It covers wrong shapes as well as missing names.
class MissingTensor : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads tensors by name, checking their shape (extents of 1 are ignored, so a bias stored as
// [1, n] matches [n]).
class TensorSource {
public:
    // Keeps a reference, so the file must outlive this reader.
    explicit TensorSource(const GgmlModelFile& file)
        : m_file(file) {}

    const GgmlTensor& checked(const std::string& name, std::vector<int64_t> expected) const {
        const GgmlTensor* tensor = m_file.tensor(name);
        if (tensor == nullptr)
            throw MissingTensor("missing tensor " + name);
        // The order of the remaining extents counts: [512, 80] does not match [80, 512].
        if (squeezed(tensor->shape) != squeezed(std::move(expected)))
            throw MissingTensor("unexpected shape of tensor " + name);
        return *tensor;
    }

    std::vector<float> values(const std::string& name, std::vector<int64_t> expected) const {
        return converted(checked(name, std::move(expected)));
    }

    // A linear layer's weight: ggml extents [inputs, outputs].
    WhisperMatrix matrix(const std::string& name, int outputs, int inputs) const {
        // ggml names the fastest-running extent first, so {inputs, outputs} is a row-major matrix
        // of `outputs` rows.
        const GgmlTensor& tensor = checked(name, {inputs, outputs});
        // Floats are copied and their pages given back; other types are used where they lie, so
        // the matrix is valid only as long as the file.
        if (tensor.type == GgmlType::F32)
            return {converted(tensor), outputs, inputs};
        return {tensor.type, tensor.data, outputs, inputs};
    }

    WhisperLayerNorm norm(const std::string& prefix, int size) const {
        return {values(prefix + ".weight", {size}), values(prefix + ".bias", {size})};
    }

    WhisperAttentionWeights attention(const std::string& prefix, int state) const {
        WhisperAttentionWeights a;
        a.query = matrix(prefix + ".query.weight", state, state);
        a.queryBias = values(prefix + ".query.bias", {state});
        // Whisper's key projection has no bias, and asking for one would throw.
        a.key = matrix(prefix + ".key.weight", state, state);
        a.value = matrix(prefix + ".value.weight", state, state);
        a.valueBias = values(prefix + ".value.bias", {state});
        a.out = matrix(prefix + ".out.weight", state, state);
        a.outBias = values(prefix + ".out.bias", {state});
        return a;
    }

    WhisperLayerWeights layer(const std::string& prefix, int state, bool cross) const {
        WhisperLayerWeights l;
        l.attentionNorm = norm(prefix + ".attn_ln", state);
        l.attention = attention(prefix + ".attn", state);
        // Encoder layers have no such tensors, and asking for them would throw; their
        // cross-attention members stay empty.
        if (cross) {
            l.crossAttentionNorm = norm(prefix + ".cross_attn_ln", state);
            l.crossAttention = attention(prefix + ".cross_attn", state);
        }
        l.mlpNorm = norm(prefix + ".mlp_ln", state);
        // Widens to four times the state and comes back in mlp.2. The GELU between them takes
        // index 1 and has no tensors.
        l.mlpIn = matrix(prefix + ".mlp.0.weight", 4 * state, state);
        l.mlpInBias = values(prefix + ".mlp.0.bias", {4 * state});
        l.mlpOut = matrix(prefix + ".mlp.2.weight", state, 4 * state);
        l.mlpOutBias = values(prefix + ".mlp.2.bias", {state});
        return l;
    }

    // A convolution kernel stored as [outputs, inputs, 3] (ggml extents [3, inputs, outputs]),
    // rearranged to [outputs, 3, inputs] and packed as the weights of a linear layer.
    WhisperGemm::Floats convolution(const std::string& name, int outputs, int inputs) const {
        // One row holds an output's weights for three frames in succession, so a convolution step
        // becomes a product with three input frames laid end to end.
        const int cols = 3 * inputs;
        std::vector<float> arranged(static_cast<size_t>(outputs) * cols);
        {
            // The scope frees the kernel before `packed` is allocated, so two copies of the
            // weights exist at a time, not three.
            const std::vector<float> kernel = values(name, {3, inputs, outputs});
            // With 80 inputs, output 0's weight for input 5 at k = 2 moves from 5 · 3 + 2 = 17 to
            // 2 · 80 + 5 = 165.
            for (int o = 0; o < outputs; ++o)
                for (int i = 0; i < inputs; ++i)
                    for (int k = 0; k < 3; ++k)
                        arranged[(static_cast<size_t>(o) * 3 + k) * inputs + i] =
                            kernel[(static_cast<size_t>(o) * inputs + i) * 3 + k];
        }
        WhisperGemm::Floats packed(WhisperGemm::packedSize(outputs, cols));
        // Panels before the last are full, so one starts at first · cols; the last may have fewer
        // rows.
        for (int first = 0; first < outputs; first += WhisperGemm::PanelWidth)
            WhisperGemm::packPanel(arranged.data() + static_cast<size_t>(first) * cols,
                                   static_cast<size_t>(cols),
                                   std::min(WhisperGemm::PanelWidth, outputs - first), cols,
                                   packed.data() + static_cast<size_t>(first) * cols);
        return packed;
    }

private:
    // The tensor as f32 values of the model's own. The pages of the mapping that held it are given
    // back: the convolutions' kernels and the positions, 21 MB of large-v3-turbo, were resident
    // twice.
    std::vector<float> converted(const GgmlTensor& tensor) const {
        std::vector<float> result(static_cast<size_t>(tensor.elementCount()));
        Ggml::dequantize(tensor.type, tensor.data, result.data(), tensor.elementCount());
        // Must follow dequantize(), which reads these pages.
        m_file.release(tensor.data, tensor.byteSize);
        return result;
    }

    static std::vector<int64_t> squeezed(std::vector<int64_t> shape) {
        std::erase(shape, int64_t{1});
        return shape;
    }

    const GgmlModelFile& m_file;
};

// The decoder's matrices that are multiplied with one token's row at a time, laid out anew for
// those products; the audio's keys and values are projected from all its frames at once and stay
// in the file.
void arrangeDecoder(WhisperModel& model) {
    // Holds pointers into the model, so decoderLayers must not grow or move until this function is
    // done.
    std::vector<WhisperMatrix*> matrices{&model.tokenEmbedding};
    for (WhisperLayerWeights& layer : model.decoderLayers) {
        for (WhisperMatrix* matrix :
             {&layer.attention.query, &layer.attention.key, &layer.attention.value,
              &layer.attention.out, &layer.crossAttention.query, &layer.crossAttention.out,
              &layer.mlpIn, &layer.mlpOut})
            matrices.push_back(matrix);
    }
    size_t total = 0;
    for (const WhisperMatrix* matrix : matrices)
        total += matrix->arrangedBytes();
    // Happens when all the matrices are floats, for example.
    if (total == 0)
        return;
    // One block serves all the matrices. The model owns it, as they keep only pointers into it.
    model.arranged = WhisperGemm::mappedBytes(total);
    // Pieces of about 1 MB, laid out on as many threads as the processor runs: most of the time
    // goes to the first writes of the new memory.
    struct Piece {
        const WhisperMatrix* matrix;
        std::byte* into;
        int first;
        int last;
    };
    std::vector<Piece> pieces;
    std::vector<std::byte*> places;
    std::byte* at = model.arranged.get();
    for (const WhisperMatrix* matrix : matrices) {
        const size_t bytes = matrix->arrangedBytes();
        // Recorded for skipped matrices too, so that places[m] belongs to matrices[m] at the end;
        // useArranged() does nothing for those.
        places.push_back(at);
        if (bytes == 0)
            continue;
        const int group = matrix->arrangedRows();
        // 1 MB divided by the bytes of a row, rounded down to whole groups but at least one. With
        // 1000 bytes a row and groups of 16, 1048 rows fit, which is 65 groups or 1040 rows. Whole
        // groups keep each piece's first row where arrangeRows() needs it.
        const int rowsAtOnce =
            group * static_cast<int>(std::max<size_t>(
                        1, (size_t{1} << 20) / (bytes / static_cast<size_t>(matrix->rows())) /
                               static_cast<size_t>(group)));
        // Every piece gets the start of its matrix's memory, not of its own share, since
        // arrangeRows() places rows by their number in the matrix.
        for (int first = 0; first < matrix->rows(); first += rowsAtOnce)
            pieces.push_back({matrix, at, first, std::min(first + rowsAtOnce, matrix->rows())});
        at += bytes;
    }
    const GgmlModelFile* file = model.file.get();
    // Each worker takes the next piece number until they run out, so a piece is laid out once and
    // quicker threads do more of them.
    std::atomic<size_t> next{0};
    {
        // hardware_concurrency() may give 0 when the number is unknown; the clamp turns that into
        // one thread.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
        // The threads are joined when this vector leaves the scope, so all rows are written before
        // useArranged() below switches the matrices over.
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (size_t i = next++; i < pieces.size(); i = next++)
                    pieces[i].matrix->arrangeRows(pieces[i].first, pieces[i].last, pieces[i].into,
                                                  file);
            });
        }
    }
    for (size_t m = 0; m < matrices.size(); ++m)
        matrices[m]->useArranged(places[m], file);
}

} // namespace

WhisperModel::Loaded WhisperModel::load(std::shared_ptr<const GgmlModelFile> file) {
    auto model = std::make_unique<WhisperModel>();
    const WhisperHyperParameters& h = file->hyperParameters();
    model->hparams = h;
    // Shared ownership keeps the mapping alive for the matrices that still point into it.
    model->file = file;
    const TensorSource source(*file);
    try {
        const int audio = h.audioState;
        model->conv1 = source.convolution("encoder.conv1.weight", audio, h.melCount);
        model->conv1Bias = source.values("encoder.conv1.bias", {audio});
        model->conv2 = source.convolution("encoder.conv2.weight", audio, audio);
        model->conv2Bias = source.values("encoder.conv2.bias", {audio});
        model->encoderPositions =
            source.values("encoder.positional_embedding", {audio, h.audioContext});
        for (int i = 0; i < h.audioLayers; ++i)
            model->encoderLayers.push_back(
                source.layer("encoder.blocks." + std::to_string(i), audio, false));
        model->encoderNorm = source.norm("encoder.ln_post", audio);

        const int text = h.textState;
        model->tokenEmbedding =
            source.matrix("decoder.token_embedding.weight", h.vocabularySize, text);
        model->decoderPositions =
            source.values("decoder.positional_embedding", {text, h.textContext});
        for (int i = 0; i < h.textLayers; ++i)
            model->decoderLayers.push_back(
                source.layer("decoder.blocks." + std::to_string(i), text, true));
        model->decoderNorm = source.norm("decoder.ln", text);
        // Only now are the decoder's layers complete and their addresses settled.
        arrangeDecoder(*model);
    } catch (const MissingTensor& missing) {
        // The partly filled model is freed on return, so a caller gets either a whole model or a
        // message.
        return {nullptr, QString::fromStdString(missing.what())};
    } catch (const std::bad_alloc&) {
        return {nullptr, QStringLiteral("not enough memory for the model")};
    }
    return {std::move(model), {}};
}
