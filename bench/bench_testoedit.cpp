// Typing into the message text box with the parts coloured: 200 keystrokes in the middle of a 10 KB
// and of a 100 KB text, offscreen, each timed with the repaint it causes. Beside them, in the same run:
// one plain scan of the text (the floor of any count) and a bare QTextEdit typing the same keys.
#include "composition/widgets/CTestoEdit.h"
#include "providers/CHttpProvider.h"
#include "records/CSMS.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

volatile long g_sink;

struct Tempi
{
    double mediana = 0; // ms
    double p95 = 0;
    double peggiore = 0;
};

Tempi misura(const std::vector<double>& t)
{
    std::vector<double> s = t;
    std::sort(s.begin(), s.end());
    return {s[s.size() / 2], s[s.size() * 95 / 100], s.back()};
}

// Words, blanks, line breaks and now and then a separator, like a long typed text.
QByteArray testoCampione(qsizetype size)
{
    static const char* parole[] = {"ciao", "come", "stai", "oggi",  "domani", "partiamo",  "per",     "il",
                                   "mare", "con",  "gli",  "amici", "\xe8",   "perch\xe9", "citt\xe0"};
    QByteArray t;
    unsigned seme = 12345;
    while (t.size() < size) {
        seme = seme * 1103515245u + 12345u;
        t += parole[(seme >> 16) % (sizeof parole / sizeof *parole)];
        const unsigned r = (seme >> 8) % 100;
        t += r < 2 ? "\r\n" : r < 3 ? "\\" : " ";
    }
    t.truncate(size);
    return t;
}

double scansioneMs(const QByteArray& t)
{
    std::vector<double> v;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        long n = 0;
        for (const char c : t)
            n += c == ' ' || c == '\\';
        g_sink = n;
        v.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return misura(v).mediana;
}

// 200 keys typed at the middle of the text, each timed up to the end of its repaint.
Tempi scrivi(QTextEdit& e)
{
    e.resize(640, 480);
    e.show();
    QCoreApplication::processEvents();
    QTextCursor c = e.textCursor();
    c.setPosition(e.document()->characterCount() / 2);
    e.setTextCursor(c);
    QCoreApplication::processEvents();
    std::vector<double> v;
    const char* tasti = "nel mezzo del cammin di nostra vita ";
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&e, tasti[i % 36]);
        e.viewport()->repaint();
        QCoreApplication::processEvents();
        v.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    e.hide();
    return misura(v);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    CHttpProvider provider;
    provider.name = "Banco";
    provider.chars = 160;
    CSMS modello;
    modello.caratteriMax = 160;

    std::printf("typing 200 keys, offscreen, parts of 160 characters, each key with its repaint (ms)\n");
    double medianaPiccolo = 0;
    bool ok = true;
    for (const qsizetype size : {qsizetype(10'000), qsizetype(100'000)}) {
        const QByteArray t = testoCampione(size);
        const double scan = scansioneMs(t);

        CTestoEdit colorato;
        colorato.impostaRegole(&provider, modello, true);
        colorato.impostaTesto(t);
        const Tempi conColori = scrivi(colorato);
        const size_t parti = colorato.partiColorate().size();

        CTestoEdit senza;
        senza.impostaRegole(&provider, modello, false);
        senza.impostaTesto(t);
        const Tempi senzaColori = scrivi(senza);

        QTextEdit nudo;
        nudo.setAcceptRichText(false);
        nudo.setPlainText(QString::fromLatin1(t));
        const Tempi base = scrivi(nudo);

        std::printf(
            "%6lld bytes, %zu parts: coloured median %.2f p95 %.2f worst %.2f | counted only %.2f / %.2f | "
            "bare QTextEdit %.2f / %.2f | one scan %.4f (coloured median = %.0f scans)\n",
            static_cast<long long>(size), parti, conColori.mediana, conColori.p95, conColori.peggiore,
            senzaColori.mediana, senzaColori.peggiore, base.mediana, base.peggiore, scan,
            conColori.mediana / scan);
        if (size == 10'000)
            medianaPiccolo = conColori.mediana;
        else {
            std::printf(
                "growth 10 KB -> 100 KB of the coloured median: x%.1f (linear would be x10 at most)\n",
                conColori.mediana / medianaPiccolo);
            ok = conColori.mediana <= 16.0;
            std::printf("goal: median at 100 KB within one frame (16 ms): %s\n", ok ? "met" : "MISSED");
        }
    }
    return ok ? 0 : 1;
}
