/*
 * Takes the answer from the system's reachability backend when that knows one, and otherwise from
 * the state of the network interfaces.
 */
#include "NetworkAvailability.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <algorithm>

namespace quendle {

namespace {

// Loaded on first use and kept: the backend follows the system's changes by itself.
QNetworkInformation* systemNetworkInformation()
{
    // The static initialiser runs once, so a failed load is not tried again and later calls go
    // straight to the interface list.
    static const bool loaded
        = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return loaded ? QNetworkInformation::instance() : nullptr;
}

bool anInterfaceBesidesLoopbackIsRunning()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& entry) {
        const auto flags = entry.flags();
        return flags.testFlag(QNetworkInterface::IsUp)
            && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack);
    });
}

} // namespace

bool NetworkAvailability::hasUsableNetwork()
{
    using Reachability = QNetworkInformation::Reachability;
    if (const QNetworkInformation* information = systemNetworkInformation()) {
        const Reachability reachability = information->reachability();
        // Reachability short of the whole internet, such as Local or Site, counts as usable too;
        // Unknown falls through to the interfaces.
        if (reachability != Reachability::Unknown)
            return reachability != Reachability::Disconnected;
    }
    return anInterfaceBesidesLoopbackIsRunning();
}

} // namespace quendle
