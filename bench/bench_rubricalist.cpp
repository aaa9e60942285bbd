// Filling the phone-book list with 10,000 contacts and sorting it by each column, offscreen. Goals:
// a fill within 300 ms, a sort within 100 ms. Beside each figure, the same work done bare in the
// same run (the rows' texts built, the positions sorted with the same order), so a slow machine shows
// as a slow baseline rather than as a slow list.
#include "phonebook/widgets/CRubricaList.h"
#include "records/CRubrica.h"
#include "records/Codec.h"
#include "records/Prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

class QuietPrompter : public Prompter
{
public:
    Answer ask(const QString& text, const QString&, Icon, Buttons) override
    {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(text));
        return Answer::Ok;
    }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

// Both in milliseconds. The goals are judged on the worst run, the ratio to the bare work on the
// median.
struct Tempi
{
    double mediana;
    double peggiore;
};

// Runs prima before the clock starts, so a state can be restored for each run without being
// counted. With 9 runs the median is t[4] and the worst t[8]; volte must be at least 1.
Tempi misura(int volte, const std::function<void()>& prima, const std::function<void()>& fn)
{
    std::vector<double> t;
    for (int i = 0; i < volte; ++i) {
        prima();
        QElapsedTimer timer;
        timer.start();
        fn();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.back()};
}

// Built as text, so leading zeros stay and the length is exactly n.
QByteArray cifre(QRandomGenerator& g, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(char('0' + g.bounded(10)));
    return out;
}

// bounded(k) stops at k - 1, hence the + 1 that lets max be reached: 4 and 12 give 4 + bounded(9),
// a length of 4 to 12.
QByteArray parola(QRandomGenerator& g, int min, int max)
{
    QByteArray out;
    const int n = min + g.bounded(max - min + 1);
    for (int i = 0; i < n; ++i)
        out.append(char((i == 0 ? 'A' : 'a') + g.bounded(26)));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is built, which picks the platform then. A value already
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kContatti = 10000;
    constexpr int kVolte = 9;

    // A fixed seed gives the same contacts at every start, so figures from different runs can be
    // compared.
    QRandomGenerator g(20261218);
    CRubrica rubrica;
    for (int i = 0; i < kContatti; ++i) {
        Cellulare c;
        c.nome = parola(g, 4, 12) + ' ' + parola(g, 4, 14);
        c.descrizione = g.bounded(3) == 0 ? QByteArray() : parola(g, 3, 30);
        // Only two values, about one in ten of them 41, so sorting by this column meets long
        // stretches of equal keys.
        c.prefissoInt = g.bounded(10) == 0 ? QByteArray("41") : QByteArray("39");
        c.prefissoOp = "3" + cifre(g, 2);
        c.numero = cifre(g, 6 + g.bounded(2));
        rubrica.AggiungiContatto(c);
    }

    QuietPrompter prompter;
    // The prompter and the phone book are declared before the list, so they are destroyed after
    // it.
    CRubricaList lista(prompter);
    lista.resize(800, 500);
    lista.ImpostaRubrica(&rubrica);
    lista.show();
    // Handles the events of the first showing here, so that they do not fall into the first timed
    // fill.
    QApplication::processEvents();

    // The bare work: every row's five texts decoded and the positions put in name order.
    const Tempi base = misura(
        kVolte, [] {},
        [&] {
            // Only positions are sorted; the contacts stay where they are and the book keeps its
            // order for the next run.
            std::vector<CRubrica::Posizione> p;
            QStringList testi;
            for (auto it = rubrica.begin(); it != rubrica.end(); ++it) {
                p.push_back(it);
                testi << codec::fromWin1252(it->nome) << codec::fromWin1252(it->descrizione)
                      << codec::fromWin1252(it->prefissoInt) << codec::fromWin1252(it->prefissoOp)
                      << codec::fromWin1252(it->numero);
            }
            std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) {
                return CRubricaList::Confronta(*a, *b, CRubricaList::Nome) < 0;
            });
        });
    const Tempi riempi = misura(
        kVolte, [] {},
        [&] {
            lista.Riempi();
            // Inside the clock on purpose: the work the fill leaves to the event loop is part of
            // what the user waits for.
            QApplication::processEvents();
        });
    // Times for a list with missing or extra rows would mean nothing, so the run ends here with
    // its own exit code.
    if (lista.topLevelItemCount() != kContatti) {
        std::fprintf(stderr, "the list holds %d rows\n", lista.topLevelItemCount());
        return 2;
    }

    std::printf("machine: %s, %d threads; Qt %s; offscreen\n", qPrintable(QSysInfo::prettyProductName()),
                QThread::idealThreadCount(), qVersion());
    std::printf("bare texts + name order of %d contacts: median %.1f ms\n", kContatti, base.mediana);
    std::printf("fill (Riempi): median %.1f ms, worst %.1f ms, %.1fx the bare work  (goal <= 300 ms)\n",
                riempi.mediana, riempi.peggiore, riempi.mediana / base.mediana);
    // Timed alone on the list as already filled, to show its share of the fill; it has no goal and
    // does not touch ok.
    const Tempi colonne = misura(
        kVolte, [] {}, [&] { lista.AdattaColonne(); });
    std::printf("  of which fitting the columns (AdattaColonne): median %.1f ms\n", colonne.mediana);
    // The worst of the nine fills decides, so a single one over 300 ms fails the benchmark even
    // with a good median.
    bool ok = riempi.peggiore <= 300;

    // Indexed by column number in the loop below, so the order must follow the list's columns,
    // with a title for each one.
    const char* titoli[] = {"Destinatario", "Int", "Pref", "Numero", "Descrizione"};
    for (int c = 0; c < CRubricaList::NumeroColonne; ++c) {
        // Each run starts from the name order; repeated clicks alternate ascending and descending.
        const Tempi bare = misura(
            kVolte, [] {},
            [&] {
                // Collected anew in each run; otherwise every run after the first would sort
                // positions already in order.
                std::vector<CRubrica::Posizione> p;
                for (auto it = rubrica.begin(); it != rubrica.end(); ++it)
                    p.push_back(it);
                std::stable_sort(p.begin(), p.end(), [c](const auto& a, const auto& b) {
                    return CRubricaList::Confronta(*a, *b, c) < 0;
                });
            });
        // The refill goes in as prima, so only the sort and the events it causes are timed.
        const Tempi ordina = misura(
            kVolte, [&] { lista.Riempi(); },
            [&] {
                lista.OrdinaPerColonna(c);
                QApplication::processEvents();
            });
        std::printf("sort by %-12s median %.1f ms, worst %.1f ms (bare sort %.1f ms)  (goal <= 100 ms)\n",
                    titoli[c], ordina.mediana, ordina.peggiore, bare.mediana);
        // Once false it stays false, but the loop goes on, so the remaining columns are still
        // measured and printed.
        ok = ok && ordina.peggiore <= 100;
    }
    std::printf("%s\n", ok ? "within the goals" : "OVER A GOAL");
    return ok ? 0 : 1;
}
