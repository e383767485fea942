/*
 * Turns UTF-8 JSON text into a tree of values and writes values back as indented text. Reading
 * moves one pointer through the text: parseValue picks a reader by the next character, and the
 * object and array readers call back into it for what they hold. The first problem is kept while
 * false travels up to the entry point, which adds the offset. A long array can also be read
 * element by element, or in runs cut beforehand. The writer derives commas and line breaks from
 * its depth and two flags, so its calls must follow the nesting of the output.
 */
#include "stores/JsonValue.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Containers are read by recursion, so this bounds the stack one document can use: the 64th level
// is still read, the 65th is refused.
constexpr int kMaxDepth = 64;

} // namespace

// Holds for whole numbers in any spelling: 1000, 1000.0 and 1e3 all give 1000, while 1.5 gives
// nothing.
std::optional<qint64> JsonValue::toInteger() const {
    return m_type == Type::number ? m_integer : std::nullopt;
}

// The parser relies on this starting state: "null" sets no field, "false" sets only the type, and
// parseNumber keeps an integer it finds already set. A reused value that skipped a field here
// would carry it over from the previous element.
void JsonValue::reset() {
    m_type = Type::null;
    m_bool = false;
    m_number = 0;
    m_integer.reset();
    m_string.clear();
    m_elements.clear();
    m_members.clear();
}

// A linear search in document order. Duplicate names are all kept by the parser, so the first one
// wins; a value that is not an object has no members and gives nullptr.
const JsonValue* JsonValue::member(std::string_view name) const {
    for (const auto& [key, value] : m_members) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

// A recursive-descent parser of RFC 8259 JSON over UTF-8 text, nesting at most 64 deep.
class JsonParser {
public:
    // The parser only points into the text, which must stay alive and unchanged while it runs.
    explicit JsonParser(QByteArrayView text)
        : m_at(text.data())
        , m_begin(text.data())
        , m_end(text.data() + text.size()) {}

    std::optional<JsonValue> document(QString* error) {
        JsonValue value;
        if (parseValue(value, 0)) {
            // Space may follow the value but nothing else: "{} x" fails at offset 3.
            skipSpace();
            if (m_at == m_end)
                return value;
            fail("text after the document");
        }
        *error = QStringLiteral("%1 at offset %2").arg(m_problem).arg(m_at - m_begin);
        return std::nullopt;
    }

    bool array(const std::function<bool(const JsonValue&)>& element, QString* error) {
        if (arrayElements(element)) {
            skipSpace();
            if (m_at == m_end)
                return true;
            fail("text after the document");
        }
        // An empty problem means the callback stopped the walk, not bad syntax; `error` is then
        // left untouched, which lets the caller tell the two apart.
        if (!m_problem.isEmpty())
            *error = QStringLiteral("%1 at offset %2").arg(m_problem).arg(m_at - m_begin);
        return false;
    }

    // A run of the top-level array's elements, one at a time in one reused value: from the
    // opening bracket when `first`, to the closing one when `last`, otherwise to just after a
    // comma.
    bool arrayRun(bool first, bool last, const std::function<bool(const JsonValue&)>& element) {
        skipSpace();
        if (first) {
            if (m_at == m_end || *m_at != '[')
                return false;
            ++m_at;
            skipSpace();
            // An empty array is accepted only when this run is the whole text. With more runs to
            // come, the ']' reaches parseValue instead and fails there.
            if (last && m_at != m_end && *m_at == ']') {
                ++m_at;
                skipSpace();
                return m_at == m_end;
            }
        }
        JsonValue value;
        for (;;) {
            value.reset();
            // Depth 1 because the array itself is level 1, even in a run that does not contain its
            // bracket; the nesting limit thus matches that of a whole read.
            if (!parseValue(value, 1) || !element(value))
                return false;
            skipSpace();
            if (m_at != m_end && *m_at == ',') {
                ++m_at;
                skipSpace();
                // The text ended after a comma, which is how a run before the last must end. In
                // the last run it means that the closing bracket is missing.
                if (m_at == m_end)
                    return !last;
                continue;
            }
            // Without a comma, only the last run may end here, and only with the bracket. A middle
            // run that stops after an element was cut in the wrong place.
            if (!last || m_at == m_end || *m_at != ']')
                return false;
            ++m_at;
            skipSpace();
            return m_at == m_end;
        }
    }

private:
    // The elements of the top-level array, one at a time in one reused value. False on a
    // syntax error (problem set) or when `element` stops the walk (problem empty).
    bool arrayElements(const std::function<bool(const JsonValue&)>& element) {
        skipSpace();
        if (m_at == m_end || *m_at != '[')
            return fail("the document is not an array");
        JsonValue value;
        return items(']', [&] {
            value.reset();
            return parseValue(value, 1) && element(value);
        });
    }

    // From an opening bracket to its `close`: items separated by commas, each read by `item`.
    template <typename Item> bool items(char close, Item item) {
        // Callers have already checked that the current character is the opening bracket, so it is
        // stepped over unread.
        ++m_at;
        skipSpace();
        if (m_at != m_end && *m_at == close) {
            ++m_at;
            return true;
        }
        for (;;) {
            if (!item())
                return false;
            skipSpace();
            // The closing bracket is not looked for after a comma, so a trailing comma fails in
            // `item`: "[1,]" asks parseValue for a value at ']'.
            if (m_at != m_end && *m_at == ',') {
                ++m_at;
                continue;
            }
            if (m_at != m_end && *m_at == close) {
                ++m_at;
                return true;
            }
            return fail(close == ']' ? "expected ',' or ']'" : "expected ',' or '}'");
        }
    }

    // Keeps the first problem, which is the closest to the cause, and returns false so that
    // callers can fail and return in one statement.
    bool fail(const char* problem) {
        if (m_problem.isEmpty())
            m_problem = QString::fromLatin1(problem);
        return false;
    }

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // What follows the word is left to the caller: "truex" passes here, then fails where a comma,
    // a bracket or the end is expected.
    bool literal(std::string_view word) {
        if (m_end - m_at < static_cast<std::ptrdiff_t>(word.size()) ||
            std::string_view(m_at, word.size()) != word)
            return fail("unknown literal");
        m_at += word.size();
        return true;
    }

    // `value` must be fresh or reset. `depth` is the number of containers around it, so a
    // container found here is one level deeper.
    bool parseValue(JsonValue& value, int depth) {
        skipSpace();
        if (m_at == m_end)
            return fail("unexpected end");
        switch (*m_at) {
        case '{':
            return parseObject(value, depth + 1);
        case '[':
            return parseArray(value, depth + 1);
        case '"':
            value.m_type = JsonValue::Type::string;
            return parseString(value.m_string);
        case 't':
            value.m_type = JsonValue::Type::boolean;
            value.m_bool = true;
            return literal("true");
        case 'f':
            value.m_type = JsonValue::Type::boolean;
            return literal("false");
        case 'n':
            return literal("null");
        default:
            // Any other character is taken for a number, so a stray one such as ']' is reported as
            // "bad number".
            return parseNumber(value);
        }
    }

    bool parseObject(JsonValue& value, int depth) {
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        value.m_type = JsonValue::Type::object;
        return items('}', [&] {
            skipSpace();
            if (m_at == m_end || *m_at != '"')
                return fail("expected a member name");
            std::string name;
            if (!parseKey(name))
                return false;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                return fail("expected ':'");
            ++m_at;
            // The reference stays valid during the nested parse, which adds to the member's own
            // lists and not to this object's.
            auto& member = value.m_members.emplace_back(std::move(name), JsonValue());
            return parseValue(member.second, depth);
        });
    }

    bool parseArray(JsonValue& value, int depth) {
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        value.m_type = JsonValue::Type::array;
        return items(']', [&] { return parseValue(value.m_elements.emplace_back(), depth); });
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool parseHex4(char16_t& unit) {
        if (m_end - m_at < 4)
            return fail("bad \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(m_at[i]);
            if (digit < 0)
                return fail("bad \\u escape");
            // Each digit shifts the earlier ones up by four bits: "00e9" goes through 0, 0, 14 and
            // ends at 233.
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        m_at += 4;
        return true;
    }

    // Appends the UTF-8 bytes [from, to) to `out`; false when they are not valid UTF-8.
    bool appendUtf8(QString& out, const char* from, const char* to) {
        if (from == to)
            return true;
        // Stateless makes a sequence cut off at the end of the bytes an error instead of something
        // kept for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out += decoder.decode(QByteArrayView(from, to - from));
        return !decoder.hasError() || fail("invalid UTF-8");
    }

    // Member names are plain ASCII almost always; those are taken as they stand.
    bool parseKey(std::string& out) {
        const char* run = m_at + 1;
        for (const char* c = run; c != m_end; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte == '"') {
                out.assign(run, c);
                m_at = c + 1;
                return true;
            }
            // An escape, a control character or a non-ASCII byte needs the full reader. m_at has
            // not moved from the opening quote, so parseString starts the name over.
            if (byte == '\\' || byte < 0x20 || byte >= 0x80)
                break;
        }
        QString name;
        if (!parseString(name))
            return false;
        out = name.toStdString();
        return true;
    }

    // Copies the text in runs between escapes: `run` marks the first byte not yet in `out`, and
    // each escape first flushes the run before it. `out` must come in empty.
    bool parseString(QString& out) {
        ++m_at; // the opening quote
        const char* run = m_at;
        bool ascii = true;
        for (;;) {
            if (m_at == m_end)
                return fail("unterminated string");
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                // Pure ASCII without escapes needs no decoding, as Latin-1 agrees with UTF-8
                // there. This assigns rather than appends, so it must not run once `out` holds
                // something.
                if (ascii && out.isEmpty())
                    out = QString::fromLatin1(run, m_at - run);
                else if (!appendUtf8(out, run, m_at))
                    return false;
                ++m_at;
                return true;
            }
            if (c < 0x20)
                return fail("control character in string");
            if (c >= 0x80)
                ascii = false;
            if (c != '\\') {
                ++m_at;
                continue;
            }
            if (!appendUtf8(out, run, m_at))
                return false;
            // From here on the closing quote must append the last run to what the escape has
            // added.
            ascii = false;
            ++m_at;
            if (m_at == m_end)
                return fail("unterminated string");
            const char escape = *m_at++;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                out += QLatin1Char(escape);
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u': {
                char16_t unit = 0;
                if (!parseHex4(unit))
                    return false;
                out += QChar(unit);
                break;
            }
            default:
                return fail("unknown escape");
            }
            run = m_at;
        }
    }

    // Checks the JSON grammar by hand first, since from_chars is looser: it would take ".5" or
    // "01". Only then is the checked span converted.
    bool parseNumber(JsonValue& value) {
        const char* start = m_at;
        if (m_at != m_end && *m_at == '-')
            ++m_at;
        const char* digits = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        // At least one digit, and no leading zero before others: "0" and "-0" pass, "-" and "01"
        // do not.
        if (m_at == digits || (*digits == '0' && m_at - digits > 1))
            return fail("bad number");
        bool integral = true;
        if (m_at != m_end && *m_at == '.') {
            integral = false;
            const char* fraction = ++m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            if (m_at == fraction)
                return fail("bad number");
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            const char* exponent = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            if (m_at == exponent)
                return fail("bad number");
        }
        value.m_type = JsonValue::Type::number;
        if (integral) {
            qint64 whole = 0;
            // Read directly as an integer because a double is exact only up to 2^53. A value
            // beyond 64 bits leaves m_integer unset and is kept as a double.
            if (std::from_chars(start, m_at, whole).ec == std::errc())
                value.m_integer = whole;
        }
        if (std::from_chars(start, m_at, value.m_number).ec != std::errc())
            return fail("number out of range");
        // Catches whole numbers written with a fraction or exponent, such as 2.0 or 1e3. The bound
        // lies just below 2^63, about 9.223e18, past which the cast would be undefined.
        if (!value.m_integer && std::trunc(value.m_number) == value.m_number &&
            std::abs(value.m_number) < 9.2e18)
            value.m_integer = static_cast<qint64>(value.m_number);
        return true;
    }

    const char* m_at;
    const char* m_begin;
    const char* m_end;
    QString m_problem;
};

std::optional<JsonValue> JsonValue::parse(QByteArrayView text, QString* error) {
    return JsonParser(text).document(error);
}

bool JsonValue::parseArray(QByteArrayView text,
                           const std::function<bool(const JsonValue&)>& element, QString* error) {
    return JsonParser(text).array(element, error);
}

// Aims at evenly spaced offsets and moves each cut forward to the next element start. The runs are
// views into `text`, which must outlive them.
QList<QByteArrayView> JsonValue::cutArray(QByteArrayView text, int parts) {
    static constexpr std::string_view kElementStart = "\n  {";
    const std::string_view whole(text.data(), static_cast<size_t>(text.size()));
    QList<QByteArrayView> runs;
    size_t begin = 0;
    for (int part = 1; part < parts; ++part) {
        const size_t target = whole.size() / static_cast<size_t>(parts) * static_cast<size_t>(part);
        // A long element can carry a cut past later targets; those are skipped, giving fewer runs.
        // With 1000 bytes in 4 parts, a cut at 600 passes the target 500, and 750 is next.
        if (target <= begin)
            continue;
        const size_t found = whole.find(kElementStart, target);
        if (found == std::string_view::npos)
            break;
        // The match is four characters long, so found + 3 is the brace. The line break and indent
        // stay with the run before, which reads them as space after its comma.
        const size_t cut = found + kElementStart.size() - 1; // at the brace
        runs.append(
            text.sliced(static_cast<qsizetype>(begin), static_cast<qsizetype>(cut - begin)));
        begin = cut;
    }
    runs.append(text.sliced(static_cast<qsizetype>(begin)));
    return runs;
}

bool JsonValue::parseArrayRun(QByteArrayView run, bool first, bool last,
                              const std::function<bool(const JsonValue&)>& element) {
    return JsonParser(run).arrayRun(first, last, element);
}

void JsonWriter::newline() {
    // A line break and two spaces per level; nesting past 16 levels just indents less.
    static constexpr char kIndent[] = "\n                                ";
    m_text.append(kIndent, 1 + std::min(m_depth * 2, int(sizeof kIndent) - 2));
}

// Must come before anything is written as a member name or a value. A value after its key stays on
// the key's line, and the outermost value gets neither comma nor line break.
void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_depth == 0)
        return;
    if (!m_first)
        m_text += ',';
    m_first = false;
    newline();
}

// The bracket belongs to the parent's level, so the separator is written before the depth grows.
void JsonWriter::open(char bracket) {
    beforeValue();
    m_text += bracket;
    ++m_depth;
    m_first = true;
}

void JsonWriter::close(char bracket) {
    // Lowered first so that the bracket lines up with the line that opened it. An empty container
    // gets no line break and stays "[]" or "{}".
    --m_depth;
    if (!m_first)
        newline();
    m_text += bracket;
    // One flag serves all levels: the parent now holds at least this container, so its next item
    // needs a comma.
    m_first = false;
}

// The name is copied without escaping, so it must hold no quote, backslash or control character.
// The value must follow next.
void JsonWriter::key(std::string_view name) {
    beforeValue();
    m_text += '"';
    m_text.append(name.data(), static_cast<qsizetype>(name.size()));
    m_text += "\": ";
    m_afterKey = true;
}

void JsonWriter::value(const QString& text) {
    beforeValue();
    static const char kHex[] = "0123456789abcdef";
    m_text += '"';
    const auto* at = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* end = at + text.size();
    while (at != end) {
        // Plain ASCII runs are copied in one go.
        const char16_t* run = at;
        while (at != end && *at >= 0x20 && *at < 0x80 && *at != u'"' && *at != u'\\')
            ++at;
        if (at != run) {
            const qsizetype start = m_text.size();
            m_text.resize(start + (at - run));
            char* out = m_text.data() + start;
            for (const char16_t* c = run; c != at; ++c)
                *out++ = static_cast<char>(*c);
            continue;
        }
        const char16_t c = *at;
        if (c == u'"' || c == u'\\') {
            m_text += '\\';
            m_text += static_cast<char>(c);
            ++at;
        } else if (c == u'\n') {
            m_text += "\\n";
            ++at;
        } else if (c == u'\r') {
            m_text += "\\r";
            ++at;
        } else if (c == u'\t') {
            m_text += "\\t";
            ++at;
        } else if (c < 0x20) {
            m_text += "\\u00";
            m_text += kHex[c >> 4];
            m_text += kHex[c & 0xF];
            ++at;
        } else {
            // Everything else up to the next ASCII character goes through Qt's encoder.
            const char16_t* wide = at;
            // Both halves of a surrogate pair are above 0x80, so a pair is never split between two
            // encoder calls.
            while (at != end && *at >= 0x80)
                ++at;
            m_text += QStringView(wide, at - wide).toUtf8();
        }
    }
    m_text += '"';
}

void JsonWriter::value(bool flag) {
    beforeValue();
    m_text += flag ? "true" : "false";
}

void JsonWriter::value(qint64 number) {
    beforeValue();
    m_text += QByteArray::number(number);
}

void JsonWriter::value(double number) {
    beforeValue();
    if (!std::isfinite(number)) {
        m_text += "null"; // JSON has no such numbers; it reads back as absent
        return;
    }
    // The shortest digits that read back as the same double, so 0.1 stays "0.1".
    m_text += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}
