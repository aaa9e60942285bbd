// Load and save of a 100,000-message queue file and a 100,000-contact phone book, each as a ratio to
// a plain read and write of the same bytes measured in the same run.
#include "records/CRubrica.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Answers at once, so no run waits for a person; a box raised by a load or save still leaves its
// text on stderr beside the figures.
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

// Each run has its own clock, and the middle of the sorted times is returned: with 7 runs that is
// t[3], so one slow run does not move the figure. The element is read without a check, so runs
// must be at least 1.
double medianMs(int runs, const std::function<void()>& fn)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// What any program must do with these bytes at least: read them all and write them all again.
void plainCopy(const QString& from, const QString& to)
{
    QFile in(from);
    (void)in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    // QSaveFile writes a temporary file and puts it in place on commit, so that step is part of
    // the baseline too.
    QSaveFile out(to);
    (void)out.open(QIODevice::WriteOnly);
    out.write(bytes);
    (void)out.commit();
}

// The index goes into both name and number, so no two contacts are alike: 0 gives 1000000 and
// 99999 gives 1099999, seven digits both.
Cellulare contact(int i)
{
    Cellulare c;
    c.nome = "Contatto " + QByteArray::number(i);
    c.descrizione = "amico dell'ufficio";
    c.prefissoInt = "39";
    c.prefissoOp = "347";
    c.numero = QByteArray::number(1000000 + i);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first argument replaces the default size; text that is not a number becomes 0.
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 7;
    QTemporaryDir dir;
    QuietPrompter prompter;

    // ---- queue ----
    {
        // The block frees this store before the phone book is timed.
        QueueStore store(dir.path());
        for (int i = 0; i < n; ++i) {
            CSMS m;
            m.orario = 1'000'000'000 + i;
            m.destinatario = contact(i);
            m.provider = "Gestore";
            m.argomento = "<subsms>/<nofsms> ";
            m.testo = "Ci vediamo domani alle otto davanti al cinema, porta i biglietti e non fare tardi " +
                      QByteArray::number(i);
            m.nomeMittente = "Mario";
            m.login = "utente";
            store.listaInAttesa.push_back(std::move(m));
        }
        // Must come before the measurements: it writes the file that is sized, copied and loaded
        // below.
        store.SalvaCode(prompter);
        const QString file = store.pendingPath();
        const qint64 size = QFile(file).size();

        const double base =
            medianMs(runs, [&] { plainCopy(file, dir.filePath(QStringLiteral("copy.dat"))); });
        // What was loaded is freed after the clock stops: freeing is not loading.
        std::vector<CListaSMS> loaded(runs);
        // Each run fills its own list, indexes 0 to 6; medianMs calls the function exactly runs
        // times, so the index stays inside the vector.
        int next = 0;
        const double load = medianMs(runs, [&] { (void)QueueStore::leggiFile(file, loaded[next++]); });
        loaded.clear();
        const double save = medianMs(runs, [&] { store.SalvaCode(prompter); });
        // Load and save are separate medians, added before dividing: 40 ms and 50 ms over a plain
        // 45 ms would print 2.00x.
        std::printf("queue: %d messages, %lld bytes: load %.1f ms + save %.1f ms vs plain read+write %.1f ms "
                    "-> ratio %.2fx (goal <= 3x)\n",
                    n, size, load, save, base, (load + save) / base);
    }

    // ---- phone book ----
    {
        CRubrica rubrica;
        for (int i = n - 1; i >= 0; --i)
            rubrica.AggiungiContatto(contact(i));
        const QString file = dir.filePath(QStringLiteral("Rubrica.dat"));
        rubrica.SalvaRubrica(file, QStringLiteral("sm2"), prompter);
        const qint64 size = QFile(file).size();

        const double base =
            medianMs(runs, [&] { plainCopy(file, dir.filePath(QStringLiteral("copy.sm2"))); });
        // A new book for each run, so none starts with contacts from the run before. The pointers
        // keep them all alive until clear(), which leaves their destruction outside the clock.
        std::vector<std::unique_ptr<CRubrica>> loaded;
        const double load = medianMs(runs, [&] {
            loaded.push_back(std::make_unique<CRubrica>());
            loaded.back()->CaricaRubrica(file, QStringLiteral("sm2"), prompter);
        });
        loaded.clear();
        const double save =
            medianMs(runs, [&] { rubrica.SalvaRubrica(file, QStringLiteral("sm2"), prompter); });
        std::printf(
            "phone book: %d contacts, %lld bytes: load %.1f ms + save %.1f ms vs plain read+write %.1f ms "
            "-> ratio %.2fx (goal <= 3x)\n",
            n, size, load, save, base, (load + save) / base);
    }
    // The ratios are only printed; a missed goal does not change the exit code.
    return 0;
}
