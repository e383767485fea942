/*
 * Converts the front-end settings between JSON and a struct, strictly on the way in. Decoding
 * reads the members one after the other through a reader that notes the first problem and returns
 * a zero or empty value in its place, so the reads need no checks in between. The error must
 * therefore be looked at once after the last read, before the struct is used. Encoding writes the
 * same member names, which have to be changed in both places together.
 */
#include "transcription/PreprocessorConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Reads the members of one object, keeping the first problem met.
class ConfigReader {
public:
    explicit ConfigReader(QJsonObject object)
        : m_object(std::move(object)) {}

    // Once set, it makes the values read so far unfit for use, as a 0 or an empty list may stand
    // for a bad member.
    std::optional<QString> error;

    qint64 integer(const char* name) {
        const QJsonValue value = member(name);
        // A whole number within the range of a 64-bit integer (2^63 itself is just outside).
        const double number = value.toDouble();
        if (!value.isDouble() || !std::isfinite(number) || std::floor(number) != number ||
            number < -9223372036854775808.0 || number >= 9223372036854775808.0) {
            fail(name, value, "a whole number");
            return 0;
        }
        // Read again as an integer instead of cast from `number`, because a double cannot hold
        // every whole number above 2^53.
        return value.toInteger();
    }

    float real(const char* name) { return realOf(member(name), name); }

    QList<float> reals(const char* name) { return realsOf(member(name), name); }

    QList<QList<float>> table(const char* name) {
        const QJsonValue value = member(name);
        if (!value.isArray()) {
            fail(name, value, "a list of lists of numbers");
            return {};
        }
        QList<QList<float>> rows;
        // A bad row is reported under the table's name, without its position. Row lengths are kept
        // as they come.
        for (const QJsonValue& row : value.toArray())
            rows.append(realsOf(row, name));
        return rows;
    }

private:
    QJsonValue member(const char* name) const { return m_object.value(QLatin1String(name)); }

    float realOf(const QJsonValue& value, const char* name) {
        const double number = value.toDouble();
        // The range is tested before the cast, as converting a double outside the range of float
        // is undefined. 1e39 is refused, since the largest float is about 3.4e38.
        if (!value.isDouble() || !std::isfinite(number) ||
            std::abs(number) > std::numeric_limits<float>::max()) {
            fail(name, value, "a number a float can hold");
            return 0.0f;
        }
        return static_cast<float>(number);
    }

    QList<float> realsOf(const QJsonValue& value, const char* name) {
        if (!value.isArray()) {
            fail(name, value, "a list of numbers");
            return {};
        }
        QList<float> numbers;
        for (const QJsonValue& element : value.toArray())
            numbers.append(realOf(element, name));
        return numbers;
    }

    void fail(const char* name, const QJsonValue& value, const char* expected) {
        if (error)
            return;
        // A member that is absent reads as undefined, which differs from a JSON null. Without
        // "n_fft" the text is: member "n_fft" is missing. With null it is: member "n_fft" is not a
        // whole number.
        error = value.isUndefined()
                    ? QStringLiteral("member \"%1\" is missing").arg(QLatin1String(name))
                    : QStringLiteral("member \"%1\" is not %2")
                          .arg(QLatin1String(name), QLatin1String(expected));
    }

    QJsonObject m_object;
};

QJsonArray arrayOf(const QList<float>& numbers) {
    QJsonArray array;
    // Widening a float to double is exact, so the values themselves lose nothing here.
    for (const float number : numbers)
        array.append(static_cast<double>(number));
    return array;
}

} // namespace

std::variant<PreprocessorConfig, QString> PreprocessorConfig::decode(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON: %1").arg(parseError.errorString());
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    ConfigReader reader(document.object());
    PreprocessorConfig config;
    // If several members are wrong, the order of these reads decides which one is reported.
    config.nFft = reader.integer("n_fft");
    config.hopLength = reader.integer("hop_length");
    config.winLength = reader.integer("win_length");
    config.nMels = reader.integer("n_mels");
    config.nFftBins = reader.integer("n_fft_bins");
    config.sampleRate = reader.integer("sample_rate");
    config.preemphasis = reader.real("preemphasis");
    config.reflectPad = reader.integer("reflect_pad");
    config.logEpsilon = reader.real("log_epsilon");
    config.stdEpsilon = reader.real("std_epsilon");
    config.window = reader.reals("window");
    config.melFilterbank = reader.table("mel_filterbank");
    // The partly filled struct is dropped, so a caller gets either a complete configuration or a
    // text, never both.
    if (reader.error)
        return *reader.error;
    return config;
}

QByteArray PreprocessorConfig::encode() const {
    QJsonArray filterbank;
    for (const QList<float>& row : melFilterbank)
        filterbank.append(arrayOf(row));
    // QJsonObject keeps its members sorted by name, so the order written here does not show in the
    // output.
    const QJsonObject object{
        {QStringLiteral("n_fft"), nFft},
        {QStringLiteral("hop_length"), hopLength},
        {QStringLiteral("win_length"), winLength},
        {QStringLiteral("n_mels"), nMels},
        {QStringLiteral("n_fft_bins"), nFftBins},
        {QStringLiteral("sample_rate"), sampleRate},
        {QStringLiteral("preemphasis"), static_cast<double>(preemphasis)},
        {QStringLiteral("reflect_pad"), reflectPad},
        {QStringLiteral("log_epsilon"), static_cast<double>(logEpsilon)},
        {QStringLiteral("std_epsilon"), static_cast<double>(stdEpsilon)},
        {QStringLiteral("window"), arrayOf(window)},
        {QStringLiteral("mel_filterbank"), filterbank},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
