// What loading the queue files and the phone book costs: the time as a ratio to a plain read of the
// same files, and the heap the loaded lists hold as a ratio to the files' bytes, both measured in the
// same run. The queue is 100,000 pending and 100,000 sent messages as the program makes them: a text
// queued for one to three recipients of a 10,000-contact book, a few providers, one login; the
// phone book is 100,000 contacts. A queue of one short record repeated shows the floor: a message
// in memory cannot be smaller than its list node. Goals: load <= 4x the read, heap <= 3x the bytes.
#include "records/CRubrica.h"
#include "records/NodePool.h"
#include "records/Prompter.h"
#include "records/QueueStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// No box may hold up a run: the text goes to stderr, apart from the figures on stdout, and the
// answer is Ok whatever buttons were offered.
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

// Sorts the times and takes the middle one, so a single slow run does not move the figure: with 7
// runs it is t[3], the fourth. An even count gives the upper of the two middle times, and runs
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

// The heap and the list nodes, which come from a pool of their own outside it.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + NodePool::inUseByLists();
}

// What any reader of these files must do at least: get their bytes into memory.
qint64 plainRead(const QStringList& files)
{
    qint64 n = 0;
    for (const QString& f : files) {
        QFile in(f);
        (void)in.open(QIODevice::ReadOnly);
        n += in.readAll().size();
    }
    return n;
}

// Asks the file system for the sizes and reads no contents.
qint64 bytesOf(const QStringList& files)
{
    qint64 n = 0;
    for (const QString& f : files)
        n += QFile(f).size();
    return n;
}

// The running index ends each name, so no two contacts of one call share a name. The generator is
// passed by reference: each call goes on from where the last one stopped and gives other contacts.
std::vector<Cellulare> contacts(int n, std::mt19937& rnd)
{
    static const char* nomi[] = {"Mario", "Luca", "Giulia", "Francesca", "Paolo", "Anna", "Marco", "Elena"};
    static const char* cognomi[] = {"Rossi", "Bianchi", "Verdi", "Esposito", "Romano", "Colombo", "Ricci"};
    static const char* descrizioni[] = {"", "", "ufficio", "amico di scuola", "casa"};
    static const char* operatori[] = {"347", "348", "333", "335", "338", "339", "320", "328", "329", "340"};
    std::vector<Cellulare> out;
    for (int i = 0; i < n; ++i) {
        Cellulare c;
        c.nome = QByteArray(nomi[rnd() % 8]) + ' ' + cognomi[rnd() % 7] + ' ' + QByteArray::number(i);
        c.descrizione = descrizioni[rnd() % 5];
        c.prefissoInt = "39";
        c.prefissoOp = operatori[rnd() % 10];
        // Seven digits in every case, from 1000000 to 9999999.
        c.numero = QByteArray::number(1000000 + int(rnd() % 9000000));
        out.push_back(c);
    }
    return out;
}

// Builds groups of messages that share text, provider, subject and time, and differ in the
// recipient drawn from book, which must not be empty.
void fill(CListaSMS& lista, int n, bool sent, const std::vector<Cellulare>& book, std::mt19937& rnd)
{
    static const char* parole[] = {"ciao",  "domani",  "sera",      "cinema",   "alle",     "otto",
                                   "porta", "i",       "biglietti", "non",      "fare",     "tardi",
                                   "ci",    "vediamo", "davanti",   "al",       "solito",   "bar",
                                   "treno", "in",      "ritardo",   "riunione", "spostata", "a"};
    qint32 t = 1'900'000'000;
    // The inner loop advances i, once for each recipient. Its own test on i cuts the last group
    // short, so the list grows by exactly n.
    for (int i = 0; i < n;) {
        QByteArray testo;
        // From 4 to 23 words; the last one, at w == 1, gets no blank after it.
        for (int w = 4 + int(rnd() % 20); w > 0; --w)
            testo += QByteArray(parole[rnd() % 24]) + (w > 1 ? " " : "");
        const QByteArray provider = rnd() % 3 == 0 ? "Corto" : "Blu";
        const QByteArray argomento = rnd() % 2 ? "<subsms>/<nofsms> " : "";
        for (int k = 1 + int(rnd() % 3); k > 0 && i < n; --k, ++i) {
            CSMS m;
            m.orario = t;
            m.destinatario = book[rnd() % book.size()];
            m.provider = provider;
            m.argomento = argomento;
            m.testo = testo;
            m.nomeMittente = "Mario";
            m.login = "utente";
            // Of the pending messages about three in five are InAttesa, and the rest split evenly
            // between 0 and 2, one in five each.
            m.stato = sent            ? quint8(CSMS::Spedito)
                      : rnd() % 5 < 3 ? quint8(CSMS::InAttesa)
                                      : quint8(rnd() % 2 ? 0 : 2);
            lista.push_back(m);
        }
        // Steps of 0 to 119 seconds keep the times in ascending order. Even with one step for each
        // of 100,000 messages the sum grows by at most 11.9 million, well inside the 247 million
        // left below the qint32 limit.
        t += qint32(rnd() % 120);
    }
}

// Copies made here may share their bytes in memory. That does not touch the heap figure, which is
// taken on lists read back from the files.
void uniform(CListaSMS& lista, int n, bool sent)
{
    CSMS m;
    m.orario = 1'900'000'000;
    m.destinatario.nome = "Mario";
    m.destinatario.prefissoInt = "39";
    m.destinatario.prefissoOp = "347";
    m.destinatario.numero = "1234567";
    m.provider = "Blu";
    m.testo = "ciao a tutti";
    m.stato = sent ? CSMS::Spedito : CSMS::InAttesa;
    for (int i = 0; i < n; ++i)
        lista.push_back(m);
}

// Times the plain read first, then the loads, then measures the heap on one more load of its own,
// so that the copies kept by the timing do not count.
void queue(const char* what, const QString& folder, int runs)
{
    const QueueStore paths(folder);
    const QStringList files{paths.pendingPath(), paths.sentPath()};
    const double read = medianMs(runs, [&] { (void)plainRead(files); });
    // What was loaded is freed after the clock stops: freeing is not loading.
    std::vector<std::unique_ptr<CListaSMS[]>> loaded;
    // Each run fills a new pair of lists, so a load never pays for emptying the previous one; all
    // the pairs stay in memory until the clear below.
    const double load = medianMs(runs, [&] {
        loaded.push_back(std::make_unique<CListaSMS[]>(2));
        (void)QueueStore::leggiFile(files[0], loaded.back()[0]);
        (void)QueueStore::leggiFile(files[1], loaded.back()[1]);
    });
    // The timed copies must go before the baseline is taken. Freed after it, they would lower the
    // second reading, and the unsigned subtraction could wrap to a huge number.
    loaded.clear();
    malloc_trim(0);
    const size_t before = heapInUse();
    CListaSMS pending, sent;
    (void)QueueStore::leggiFile(files[0], pending);
    (void)QueueStore::leggiFile(files[1], sent);
    // Both lists must still be alive at this point, since the difference is what they hold.
    const double held = double(heapInUse() - before);
    const qint64 bytes = bytesOf(files);
    // Divides by what was read back, not by the number asked for.
    const double count = double(pending.size() + sent.size());
    std::printf("queue (%s): %.0f messages, %.1f bytes each in the files: load %.1f ms vs plain read %.1f ms "
                "-> %.2fx (goal <= 4x); heap %.0f bytes a message -> %.2fx the files (goal <= 3x)\n",
                what, count, double(bytes) / count, load, read, load / read, held / count,
                held / double(bytes));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = 7;
    QuietPrompter prompter;
    // A fixed seed repeats the same sequence in every run. One more or one fewer draw in
    // contacts() or fill() changes all the data made after it.
    std::mt19937 rnd(17);
    const std::vector<Cellulare> book = contacts(10000, rnd);

    {
        QTemporaryDir dir;
        {
            // The inner block destroys the store once the files are written, so its lists are gone
            // before queue() starts to measure.
            QueueStore store(dir.path());
            fill(store.listaInAttesa, n, false, book, rnd);
            fill(store.listaSpediti, n, true, book, rnd);
            store.SalvaCode(prompter);
        }
        queue("as queued", dir.path(), runs);
    }
    {
        QTemporaryDir dir;
        {
            QueueStore store(dir.path());
            uniform(store.listaInAttesa, n, false);
            uniform(store.listaSpediti, n, true);
            store.SalvaCode(prompter);
        }
        queue("one short record repeated, the floor", dir.path(), runs);
    }

    // ---- phone book ----
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Rubrica.dat"));
        {
            CRubrica rubrica;
            // A new set of n contacts, not the 10,000 in book that the queue messages were
            // addressed to.
            for (const Cellulare& c : contacts(n, rnd))
                rubrica.AggiungiContatto(c);
            rubrica.SalvaRubrica(file, QStringLiteral("sm2"), prompter);
        }
        const double read = medianMs(runs, [&] { (void)plainRead({file}); });
        std::vector<std::unique_ptr<CRubrica>> loaded;
        const double load = medianMs(runs, [&] {
            loaded.push_back(std::make_unique<CRubrica>());
            loaded.back()->CaricaRubrica(file, QStringLiteral("sm2"), prompter);
        });
        loaded.clear();
        malloc_trim(0);
        // The same order as in queue(): free the timed copies, take the baseline, load once more.
        // What main still holds, such as book, is in both readings and cancels out.
        const size_t before = heapInUse();
        CRubrica rubrica;
        rubrica.CaricaRubrica(file, QStringLiteral("sm2"), prompter);
        const double held = double(heapInUse() - before);
        const qint64 bytes = QFile(file).size();
        std::printf(
            "phone book: %lld contacts, %.1f bytes each in the file: load %.1f ms vs plain read %.1f ms "
            "-> %.2fx (goal <= 4x); heap %.0f bytes a contact -> %.2fx the file (goal <= 3x)\n",
            qlonglong(rubrica.count()), double(bytes) / double(rubrica.count()), load, read, load / read,
            held / double(rubrica.count()), held / double(bytes));
    }
    // A missed goal does not change the exit status; it shows only in the printed ratios.
    return 0;
}
