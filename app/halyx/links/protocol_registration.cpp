#include "halyx/links/protocol_registration.h"

#include "utils/logging.h"

void ProtocolRegistration::registerScheme() {
    Fimber::i(QStringLiteral("Install links: registering the starsector-mod scheme is not available on this system yet."));
}

void ProtocolRegistration::unregisterScheme() {
    Fimber::i(QStringLiteral("Install links: no starsector-mod scheme registration to remove."));
}
