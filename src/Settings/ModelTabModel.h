#pragma once

#include "Platform/Network/HttpSession.h"
#include "Security/KeychainStore.h"
#include "Support/Clock.h"
#include "Transcription/TranscriptionModel.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

// The Model tab's state: the key being typed, whether the keyring holds a key, the last key
// test and the transcription model. The key lives only in the keyring, which is always reached
// off the main thread; nothing else is told when it changes, since the providers read it each
// time they need it.
class ModelTabModel final : public QObject {
    Q_OBJECT

public:
    struct Validation {
        enum class Kind { idle, checking, ok, failed };
        Kind kind = Kind::idle;
        QString text; // the sentence of a failed test

        static Validation idle() { return {}; }
        static Validation checking() { return { Kind::checking, {} }; }
        static Validation ok() { return { Kind::ok, {} }; }
        static Validation failed(QString text) { return { Kind::failed, std::move(text) }; }
        bool operator==(const Validation&) const = default;
    };

    // Where the model stands; each left empty is the program's own.
    struct Environment {
        std::optional<QUrl> apiBaseURL;
        Clock* clock = nullptr;
    };

    explicit ModelTabModel(QObject* parent = nullptr);
    explicit ModelTabModel(Environment environment, QObject* parent = nullptr);

    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);
    bool hasStoredKey() const { return m_hasStoredKey; }
    const Validation& validation() const { return m_validation; }
    TranscriptionModel selectedModel() const { return m_selectedModel; }
    // Writes the preference on every assignment.
    void setSelectedModel(TranscriptionModel model);
    // Why the last save or removal did not take, if it did not.
    const std::optional<QString>& keyProblem() const { return m_keyProblem; }
    // Whether Save may be pressed: the draft holds more than white space.
    bool canSave() const;

    // Each runs to its end even when the model goes meanwhile, and then changes nothing.
    QCoro::Task<> load();
    QCoro::Task<> save();
    QCoro::Task<> remove();
    // Tests the stored key, never the draft.
    QCoro::Task<> validate();

Q_SIGNALS:
    void draftChanged();
    void hasStoredKeyChanged();
    void validationChanged();
    void selectedModelChanged();
    void keyProblemChanged();

private:
    void setHasStoredKey(bool value);
    void setValidation(Validation value);
    void setKeyProblem(std::optional<QString> value);

    KeychainStore m_store;
    std::optional<QUrl> m_apiBaseURL;
    Clock* m_clock;
    QString m_draft;
    bool m_hasStoredKey = false;
    Validation m_validation;
    TranscriptionModel m_selectedModel;
    std::optional<QString> m_keyProblem;
};

} // namespace quendle
