#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A small JSON document model for the stores' index files, which hold tens of thousands of
// records: parsing and writing them through QJsonDocument costs several times more than the
// files' own size suggests.
class JsonValue {
public:
    enum class Type { null, boolean, number, string, array, object };

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::null; }
    bool isBool() const { return m_type == Type::boolean; }
    bool isString() const { return m_type == Type::string; }
    bool isArray() const { return m_type == Type::array; }
    bool isObject() const { return m_type == Type::object; }

    bool toBool() const { return m_bool; }
    double toDouble() const { return m_number; }
    // The number when it is whole and fits 64 bits.
    std::optional<qint64> toInteger() const;
    const QString& toString() const { return m_string; }
    const std::vector<JsonValue>& elements() const { return m_elements; }
    // An object's member, or nullptr when it has none of that name.
    const JsonValue* member(std::string_view name) const;

    // Parses a whole document; on failure `error` says where and why.
    static std::optional<JsonValue> parse(QByteArrayView text, QString* error);
    // Parses a document that must be an array and hands each element to `element` as soon as
    // it is read (the value is reused for the next one), stopping when `element` returns
    // false. False with `error` set when the text is not such an array.
    static bool parseArray(QByteArrayView text,
                           const std::function<bool(const JsonValue&)>& element, QString* error);

    // Cuts the text of an array written one element per line at two spaces' indent (as
    // JsonWriter writes a list of objects) into at most `parts` runs of whole elements that
    // parseArrayRun() reads apart from each other: each run but the last ends after a comma,
    // the first begins with the opening bracket, the last ends with the closing one. One run,
    // the whole text, when it cannot be cut. A cut is only a guess: a run that does not read
    // as whole elements fails, and the caller then reads the whole text with parseArray().
    static QList<QByteArrayView> cutArray(QByteArrayView text, int parts);
    // Reads one run of cutArray(): hands each element to `element` as parseArray() does. False
    // when the run is not made of whole elements.
    static bool parseArrayRun(QByteArrayView run, bool first, bool last,
                              const std::function<bool(const JsonValue&)>& element);

private:
    friend class JsonParser;

    // Empties the value but keeps the room it has taken.
    void reset();

    Type m_type = Type::null;
    bool m_bool = false;
    double m_number = 0;
    std::optional<qint64> m_integer;
    QString m_string;
    std::vector<JsonValue> m_elements;
    std::vector<std::pair<std::string, JsonValue>> m_members;
};

// Writes JSON text: pretty-printed with two spaces per level. Members are written in the order
// the caller gives them, so callers give them sorted by name.
class JsonWriter {
public:
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void key(std::string_view name);

    void value(const QString& text);
    void value(bool flag);
    void value(qint64 number);
    void value(double number);

    // Room for a text of about that many bytes.
    void reserve(qsizetype bytes) { m_text.reserve(bytes); }
    const QByteArray& text() const { return m_text; }

private:
    void open(char bracket);
    void close(char bracket);
    void beforeValue();
    void newline();

    QByteArray m_text;
    int m_depth = 0;
    bool m_first = true;     // nothing written yet in the current container
    bool m_afterKey = false; // the next value follows its member name
};
