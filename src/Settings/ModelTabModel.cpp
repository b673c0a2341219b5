#include "ModelTabModel.h"

#include "Preferences/Preferences.h"
#include "Support/Localized.h"
#include "Support/Text.h"
#include "Transcription/OpenAIKey.h"
#include "Transcription/OpenAITranscriptionClient.h"
#include "Transcription/TranscriptionError.h"

#include <QPointer>

namespace quendle {

ModelTabModel::ModelTabModel(QObject* parent)
    : ModelTabModel(Environment {}, parent)
{
}

// A null clock means the system one. The clock is not owned and must outlive the model. The first
// of allCases stands in until load reads the preference, so that list must not be empty.
ModelTabModel::ModelTabModel(Environment environment, QObject* parent)
    : QObject(parent)
    , m_apiBaseURL(std::move(environment.apiBaseURL))
    , m_clock(environment.clock ? environment.clock : &Clock::system())
    , m_selectedModel(TranscriptionModel::allCases().front())
{
}

void ModelTabModel::setDraft(const QString& draft)
{
    // The draft is kept untrimmed. Trimming it here would make it differ from the field, and the
    // view would rewrite the text during typing.
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

void ModelTabModel::setSelectedModel(TranscriptionModel model)
{
    // Compared before the assignment, after which the two would always be equal.
    const bool changed = m_selectedModel != model;
    m_selectedModel = model;
    Preferences::setTranscriptionModel(model);
    if (changed)
        Q_EMIT selectedModelChanged();
}

bool ModelTabModel::canSave() const
{
    return !text::trimmed(m_draft).isEmpty();
}

QCoro::Task<> ModelTabModel::load()
{
    QPointer<ModelTabModel> self(this);
    const KeychainStore store = m_store;
    bool stored = false;
    try {
        stored = co_await store.containsAsync(KeychainStore::Account::openAIKey);
    } catch (const KeychainStore::Failure&) {
        stored = false; // a keyring that does not answer holds no key the tab can use
    }
    // The object may have been destroyed during the wait; the QPointer is then null and no member
    // may be used.
    if (!self)
        co_return;
    setHasStoredKey(stored);
    setSelectedModel(Preferences::transcriptionModel());
}

QCoro::Task<> ModelTabModel::save()
{
    const QString key = text::trimmed(m_draft);
    if (key.isEmpty())
        co_return;
    if (OpenAIKey::holdsControlCharacter(key)) {
        setKeyProblem(localized("The key holds characters that no key has, such as a line break "
                                "inside it. Copy it again and paste it."));
        co_return;
    }
    QPointer<ModelTabModel> self(this);
    const KeychainStore store = m_store;
    try {
        co_await store.saveAsync(key, KeychainStore::Account::openAIKey);
    } catch (const std::exception& error) {
        if (self)
            setKeyProblem(Error::describe(error));
        co_return;
    }
    if (!self)
        co_return;
    // Stored first: the view turns Test key on before Save goes off.
    setHasStoredKey(true);
    setDraft(QString());
    setValidation(Validation::idle());
    setKeyProblem(std::nullopt);
}

QCoro::Task<> ModelTabModel::remove()
{
    QPointer<ModelTabModel> self(this);
    const KeychainStore store = m_store;
    try {
        co_await store.removeAsync(KeychainStore::Account::openAIKey);
    } catch (const std::exception& error) {
        // The key still counts as stored after a failed removal, so Remove stays available.
        if (self)
            setKeyProblem(Error::describe(error));
        co_return;
    }
    if (!self)
        co_return;
    setHasStoredKey(false);
    setValidation(Validation::idle());
    setKeyProblem(std::nullopt);
}

// The key is read off the main thread first; the client then asks for that key.
QCoro::Task<> ModelTabModel::validate()
{
    QPointer<ModelTabModel> self(this);
    setValidation(Validation::checking());
    const KeychainStore store = m_store;
    std::optional<QString> key;
    std::exception_ptr readFailure;
    try {
        key = co_await store.readAsync(KeychainStore::Account::openAIKey);
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (!self)
        co_return;
    OpenAITranscriptionClient client(
        m_selectedModel,
        [key, readFailure]() -> std::optional<QString> {
            if (readFailure)
                std::rethrow_exception(readFailure);
            return key;
        },
        OpenAITranscriptionClient::makeSession(*m_clock), RetryPolicy { 3, 0.5 },
        m_apiBaseURL.value_or(OpenAITranscriptionClient::apiBaseURL()));
    Validation outcome = Validation::ok();
    try {
        co_await client.validateKey();
    } catch (const TranscriptionError& error) {
        // Said inside Settings → Model, the sentence cannot send the user there.
        outcome = Validation::failed(error == TranscriptionError::invalidAPIKey()
                ? localized("The API key was rejected. Paste the key again above and save it.")
                : Error::describe(error));
    } catch (const std::exception& error) {
        outcome = Validation::failed(Error::describe(error));
    }
    if (self)
        setValidation(outcome);
}

void ModelTabModel::setHasStoredKey(bool value)
{
    if (m_hasStoredKey == value)
        return;
    m_hasStoredKey = value;
    Q_EMIT hasStoredKeyChanged();
}

void ModelTabModel::setValidation(Validation value)
{
    // Kind and text are both compared. Two equal failures in a row are still both announced,
    // because checking comes between them.
    if (m_validation == value)
        return;
    m_validation = std::move(value);
    Q_EMIT validationChanged();
}

void ModelTabModel::setKeyProblem(std::optional<QString> value)
{
    // An empty value clears the problem, and clearing it twice emits once at most.
    if (m_keyProblem == value)
        return;
    m_keyProblem = std::move(value);
    Q_EMIT keyProblemChanged();
}

} // namespace quendle
