/*
 * Loads the preferences from a UserDefaults store into fields once, at construction, and answers
 * from those fields afterwards. The setters of the plain settings go through assign or
 * assignOptionalString, which update the field, write the store and then emit, so an observer
 * finds both already current. Format slots and favourites take a separate path because their keys
 * depend on the user: they are neither loaded nor saved until switchFormatUser has set an id. An
 * assignment of refineWithLLM is also handed to a callback in a later turn of the event loop,
 * unless it came from the server.
 */
#include "app/AppSettings.h"

#include "core/SafePath.h"
#include "core/UserDefaults.h"
#include "transcription/LanguageGroup.h"
#include "transcription/WhisperKitModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettings, "com.murvane.mac.Settings")

namespace {

namespace Key {
// These strings are the stored format. A constant can be renamed freely, but changing its text
// makes the values already saved under the old key unreachable.
const QString outputMode = QStringLiteral("outputMode");
const QString refineWithLLM = QStringLiteral("refineWithLLM");
const QString preferredLanguage = QStringLiteral("preferredLanguage");
const QString hasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString playSoundOnComplete = QStringLiteral("playSoundOnComplete");
const QString showNotificationOnComplete = QStringLiteral("showNotificationOnComplete");
const QString escToCancelEnabled = QStringLiteral("escToCancelEnabled");
const QString processingMode = QStringLiteral("processingMode");
const QString localWhisperModel = QStringLiteral("localWhisperModel");
const QString customVocabulary = QStringLiteral("customVocabulary");
const QString spokenLanguageGroups = QStringLiteral("spokenLanguageGroups");
const QString selectedMicrophoneUID = QStringLiteral("selectedMicrophoneUID");
const QString launchAtLogin = QStringLiteral("launchAtLogin");
const QString menuBarIconEnabled = QStringLiteral("menuBarIconEnabled");
const QString soundOnStart = QStringLiteral("soundOnStart");
const QString checkForUpdatesAutomatically = QStringLiteral("checkForUpdatesAutomatically");
const QString autoStopOnSilence = QStringLiteral("autoStopOnSilence");
const QString autoStopSilenceSeconds = QStringLiteral("autoStopSilenceSeconds");
const QString triggerStyle = QStringLiteral("triggerStyle");
const QString autoDeleteAudio = QStringLiteral("autoDeleteAudio");
const QString sendAnonymousDiagnostics = QStringLiteral("sendAnonymousDiagnostics");
const QString activeLanguageCodes = QStringLiteral("activeLanguageCodes");
// Keys without a user id, read only by switchFormatUser, which copies their values to a user's own
// keys and then removes them.
const QString legacyFormatSlots = QStringLiteral("formatSlots");
const QString legacyFavoriteFormatIDs = QStringLiteral("favoriteFormatIDs");
} // namespace Key

// The stored case name of one of the enumerations, else the fallback.
template <typename Enum, std::size_t N>
Enum storedCase(const UserDefaults& defaults, const QString& key, const std::array<Enum, N>& cases,
                Enum fallback) {
    // A missing key and a name that matches no case end the same way, in the fallback, so a stale
    // or damaged value cannot stop the settings from loading.
    return SettingsEnums::fromRawValue(cases, defaults.string(key).value_or(QString()))
        .value_or(fallback);
}

// The id is appended as it stands, so "u42" gives "formatSlots.u42"; switchFormatUser must have
// vetted it first. The dot keeps the result distinct from the legacy key "formatSlots".
QString formatSlotsKey(const QString& userID) {
    return QStringLiteral("formatSlots.") + userID;
}

QString favoriteFormatIDsKey(const QString& userID) {
    return QStringLiteral("favoriteFormatIDs.") + userID;
}

// The iteration order of a QSet is unspecified and can change between launches. Sorting makes
// equal sets produce the same stored list.
QStringList sorted(const QSet<QString>& set) {
    QStringList list(set.cbegin(), set.cend());
    std::sort(list.begin(), list.end());
    return list;
}

// Nine disengaged entries, not an empty list: setFormatSlot accepts only indexes below the list's
// current size, so an empty list would ignore every assignment.
AppSettings::FormatSlots emptySlots() {
    return AppSettings::FormatSlots(AppSettings::formatSlotCount, std::nullopt);
}

// Nine strings-or-nulls, or nothing.
std::optional<AppSettings::FormatSlots> decodeSlots(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Empty or malformed bytes set the parse error; well-formed JSON of another shape, such as an
    // object, is caught by isArray.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() != AppSettings::formatSlotCount)
        return std::nullopt;
    AppSettings::FormatSlots values;
    for (const QJsonValue& value : array) {
        // Null is tested before the string case because toString() on a null yields a string too,
        // which would turn a vacant slot into one holding an empty id.
        if (value.isNull())
            values.append(std::nullopt);
        else if (value.isString())
            values.append(value.toString());
        else
            return std::nullopt;
    }
    return values;
}

// Vacant slots are written as explicit nulls so that the others keep their positions: an id in
// slot 1 alone becomes [null,"id",null,...] with nine entries, the only length decodeSlots
// accepts.
QByteArray encodeSlots(const AppSettings::FormatSlots& values) {
    QJsonArray array;
    for (const auto& slot : values)
        array.append(slot ? QJsonValue(*slot) : QJsonValue(QJsonValue::Null));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// Initialized at program start, after the Key strings above it. The order relative to other source
// files is not fixed, so no static object elsewhere may construct AppSettings during its own
// initialization.
const QString AppSettings::defaultWhisperModel =
    WhisperKitModel(WhisperKitModel::largeV3TurboV20240930Compressed).rawValue();
const QString AppSettings::fallbackWhisperModel =
    WhisperKitModel(WhisperKitModel::largeV3Turbo).rawValue();

AppSettings::AppSettings(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_formatSlots(emptySlots()) {
    // Must come before readAll, which reads the booleans without a fallback of its own. The
    // enumeration names and numbers here repeat the fallbacks in readAll and the member
    // initializers in the header, so a changed default has to be changed in all of them. Keys left
    // out, such as processingMode and customVocabulary, get their starting value in readAll.
    m_defaults.registerDefaults({
        {Key::outputMode, QStringLiteral("pasteAtCursor")},
        {Key::refineWithLLM, true},
        {Key::preferredLanguage, QStringLiteral("en")},
        {Key::hasCompletedOnboarding, false},
        {Key::playSoundOnComplete, true},
        {Key::showNotificationOnComplete, false},
        {Key::escToCancelEnabled, true},
        {Key::localWhisperModel, defaultWhisperModel},
        {Key::launchAtLogin, false},
        {Key::menuBarIconEnabled, true},
        {Key::soundOnStart, true},
        {Key::checkForUpdatesAutomatically, true},
        {Key::autoStopOnSilence, false},
        {Key::autoStopSilenceSeconds, 2.0},
        {Key::triggerStyle, QStringLiteral("oneShortcut")},
        {Key::autoDeleteAudio, QStringLiteral("never")},
        {Key::sendAnonymousDiagnostics, false},
    });
    readAll();
}

AppSettings& AppSettings::shared() {
    // Created on the first call and never deleted, so references to it stay valid through static
    // destruction at exit. As a QObject it belongs to the thread of that first call, which
    // therefore has to be the GUI thread.
    static AppSettings* instance = new AppSettings(UserDefaults::standard());
    return *instance;
}

// Fills the fields directly rather than through the setters, so loading emits no signals, writes
// nothing back and queues no refine push.
void AppSettings::readAll() {
    const UserDefaults& d = m_defaults;
    m_outputMode =
        storedCase(d, Key::outputMode, SettingsEnums::outputModes, OutputMode::pasteAtCursor);
    m_refineWithLLM = d.boolValue(Key::refineWithLLM);
    m_preferredLanguage = d.string(Key::preferredLanguage).value_or(QStringLiteral("en"));
    m_hasCompletedOnboarding = d.boolValue(Key::hasCompletedOnboarding);
    m_playSoundOnComplete = d.boolValue(Key::playSoundOnComplete);
    m_showNotificationOnComplete = d.boolValue(Key::showNotificationOnComplete);
    m_escToCancelEnabled = d.boolValue(Key::escToCancelEnabled);
    m_processingMode =
        storedCase(d, Key::processingMode, SettingsEnums::processingModes, ProcessingMode::offline);
    const QString model = d.string(Key::localWhisperModel).value_or(QString());
    // Two different models are in play: a store without a value yields the registered default,
    // while a name that WhisperKitModel does not know yields the fallback. Only the field is
    // replaced; the stored name stays until the next assignment.
    m_localWhisperModel = WhisperKitModel::fromRawValue(model) ? model : fallbackWhisperModel;
    m_customVocabulary = d.stringArray(Key::customVocabulary).value_or(QStringList());
    m_spokenLanguageGroups.clear();
    for (const QString& group : d.stringArray(Key::spokenLanguageGroups).value_or(QStringList())) {
        // Names that are not a known LanguageGroup are dropped one by one, leaving the rest of the
        // list in use.
        if (LanguageGroup::fromRawValue(group))
            m_spokenLanguageGroups.insert(group);
    }
    m_selectedMicrophoneUID = d.string(Key::selectedMicrophoneUID);
    m_launchAtLogin = d.boolValue(Key::launchAtLogin);
    m_menuBarIconEnabled = d.boolValue(Key::menuBarIconEnabled);
    m_soundOnStart = d.boolValue(Key::soundOnStart);
    m_checkForUpdatesAutomatically = d.boolValue(Key::checkForUpdatesAutomatically);
    m_autoStopOnSilence = d.boolValue(Key::autoStopOnSilence);
    const double silence = d.doubleValue(Key::autoStopSilenceSeconds);
    // Zero, negative and NaN all fail the comparison and become 2.0, while 0.5 is kept.
    m_autoStopSilenceSeconds = silence > 0.0 ? silence : 2.0;
    m_triggerStyle =
        storedCase(d, Key::triggerStyle, SettingsEnums::triggerStyles, TriggerStyle::oneShortcut);
    m_autoDeleteAudio = storedCase(d, Key::autoDeleteAudio, SettingsEnums::autoDeleteAudioOptions,
                                   AutoDeleteAudioOption::never);
    m_sendAnonymousDiagnostics = d.boolValue(Key::sendAnonymousDiagnostics);

    const QStringList codes = d.stringArray(Key::activeLanguageCodes).value_or(QStringList());
    // With no codes stored, the preferred language becomes the single active one, so "en" gives
    // {"en"}. The set is empty only if the preferred language is empty as well. This needs
    // m_preferredLanguage, which has been read above and holds a value at this point because of
    // its value_or.
    if (codes.isEmpty() && !m_preferredLanguage->isEmpty())
        m_activeLanguageCodes = {*m_preferredLanguage};
    else
        m_activeLanguageCodes = QSet<QString>(codes.cbegin(), codes.cend());
}

// `stored` is separate from `value` because some types are saved in another form: enumerations as
// their names, sets as sorted lists. The store is written even when nothing changed, which turns a
// value that came from a registered default into an explicitly saved one.
template <typename T>
void AppSettings::assign(T& field, const T& value, const QString& key, const QVariant& stored,
                         void (AppSettings::*changed)()) {
    // Compared before the field is overwritten; afterwards the two would be equal and no signal
    // would go out.
    const bool differs = !(field == value);
    field = value;
    m_defaults.setValue(key, stored);
    if (differs)
        emit(this->*changed)();
}

void AppSettings::assignOptionalString(std::optional<QString>& field,
                                       const std::optional<QString>& value, const QString& key,
                                       void (AppSettings::*changed)()) {
    const bool differs = field != value;
    field = value;
    // Absence is expressed by removing the key, not by storing an empty string, which would read
    // back as a value.
    if (value)
        m_defaults.setValue(key, *value);
    else
        m_defaults.remove(key);
    if (differs)
        emit(this->*changed)();
}

void AppSettings::setOutputMode(OutputMode value) {
    assign(m_outputMode, value, Key::outputMode, SettingsEnums::rawValue(value),
           &AppSettings::outputModeChanged);
}

// A push is queued even when the value is unchanged. The flag is tested at once, not inside the
// timer's lambda, because applyServerPreference lowers it again before the event loop runs.
void AppSettings::setRefineWithLLM(bool value) {
    assign(m_refineWithLLM, value, Key::refineWithLLM, value, &AppSettings::refineWithLLMChanged);
    if (m_isApplyingServerPreference)
        return;
    // With `this` as context, the call is dropped if the settings are destroyed first.
    // m_refinePush is looked up only when the timer fires, so a callback installed in between is
    // used, and two assignments in one turn cause two calls that both see the second value.
    QTimer::singleShot(0, this, [this] {
        if (m_refinePush)
            m_refinePush();
    });
}

// Clearing the language lasts for the session: the key is removed, and the next readAll finds "en"
// again.
void AppSettings::setPreferredLanguage(const std::optional<QString>& value) {
    assignOptionalString(m_preferredLanguage, value, Key::preferredLanguage,
                         &AppSettings::preferredLanguageChanged);
}

void AppSettings::setHasCompletedOnboarding(bool value) {
    assign(m_hasCompletedOnboarding, value, Key::hasCompletedOnboarding, value,
           &AppSettings::hasCompletedOnboardingChanged);
}

void AppSettings::setPlaySoundOnComplete(bool value) {
    assign(m_playSoundOnComplete, value, Key::playSoundOnComplete, value,
           &AppSettings::playSoundOnCompleteChanged);
}

void AppSettings::setShowNotificationOnComplete(bool value) {
    assign(m_showNotificationOnComplete, value, Key::showNotificationOnComplete, value,
           &AppSettings::showNotificationOnCompleteChanged);
}

void AppSettings::setEscToCancelEnabled(bool value) {
    assign(m_escToCancelEnabled, value, Key::escToCancelEnabled, value,
           &AppSettings::escToCancelEnabledChanged);
}

void AppSettings::setProcessingMode(ProcessingMode value) {
    assign(m_processingMode, value, Key::processingMode, SettingsEnums::rawValue(value),
           &AppSettings::processingModeChanged);
}

void AppSettings::setLocalWhisperModel(const QString& rawValue) {
    assign(m_localWhisperModel, rawValue, Key::localWhisperModel, rawValue,
           &AppSettings::localWhisperModelChanged);
}

void AppSettings::setCustomVocabulary(const QStringList& value) {
    assign(m_customVocabulary, value, Key::customVocabulary, value,
           &AppSettings::customVocabularyChanged);
}

// No default is registered for this key, so a cleared choice is still empty after a restart.
void AppSettings::setSelectedMicrophoneUID(const std::optional<QString>& value) {
    assignOptionalString(m_selectedMicrophoneUID, value, Key::selectedMicrophoneUID,
                         &AppSettings::selectedMicrophoneUIDChanged);
}

void AppSettings::setLaunchAtLogin(bool value) {
    assign(m_launchAtLogin, value, Key::launchAtLogin, value, &AppSettings::launchAtLoginChanged);
}

void AppSettings::setMenuBarIconEnabled(bool value) {
    assign(m_menuBarIconEnabled, value, Key::menuBarIconEnabled, value,
           &AppSettings::menuBarIconEnabledChanged);
}

void AppSettings::setSoundOnStart(bool value) {
    assign(m_soundOnStart, value, Key::soundOnStart, value, &AppSettings::soundOnStartChanged);
}

void AppSettings::setCheckForUpdatesAutomatically(bool value) {
    assign(m_checkForUpdatesAutomatically, value, Key::checkForUpdatesAutomatically, value,
           &AppSettings::checkForUpdatesAutomaticallyChanged);
}

void AppSettings::setAutoStopOnSilence(bool value) {
    assign(m_autoStopOnSilence, value, Key::autoStopOnSilence, value,
           &AppSettings::autoStopOnSilenceChanged);
}

// Expects a value above zero, since readAll takes anything else as 2.0 at the next launch.
void AppSettings::setAutoStopSilenceSeconds(double value) {
    assign(m_autoStopSilenceSeconds, value, Key::autoStopSilenceSeconds, value,
           &AppSettings::autoStopSilenceSecondsChanged);
}

void AppSettings::setTriggerStyle(TriggerStyle value) {
    assign(m_triggerStyle, value, Key::triggerStyle, SettingsEnums::rawValue(value),
           &AppSettings::triggerStyleChanged);
}

void AppSettings::setAutoDeleteAudio(AutoDeleteAudioOption value) {
    assign(m_autoDeleteAudio, value, Key::autoDeleteAudio, SettingsEnums::rawValue(value),
           &AppSettings::autoDeleteAudioChanged);
}

void AppSettings::setSendAnonymousDiagnostics(bool value) {
    assign(m_sendAnonymousDiagnostics, value, Key::sendAnonymousDiagnostics, value,
           &AppSettings::sendAnonymousDiagnosticsChanged);
}

// An empty set is saved as an empty list, which the next readAll replaces with the preferred
// language.
void AppSettings::setActiveLanguageCodes(const QSet<QString>& value) {
    assign(m_activeLanguageCodes, value, Key::activeLanguageCodes, sorted(value),
           &AppSettings::activeLanguageCodesChanged);
}

// Expects nine entries, because decodeSlots refuses a list of any other length. While nobody is
// signed in, the change lives in memory only, though the signal is still emitted.
void AppSettings::setFormatSlots(const FormatSlots& value) {
    const bool differs = m_formatSlots != value;
    m_formatSlots = value;
    writeFormatSlots();
    if (differs)
        emit formatSlotsChanged();
}

void AppSettings::setFormatSlot(int index, const std::optional<QString>& promptID) {
    if (index < 0 || index >= m_formatSlots.size())
        return;
    // Edits a copy: changing m_formatSlots in place would leave setFormatSlots comparing the list
    // with itself, and it would emit nothing.
    FormatSlots values = m_formatSlots;
    values[index] = promptID;
    setFormatSlots(values);
}

// No signal accompanies this, so code that shows favourites has to read them again after a change
// or a switch of user.
void AppSettings::setFavoriteFormatIDs(const QSet<QString>& value) {
    m_favoriteFormatIDs = value;
    writeFavoriteFormatIDs();
}

void AppSettings::writeFormatSlots() {
    if (m_formatUserID)
        m_defaults.setValue(formatSlotsKey(*m_formatUserID), encodeSlots(m_formatSlots));
}

void AppSettings::writeFavoriteFormatIDs() {
    if (m_formatUserID)
        m_defaults.setValue(favoriteFormatIDsKey(*m_formatUserID), sorted(m_favoriteFormatIDs));
}

void AppSettings::switchFormatUser(const std::optional<QString>& requested) {
    std::optional<QString> id = requested;
    if (id && !id->isEmpty() && !SafePath::isPlainSegment(*id)) {
        // An id that would reach into other keys of the store is nobody's.
        qCWarning(lcSettings) << "refusing a user id that is not a plain name";
        // The empty id leads into the same branch as signing out, so the previous user's formats
        // are cleared rather than left in place.
        id = QString();
    }
    // A repeated sign-in of the same user keeps the values in memory. An empty id never matches
    // here, since m_formatUserID only ever holds a non-empty one, and goes on to the clearing
    // branch.
    if (id == m_formatUserID)
        return;
    if (!id || id->isEmpty()) {
        // The id has to go before the setters run: with it still set, they would write the empty
        // values over the departing user's saved formats.
        m_formatUserID.reset();
        setFormatSlots(emptySlots());
        setFavoriteFormatIDs({});
        return;
    }

    const QString slotsKey = formatSlotsKey(*id);
    const QString favouritesKey = favoriteFormatIDsKey(*id);
    // Old values are copied only where the user has none, and each key is judged by itself: a user
    // with saved slots but no favourites keeps the slots and takes over the old favourites.
    if (!m_defaults.contains(slotsKey)) {
        if (const auto legacy = m_defaults.data(Key::legacyFormatSlots))
            m_defaults.setValue(slotsKey, *legacy);
    }
    if (!m_defaults.contains(favouritesKey)) {
        if (const auto legacy = m_defaults.stringArray(Key::legacyFavoriteFormatIDs))
            m_defaults.setValue(favouritesKey, *legacy);
    }
    // Removed even if nothing was copied, so a second user who signs in later cannot inherit them.
    // This has to follow both copies.
    m_defaults.remove(Key::legacyFormatSlots);
    m_defaults.remove(Key::legacyFavoriteFormatIDs);

    // Set before the setters below, which save under the current id. They write back what was just
    // loaded, and for a user with nothing stored they create both keys.
    m_formatUserID = id;

    const auto stored = m_defaults.data(slotsKey);
    setFormatSlots(stored ? decodeSlots(*stored).value_or(emptySlots()) : emptySlots());
    const auto favourites = m_defaults.stringArray(favouritesKey);
    setFavoriteFormatIDs(favourites ? QSet<QString>(favourites->cbegin(), favourites->cend())
                                    : QSet<QString>());
}

void AppSettings::applyServerPreference(bool refineWithLLM) {
    // Raised around the setter so that a value from the service is stored and announced like any
    // other but not pushed back.
    m_isApplyingServerPreference = true;
    if (refineWithLLM != m_refineWithLLM)
        setRefineWithLLM(refineWithLLM);
    m_isApplyingServerPreference = false;
}

// Replaces any earlier callback; an empty function turns pushing off, as the timer's lambda checks
// before calling.
void AppSettings::setRefinePreferencePush(std::function<void()> push) {
    m_refinePush = std::move(push);
}
