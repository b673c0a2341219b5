#include "Platform/Secrets/SecretStoreBackend.h"

#include <glib.h>

namespace quendle {

SecretStatus SecretStatus::timedOut()
{
    // GLib's own sentence for a D-Bus call that got no answer in time, in its translation.
    return { notAvailable, QString::fromUtf8(g_dgettext("glib20", "Timeout was reached")) };
}

SecretStoreBackend::~SecretStoreBackend() = default;

} // namespace quendle
