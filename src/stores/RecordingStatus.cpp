#include "stores/RecordingStatus.h"

#include <array>

namespace {

struct CaseForm {
    RecordingStatus::Case kind;
    QLatin1String name;
    QLatin1String textMember; // empty for the case without a text
};

constexpr std::array<CaseForm, 4> kForms{{
    {RecordingStatus::Case::awaiting, QLatin1String("awaiting"), QLatin1String()},
    {RecordingStatus::Case::processing, QLatin1String("processing"), QLatin1String("noteId")},
    {RecordingStatus::Case::succeeded, QLatin1String("succeeded"), QLatin1String("transcript")},
    {RecordingStatus::Case::failed, QLatin1String("failed"), QLatin1String("error")},
}};

const CaseForm& formOf(RecordingStatus::Case kind) {
    return kForms[static_cast<std::size_t>(kind)];
}

} // namespace

QJsonObject RecordingStatus::toJson() const {
    const CaseForm& form = formOf(m_case);
    QJsonObject inner;
    if (!form.textMember.isEmpty())
        inner.insert(form.textMember, m_payload);
    return QJsonObject{{form.name, inner}};
}

std::optional<RecordingStatus> RecordingStatus::fromJson(const QJsonObject& object,
                                                         QString* problem) {
    const CaseForm* found = nullptr;
    int matches = 0;
    for (const CaseForm& form : kForms) {
        if (object.contains(form.name)) {
            found = &form;
            ++matches;
        }
    }
    if (matches != 1) {
        *problem = QStringLiteral("Invalid number of keys found, expected one.");
        return std::nullopt;
    }
    const QJsonValue value = object.value(found->name);
    if (!value.isObject()) {
        *problem = QStringLiteral("status \"%1\" is not an object").arg(found->name);
        return std::nullopt;
    }
    if (found->textMember.isEmpty())
        return RecordingStatus();
    const QJsonValue text = value.toObject().value(found->textMember);
    if (!text.isString()) {
        *problem = QStringLiteral("status \"%1\" lacks the text \"%2\"")
                       .arg(found->name, found->textMember);
        return std::nullopt;
    }
    return RecordingStatus(found->kind, text.toString());
}
