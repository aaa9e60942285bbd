/*
 * Gives the do-nothing answers of the base provider and the part checks that derived gateways
 * inherit. AllParts, unless overridden, loops over the virtual GetPart; DeliversWholeText compares
 * those ranges with CountParts and the end of the text. The two protected helpers word the reason
 * when a part cannot go out.
 */
#include "providers/CProvider.h"

#include "providers/PartLoop.h"
#include "records/CSMS.h"

#include <QCoreApplication>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CProvider)
};
} // namespace

int CProvider::GetPart(int&, int&, const CSMS&, int) const
{
    return 0;
}

int CProvider::CountParts(const CSMS&) const
{
    return 0;
}

int CProvider::Send(CSMS&, bool, bool)
{
    return 0;
}

int CProvider::Disconnect()
{
    return 0;
}

int CProvider::Connect()
{
    return 0;
}

std::unique_ptr<CProvider> CProvider::Clone() const
{
    return std::make_unique<CProvider>(*this);
}

int CProvider::GetMode() const
{
    return 0;
}

std::vector<PartRange> CProvider::AllParts(const CSMS& message) const
{
    return PartsOneByOne(message);
}

std::vector<PartRange> CProvider::PartsOneByOne(const CSMS& message) const
{
    return partRangesWith(message,
                          [&](int& start, int& end, int k) { return GetPart(start, end, message, k); });
}

bool CProvider::DeliversWholeText(const CSMS& message) const
{
    const std::vector<PartRange> parts = AllParts(message);
    // Too few or too many parts would make the "k of n" numbering wrong, so a mismatch fails
    // before the text's end is looked at.
    if (qsizetype(parts.size()) != CountParts(message))
        return false;
    // The end is inclusive: with 300 characters and a last part of 240 to 299, start becomes 300
    // and nothing is left over.
    int start = parts.empty() ? 0 : parts.back().end + 1;
    if (start >= message.testo.size())
        return true;
    // NextPart first skips what is never sent; anything left over is text that no part carries.
    int end = -1;
    message.NextPart(start, end, 0);
    return start >= message.testo.size();
}

QString CProvider::motivoSenzaParte(const CSMS& message, int from, int parte, int overhead)
{
    // The order matters: a text with nothing to send gets this reason even when the maximum length
    // is zero too.
    if (from == 0 && !restaDaInviare(message, 0))
        return Testi::tr("Il testo contiene solo separatori e spazi: non c'è nulla da spedire.");
    if (message.caratteriMax <= 0)
        return Testi::tr("La lunghezza massima del messaggio è %1: nessun carattere del testo entra "
                         "in un SMS. Nulla è stato spedito.")
            .arg(message.caratteriMax);
    return Testi::tr("L'argomento della parte %1 occupa %2 dei %3 caratteri di un SMS e non lascia "
                     "spazio al testo. Nulla è stato spedito.")
        .arg(parte)
        .arg(overhead)
        .arg(message.caratteriMax);
}

bool CProvider::parteTrattenuta(const QString& which)
{
    // The callback fills limite by reference; it is read only after a refusal.
    QString limite;
    if (!primaDellaParte || primaDellaParte(limite))
        return false;
    motivoFallimento = which + limite;
    tipoFallimento = TipoFallimento::Limite;
    return true;
}
