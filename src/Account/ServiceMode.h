#pragma once

#include "Support/RawValue.h"

#include <QString>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

namespace quendle {

class KeychainStore;

// Whether speech goes to the Quendle service with an account or to OpenAI with the user's own
// key. Stored as the string preference "serviceMode"; a mode never stored is service mode.
class ServiceMode {
public:
    enum Value { service, ownKey };
    QUENDLE_RAW_VALUE_ENUM(ServiceMode, { service, u"service" }, { ownKey, u"ownKey" })

    static const QString storageKey;

    // Read from the stored setting at every call, so a change applies to the next dictation.
    static ServiceMode current();
    static void store(ServiceMode mode);
    // Users who set up an OpenAI key before service mode existed stay in own-key mode. Ends
    // when the keyring has answered, or a mode was chosen meanwhile: a keyring that does not
    // answer in time is asked again until it does, so that nothing that goes by the mode
    // decides while an own key may still be found.
    static QCoro::Task<> adoptExistingKeyHolders(KeychainStore keychain);
};

} // namespace quendle
