/*
 * Drives the dispatcher and the queue with a clock that the tests set by hand and a gateway with
 * scripted answers, to check when each part goes out and what outlives a restart. Fixture::add()
 * queues a message, run() makes one delivery pass, and runUntilDone() jumps the clock to the next
 * moment the dispatcher names. reopen() rebuilds queue and dispatcher on the same folder while the
 * script and the clock stay, so a test sees what both "processes" sent. Changed limits, part
 * counts or retries take effect only after define().
 */
#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "delivery/DeliveryState.h"
#include "delivery/Dispatcher.h"
#include "records/Clock.h"
#include "records/QuietHours.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Read in the machine's local time zone, and narrowed to 32 bits because that is how the messages
// hold their times.
qint32 local(const char* when)
{
    return qint32(QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm"))
                      .toSecsSinceEpoch());
}

QString shown(qint64 t)
{
    return QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A gateway of several parts a message whose answers the test writes: each part asks the limits
// first, as the real senders do, then takes the next scripted outcome.
struct Script
{
    enum Answer
    {
        Ok,
        Reset,  // the connection broke: a transport fault
        Refuse, // the gateway answered without its success text
    };
    // Taken by Send() while it uses the fields below; the tests touch them without it, before a
    // run starts or after it has ended.
    std::mutex mutex;
    QList<Answer> answers;                      // taken from the front; Ok once empty
    QList<std::pair<qint32, QByteArray>> parts; // time, "text/k" of every part that went through
    // Counts the answers taken, failures included. A part held back by a limit never gets that far
    // and is not counted.
    int tries = 0;
};

// Copies share one Script through the shared_ptr, so an answer taken by a clone is gone for all of
// them, and the fixture sees every part whichever copy sent it. The clock is held by reference and
// must outlive the copies.
class ScriptedProvider : public CProvider
{
public:
    ScriptedProvider(std::shared_ptr<Script> s, const Clock& clock, int parts)
        : m_s(std::move(s)), m_clock(clock), m_parts(parts)
    {
        name = "Blu";
    }
    int Send(CSMS& m, bool, bool) override
    {
        // Resumes at primaParte only if the message still splits into the same number of parts;
        // otherwise the old position means nothing and it starts from part 1. With 3 parts and
        // primaParte 2, the loop sends parts 2 and 3.
        const int from = primaParte > 1 && partiAttese == m_parts ? primaParte : 1;
        for (int k = from; k <= m_parts; ++k) {
            QString why;
            // Asked before each part and not once per message, so a limit can stop a message
            // halfway. The return comes before an answer is taken, which leaves the script in
            // step.
            if (primaDellaParte && !primaDellaParte(why)) {
                motivoFallimento = why;
                tipoFallimento = TipoFallimento::Limite;
                return 0;
            }
            Script::Answer a = Script::Ok;
            {
                std::lock_guard l(m_s->mutex);
                ++m_s->tries;
                if (!m_s->answers.isEmpty())
                    a = m_s->answers.takeFirst();
                if (a == Script::Ok)
                    m_s->parts << std::pair{m_clock.now(), m.testo + '/' + QByteArray::number(k)};
            }
            if (a != Script::Ok) {
                motivoFallimento = a == Script::Reset ? QStringLiteral("Connection reset by peer")
                                                      : QStringLiteral("rifiutato");
                tipoFallimento = a == Script::Reset ? TipoFallimento::Trasporto : TipoFallimento::Rifiuto;
                return 0;
            }
            // Reported part by part, after the lock is released. If part 2 then fails, part 1 is
            // already known to be through and need not be sent again.
            if (parteConsegnata)
                parteConsegnata(k, m_parts);
        }
        tipoFallimento = TipoFallimento::Nessuno;
        return 1;
    }
    int Connect() override { return 1; }
    std::unique_ptr<CProvider> Clone() const override { return std::make_unique<ScriptedProvider>(*this); }
    int GetMode() const override { return 1; }

private:
    std::shared_ptr<Script> m_s;
    const Clock& m_clock;
    int m_parts;
};

// The order of the members matters: the clock comes before the ScopedClock that refers to it, and
// the queue before the dispatcher, so that the dispatcher is destroyed first.
struct Fixture
{
    QTemporaryDir dir;
    FixedClock clock;
    ScopedClock scoped{clock};
    RecordingPrompter prompter;
    std::unique_ptr<QueueStore> coda;
    std::unique_ptr<Dispatcher> d;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    OpzioniInvio opzioni;
    QList<TentativoInvio> outcomes;
    int parts = 1;
    // Zero means no limit, or no retry.
    int perMinute = 0, perDay = 0, retry = 0;

    explicit Fixture(qint32 start) : clock(start) { reopen(); }
    // A new process on the same folder: the queue from its files, the rules from theirs.
    void reopen()
    {
        // Null on the call from the constructor, when there is no earlier queue to save.
        if (coda)
            QVERIFY(coda->SalvaCode(prompter));
        // The old dispatcher refers to the queue that is about to be replaced, so it has to go
        // first.
        d.reset();
        coda = std::make_unique<QueueStore>(dir.path());
        coda->CaricaCode(prompter);
        coda->attivaSalvataggioContinuo(&prompter);
        d = std::make_unique<Dispatcher>(*coda, prompter, clock);
        // The field is read at each call, so a test can change opzioni later without calling
        // define().
        d->impostaOpzioni([this] { return opzioni; });
        d->impostaPausaRiprova(30);
        // The dispatcher is also the receiver: an outcome emitted on another thread is queued to
        // this one, and the connection ends with the dispatcher, so reopen() leaves no second
        // listener behind.
        QObject::connect(d.get(), &Dispatcher::tentativo, d.get(),
                         [this](const TentativoInvio& t) { outcomes << t; });
        define();
    }
    // Replaces the whole provider list. The constructor has already called it with the default
    // values, so a test that sets the fields must call it again.
    void define()
    {
        auto p = std::make_unique<ScriptedProvider>(script, clock, parts);
        p->maxPerMinuto = perMinute;
        p->maxAlGiorno = perDay;
        p->riprova = retry;
        ProviderList list;
        list.emplace_back(std::move(p));
        d->impostaProvider(list);
    }
    void add(const QByteArray& text, qint32 orario)
    {
        CSMS m;
        m.orario = orario;
        m.provider = "Blu";
        m.testo = text;
        coda->AggiungiMessaggio(m);
    }
    // Outcomes are those of the latest run only. The event loop is turned once after the wait,
    // because outcomes queued from the worker would otherwise not be in the list yet. False means
    // that the run had not ended after ten seconds.
    bool run()
    {
        outcomes.clear();
        d->AvviaInvio();
        const bool ended = d->attendiFine(10'000);
        QCoreApplication::processEvents();
        return ended;
    }
    // Runs whenever the dispatcher says the next message may go, until nothing is left or limit runs.
    QList<qint32> runUntilDone(int limit = 50)
    {
        QList<qint32> runs;
        for (int i = 0; i < limit; ++i) {
            // Noted before the run, so a pass that sends nothing still shows up in the list.
            runs << clock.now();
            if (!run())
                break;
            const auto next = d->prossimoInvio();
            if (!next)
                break;
            // Never moves the clock back. If the next moment is not later than now, the loop runs
            // again at the same time, and limit keeps that from going on for ever.
            clock.set(qMax(*next, clock.now()));
        }
        return runs;
    }
    QList<qint32> partTimes()
    {
        QList<qint32> out;
        for (const auto& [t, _] : script->parts)
            out << t;
        return out;
    }
};

} // namespace

class TestRegoleInvio : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quietHours_data();
    void quietHours();
    void pauses_data();
    void pauses();
    void threePerMinuteOverTenMessages();
    void onlyLimitedGatewaysKeepTheirParts_data();
    void onlyLimitedGatewaysKeepTheirParts();
    void dayCapSurvivesARestartAndLiftsAtMidnight();
    void retrySequence_data();
    void retrySequence();
    void killDuringThePauseKeepsTheCount();
    void quietHoursHoldDueMessages();
};

void TestRegoleInvio::quietHours_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("goes");
    // Europe/Rome: summer time from 2026-03-29 02:00 (to 03:00), back on 2026-10-25 03:00 (to 02:00).
    QTest::newRow("evening inside, across midnight") << "22:00"
                                                     << "07:00"
                                                     << "2026-03-02 23:30"
                                                     << "2026-03-03 07:00:00";
    QTest::newRow("after midnight inside") << "22:00"
                                           << "07:00"
                                           << "2026-03-03 01:15"
                                           << "2026-03-03 07:00:00";
    // The start belongs to the quiet hours while the end, in the next row, is already free.
    QTest::newRow("at the start") << "22:00"
                                  << "07:00"
                                  << "2026-03-02 22:00"
                                  << "2026-03-03 07:00:00";
    QTest::newRow("at the end: free") << "22:00"
                                      << "07:00"
                                      << "2026-03-03 07:00"
                                      << "2026-03-03 07:00:00";
    QTest::newRow("day: free") << "22:00"
                               << "07:00"
                               << "2026-03-03 12:00"
                               << "2026-03-03 12:00:00";
    // From 23:00 to 07:00 only seven hours pass this night, and nine in the next row. Adding a
    // fixed eight hours would give 08:00 here and 06:00 there.
    QTest::newRow("night the clocks go forward") << "22:00"
                                                 << "07:00"
                                                 << "2026-03-28 23:00"
                                                 << "2026-03-29 07:00:00";
    QTest::newRow("night the clocks go back") << "22:00"
                                              << "07:00"
                                              << "2026-10-24 23:00"
                                              << "2026-10-25 07:00:00";
    // 02:30 does not exist on this day. The quiet hours end at 03:00, the first moment after the
    // gap, and not at 03:30.
    QTest::newRow("end in the skipped hour") << "01:00"
                                             << "02:30"
                                             << "2026-03-29 01:30"
                                             << "2026-03-29 03:00:00";
    QTest::newRow("span within a day") << "13:00"
                                       << "15:00"
                                       << "2026-03-03 14:59"
                                       << "2026-03-03 15:00:00";
    QTest::newRow("span within a day, before") << "13:00"
                                               << "15:00"
                                               << "2026-03-03 12:59"
                                               << "2026-03-03 12:59:00";
    // Equal ends make an empty span, not one that lasts the whole day.
    QTest::newRow("equal ends: none") << "07:00"
                                      << "07:00"
                                      << "2026-03-03 07:00"
                                      << "2026-03-03 07:00:00";
}

void TestRegoleInvio::quietHours()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, at);
    QFETCH(QString, goes);
    // Both ends are minutes of the day, so 22:00 is 1320 and 07:00 is 420. From a free moment
    // fine() returns the moment itself.
    const QuietHours s{true, *QuietHours::minuti(from), *QuietHours::minuti(to)};
    const qint32 t = local(at.toLatin1().constData());
    QCOMPARE(shown(s.fine(t)), goes);
    const QuietHours spente{false, s.da, s.a};
    QCOMPARE(spente.fine(t), t); // off by default
}

void TestRegoleInvio::pauses_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<QList<int>>("pauses");
    // The seventh pause would be 30 * 64 = 1920 s, so it is the first one that the cap of 1800 s
    // cuts.
    QTest::newRow("30 s doubling, capped at 30 min")
        << 30 << QList<int>{30, 60, 120, 240, 480, 960, 1800, 1800};
    QTest::newRow("a shrunk base") << 1 << QList<int>{1, 2, 4, 8};
}

void TestRegoleInvio::pauses()
{
    QFETCH(int, base);
    QFETCH(QList<int>, pauses);
    // Failures are counted from 1: the first one waits for the base itself.
    for (int i = 0; i < pauses.size(); ++i)
        QCOMPARE(pausaRiprova(i + 1, base), pauses[i]);
}

void TestRegoleInvio::threePerMinuteOverTenMessages()
{
    const qint32 t0 = local("2026-03-02 10:00");
    Fixture f(t0);
    f.perMinute = 3;
    f.define();
    for (int i = 0; i < 10; ++i)
        f.add("m" + QByteArray::number(i), t0);
    const QList<qint32> runs = f.runUntilDone();

    // Ten messages of one part go as 3 + 3 + 3 + 1. A part sent at t0 no longer counts at exactly
    // t0 + 60.
    QCOMPARE(f.partTimes(),
             (QList<qint32>{t0, t0, t0, t0 + 60, t0 + 60, t0 + 60, t0 + 120, t0 + 120, t0 + 120, t0 + 180}));
    // Four passes and no more: each moment named by the dispatcher really lets something go.
    QCOMPARE(runs, (QList<qint32>{t0, t0 + 60, t0 + 120, t0 + 180}));
    QCOMPARE(f.coda->listaSpediti.size(), size_t(10));
    // The first run held two back, each with the reason and the time it lifts.
    Fixture g(t0);
    g.perMinute = 3;
    g.define();
    for (int i = 0; i < 5; ++i)
        g.add("m" + QByteArray::number(i), t0);
    QVERIFY(g.run());
    // Three delivered and two put off: the run reports every message it holds back, not just the
    // first. Index 3 is the first of those two.
    QCOMPARE(g.outcomes.size(), 5);
    QCOMPARE(g.outcomes[3].esito, TentativoInvio::Rinviato);
    QVERIFY2(g.outcomes[3].motivo.contains(QStringLiteral("limite di 3 parti al minuto")),
             qPrintable(g.outcomes[3].motivo));
    QVERIFY2(g.outcomes[3].motivo.contains(shown(t0 + 60)), qPrintable(g.outcomes[3].motivo));
}

// The state file is written for what it must remember: the parts of a gateway with limits. A
// gateway without any would pay a rewrite of it for every part it takes.
void TestRegoleInvio::onlyLimitedGatewaysKeepTheirParts_data()
{
    QTest::addColumn<int>("perMinute");
    QTest::addColumn<int>("perDay");
    QTest::addColumn<bool>("kept");
    QTest::newRow("no limits") << 0 << 0 << false;
    // A cap of 100 is far above the six parts sent, so it holds nothing back and only its presence
    // matters.
    QTest::newRow("per minute") << 100 << 0 << true;
    QTest::newRow("per day") << 0 << 100 << true;
}

void TestRegoleInvio::onlyLimitedGatewaysKeepTheirParts()
{
    QFETCH(int, perMinute);
    QFETCH(int, perDay);
    QFETCH(bool, kept);
    const qint32 t0 = local("2026-03-02 10:00");
    Fixture f(t0);
    f.perMinute = perMinute;
    f.perDay = perDay;
    f.parts = 2;
    f.define();
    for (int i = 0; i < 3; ++i)
        f.add("m" + QByteArray::number(i), t0);
    QVERIFY(f.run());
    QCOMPARE(f.coda->listaSpediti.size(), size_t(3));
    const QString path = f.dir.filePath(DeliveryState::kNomeFile);
    QCOMPARE(QFileInfo::exists(path), kept);
    if (kept) {
        // A fresh object reads the file, so the count comes from the disk and not from the
        // dispatcher's memory: 3 messages of 2 parts make 6.
        DeliveryState s(f.dir.path());
        QVERIFY(s.carica());
        QCOMPARE(s.partiOggi("Blu", t0), 6);
    }
}

void TestRegoleInvio::dayCapSurvivesARestartAndLiftsAtMidnight()
{
    const qint32 t0 = local("2026-03-02 20:00");
    Fixture f(t0);
    f.perDay = 4;
    f.parts = 3;
    f.define();
    f.add("a", t0);
    f.add("b", t0);
    QVERIFY(f.run());
    // Four parts today: all of a, the first of b; b goes on from its second part tomorrow.
    QCOMPARE(f.script->parts.size(), qsizetype(4));
    QCOMPARE(f.script->parts[3].second, QByteArray("b/1"));
    QCOMPARE(f.outcomes.last().esito, TentativoInvio::Rinviato);
    // The cap follows the calendar day in local time: it lifts at midnight, four hours after these
    // parts, not 24.
    QCOMPARE(f.d->prossimoInvio(), std::optional(local("2026-03-03 00:00")));

    // Another process later the same day: the count is on disk, nothing goes.
    f.clock.set(local("2026-03-02 23:59"));
    f.reopen();
    QVERIFY(f.run());
    QCOMPARE(f.script->parts.size(), qsizetype(4));

    f.clock.set(local("2026-03-03 00:00"));
    QVERIFY(f.run());
    // Six parts for two messages of three: b went on from b/2, and b/1 was not sent twice.
    QCOMPARE(f.script->parts.size(), qsizetype(6));
    QCOMPARE(f.script->parts[4].second, QByteArray("b/2"));
    QCOMPARE(f.coda->listaSpediti.size(), size_t(2));
}

void TestRegoleInvio::retrySequence_data()
{
    QTest::addColumn<int>("retry");
    QTest::addColumn<QList<int>>("answers"); // Script::Answer
    QTest::addColumn<QList<int>>("triesAt"); // seconds after the first try
    QTest::addColumn<bool>("delivered");
    const int ok = Script::Ok, reset = Script::Reset, refuse = Script::Refuse;
    QTest::newRow("no retry: failed at once") << 0 << QList<int>{reset} << QList<int>{0} << false;
    // The pauses are 30 and 60 s, each counted from the failure before it, which puts the tries at
    // 0, 30 and 90.
    QTest::newRow("reset twice, then through")
        << 3 << QList<int>{reset, reset, ok} << QList<int>{0, 30, 90} << true;
    // Three retries come on top of the first try, so there are four; the last follows a pause of
    // 120 s, at 90 + 120 = 210.
    QTest::newRow("every try broken")
        << 3 << QList<int>{reset, reset, reset, reset} << QList<int>{0, 30, 90, 210} << false;
    QTest::newRow("a refusal is never tried again") << 3 << QList<int>{refuse} << QList<int>{0} << false;
    QTest::newRow("reset, then refused") << 3 << QList<int>{reset, refuse} << QList<int>{0, 30} << false;
}

void TestRegoleInvio::retrySequence()
{
    QFETCH(int, retry);
    QFETCH(QList<int>, answers);
    QFETCH(QList<int>, triesAt);
    QFETCH(bool, delivered);
    const qint32 t0 = local("2026-03-02 10:00");
    Fixture f(t0);
    f.retry = retry;
    f.define();
    for (const int a : answers)
        f.script->answers << Script::Answer(a);
    f.add("x", t0);
    QList<int> at;
    for (const qint32 t : f.runUntilDone())
        at << int(t - t0);
    QCOMPARE(at, triesAt);
    // Every scripted answer was used and no try came after them; a further one would have found
    // the script empty and gone through.
    QCOMPARE(f.script->tries, int(answers.size()));
    QCOMPARE(f.coda->listaSpediti.size(), size_t(delivered ? 1 : 0));
    if (!delivered)
        QCOMPARE(f.coda->listaInAttesa.front().stato, quint8(CSMS::Fallito));
}

void TestRegoleInvio::killDuringThePauseKeepsTheCount()
{
    const qint32 t0 = local("2026-03-02 10:00");
    Fixture f(t0);
    f.retry = 2;
    f.parts = 3;
    f.define();
    // Part 1 goes through, then part 2 breaks on each of its three tries, at t0, t0 + 30 and t0 +
    // 90.
    f.script->answers = {Script::Ok, Script::Reset, Script::Reset, Script::Reset};
    f.add("x", t0);
    QVERIFY(f.run());
    QCOMPARE(f.outcomes.last().esito, TentativoInvio::Rinviato);
    QCOMPARE(f.d->prossimoInvio(), std::optional(t0 + 30));
    // A new process in the middle of the pause: the message waits for the same moment.
    f.clock.set(t0 + 10);
    f.reopen();
    QVERIFY(f.run());
    // Still the two tries of the first run: restarting at t0 + 10 neither cuts the pause short nor
    // starts it again.
    QCOMPARE(f.script->tries, 2);
    QCOMPARE(f.d->prossimoInvio(), std::optional(t0 + 30));
    f.clock.set(t0 + 30);
    QVERIFY(f.run());
    f.clock.set(t0 + 90);
    f.reopen();
    QVERIFY(f.run());
    // Three transport failures with two retries allowed: failed, and part 1 was never sent again.
    QCOMPARE(f.script->tries, 4);
    QCOMPARE(f.coda->listaInAttesa.front().stato, quint8(CSMS::Fallito));
    QCOMPARE(f.script->parts.size(), qsizetype(1));
}

void TestRegoleInvio::quietHoursHoldDueMessages()
{
    const qint32 t0 = local("2026-03-02 22:30");
    Fixture f(t0);
    // 22:00 to 07:00 in minutes of the day; t0 lies half an hour inside.
    f.opzioni.silenzio = {true, 22 * 60, 7 * 60};
    f.add("late", local("2026-03-02 21:00")); // overdue when the quiet hours began
    f.add("night", local("2026-03-02 23:00"));
    f.add("morning", local("2026-03-03 08:00"));
    QVERIFY(f.run());
    QVERIFY(f.script->parts.isEmpty());
    QVERIFY(f.outcomes.isEmpty()); // the user's own schedule: nothing to report
    // The overdue message does not pull the next moment back to 21:00: the end of the quiet hours
    // is the earliest time at which anything may go.
    QCOMPARE(f.d->prossimoInvio(), std::optional(local("2026-03-03 07:00")));
    // At their end both go; the morning's message keeps its own time.
    f.clock.set(local("2026-03-03 07:00"));
    QVERIFY(f.run());
    QCOMPARE(f.script->parts.size(), qsizetype(2));
    QCOMPARE(f.d->prossimoInvio(), std::optional(local("2026-03-03 08:00")));
}

BREVO_TEST_MAIN(TestRegoleInvio)
#include "tst_deliverystate.moc"
