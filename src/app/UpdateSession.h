#pragma once

#include "delivery/CurlHttpClient.h"
#include "shell/VersionCheck.h"

#include <memory>

// The update check's own HTTP session: its own limits and name, and no request of the senders ever
// waits behind it. Built here, where the program builds its services (tests build it the same way).
inline std::unique_ptr<CurlHttpClient> creaSessioneControllo()
{
    CurlHttpClient::Limits limiti;
    limiti.connectTimeoutMs = versionCheck::kAttesaConnessioneMs;
    limiti.totalTimeoutMs = versionCheck::kAttesaMassimaMs;
    limiti.maxRedirects = 0;
    auto sessione = std::make_unique<CurlHttpClient>(limiti);
    sessione->setUserAgent(versionCheck::kAgente.toLatin1());
    return sessione;
}
