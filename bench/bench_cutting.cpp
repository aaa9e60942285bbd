// All parts of a 100 KB message in one pass, as a ratio to one plain scan of the same text measured
// in the same run; beside it the part-by-part rule (GetPart for k = 1, 2, ..., each recounting).
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "records/CSMS.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

volatile long g_sink;

double medianUs(int runs, const std::function<void()>& fn)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        t.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Words, blanks, line breaks and now and then a separator, like a long typed text.
QByteArray sampleText(qsizetype size)
{
    static const char* words[] = {"ciao", "come", "stai", "oggi",  "domani", "partiamo",  "per",     "il",
                                  "mare", "con",  "gli",  "amici", "\xe8",   "perch\xe9", "citt\xe0"};
    QByteArray t;
    unsigned seed = 12345;
    while (t.size() < size) {
        seed = seed * 1103515245u + 12345u;
        t += words[(seed >> 16) % (sizeof words / sizeof *words)];
        const unsigned r = (seed >> 8) % 100;
        t += r < 2 ? "\r\n" : r < 3 ? "\\" : " ";
    }
    t.truncate(size);
    return t;
}

// The floor: any cut must look at every character once.
long plainScan(const QByteArray& t)
{
    long n = 0;
    for (const char c : t)
        n += c == ' ' || c == '\\';
    return n;
}

bool report(const char* what, const CProvider& p, const CSMS& m, double scan)
{
    const double all = medianUs(21, [&] { g_sink = long(p.AllParts(m).size()); });
    const double naive = medianUs(3, [&] { g_sink = long(p.PartsOneByOne(m).size()); });
    const double ratio = all / scan;
    std::printf("%-34s %5zu parts  one pass %8.1f us = %6.2fx scan   part by part %10.1f us = %8.1fx scan\n",
                what, p.AllParts(m).size(), all, ratio, naive, naive / scan);
    return ratio <= 5.0;
}

} // namespace

int main()
{
    CSMS m;
    m.testo = sampleText(100 * 1024);
    m.caratteriMax = 160;
    m.spezzaSuSpazi = true;
    m.eliminaSpaziIniziali = true;
    m.nomeMittente = "Mario";

    const double scan = medianUs(101, [&] { g_sink = plainScan(m.testo); });
    std::printf("plain scan of %lld bytes: %.1f us (goal: one pass <= 5x)\n", qint64(m.testo.size()), scan);

    CHttpProvider http;
    CMailProvider mail;
    mail.countSubjectLength = true;
    bool ok = true;
    m.argomento = "";
    ok &= report("HTTP, no subject", http, m, scan);
    m.argomento = "<subsms>/<nofsms> ";
    ok &= report("HTTP, numbered subject", http, m, scan);
    ok &= report("mail, numbered subject counted", mail, m, scan);
    m.argomento = "<mittente>: <testo>";
    m.caratteriMax = 200000; // the whole text in the subject still leaves room
    ok &= report("HTTP, subject with the text", http, m, scan);
    return ok ? 0 : 1;
}
