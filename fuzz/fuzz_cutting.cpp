// The cut of any text, any subject and any maximum: the one-pass ranges must be the part-by-part
// ones, every part must lie inside the text, hold no separator and follow the one before; delivery
// cuts exactly those parts, never more than the count, and as many when the text goes out whole.
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "records/CSMS.h"

#include <cstdint>
#include <cstdlib>

namespace {

template <typename Delivered>
void check(const CProvider& p, const CSMS& m, const Delivered& delivered)
{
    const std::vector<PartRange> all = p.AllParts(m);
    if (all != p.PartsOneByOne(m))
        std::abort();
    if (delivered.size() != all.size())
        std::abort();
    for (size_t i = 0; i < all.size(); ++i) {
        if (delivered[i].range != all[i])
            std::abort();
    }
    const int n = p.CountParts(m);
    if (int(all.size()) > n || (p.DeliversWholeText(m) && int(all.size()) != n))
        std::abort();
    int previous = -1;
    for (const PartRange& r : all) {
        if (r.start <= previous || r.end < r.start || r.end >= m.testo.size())
            std::abort();
        if (m.testo.mid(r.start, r.end - r.start + 1).contains('\\'))
            std::abort();
        previous = r.end;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1024) // the part-by-part rule it is checked against is quadratic
        return 0;
    CSMS m;
    m.spezzaSuSpazi = data[0] & 1;
    m.eliminaSpaziIniziali = data[0] & 2;
    m.caratteriMax = (data[0] & 4) ? int(data[1]) - 8 : 1 + int(data[1]) % 200;
    m.nomeMittente = QByteArray(data[2] & 7, 's');
    m.password = QByteArray((data[2] >> 3) & 3, 'p');
    m.login = QByteArray((data[2] >> 5) & 3, 'l');
    // The subject, then after the first newline the text.
    const QByteArray input(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const qsizetype cut = input.indexOf('\n');
    m.argomento = cut < 0 ? QByteArray() : input.left(cut);
    m.testo = cut < 0 ? input : input.mid(cut + 1);

    CHttpProvider http;
    check(http, m, http.DeliveryParts(m));
    CMailProvider mail;
    mail.countSubjectLength = data[0] & 8;
    check(mail, m, mail.DeliveryParts(m));

    // Delivery cuts with the subject rendered for each part; its parts must lie in the text too.
    int previous = -1;
    for (const auto& part : http.DeliveryParts(m)) {
        if (part.range.start <= previous || part.text != m.testo.mid(part.range.start, part.text.size()))
            std::abort();
        previous = part.range.end;
    }
    return 0;
}
