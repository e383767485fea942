#pragma once

#include "whisper/GgmlTensor.h"
#include "whisper/WhisperGemm.h"
#include "whisper/WhisperQuantizedKernels.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class GgmlModelFile;
class WhisperThreadPool;

// A weight matrix of `rows` outputs by `cols` inputs, row-major (the layout of a linear layer's
// weight): either f32 values of its own, or f16 or quantised rows left in the memory-mapped model
// file and converted row by row as they are used, which keeps a model at about its file size in
// memory.
class WhisperMatrix {
public:
    WhisperMatrix() = default;
    WhisperMatrix(std::vector<float> values, int rows, int cols);
    // Rows of `type` in the file; `data` must outlive the matrix and need not be aligned.
    WhisperMatrix(GgmlType type, const std::byte* data, int rows, int cols);

    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] int cols() const { return m_cols; }
    // Bytes of its values, as a product reads them.
    [[nodiscard]] size_t bytes() const;

    // Bytes arrange() needs: bytes() for rows WhisperQuantizedKernels::arranges(), else 0.
    [[nodiscard]] size_t arrangedBytes() const;
    // Rows that arrangeRows() lays out together (WhisperQuantizedKernels::arrangedGroupRows).
    [[nodiscard]] int arrangedRows() const;
    // Lays rows [first, last) out anew for the products with one or a few rows of x
    // (WhisperQuantizedKernels::arrange) at `into`, which holds arrangedBytes() with row r's share
    // at r · bytes() / rows(); `first` is a multiple of arrangedRows(), and `last` too or rows().
    // The rows' pages in `file`, when given, are released as they are copied, so that the model
    // keeps about its size in memory. Parts of a matrix may be laid out on several threads at
    // once.
    void arrangeRows(int first, int last, std::byte* into,
                     const GgmlModelFile* file = nullptr) const;
    // Reads its rows from `into`, where arrangeRows() laid out all of them, from now on; `into`
    // must outlive the matrix. The pages of the rows in `file`, when given, are released.
    // Products with many rows of x convert them from there.
    void useArranged(std::byte* into, const GgmlModelFile* file = nullptr);
    // Both, for all rows.
    void arrange(std::byte* into, const GgmlModelFile* file = nullptr);

    // Row r as f32 into `out` (cols values).
    void row(int r, float* out) const;

    // y[n × rows] = x[n × cols] · Wᵀ, plus `bias` on every row when given. `ldy` is the row
    // stride of y (rows when 0). One or a few rows of x are multiplied row by row; more go through
    // the matrix packed for WhisperGemm.
    void multiply(const float* x, int n, float* y, WhisperThreadPool& pool,
                  const float* bias = nullptr, int ldy = 0) const;

    // One of several products of the same x (multiplyAll()).
    struct Output {
        const WhisperMatrix& matrix;
        float* y;
        const float* bias = nullptr;
        int ldy = 0;
        // GELU on each value of y once it is made, in the piece that makes it.
        bool gelu = false;
    };
    // multiply() for matrices of as many columns, all on the same x: one or a few rows of x go
    // through all their rows in a single round of the pool, x prepared once.
    static void multiplyAll(std::initializer_list<Output> outputs, const float* x, int n,
                            WhisperThreadPool& pool);

    // Rows [firstRow, firstRow + rows) by columns [firstColumn, firstColumn + columns).
    // Quantised matrices take columns in whole blocks of 32.
    struct Part {
        int firstRow;
        int rows;
        int firstColumn;
        int columns;
    };
    // The whole matrix.
    [[nodiscard]] Part whole() const { return {0, m_rows, 0, m_cols}; }
    // The part as f32 packed for WhisperGemm::multiply(), converted into `buffer` on the pool: for
    // several products with many rows of x each.
    [[nodiscard]] const float* packed(const Part& part, WhisperGemm::Floats& buffer,
                                      WhisperThreadPool& pool) const;
    // packed() as pieces of a round that runs them beside other work: packTarget() makes room for
    // the part in `buffer` and gives where its panels go; packPiece() converts piece `piece` of
    // packPieces() there, on any thread, the pieces in any order, its panel written as `stores`
    // says (WhisperGemm::packPanel).
    [[nodiscard]] float* packTarget(const Part& part, WhisperGemm::Floats& buffer) const;
    [[nodiscard]] static size_t packPieces(const Part& part);
    void packPiece(const Part& part, float* target, size_t piece,
                   WhisperGemm::PanelStores stores = WhisperGemm::PanelStores::cached) const;
    // True when the products with many rows of x take the matrix as integers
    // (WhisperGemm::multiplyIntegers): rows of a type of integer blocks
    // (WhisperQuantizedKernels::hasIntegerBlocks) as the file has them, with `instructions`
    // AVX512-VNNI. Its parts are then packed by the two below, in the pieces of packPieces().
    [[nodiscard]] bool
    multipliesIntegers(WhisperInstructions instructions = WhisperCpu::instructions()) const;
    [[nodiscard]] std::byte* integerPackTarget(const Part& part, WhisperGemm::Bytes& buffer) const;
    void packIntegerPiece(const Part& part, std::byte* target, size_t piece) const;
    // multiply() with the packed matrix that packed(whole()) gave, whatever the number of rows;
    // with `accumulate`, the product and bias are added to y's own values.
    void multiplyPacked(const float* packed, const float* x, int n, float* y,
                        WhisperThreadPool& pool, const float* bias = nullptr, int ldy = 0,
                        bool accumulate = false) const;

private:
    // Columns [part.firstColumn, part.firstColumn + part.columns) of row r as f32.
    void columnsOfRow(int r, const Part& part, float* out) const;
    // Rows [first, last)'s products with the n rows of x (prepared as `activations` for
    // quantised rows).
    void rowProducts(size_t first, size_t last, const float* x, int n,
                     const WhisperQuantizedKernels::Activations& activations, float* y,
                     size_t stride, const float* bias) const;

    std::vector<float> m_values;
    GgmlType m_type = GgmlType::F32;
    const std::byte* m_data = nullptr;
    size_t m_rowBytes = 0;
    int m_rows = 0;
    int m_cols = 0;
    bool m_arranged = false;
};
