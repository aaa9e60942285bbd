#include "common/RecordingPrompter.h"
#include "common/SmallDisk.h"
#include "common/TestEnvironment.h"
#include "delivery/ConnectionTimer.h"
#include "delivery/DialUpLine.h"
#include "delivery/Dispatcher.h"
#include "delivery/OnlineCheck.h"
#include "providers/CredentialSeal.h"
#include "providers/Credentials.h"
#include "records/Clock.h"
#include "records/Registry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

namespace {

qint32 at(int h, int m)
{
    return qint32(QDateTime(QDate(2026, 3, 2), QTime(h, m)).toSecsSinceEpoch());
}

// What the fake gateways were handed, shared by every copy of a definition.
struct GatewayLog
{
    std::mutex mutex;
    QList<CSMS> sent;
    QList<QByteArray> via; // the definition's name for each message
    int connects = 0;
    bool fail = false;
    bool silent = false;
    QSemaphore entered;         // released when a Send begins
    QSemaphore* gate = nullptr; // when set, a Send waits for it
    QList<CSMS> snapshot()
    {
        std::lock_guard l(mutex);
        return sent;
    }
};

class FakeProvider : public CProvider
{
public:
    FakeProvider(QByteArray n, std::shared_ptr<GatewayLog> log, bool login = false) : m_log(std::move(log))
    {
        name = std::move(n);
        needsLogin = login;
    }
    int Send(CSMS& m, bool silent, bool) override
    {
        m_log->entered.release();
        if (m_log->gate)
            m_log->gate->acquire();
        std::lock_guard l(m_log->mutex);
        m_log->sent << m;
        m_log->via << name;
        m_log->silent = silent;
        motivoFallimento = m_log->fail ? QStringLiteral("rifiutato dal gestore finto") : QString();
        return m_log->fail ? 0 : 1;
    }
    int Connect() override
    {
        std::lock_guard l(m_log->mutex);
        ++m_log->connects;
        return 1;
    }
    std::unique_ptr<CProvider> Clone() const override { return std::make_unique<FakeProvider>(*this); }
    int GetMode() const override { return 1; }

private:
    std::shared_ptr<GatewayLog> m_log;
};

class FakeLine : public DialUpLine
{
public:
    bool reachable = true;
    Esito answer = Esito::Fatto;
    std::atomic<int> hangUps = 0;
    // A connection manager that hangs: the hang-up waits until the test lets it go.
    bool slow = false;
    QSemaphore letGo;
    std::atomic<bool> onMainThread = false;
    bool disponibile() override { return reachable; }
    bool attende() const override { return slow; }
    Esito riaggancia() override
    {
        ++hangUps;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (slow && !letGo.tryAcquire(1, 10'000))
            return Esito::Fatto; // the test has failed already; do not hang it
        return reachable ? answer : Esito::NonRaggiungibile;
    }
};

// Records on which thread each box was shown.
class ThreadPrompter : public RecordingPrompter
{
public:
    QList<bool> onMainThread;
    Answer ask(const QString& text, const QString& caption, Icon icon, Buttons buttons) override
    {
        onMainThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
        return RecordingPrompter::ask(text, caption, icon, buttons);
    }
};

struct Fixture
{
    QTemporaryDir dir;
    QString cartella;
    QueueStore coda{cartella};
    ThreadPrompter prompter;
    FixedClock clock{at(10, 0)};
    ScopedClock scoped{clock};
    OpzioniInvio opzioni;
    std::shared_ptr<GatewayLog> log = std::make_shared<GatewayLog>();
    FakeLine line;
    Dispatcher d{coda, prompter, clock};
    QSignalSpy ends{&d, &Dispatcher::cicloTerminato};
    QSignalSpy button{&d, &Dispatcher::invioOraAbilitato};
    QSignalSpy beeps{&d, &Dispatcher::beep};
    QSignalSpy close{&d, &Dispatcher::ChiudiDopoInvio};
    QSignalSpy delivered{&d, &Dispatcher::consegnato};
    QSignalSpy images{&d, &Dispatcher::immagineMessaggio};

    explicit Fixture(const QList<QByteArray>& providers = {"Blu"}, const QString& in = {})
        : cartella(in.isEmpty() ? dir.path() : in)
    {
        d.impostaOpzioni([this] { return opzioni; });
        d.impostaLinea(&line);
        ProviderList list;
        for (const QByteArray& p : providers)
            list.emplace_back(std::make_unique<FakeProvider>(p, log));
        d.impostaProvider(list);
    }
    QueueStore::Nodo add(qint32 orario, quint8 stato = CSMS::InAttesa, const QByteArray& provider = "Blu",
                         const QByteArray& text = {})
    {
        CSMS m;
        m.orario = orario;
        m.provider = provider;
        m.testo = text.isEmpty() ? QByteArray::number(orario) : text;
        coda.AggiungiMessaggio(m);
        std::lock_guard l(coda.mutexCoda());
        for (auto it = coda.listaInAttesa.begin(); it != coda.listaInAttesa.end(); ++it) {
            if (it->testo == m.testo) {
                it->stato = stato;
                return it;
            }
        }
        return coda.listaInAttesa.end();
    }
    bool run()
    {
        d.AvviaInvio();
        return d.attendiFine(10'000);
    }
    QList<quint8> pendingStates()
    {
        QList<quint8> out;
        for (const CSMS& m : coda.listaInAttesa)
            out << m.stato;
        return out;
    }
    QList<QByteArray> sentTexts()
    {
        QList<QByteArray> out;
        for (const CSMS& m : log->snapshot())
            out << m.testo;
        return out;
    }
};

} // namespace

class TestDispatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walkStopsAtTheFirstMessageNotDue_data();
    void walkStopsAtTheFirstMessageNotDue();
    void nothingDue_data();
    void nothingDue();
    void failedMessagesAreSkippedLater();
    void missingProviderStaysPending();
    void providerFoundIgnoringCaseFirstDefinitionWins();
    void passwordFromTheCredentialStore_data();
    void passwordFromTheCredentialStore();
    void unreadablePasswordFailsTheMessage_data();
    void unreadablePasswordFailsTheMessage();
    void stopLeavesTheMessageInFlightPending_data();
    void stopLeavesTheMessageInFlightPending();
    void hangUpRule_data();
    void hangUpRule();
    void closeAfterTheRun_data();
    void closeAfterTheRun();
    void twoQuickStartsMakeOneRun();
    void queueStaysEditableDuringDelivery();
    void replanningAfterAnAddition();
    void waitsLongerThanOneTimerAreSteps();
    void switchingScheduleOnStartsARun();
    void dialUpMessages_data();
    void dialUpMessages();
    void connectionTimer();
    void slowManagerNeverHoldsTheWindow();
    void saveFailureInARunWaitsForNoBox();
};

void TestDispatcher::walkStopsAtTheFirstMessageNotDue_data()
{
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("schedule off") << false;
    QTest::newRow("schedule on") << true;
}

void TestDispatcher::walkStopsAtTheFirstMessageNotDue()
{
    QFETCH(bool, scheduled);
    Fixture f;
    f.add(at(9, 0), CSMS::Disabilitato, "Blu", "nine");
    f.add(at(12, 0), CSMS::InAttesa, "Blu", "noon");
    f.add(at(9, 5), CSMS::InAttesa, "Blu", "nine-five");
    f.opzioni.SpedisciSecondoOrario = scheduled;
    QVERIFY(f.run());

    QCOMPARE(f.sentTexts(), QList<QByteArray>{"nine-five"});
    QCOMPARE(f.pendingStates(), (QList<quint8>{CSMS::Disabilitato, CSMS::InAttesa}));
    QCOMPARE(f.coda.listaSpediti.size(), size_t(1));
    QCOMPARE(f.coda.listaSpediti.back().orario, at(10, 0)); // the time of delivery
    QCOMPARE(f.coda.listaSpediti.back().stato, quint8(CSMS::Spedito));
    QCOMPARE(f.delivered.count(), 1);
    QCOMPARE(f.d.timerArmato(), scheduled);
    if (scheduled)
        QCOMPARE(f.d.intervalloTimerMs(), 2 * 3600 * 1000);
    QCOMPARE(f.beeps.count(), scheduled ? 0 : 1);
    QVERIFY(f.prompter.boxes().isEmpty());
}

void TestDispatcher::nothingDue_data()
{
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("schedule off: button back, no beep") << false;
    QTest::newRow("schedule on: timer for 1800 s") << true;
}

void TestDispatcher::nothingDue()
{
    QFETCH(bool, scheduled);
    Fixture f;
    f.add(at(10, 30));
    f.opzioni.SpedisciSecondoOrario = scheduled;
    QVERIFY(f.run());
    QVERIFY(f.sentTexts().isEmpty());
    QCOMPARE(f.beeps.count(), 0);
    QCOMPARE(f.d.timerArmato(), scheduled);
    if (scheduled)
        QCOMPARE(f.d.intervalloTimerMs(), 1800 * 1000);
    // Disabled when the run starts; enabled again at its end only without the schedule.
    QCOMPARE(f.button.first().first().toBool(), false);
    QCOMPARE(f.button.last().first().toBool(), !scheduled);
    QCOMPARE(f.ends.first().first().toInt(), 0);
}

void TestDispatcher::failedMessagesAreSkippedLater()
{
    Fixture f;
    f.add(at(9, 0));
    f.log->fail = true;
    QSignalSpy outcomes(&f.d, &Dispatcher::tentativo);
    QVERIFY(f.run());
    // The sender's reason travels with the outcome.
    QCOMPARE(outcomes.size(), 1);
    QCOMPARE(outcomes.first().first().value<TentativoInvio>().motivo,
             QStringLiteral("rifiutato dal gestore finto"));
    QCOMPARE(f.pendingStates(), QList<quint8>{CSMS::Fallito});
    QCOMPARE(f.images.last().at(1).toInt(), Dispatcher::kImmagineFallito);
    QCOMPARE(f.delivered.count(), 0);

    f.log->fail = false;
    QVERIFY(f.run());
    QCOMPARE(f.log->snapshot().size(), 1); // not tried again
    QCOMPARE(f.ends.last().first().toInt(), 0);
}

void TestDispatcher::missingProviderStaysPending()
{
    Fixture f;
    f.add(at(9, 0), CSMS::InAttesa, "Gone");
    for (int run = 1; run <= 2; ++run) {
        QVERIFY(f.run());
        QCOMPARE(f.prompter.boxes().size(), run);
        const auto box = f.prompter.boxes().last();
        QCOMPARE(box.text,
                 QStringLiteral(
                     "Dati del provider non più esistenti. Eliminare il messaggio o correggere i dati"));
        QCOMPARE(box.caption, QStringLiteral("Errore"));
        QCOMPARE(box.icon, Prompter::Icon::Stop);
        QCOMPARE(f.pendingStates(), QList<quint8>{CSMS::InAttesa});
        QCOMPARE(f.images.last().at(1).toInt(), Dispatcher::kImmagineFallito);
        QCOMPARE(f.ends.last().first().toInt(), 1); // it counts as an attempt
    }
    // Shown on the user-interface thread while the worker waited.
    QCOMPARE(f.prompter.onMainThread, (QList<bool>{true, true}));
}

void TestDispatcher::providerFoundIgnoringCaseFirstDefinitionWins()
{
    Fixture f({"Rosso", "Blu", "BLU"});
    f.add(at(9, 0), CSMS::InAttesa, "blu");
    QVERIFY(f.run());
    QCOMPARE(f.log->via, QList<QByteArray>{"Blu"});
    QCOMPARE(f.log->connects, 1);
}

void TestDispatcher::passwordFromTheCredentialStore_data()
{
    QTest::addColumn<bool>("needsLogin");
    QTest::addColumn<QByteArray>("own");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("no password: the stored one") << true << QByteArray() << QByteArray("stored");
    QTest::newRow("its own password wins") << true << QByteArray("own") << QByteArray("own");
    QTest::newRow("no login needed: none read") << false << QByteArray() << QByteArray();
}

void TestDispatcher::passwordFromTheCredentialStore()
{
    QFETCH(bool, needsLogin);
    QFETCH(QByteArray, own);
    QFETCH(QByteArray, expected);
    Fixture f;
    Registry registry(f.dir.filePath(QStringLiteral("registry.ini")));
    CredentialSeal protection(f.dir.filePath(QStringLiteral("key/secret.key")));
    Credentials store(registry, protection);
    QVERIFY(store.memorizza("BLU", "mario", "stored") == std::nullopt);
    f.d.impostaCredenziali(&store);
    ProviderList list;
    list.emplace_back(std::make_unique<FakeProvider>("Blu", f.log, needsLogin));
    f.d.impostaProvider(list);

    const auto n = f.add(at(9, 0));
    n->password = own;
    QVERIFY(f.run());
    QCOMPARE(f.log->snapshot().first().password, expected);
}

void TestDispatcher::unreadablePasswordFailsTheMessage_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("silent"); // NoFinestreErrore
    QTest::addColumn<QString>("reason");
    QTest::newRow("key readable by the group")
        << QStringLiteral("chmod") << false << QStringLiteral("è accessibile ad altri utenti");
    QTest::newRow("key readable by the group, no error boxes")
        << QStringLiteral("chmod") << true << QStringLiteral("è accessibile ad altri utenti");
    QTest::newRow("key gone") << QStringLiteral("delete") << false << QStringLiteral("non esiste più");
    QTest::newRow("sealed value altered") << QStringLiteral("tamper") << false << QStringLiteral("alterata");
}

// A password that is stored but cannot be unsealed fails every message of its provider with the
// reason, and nothing is sent; the store is read (and the user told) once per provider in a run.
void TestDispatcher::unreadablePasswordFailsTheMessage()
{
    QFETCH(QString, damage);
    QFETCH(bool, silent);
    QFETCH(QString, reason);
    Fixture f;
    const QString keyPath = f.dir.filePath(QStringLiteral("key/secret.key"));
    Registry registry(f.dir.filePath(QStringLiteral("registry.ini")));
    CredentialSeal protection(keyPath);
    Credentials store(registry, protection);
    QVERIFY(store.memorizza("Blu", "mario", "segreta") == std::nullopt);
    if (damage == QLatin1String("chmod")) {
        QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    } else if (damage == QLatin1String("delete")) {
        QVERIFY(QFile::remove(keyPath));
    } else {
        const QByteArray key = Credentials::kChiave + "Blu";
        auto v = registry.enumValue(key, 0, 1024);
        QVERIFY(v);
        v->data[v->data.size() - 1] = char(v->data.back() ^ 1);
        QVERIFY(registry.setBinary(key, v->name, v->data));
    }
    f.d.impostaCredenziali(&store);
    ProviderList list;
    list.emplace_back(std::make_unique<FakeProvider>("Blu", f.log, true));
    f.d.impostaProvider(list);
    f.opzioni.NoFinestreErrore = silent;
    QSignalSpy outcomes(&f.d, &Dispatcher::tentativo);

    f.add(at(9, 0));
    f.add(at(9, 1));
    QVERIFY(f.run());
    QVERIFY(f.log->snapshot().isEmpty());
    QCOMPARE(f.log->connects, 0);
    QCOMPARE(f.pendingStates(), (QList<quint8>{CSMS::Fallito, CSMS::Fallito}));
    QCOMPARE(outcomes.size(), 2);
    for (const QList<QVariant>& o : outcomes) {
        const auto t = o.first().value<TentativoInvio>();
        QCOMPARE(t.esito, TentativoInvio::Fallito);
        QVERIFY2(t.motivo.contains(reason), qPrintable(t.motivo));
    }
    QCOMPARE(f.prompter.boxes().size(), silent ? 0 : 1);
    if (!silent) {
        QVERIFY(f.prompter.boxes().first().text.contains(reason));
        QCOMPARE(f.prompter.boxes().first().caption, QStringLiteral("Errore"));
    }
}

void TestDispatcher::stopLeavesTheMessageInFlightPending_data()
{
    QTest::addColumn<bool>("givenUp"); // the sender gave up the message when told to stop
    QTest::newRow("given up in flight: pending again") << true;
    QTest::newRow("already through: delivered") << false;
}

// A stop during a run: the message in flight stays pending (as after a kill) unless it went
// through, and no further message is tried.
void TestDispatcher::stopLeavesTheMessageInFlightPending()
{
    QFETCH(bool, givenUp);
    Fixture f;
    QSemaphore gate;
    f.log->gate = &gate;
    f.log->fail = givenUp;
    f.add(at(9, 0), CSMS::InAttesa, "Blu", "first");
    f.add(at(9, 1), CSMS::InAttesa, "Blu", "second");
    QSignalSpy outcomes(&f.d, &Dispatcher::tentativo);
    f.d.AvviaInvio();
    QTRY_VERIFY_WITH_TIMEOUT(f.log->entered.available() > 0, 5000);
    f.d.interrompi();
    gate.release(2);
    QVERIFY(f.d.attendiFine(10'000));
    QCOMPARE(f.sentTexts(), QList<QByteArray>{"first"});
    QCOMPARE(outcomes.size(), 1);
    const auto t = outcomes.first().first().value<TentativoInvio>();
    QCOMPARE(t.esito, givenUp ? TentativoInvio::Interrotto : TentativoInvio::Spedito);
    QCOMPARE(f.pendingStates(),
             givenUp ? (QList<quint8>{CSMS::InAttesa, CSMS::InAttesa}) : QList<quint8>{CSMS::InAttesa});
    QCOMPARE(f.images.last().at(1).toInt(),
             givenUp ? Dispatcher::kImmagineInAttesa : Dispatcher::kImmagineInInvio);
    QCOMPARE(f.delivered.count(), givenUp ? 0 : 1);

    // The next run starts afresh.
    f.log->gate = nullptr;
    f.log->fail = false;
    QVERIFY(f.run());
    QCOMPARE(f.coda.listaInAttesa.size(), size_t(0));
}

void TestDispatcher::hangUpRule_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("nextInSeconds"); // -1: nothing left to wait for
    QTest::addColumn<int>("hangUps");
    QTest::newRow("601 s away: hang up") << true << 601 << 1;
    QTest::newRow("600 s away: stay") << true << 600 << 0;
    QTest::newRow("nothing left: hang up") << true << -1 << 1;
    QTest::newRow("option off") << false << -1 << 0;
}

void TestDispatcher::hangUpRule()
{
    QFETCH(bool, automatic);
    QFETCH(int, nextInSeconds);
    QFETCH(int, hangUps);
    Fixture f;
    f.opzioni.DisconnettiAuto = automatic;
    f.opzioni.timeout = 600;
    f.add(at(9, 0));
    if (nextInSeconds >= 0)
        f.add(at(10, 0) + nextInSeconds);
    QVERIFY(f.run());
    QCOMPARE(f.line.hangUps, hangUps);
    QVERIFY(f.prompter.boxes().isEmpty());
}

void TestDispatcher::closeAfterTheRun_data()
{
    QTest::addColumn<qint32>("planned");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing due: stays open") << at(11, 0) << false << false;
    QTest::newRow("one delivered") << at(9, 0) << false << true;
    QTest::newRow("one attempted and failed") << at(9, 0) << true << true;
}

void TestDispatcher::closeAfterTheRun()
{
    QFETCH(qint32, planned);
    QFETCH(bool, fails);
    QFETCH(bool, closes);
    Fixture f;
    f.opzioni.ChiudiDopoInvio = true;
    f.log->fail = fails;
    f.add(planned);
    bool runningWhenClosed = true;
    connect(&f.d, &Dispatcher::ChiudiDopoInvio, &f.d, [&] { runningWhenClosed = f.d.invioInCorso(); });
    QVERIFY(f.run());
    QCOMPARE(f.close.count(), closes ? 1 : 0);
    if (closes)
        QVERIFY(!runningWhenClosed);
}

void TestDispatcher::twoQuickStartsMakeOneRun()
{
    Fixture f;
    QSemaphore gate;
    f.log->gate = &gate;
    f.add(at(9, 0));
    f.d.AvviaInvio();
    QTRY_VERIFY_WITH_TIMEOUT(f.log->entered.available() > 0, 5000);
    f.d.AvviaInvio(); // ignored: a run is in progress
    QVERIFY(f.d.invioInCorso());
    gate.release();
    QVERIFY(f.d.attendiFine(10'000));
    QCOMPARE(f.ends.count(), 1);
    QCOMPARE(f.log->snapshot().size(), 1);
}

void TestDispatcher::queueStaysEditableDuringDelivery()
{
    Fixture f;
    QSemaphore gate;
    f.log->gate = &gate;
    const auto first = f.add(at(9, 0), CSMS::InAttesa, "Blu", "first");
    const auto other = f.add(at(9, 30), CSMS::Disabilitato, "Blu", "other");
    const auto due1 = f.add(at(9, 31), CSMS::InAttesa, "Blu", "due 1");
    const auto due2 = f.add(at(9, 32), CSMS::InAttesa, "Blu", "due 2");
    f.d.AvviaInvio();
    QTRY_VERIFY_WITH_TIMEOUT(f.log->entered.available() > 0, 5000);
    {
        // The worker is talking to the gateway: the lock is free.
        std::unique_lock lock(f.coda.mutexCoda(), std::try_to_lock);
        QVERIFY(lock.owns_lock());
        QCOMPARE(first->stato, quint8(CSMS::InInvio));
    }
    QVERIFY(!f.coda.Rimuovi(f.coda.listaInAttesa, first)); // a message in delivery stays
    QVERIFY(f.coda.Rimuovi(f.coda.listaInAttesa, other));
    // Many at once, as a delete-all does: the run, which has them in its walk, skips them all.
    QCOMPARE(f.coda.RimuoviMolti(f.coda.listaInAttesa, {first, due1, due2}), 2);
    f.add(at(9, 45), CSMS::InAttesa, "Blu", "added meanwhile"); // due: taken in the same run
    gate.release(2);
    QVERIFY(f.d.attendiFine(10'000));
    QCOMPARE(f.sentTexts(), (QList<QByteArray>{"first", "added meanwhile"}));
    QCOMPARE(f.ends.count(), 1);
    QVERIFY(f.coda.listaInAttesa.empty());
}

void TestDispatcher::replanningAfterAnAddition()
{
    Fixture f;
    f.opzioni.SpedisciSecondoOrario = true;
    f.add(at(11, 0), CSMS::InAttesa, "Blu", "later");
    QVERIFY(!f.d.invioInCorso());
    QVERIFY(f.d.timerArmato());
    QCOMPARE(f.d.intervalloTimerMs(), 3600 * 1000);
    f.add(at(10, 30), CSMS::InAttesa, "Blu", "earlier");
    QCOMPARE(f.d.intervalloTimerMs(), 1800 * 1000); // armed for the earliest one

    f.add(at(10, 0), CSMS::InAttesa, "Blu", "now"); // due: a run starts at once
    QVERIFY(f.d.invioInCorso());
    QVERIFY(f.d.attendiFine(10'000));
    QCOMPARE(f.sentTexts(), QList<QByteArray>{"now"});
    QVERIFY(f.d.timerArmato());
    QCOMPARE(f.d.intervalloTimerMs(), 1800 * 1000);

    // The timer fires when the clock says so.
    f.clock.set(at(10, 30));
    f.d.OnTimerCoda();
    QVERIFY(f.d.attendiFine(10'000));
    QCOMPARE(f.sentTexts(), (QList<QByteArray>{"now", "earlier"}));
    QCOMPARE(f.d.intervalloTimerMs(), 1800 * 1000);
}

void TestDispatcher::waitsLongerThanOneTimerAreSteps()
{
    Fixture f;
    f.opzioni.SpedisciSecondoOrario = true;
    const qint32 due = at(10, 0) + 40 * 86400; // 40 days ahead
    f.add(due);
    QCOMPARE(qint64(f.d.intervalloTimerMs()), Dispatcher::kAttesaMassimaMs);

    f.clock.set(at(10, 0) + 2147483); // the first step has passed
    f.d.OnTimerCoda();
    QVERIFY(f.d.attendiFine(10'000));
    QVERIFY(f.sentTexts().isEmpty());
    QCOMPARE(qint64(f.d.intervalloTimerMs()), qint64(due - f.clock.now()) * 1000);

    f.clock.set(due);
    f.d.OnTimerCoda();
    QVERIFY(f.d.attendiFine(10'000));
    QCOMPARE(f.sentTexts().size(), 1);
    QVERIFY(!f.d.timerArmato());
}

void TestDispatcher::switchingScheduleOnStartsARun()
{
    Fixture f;
    f.add(at(9, 0));
    f.opzioni.SpedisciSecondoOrario = true;
    f.d.OnSpedisciSecondoOrario();
    QCOMPARE(f.button.first().first().toBool(), false);
    QVERIFY(f.d.attendiFine(10'000));
    QCOMPARE(f.sentTexts().size(), 1);
    QCOMPARE(f.button.last().first().toBool(), false); // the schedule drives the queue now

    f.opzioni.SpedisciSecondoOrario = false;
    f.d.OnSpedisciSecondoOrario();
    QCOMPARE(f.button.last().first().toBool(), true);
}

void TestDispatcher::dialUpMessages_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("listing");
    QTest::addColumn<bool>("rasOk");
    QTest::addColumn<bool>("hungUp");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("captions");
    // The sentence names what is missing on this system: no dial-up library, the manager.
    const QString notLoaded =
        QStringLiteral("Impossibile raggiungere \"NetworkManager\" sul bus di sistema.\nNon può essere "
                       "utilizzata la disconnesisone automatica");
    const QString noEntry =
        QStringLiteral("Impossibile raggiungere \"NetworkManager\" sul bus di sistema.\nNon può essere "
                       "effettuata la disconnesisone automatica");
    QTest::newRow("manager answers") << true << true << true << true << QStringList{} << QStringList{};
    QTest::newRow("no manager") << false << true << false << false << QStringList{notLoaded, notLoaded}
                                << QStringList{QStringLiteral("Errore"), QStringLiteral("Errore")};
    QTest::newRow("manager cannot list") << true << false << true << false << QStringList{noEntry}
                                         << QStringList{QStringLiteral("Brevomatrix")};
}

void TestDispatcher::dialUpMessages()
{
    QFETCH(bool, reachable);
    QFETCH(bool, listing);
    QFETCH(bool, rasOk);
    QFETCH(bool, hungUp);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, captions);
    Fixture f;
    f.line.reachable = reachable;
    f.line.answer = listing ? DialUpLine::Esito::Fatto : DialUpLine::Esito::SenzaServizio;
    QCOMPARE(f.d.ControllaRas(), rasOk);
    QCOMPARE(f.d.Disconnetti(), hungUp);
    QStringList gotCaptions;
    for (const auto& b : f.prompter.boxes())
        gotCaptions << b.caption;
    QCOMPARE(f.prompter.texts(), texts);
    QCOMPARE(gotCaptions, captions);
}

void TestDispatcher::connectionTimer()
{
    struct Online : OnlineCheck
    {
        bool up = false;
        bool connesso() override { return up; }
    } online;
    ConnectionTimer t(online);
    int checks = 0, sends = 0;
    bool asSoonAsConnected = true;
    t.avviaControlloVersione = [&] { ++checks; };
    t.inviaAppenaConnesso = [&] { return asSoonAsConnected; };
    t.inviaOra = [&] { ++sends; };
    t.avvia();
    QVERIFY(t.attivo());

    t.OnTimer(); // offline: nothing
    QCOMPARE(checks + sends, 0);
    online.up = true;
    t.OnTimer();
    t.OnTimer();
    QCOMPARE(checks, 1); // once per run
    QCOMPARE(sends, 2);  // every tick while online
    asSoonAsConnected = false;
    t.OnTimer();
    QCOMPARE(sends, 2);
    t.ferma();
    QVERIFY(!t.attivo());
}

// A connection manager that takes seconds to answer (NetworkManager hung on the bus): neither the
// connection timer's check nor the hang-up at the end of a run may wait for it on the UI thread.
// Both would otherwise deadlock here, since the answer comes only when the UI thread lets it go.
void TestDispatcher::slowManagerNeverHoldsTheWindow()
{
    struct SlowOnline : OnlineCheck
    {
        QSemaphore letGo;
        std::atomic<int> asked = 0;
        std::atomic<bool> onMainThread = false;
        bool attende() const override { return true; }
        bool connesso() override
        {
            ++asked;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            return letGo.tryAcquire(1, 10'000);
        }
    } online;
    {
        ConnectionTimer t(online);
        int sends = 0;
        t.inviaAppenaConnesso = [] { return true; };
        t.inviaOra = [&] { ++sends; };
        t.OnTimer();
        QTRY_COMPARE(online.asked.load(), 1);
        t.OnTimer(); // still waiting: this tick is skipped, not queued behind the first
        QVERIFY(t.controlloInCorso());
        QCOMPARE(sends, 0);
        online.letGo.release();
        QTRY_COMPARE(sends, 1);
        QCOMPARE(online.asked.load(), 1);
        QVERIFY(!online.onMainThread);
        // Destroyed with a check in flight: the destructor waits for it, the late answer acts on nothing.
        t.OnTimer();
        QTRY_COMPARE(online.asked.load(), 2);
        online.letGo.release();
    }

    Fixture f;
    f.opzioni.DisconnettiAuto = true;
    f.line.slow = true;
    f.line.reachable = false; // the answer, once it comes, is "not reachable": a box
    f.add(at(9, 0));
    QVERIFY(f.run());
    QTRY_COMPARE(f.line.hangUps.load(), 1);
    QVERIFY(f.d.disconnessioneInCorso());
    QTest::qWait(50);
    QVERIFY(f.ends.isEmpty()); // the run ends once the hang-up has been tried
    f.line.letGo.release();
    QTRY_COMPARE(f.ends.size(), 1);
    QVERIFY(!f.line.onMainThread);
    QCOMPARE(f.prompter.boxes().size(), 1);
    QCOMPARE(f.prompter.onMainThread, QList<bool>{true});
}

// The disk fills while a run delivers: the change cannot be written, and the store says so. The
// run's thread holds the queue lock at that moment; had it waited there for the box, which needs
// the UI thread, a UI thread that wants the lock (a command, the store's own timer) would wait for
// the run and the run for it. Here the UI thread only ever tries the lock and does not turn its
// event loop, as a blocked one would not: the lock must come free all the same.
void TestDispatcher::saveFailureInARunWaitsForNoBox()
{
    SmallDisk disk(512);
    if (!disk.available())
        QSKIP(qPrintable(disk.reason()));
    Fixture f({"Blu"}, disk.path());
    // Longer than a page, so that the journal's record of the delivery cannot fit in what is left
    // of the page its file already holds.
    f.add(at(9, 0), CSMS::InAttesa, "Blu", QByteArray(6000, 'a'));
    f.add(at(9, 1), CSMS::InAttesa, "Blu", QByteArray(6000, 'b'));
    f.coda.attivaSalvataggioContinuo(&f.prompter);
    QVERIFY(disk.fill(0));
    QSemaphore porta;
    f.log->gate = &porta;
    f.d.AvviaInvio();
    // Up to its first delivery the run needs the UI thread now and then; from there on it writes
    // the outcome under the lock. The gateway answers once the UI thread has stopped turning.
    QVERIFY(QTest::qWaitFor([&] { return f.log->entered.tryAcquire(); }, 10'000));
    porta.release(2);
    QElapsedTimer tempo, occupato;
    tempo.start();
    qint64 piuLungo = 0;
    bool preso = true;
    while (tempo.elapsed() < 3000 && piuLungo < 2000) {
        if (f.coda.mutexCoda().try_lock()) {
            f.coda.mutexCoda().unlock();
            preso = true;
        } else {
            if (preso)
                occupato.start();
            preso = false;
            piuLungo = std::max(piuLungo, occupato.elapsed());
        }
        QThread::msleep(1);
    }
    QVERIFY(f.d.attendiFine(10'000));
    QVERIFY2(piuLungo < 2000, "the run kept the queue lock while it waited for the UI thread");
    // The store's box, then the run's own as it stops; both shown by the UI thread.
    QTRY_COMPARE(f.prompter.boxes().size(), 2);
    QVERIFY2(f.prompter.texts().at(0).contains(QStringLiteral("No space left on device")),
             qPrintable(f.prompter.texts().at(0)));
    QVERIFY(f.prompter.texts().at(1).startsWith(QStringLiteral("Invio interrotto")));
    QCOMPARE(f.prompter.onMainThread, (QList<bool>{true, true}));
    QVERIFY(f.d.fermatoPerSalvataggio());
    QCOMPARE(f.log->snapshot().size(), 1); // stopped before the next message
    disk.drain();
}

BREVO_TEST_MAIN(TestDispatcher)
#include "tst_dispatcher.moc"
