/*
 * Multiplies rows of input by a weight matrix that is either floats of its own or f16 or quantised
 * rows read in place through a pointer. Fewer than 8 rows of x go to multiplyAll(), which splits
 * the rows of one or several matrices into pool pieces that rowProducts() computes from the stored
 * form; 8 or more have the matrix converted to f32 panels by packed() and handed to WhisperGemm. A
 * null m_data marks the float form throughout. useArranged() swaps m_data, so arrangeRows() must
 * have covered every row before it, and no product may run meanwhile.
 */
#include "whisper/WhisperMatrix.h"

#include "whisper/GgmlModelFile.h"
#include "whisper/WhisperGemm.h"
#include "whisper/WhisperKernels.h"
#include "whisper/WhisperQuantizedKernels.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>

namespace {

// Below this many rows of x, products run as matrix-vector products on the pool, in pieces of
// whole groups of RowGrain rows.
constexpr int VectorRows = 8;
constexpr size_t RowGrain = 16;

} // namespace

// Leaves m_data null, which is how the other methods know to read m_values; `values` must hold
// rows · cols floats.
WhisperMatrix::WhisperMatrix(std::vector<float> values, int rows, int cols)
    : m_values(std::move(values))
    , m_rows(rows)
    , m_cols(cols) {}

// Keeps the pointer, not a copy. m_rowBytes is the distance between rows as the file has them.
WhisperMatrix::WhisperMatrix(GgmlType type, const std::byte* data, int rows, int cols)
    : m_type(type)
    , m_data(data)
    , m_rowBytes(static_cast<size_t>(Ggml::rowBytes(type, cols).value_or(0)))
    , m_rows(rows)
    , m_cols(cols) {}

size_t WhisperMatrix::bytes() const {
    return m_data == nullptr ? m_values.size() * sizeof(float)
                             : m_rowBytes * static_cast<size_t>(m_rows);
}

int WhisperMatrix::arrangedRows() const {
    return WhisperQuantizedKernels::arrangedGroupRows(m_type);
}

// Becomes 0 once the matrix is arranged, so a second arrangeRows() or useArranged() does nothing.
// Float matrices give 0 from the start, and callers need not filter them out.
size_t WhisperMatrix::arrangedBytes() const {
    return m_data != nullptr && !m_arranged && WhisperQuantizedKernels::arranges(m_type) ? bytes()
                                                                                         : 0;
}

// Writes only to `into`: m_data still points at the file's rows and m_arranged stays false, so
// other parts can be read and laid out at the same time.
void WhisperMatrix::arrangeRows(int first, int last, std::byte* into,
                                const GgmlModelFile* file) const {
    if (arrangedBytes() == 0)
        return;
    WhisperQuantizedKernels::arrange(m_type, m_data, m_rows, first, last, m_cols, into);
    // Comes after the copy, which reads these very pages.
    if (file != nullptr)
        file->release(m_data + static_cast<size_t>(first) * m_rowBytes,
                      static_cast<size_t>(last - first) * m_rowBytes);
}

void WhisperMatrix::useArranged(std::byte* into, const GgmlModelFile* file) {
    if (arrangedBytes() == 0)
        return;
    // The pages that the parts' releases shared with each other.
    if (file != nullptr)
        file->release(m_data, bytes());
    // The release above needs the old pointer, so the swap follows it. From here on a row has no
    // address of its own, and readers must pass the start of the matrix with a row number to the
    // arranged kernels.
    m_data = into;
    m_arranged = true;
}

void WhisperMatrix::arrange(std::byte* into, const GgmlModelFile* file) {
    arrangeRows(0, m_rows, into, file);
    useArranged(into, file);
}

void WhisperMatrix::columnsOfRow(int r, const Part& part, float* out) const {
    // An arranged run of blocks holds values of several blocks side by side: the whole row is
    // converted.
    thread_local std::vector<float> whole;
    // One buffer per thread, as packPiece() calls this from several workers at once; resizing to
    // the same width again allocates nothing.
    whole.resize(static_cast<size_t>(m_cols));
    row(r, whole.data());
    std::copy_n(whole.data() + part.firstColumn, part.columns, out);
}

void WhisperMatrix::row(int r, float* out) const {
    if (m_data == nullptr) {
        std::copy_n(m_values.data() + static_cast<size_t>(r) * m_cols, m_cols, out);
        return;
    }
    // Right for rows in the file's layout only. The arranged branch leaves it unused and passes
    // m_data and r instead.
    const std::byte* source = m_data + static_cast<size_t>(r) * m_rowBytes;
    if (m_type == GgmlType::F16)
        WhisperKernels::convertHalves(reinterpret_cast<const uint16_t*>(source), out, m_cols);
    else if (m_arranged)
        WhisperQuantizedKernels::dequantizeArranged(m_type, m_data, m_rows, r, m_cols, out);
    else
        WhisperQuantizedKernels::dequantize(m_type, source, m_cols, out);
}

// Writes y[i · stride + r] for r in [first, last) and each row i of x, and nothing else of y, so
// pieces with separate row ranges can fill one y at the same time without a lock. Types that the
// quantised kernels handle read `activations` and not x; floats and f16 read x and not
// `activations`.
void WhisperMatrix::rowProducts(size_t first, size_t last, const float* x, int n,
                                const WhisperQuantizedKernels::Activations& activations, float* y,
                                size_t stride, const float* bias) const {
    if (m_data != nullptr && WhisperQuantizedKernels::handles(m_type)) {
        if (m_arranged)
            WhisperQuantizedKernels::arrangedProducts(
                m_type, m_data, m_rows, static_cast<int>(first), static_cast<int>(last),
                activations, y + first, stride);
        else
            WhisperQuantizedKernels::products(m_type, m_data + first * m_rowBytes,
                                              static_cast<int>(last - first), activations,
                                              y + first, stride);
        // The quantised kernels take no bias, so it is added in a second pass over the same range.
        if (bias != nullptr) {
            for (int i = 0; i < n; ++i) {
                float* row = y + static_cast<size_t>(i) * stride;
                for (size_t r = first; r < last; ++r)
                    row[r] += bias[r];
            }
        }
        return;
    }
    size_t r = first;
    if (m_data != nullptr && n == 1) {
        // f16 rows with one row of x: the first and the second half of the rows side by side.
        const size_t half = (last - first) / 2;
        const auto halves = [&](size_t row) {
            return reinterpret_cast<const uint16_t*>(m_data + row * m_rowBytes);
        };
        for (; r < first + half; ++r) {
            float values[2];
            WhisperKernels::dotHalves(halves(r), halves(r + half), x, m_cols, values);
            y[r] = values[0] + (bias != nullptr ? bias[r] : 0.0f);
            y[r + half] = values[1] + (bias != nullptr ? bias[r + half] : 0.0f);
        }
        // An odd row is left for the loop below: with first = 0 and last = 5, half is 2, the pairs
        // are rows 0 and 2, then 1 and 3, and r goes on at 4.
        r = first + 2 * half;
    }
    // Takes the whole range for floats or for several rows of x, and at most one row after the
    // pairs above.
    for (; r < last; ++r) {
        const float* weights = nullptr;
        const uint16_t* halves = nullptr;
        if (m_data == nullptr)
            weights = m_values.data() + r * static_cast<size_t>(m_cols);
        else
            halves = reinterpret_cast<const uint16_t*>(m_data + r * m_rowBytes);
        for (int i = 0; i < n; ++i) {
            const float* input = x + static_cast<size_t>(i) * m_cols;
            const float value = halves != nullptr ? WhisperKernels::dotHalf(halves, input, m_cols)
                                                  : WhisperKernels::dot(weights, input, m_cols);
            y[static_cast<size_t>(i) * stride + r] = value + (bias != nullptr ? bias[r] : 0.0f);
        }
    }
}

void WhisperMatrix::multiply(const float* x, int n, float* y, WhisperThreadPool& pool,
                             const float* bias, int ldy) const {
    // Packing converts every weight before the first product is made, a cost that only many rows
    // of x spread out; up to 7 rows are multiplied from the stored form.
    if (n < VectorRows) {
        multiplyAll({{*this, y, bias, ldy}}, x, n, pool);
        return;
    }
    // Kept between calls, so converting a matrix costs no allocation and no page faults.
    thread_local WhisperGemm::Floats converted;
    // Packs anew on every call, even for the same matrix: the buffer serves all matrices
    // multiplied on this thread and holds only the last one.
    multiplyPacked(packed(whole(), converted, pool), x, n, y, pool, bias, ldy);
}

// This and multiply() hand work to each other on opposite sides of the same test of n, so the
// calls end after one step: many rows go matrix by matrix through multiply(), few come here from
// it.
void WhisperMatrix::multiplyAll(std::initializer_list<Output> outputs, const float* x, int n,
                                WhisperThreadPool& pool) {
    if (n >= VectorRows) {
        for (const Output& output : outputs) {
            output.matrix.multiply(x, n, output.y, pool, output.bias, output.ldy);
            // multiply() knows nothing of GELU, so it takes a round of its own once the product is
            // complete. Only the first m_rows values of each stride are changed; what lies between
            // the rows of y stays as it was.
            if (!output.gelu)
                continue;
            const size_t stride = output.ldy == 0 ? static_cast<size_t>(output.matrix.m_rows)
                                                  : static_cast<size_t>(output.ldy);
            pool.parallelFor(static_cast<size_t>(n), 1, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i)
                    WhisperKernels::gelu(output.y + i * stride, output.matrix.m_rows);
            });
        }
        return;
    }
    // The rows of all outputs are numbered through as one range, in the order of the list.
    size_t rows = 0;
    bool quantized = false;
    for (const Output& output : outputs) {
        rows += static_cast<size_t>(output.matrix.m_rows);
        quantized = quantized || (output.matrix.m_data != nullptr &&
                                  WhisperQuantizedKernels::handles(output.matrix.m_type));
    }
    // Kept between calls; the workers take it by reference, as the name alone would give each
    // worker a copy of its own.
    thread_local WhisperQuantizedKernels::Activations prepared;
    WhisperQuantizedKernels::Activations& activations = prepared;
    if (quantized) {
        // The width of the first output stands for all, as they must have equal columns. Without a
        // quantised output this is skipped, and what `activations` holds from an earlier call is
        // not read.
        const int cols = outputs.begin()->matrix.m_cols;
        WhisperQuantizedKernels::prepare(x, static_cast<size_t>(cols), n, cols, activations);
    }
    // Pieces of whole groups of RowGrain rows, which arranged rows are laid out in.
    const size_t groups = (rows + RowGrain - 1) / RowGrain;
    pool.parallelForShrinking(groups, 1, [&](size_t firstGroup, size_t lastGroup) {
        const size_t begin = firstGroup * RowGrain;
        // The last group may be short: 40 rows make 3 groups, and the third ends at 40, not 48.
        const size_t end = std::min(rows, lastGroup * RowGrain);
        size_t first = 0;
        for (const Output& output : outputs) {
            const WhisperMatrix& matrix = output.matrix;
            const size_t last = first + static_cast<size_t>(matrix.m_rows);
            const size_t stride = output.ldy == 0 ? static_cast<size_t>(matrix.m_rows)
                                                  : static_cast<size_t>(output.ldy);
            // The piece's share of this matrix. For matrices of 32 and 16 rows, a piece of rows 16
            // to 47 takes rows 16 to 31 of the first and 0 to 15 of the second. Pieces start at
            // multiples of 16 in the common numbering, which are multiples in a matrix's own rows
            // when the outputs before it add up to a multiple of 16.
            const size_t from = std::max(begin, first);
            const size_t to = std::min(end, last);
            if (from < to) {
                matrix.rowProducts(from - first, to - first, x, n, activations, output.y, stride,
                                   output.bias);
                // The bias is already added, so GELU sees the finished sums.
                for (int i = 0; output.gelu && i < n; ++i)
                    WhisperKernels::gelu(output.y + static_cast<size_t>(i) * stride + from - first,
                                         static_cast<int>(to - from));
            }
            first = last;
        }
    });
}

void WhisperMatrix::multiplyPacked(const float* packed, const float* x, int n, float* y,
                                   WhisperThreadPool& pool, const float* bias, int ldy,
                                   bool accumulate) const {
    const size_t stride = ldy == 0 ? static_cast<size_t>(m_rows) : static_cast<size_t>(ldy);
    WhisperGemm::multiply(packed, m_rows, m_cols, x, static_cast<size_t>(m_cols), n, y, stride,
                          accumulate, bias, pool);
}

// The pieces write separate panels, so the workers share the buffer without a lock. The result
// points into `buffer` and holds until that is resized or packed again.
const float* WhisperMatrix::packed(const Part& part, WhisperGemm::Floats& buffer,
                                   WhisperThreadPool& pool) const {
    float* target = packTarget(part, buffer);
    pool.parallelForEach(packPieces(part), [&](size_t begin, size_t end) {
        for (size_t piece = begin; piece < end; ++piece)
            packPiece(part, target, piece);
    });
    return target;
}

float* WhisperMatrix::packTarget(const Part& part, WhisperGemm::Floats& buffer) const {
    // The buffer only grows, so alternating between large and small parts does not resize it each
    // time; it may be longer than the part needs.
    buffer.resize(std::max(buffer.size(), WhisperGemm::packedSize(part.rows, part.columns)));
    return buffer.data();
}

// Rounds up, so that rows left over after the full panels get a piece too.
size_t WhisperMatrix::packPieces(const Part& part) {
    return (static_cast<size_t>(part.rows) + WhisperGemm::PanelWidth - 1) / WhisperGemm::PanelWidth;
}

// A piece is a panel.
void WhisperMatrix::packPiece(const Part& part, float* target, size_t piece,
                              WhisperGemm::PanelStores stores) const {
    const size_t first = piece * WhisperGemm::PanelWidth;
    const int count = std::min(WhisperGemm::PanelWidth, part.rows - static_cast<int>(first));
    // All panels before this one are full, so its place follows from its number alone and the
    // pieces need no order. `first` counts from the part's first row, not the matrix's.
    float* panel = target + first * part.columns;
    // Floats are packed from where they lie; the stride of m_cols lets a part skip the columns
    // outside it.
    if (m_data == nullptr) {
        WhisperGemm::packPanel(m_values.data() + (part.firstRow + first) * m_cols +
                                   part.firstColumn,
                               static_cast<size_t>(m_cols), count, part.columns, panel, stores);
        return;
    }
    // The panel's rows as f32, row-major.
    thread_local std::vector<float> converted;
    converted.resize(static_cast<size_t>(WhisperGemm::PanelWidth) * part.columns);
    // Whole blocks before the first column, times the bytes of a block: with blocks of 32, column
    // 64 lies 2 blocks in. The division drops a remainder, so firstColumn must be a multiple of
    // the block.
    const auto columnBytes = static_cast<size_t>(part.firstColumn / Ggml::blockElements(m_type) *
                                                 Ggml::blockBytes(m_type));
    for (int r = 0; r < count; ++r) {
        const std::byte* source = m_data + (part.firstRow + first + r) * m_rowBytes + columnBytes;
        float* out = converted.data() + static_cast<size_t>(r) * part.columns;
        // Arranged rows decode directly into `converted` when the part has all columns. A narrower
        // part goes through columnsOfRow(), which decodes the full row and copies out its share.
        if (m_type == GgmlType::F16)
            WhisperKernels::convertHalves(reinterpret_cast<const uint16_t*>(source), out,
                                          part.columns);
        else if (m_arranged && part.columns == m_cols)
            WhisperQuantizedKernels::dequantizeArranged(
                m_type, m_data, m_rows, static_cast<int>(part.firstRow + first + r), m_cols, out);
        else if (m_arranged)
            columnsOfRow(static_cast<int>(part.firstRow + first + r), part, out);
        else
            WhisperQuantizedKernels::dequantize(m_type, source, part.columns, out);
    }
    WhisperGemm::packPanel(converted.data(), static_cast<size_t>(part.columns), count, part.columns,
                           panel, stores);
}

// Arranged matrices are refused because packIntegerPiece() finds rows by m_rowBytes, which holds
// only in the file's layout. The answer can thus change from true to false when useArranged()
// runs.
bool WhisperMatrix::multipliesIntegers(WhisperInstructions instructions) const {
    return instructions == WhisperInstructions::avx512vnni && m_data != nullptr && !m_arranged &&
           WhisperQuantizedKernels::hasIntegerBlocks(m_type);
}

std::byte* WhisperMatrix::integerPackTarget(const Part& part, WhisperGemm::Bytes& buffer) const {
    buffer.resize(std::max(buffer.size(), WhisperGemm::integerPackedSize(part.rows, part.columns)));
    return buffer.data();
}

// Integer counterpart of packPiece(), for matrices where multipliesIntegers() is true.
// blockIntegers() splits each row into its integers and one scale per block, and
// packIntegerPanel() builds the panel from both. The part's columns must be a multiple of
// IntegerBlock, as `blocks` drops a remainder.
void WhisperMatrix::packIntegerPiece(const Part& part, std::byte* target, size_t piece) const {
    const size_t first = piece * WhisperGemm::PanelWidth;
    const int count = std::min(WhisperGemm::PanelWidth, part.rows - static_cast<int>(first));
    const int blocks = part.columns / WhisperGemm::IntegerBlock;
    // The panel's rows as integers and block scales, row-major.
    thread_local WhisperGemm::Integers integers;
    thread_local std::vector<float> scales;
    integers.resize(static_cast<size_t>(WhisperGemm::PanelWidth) * part.columns);
    scales.resize(static_cast<size_t>(WhisperGemm::PanelWidth) * blocks);
    const auto columnBytes = static_cast<size_t>(part.firstColumn / Ggml::blockElements(m_type) *
                                                 Ggml::blockBytes(m_type));
    for (int r = 0; r < count; ++r)
        WhisperQuantizedKernels::blockIntegers(
            m_type, m_data + (part.firstRow + first + r) * m_rowBytes + columnBytes, blocks,
            integers.data() + static_cast<size_t>(r) * part.columns,
            scales.data() + static_cast<size_t>(r) * blocks);
    // `count` may be below PanelWidth in the last panel; the earlier ones each take
    // integerPanelBytes(), so the offset needs only the piece's number.
    WhisperGemm::packIntegerPanel(integers.data(), scales.data(), static_cast<size_t>(part.columns),
                                  count, part.columns,
                                  target + piece * WhisperGemm::integerPanelBytes(part.columns));
}
