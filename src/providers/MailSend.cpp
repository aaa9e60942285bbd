#include "providers/CMailProvider.h"
#include "providers/MailTransport.h"
#include "providers/PartLoop.h"
#include "providers/RenderTemplate.h"
#include "records/CSMS.h"

#include <climits>

#include <QCoreApplication>
#include <mutex>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(MailSend)
};
} // namespace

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
// Why a message failed still reaches the caller, in motivoFallimento.
int CMailProvider::Send(CSMS& message, bool, bool)
{
    motivoFallimento.clear();
    // The mail program takes the mail or refuses it: nothing a later try would change.
    tipoFallimento = TipoFallimento::Rifiuto;
    const std::shared_ptr<MailTransport> transport = mailTransport();
    if (!transport) {
        motivoFallimento = Testi::tr("Nessun programma di posta è disponibile.");
        return 0;
    }
    if (!transport->loaded()) {
        motivoFallimento = transport->unavailableReason();
        return 0;
    }
    const std::vector<DeliveryPart> parts = DeliveryParts(message);
    // All mails are cut before the first goes: a text that cannot go whole does not go at all.
    const int covered = parts.empty() ? 0 : parts.back().range.end + 1;
    if ((parts.empty() && !message.testo.isEmpty()) || restaDaInviare(message, covered)) {
        const int k = int(parts.size()) + 1;
        const int room =
            countSubjectLength
                ? int(qMin<qsizetype>(RenderTemplate(message.argomento, message.destinatario, QByteArray(),
                                                     CountParts(message), k, message.nomeMittente,
                                                     message.password, message.login)
                                          .size(),
                                      INT_MAX))
                : 0;
        motivoFallimento = motivoSenzaParte(message, covered, k, room);
        return 0;
    }
    const size_t prima = primaParte > 1 && partiAttese == int(parts.size()) ? size_t(primaParte - 1) : 0;
    for (size_t i = prima; i < parts.size(); ++i) {
        const DeliveryPart& part = parts[i];
        const QString which =
            parts.size() > 1 ? Testi::tr("Mail %1 di %2: ").arg(i + 1).arg(parts.size()) : QString();
        if (parteTrattenuta(which))
            return 0;
        // A refused mail ends the message; the mails already handed over stay sent.
        if (const MailTransport::Result refused = transport->send({part.to, part.subject, part.body})) {
            motivoFallimento = which + *refused;
            return 0;
        }
        if (parteConsegnata)
            parteConsegnata(int(i + 1), int(parts.size()));
    }
    tipoFallimento = TipoFallimento::Nessuno;
    return 1;
}
