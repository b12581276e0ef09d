#pragma once

// Registering Halyx as the handler of "starsector-mod" install links with the system. The
// registration itself comes with the install-link handler; until then both calls only log.

class ProtocolRegistration {
public:
    ProtocolRegistration() = delete;
    static void registerScheme();
    static void unregisterScheme();
};
