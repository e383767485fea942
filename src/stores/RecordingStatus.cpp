/*
 * Writes a status as an object with one member named after its case, and reads it back. Both
 * directions use one table of case names and text members, so a name changed there changes both.
 */
#include "stores/RecordingStatus.h"

#include <array>

namespace {

struct CaseForm {
    RecordingStatus::Case kind;
    std::string_view name;
    std::string_view textMember; // empty for the case without a text
};

// In the order of the enum, because formOf uses the case's number as the index; a new case needs
// its row in the same place.
constexpr std::array<CaseForm, 4> kForms{{
    {RecordingStatus::Case::awaiting, "awaiting", ""},
    {RecordingStatus::Case::processing, "processing", "noteId"},
    {RecordingStatus::Case::succeeded, "succeeded", "transcript"},
    {RecordingStatus::Case::failed, "failed", "error"},
}};

QString text(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

const CaseForm& formOf(RecordingStatus::Case kind) {
    return kForms[static_cast<std::size_t>(kind)];
}

} // namespace

void RecordingStatus::writeJson(JsonWriter& writer) const {
    const CaseForm& form = formOf(m_case);
    writer.beginObject();
    writer.key(form.name);
    writer.beginObject();
    if (!form.textMember.empty()) {
        writer.key(form.textMember);
        writer.value(m_payload);
    }
    writer.endObject();
    writer.endObject();
}

std::optional<RecordingStatus> RecordingStatus::fromJson(const JsonValue& object,
                                                         QString* problem) {
    const CaseForm* found = nullptr;
    int matches = 0;
    // Goes through all forms instead of stopping at the first, so that an object naming two cases
    // is refused. A member whose value is null counts as well.
    for (const CaseForm& form : kForms) {
        if (object.member(form.name)) {
            found = &form;
            ++matches;
        }
    }
    if (matches != 1) {
        *problem = QStringLiteral("Invalid number of keys found, expected one.");
        return std::nullopt;
    }
    // Cannot be nullptr, as the loop has just found this member.
    const JsonValue* value = object.member(found->name);
    if (!value->isObject()) {
        *problem = QStringLiteral("status \"%1\" is not an object").arg(text(found->name));
        return std::nullopt;
    }
    // `awaiting` is complete without a text; whatever its object holds is ignored.
    if (found->textMember.empty())
        return RecordingStatus();
    const JsonValue* payload = value->member(found->textMember);
    if (!payload || !payload->isString()) {
        *problem = QStringLiteral("status \"%1\" lacks the text \"%2\"")
                       .arg(text(found->name), text(found->textMember));
        return std::nullopt;
    }
    return RecordingStatus(found->kind, payload->toString());
}
