/*
 * Maps a ggml Whisper model and turns it into checked tables, leaving the tensor data where they
 * lie in the file. open walks the mapping once from front to back, because each section begins
 * where the one before it ended and no index says where. Filters and tokens are copied out, while
 * tensors keep pointers into the mapping and must not be used after the object is gone. A failure
 * at any point drops the half-built object, whose destructor unmaps the file. prefault and release
 * change only which pages are in memory, not what reading them gives.
 */
#include "whisper/GgmlModelFile.h"

#include <QFile>
#include <QLoggingCategory>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcGgmlModelFile, "com.murvane.mac.GgmlModelFile")

namespace {

constexpr uint32_t GgmlMagic = 0x67676d6c;
constexpr int32_t FftBins = 201;
constexpr int32_t MaxTensorDimensions = 4;
constexpr int32_t MaxNameLength = 256;
constexpr int32_t MaxTokenLength = 1024;
// Generous upper bounds that keep every product of dimensions far from overflowing.
constexpr int32_t MaxVocabulary = 1 << 20;
constexpr int32_t MaxContext = 1 << 16;
constexpr int32_t MaxState = 1 << 14;
constexpr int32_t MaxLayers = 256;
constexpr int32_t MaxMels = 256;
// Limits the number of elements of a whole tensor, not one extent.
constexpr int64_t MaxDimension = int64_t{1} << 32;

// Lets the header check report a reason without building an Opened; open passes it on to its fail
// helper, which logs it.
struct ModelFileFailure {
    GgmlModelFileError error;
    QString detail;
};

} // namespace

// Reads little-endian values from the mapping, failing instead of reading past its end.
class GgmlModelFile::Reader {
public:
    Reader(const std::byte* data, size_t size)
        : m_data(data)
        , m_size(size) {}

    // Cannot wrap below zero, as the offset moves only after a check that keeps it at or below the
    // size.
    [[nodiscard]] size_t remaining() const { return m_size - m_offset; }
    [[nodiscard]] size_t offset() const { return m_offset; }
    [[nodiscard]] bool atEnd() const { return m_offset == m_size; }
    [[nodiscard]] const std::byte* current() const { return m_data + m_offset; }

    bool skip(size_t bytes) {
        // Compared with what is left rather than by adding to the offset, since a huge count could
        // overflow that sum and pass.
        if (bytes > remaining())
            return false;
        m_offset += bytes;
        return true;
    }

    // A failed read leaves both the value and the offset as they were. The bytes are copied as
    // they lie, so the host must be little-endian.
    template <typename T> bool read(T& value) {
        if (sizeof(T) > remaining())
            return false;
        // Copied rather than read through a cast pointer because values need not be aligned: after
        // a token of three bytes the next length starts at an odd address.
        std::memcpy(&value, m_data + m_offset, sizeof(T));
        m_offset += sizeof(T);
        return true;
    }

private:
    const std::byte* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

namespace {

// The range checks come before the remainders and && stops at the first failure, so no head count
// of zero is ever divided by. A state of 512 with 8 heads passes with 64 each; with 6 heads the
// remainder is 2 and the model is rejected. The audio and text states must also be equal. The file
// type has no upper limit here.
std::optional<ModelFileFailure> checkHyperParameters(const WhisperHyperParameters& h) {
    const auto inRange = [](int32_t value, int32_t hi) { return value > 0 && value <= hi; };
    const bool valid = inRange(h.vocabularySize, MaxVocabulary) &&
                       inRange(h.audioContext, MaxContext) && inRange(h.audioState, MaxState) &&
                       inRange(h.audioHeads, MaxState) && inRange(h.audioLayers, MaxLayers) &&
                       inRange(h.textContext, MaxContext) && inRange(h.textState, MaxState) &&
                       inRange(h.textHeads, MaxState) && inRange(h.textLayers, MaxLayers) &&
                       inRange(h.melCount, MaxMels) && h.audioState % h.audioHeads == 0 &&
                       h.textState % h.textHeads == 0 && h.audioState == h.textState &&
                       h.fileType >= 0;
    if (!valid)
        return ModelFileFailure{GgmlModelFileError::invalidHeader,
                                QStringLiteral("hyperparameters out of range")};
    return std::nullopt;
}

} // namespace

// On success the file is set and the error is empty; on failure the file is null and the error
// says why, with a detail for the log or the user interface.
GgmlModelFile::Opened GgmlModelFile::open(const QString& path) {
    std::unique_ptr<GgmlModelFile> file(new GgmlModelFile);
    const QByteArray encoded = QFile::encodeName(path);
    // Close-on-exec keeps the descriptor out of any process started meanwhile.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {nullptr, GgmlModelFileError::cannotOpen, QString::fromLocal8Bit(strerror(errno))};
    struct stat info {};
    // A directory can be opened for reading too, so the kind is checked. An empty file is refused
    // here because mapping zero bytes fails.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return {nullptr, GgmlModelFileError::cannotOpen, QStringLiteral("not a regular file")};
    }
    file->m_size = static_cast<size_t>(info.st_size);
    // The mapping stays valid after its descriptor is closed.
    void* mapping = ::mmap(nullptr, file->m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED)
        return {nullptr, GgmlModelFileError::cannotOpen, QString::fromLocal8Bit(strerror(errno))};
    // Stored only once the call has succeeded: MAP_FAILED is not null, and the destructor would
    // try to unmap it.
    file->m_mapping = mapping;

    Reader reader(static_cast<const std::byte*>(mapping), file->m_size);
    // Used once the file is mapped; the cannotOpen returns above write no log entry.
    const auto fail = [](GgmlModelFileError error, const QString& detail) {
        qCWarning(lcGgmlModelFile) << "model file rejected:" << message(error) << detail;
        return Opened{nullptr, error, detail};
    };

    uint32_t magic = 0;
    // A file too short to hold the magic is reported as not ggml rather than as truncated.
    if (!reader.read(magic) || magic != GgmlMagic)
        return fail(GgmlModelFileError::notGgml, QStringLiteral("bad magic"));

    WhisperHyperParameters& h = file->m_hparams;
    // The order of this list is the order in the file. Eleven fields of four bytes follow the four
    // of the magic, so the header ends at offset 48.
    for (int32_t* field :
         {&h.vocabularySize, &h.audioContext, &h.audioState, &h.audioHeads, &h.audioLayers,
          &h.textContext, &h.textState, &h.textHeads, &h.textLayers, &h.melCount, &h.fileType}) {
        if (!reader.read(*field))
            return fail(GgmlModelFileError::truncated, QStringLiteral("header"));
    }
    if (const auto failure = checkHyperParameters(h))
        return fail(failure->error, failure->detail);

    int32_t filterRows = 0;
    int32_t filterBins = 0;
    if (!reader.read(filterRows) || !reader.read(filterBins))
        return fail(GgmlModelFileError::truncated, QStringLiteral("mel filters"));
    // The row count is stored a second time and must agree with the header. This also bounds the
    // product below, as melCount has already been checked.
    if (filterRows != h.melCount || filterBins != FftBins)
        return fail(GgmlModelFileError::invalidHeader, QStringLiteral("mel filter bank shape"));
    const size_t filterCount = static_cast<size_t>(filterRows) * static_cast<size_t>(filterBins);
    // Checked before the vector grows, so a short file costs no allocation. With 80 rows of 201
    // bins that is 16080 weights, or 64320 bytes.
    if (filterCount * sizeof(float) > reader.remaining())
        return fail(GgmlModelFileError::truncated, QStringLiteral("mel filters"));
    file->m_filters.resize(filterCount);
    std::memcpy(file->m_filters.data(), reader.current(), filterCount * sizeof(float));
    reader.skip(filterCount * sizeof(float));
    file->m_filterBins = filterBins;

    int32_t storedTokens = 0;
    if (!reader.read(storedTokens))
        return fail(GgmlModelFileError::truncated, QStringLiteral("vocabulary"));
    // Fewer tokens than the vocabulary size is allowed; ids from storedTokens upwards then have no
    // entry in vocabulary().
    if (storedTokens < 0 || storedTokens > h.vocabularySize)
        return fail(GgmlModelFileError::invalidVocabulary, QStringLiteral("token count"));
    file->m_vocabulary.reserve(static_cast<size_t>(storedTokens));
    for (int32_t i = 0; i < storedTokens; ++i) {
        uint32_t length = 0;
        // A length beyond the end of the file counts as truncation even when it is also over the
        // limit; the limit catches lengths that would fit. Zero is accepted and gives an empty
        // token, which keeps the later ids in place.
        if (!reader.read(length) || length > reader.remaining())
            return fail(GgmlModelFileError::truncated, QStringLiteral("token %1").arg(i));
        if (length > MaxTokenLength)
            return fail(GgmlModelFileError::invalidVocabulary,
                        QStringLiteral("token %1 too long").arg(i));
        // Built from pointer and length, so a token may hold zero bytes or only part of a UTF-8
        // character.
        file->m_vocabulary.emplace_back(reinterpret_cast<const char*>(reader.current()), length);
        reader.skip(length);
    }

    // No tensor count is stored, so records are read until the file ends exactly; even one
    // leftover byte is an error. A file with no tensors at all passes, and its user finds out
    // through tensor().
    while (!reader.atEnd()) {
        int32_t dimensions = 0;
        int32_t nameLength = 0;
        int32_t typeId = 0;
        const size_t start = reader.offset();
        if (!reader.read(dimensions) || !reader.read(nameLength) || !reader.read(typeId))
            return fail(GgmlModelFileError::truncated, QStringLiteral("tensor at %1").arg(start));
        if (dimensions < 1 || dimensions > MaxTensorDimensions || nameLength < 1 ||
            nameLength > MaxNameLength)
            return fail(GgmlModelFileError::invalidTensor,
                        QStringLiteral("tensor header at %1").arg(start));
        GgmlTensor tensor;
        const auto type = Ggml::typeFromId(typeId);
        if (!type)
            return fail(GgmlModelFileError::invalidTensor,
                        QStringLiteral("unsupported tensor type %1").arg(typeId));
        tensor.type = *type;
        int64_t elements = 1;
        for (int32_t d = 0; d < dimensions; ++d) {
            int32_t extent = 0;
            if (!reader.read(extent))
                return fail(GgmlModelFileError::truncated,
                            QStringLiteral("tensor at %1").arg(start));
            // The product so far is at most 2^32 and an extent is below 2^31, so multiplying them
            // stays below 2^63 and cannot overflow before it is compared.
            if (extent < 1 || elements * extent > MaxDimension)
                return fail(GgmlModelFileError::invalidTensor,
                            QStringLiteral("tensor dimensions at %1").arg(start));
            elements *= extent;
            tensor.shape.push_back(extent);
        }
        if (static_cast<size_t>(nameLength) > reader.remaining())
            return fail(GgmlModelFileError::truncated, QStringLiteral("tensor at %1").arg(start));
        tensor.name.assign(reinterpret_cast<const char*>(reader.current()),
                           static_cast<size_t>(nameLength));
        reader.skip(static_cast<size_t>(nameLength));
        const QString name = QString::fromStdString(tensor.name);
        // The first extent is the row length. Types stored in blocks need a row to be a whole
        // number of them, otherwise there is no byte size.
        const auto rowBytes = Ggml::rowBytes(tensor.type, tensor.shape.front());
        if (!rowBytes)
            return fail(GgmlModelFileError::invalidTensor,
                        QStringLiteral("%1: rows not whole blocks").arg(name));
        // The division is exact, as the first extent is a factor of the product. A shape of 80 by
        // 3 has 240 elements and so 3 rows; at 320 bytes a row that makes 960 bytes.
        const int64_t bytes = *rowBytes * (elements / tensor.shape.front());
        if (static_cast<uint64_t>(bytes) > reader.remaining())
            return fail(GgmlModelFileError::truncated, QStringLiteral("%1: data").arg(name));
        // The data begin right after the name with no padding, so their alignment depends on what
        // came before and must not be assumed.
        tensor.data = reader.current();
        tensor.byteSize = static_cast<size_t>(bytes);
        reader.skip(tensor.byteSize);
        // A second tensor of the same name is refused, since emplace would silently keep the
        // first.
        if (file->m_tensors.contains(tensor.name))
            return fail(GgmlModelFileError::invalidTensor,
                        QStringLiteral("%1: appears twice").arg(name));
        // The map builds the key before the value, so the name is copied before the tensor is
        // moved from.
        file->m_tensors.emplace(tensor.name, std::move(tensor));
    }
    return {std::move(file), std::nullopt, {}};
}

QString GgmlModelFile::message(GgmlModelFileError error) {
    switch (error) {
    case GgmlModelFileError::cannotOpen:
        return QStringLiteral("The model file could not be opened.");
    case GgmlModelFileError::notGgml:
        return QStringLiteral("The file is not a ggml Whisper model.");
    case GgmlModelFileError::invalidHeader:
        return QStringLiteral("The model file has invalid hyperparameters.");
    case GgmlModelFileError::truncated:
        return QStringLiteral("The model file is truncated.");
    case GgmlModelFileError::invalidVocabulary:
        return QStringLiteral("The model file has an invalid vocabulary.");
    case GgmlModelFileError::invalidTensor:
        return QStringLiteral("The model file has an invalid tensor.");
    }
    // Reached only by a value outside the enumeration. The switch has no default, which lets the
    // compiler warn when an error is added without a message.
    return {};
}

GgmlModelFile::~GgmlModelFile() {
    // Null when open failed before mapping the file.
    if (m_mapping != nullptr)
        ::munmap(m_mapping, m_size);
}

void GgmlModelFile::prefault() const {
    // Any failure of the call, not just an unknown flag, falls through to the loop below.
    if (::madvise(m_mapping, m_size, MADV_POPULATE_READ) == 0)
        return;
    // Kernels before 5.14: one read a page.
    const auto* bytes = static_cast<const volatile unsigned char*>(m_mapping);
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // One byte is enough to bring in its page, and the volatile pointer keeps the compiler from
    // dropping reads whose values go unused.
    for (size_t offset = 0; offset < m_size; offset += page)
        static_cast<void>(bytes[offset]);
}

void GgmlModelFile::release(const std::byte* data, size_t size) const {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down, because the pages at either edge may also hold bytes
    // of neighbouring tensors. With pages of 4096, data at 5000 and a size of 10000, the range
    // 5000 to 15000 shrinks to 8192 to 12288, a single page.
    const auto begin = (reinterpret_cast<uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(data) + size) / page * page;
    // A range that covers no whole page gives an end at or before the start and releases nothing.
    // The mapping is read-only, so no changes can be lost by dropping pages.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// Gives null for an unknown name. The pointer stays valid for the life of the object, since the
// map is not changed once open has returned.
const GgmlTensor* GgmlModelFile::tensor(const std::string& name) const {
    const auto it = m_tensors.find(name);
    return it == m_tensors.end() ? nullptr : &it->second;
}
