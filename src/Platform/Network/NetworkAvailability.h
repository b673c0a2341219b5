#pragma once

namespace quendle {

// Whether this machine has a network beyond itself right now. Tells a request that cannot
// connect because the machine is offline from one whose server is away.
class NetworkAvailability {
public:
    NetworkAvailability() = delete;

    // False when the system's network information (NetworkManager, GLib's network monitor)
    // says disconnected; where none can say, false when no interface but loopback is up and
    // running. Use it on the main thread.
    static bool hasUsableNetwork();
};

} // namespace quendle
