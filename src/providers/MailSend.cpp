#include "providers/CMailProvider.h"
#include "providers/MailTransport.h"
#include "records/CSMS.h"

#include <mutex>

namespace {

std::mutex g_transportMutex;
std::shared_ptr<MailTransport> g_transport;

} // namespace

void setMailTransport(std::shared_ptr<MailTransport> transport)
{
    std::lock_guard lock(g_transportMutex);
    g_transport = std::move(transport);
}

std::shared_ptr<MailTransport> mailTransport()
{
    std::lock_guard lock(g_transportMutex);
    return g_transport;
}

// The mail program keeps no session of ours: "connected" means mails can be handed over.
int CMailProvider::Connect()
{
    const std::shared_ptr<MailTransport> transport = mailTransport();
    return transport && transport->loaded() ? 1 : 0;
}

int CMailProvider::Disconnect()
{
    return 0;
}

// One mail per part; the two flags mean nothing here: this sender shows no windows and keeps no dumps.
int CMailProvider::Send(CSMS& message, bool, bool)
{
    const std::shared_ptr<MailTransport> transport = mailTransport();
    if (!transport || !transport->loaded())
        return 0;
    for (const DeliveryPart& part : DeliveryParts(message)) {
        // A refused mail ends the message; the mails already handed over stay sent.
        if (!transport->send({part.to, part.subject, part.body}))
            return 0;
    }
    return 1;
}
