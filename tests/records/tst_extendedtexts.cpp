#include "common/RecordingPrompter.h"
#include "common/TestEnvironment.h"
#include "records/Codec.h"
#include "records/ExtendedTexts.h"
#include "records/QueueStore.h"
#include "records/QueueWriter.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

CSMS message(const QString& text, const QByteArray& numero = "1234567")
{
    CSMS m;
    m.orario = 1000;
    m.provider = "Rete";
    m.destinatario.numero = numero;
    m.caratteriMax = 160;
    m.testo = codec::toWin1252(text);
    if (m.testo != text.toLatin1() || text.contains(u'€'))
        m.testoEsteso = text;
    return m;
}

const QString kEmoji = QString::fromUcs4(U"ciao 😀 Привет");
const QString kAltra = QString::fromUcs4(U"ciao 🙂 Привет"); // the same Windows-1252 form

} // namespace

// The characters of queued texts that Windows-1252 cannot hold, kept beside the queue files.
class TestTestiEstesi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Queued while the journal runs and then killed (the store dropped without a rewrite): the
    // next load has every character, for each of two messages alike in every other field.
    void aKilledRunKeepsThem()
    {
        QTemporaryDir dir;
        RecordingPrompter prompter;
        {
            QueueStore store(dir.path());
            QVERIFY(store.CaricaCode(prompter).damaged() == false);
            store.attivaSalvataggioContinuo(&prompter);
            CSMS a = message(kEmoji);
            CSMS b = message(kAltra);
            CSMS plain = message(QStringLiteral("solo latino è"));
            store.AggiungiMessaggio(a);
            store.AggiungiMessaggio(b);
            store.AggiungiMessaggio(plain);
            QVERIFY(QFile::exists(store.testiEstesiPath()));
        }
        QueueStore again(dir.path());
        (void)again.CaricaCode(prompter);
        QCOMPARE(again.listaInAttesa.size(), size_t(3));
        auto it = again.listaInAttesa.begin();
        QCOMPARE(it->testoEsteso, kEmoji);
        QCOMPARE((++it)->testoEsteso, kAltra);
        QVERIFY((++it)->testoEsteso.isEmpty());
        QVERIFY(prompter.boxes().isEmpty());
    }

    // Saved, moved to the sent list, saved again: the text follows its message; a message that an
    // older program changed (it knew only the record) is that record, never the old characters.
    void followsItsMessageOnly()
    {
        QTemporaryDir dir;
        RecordingPrompter prompter;
        {
            QueueStore store(dir.path());
            (void)store.CaricaCode(prompter);
            CSMS a = message(kEmoji);
            CSMS b = message(kEmoji, "7654321");
            store.AggiungiMessaggio(a);
            store.AggiungiMessaggio(b);
            store.SpostaInSpediti(store.listaInAttesa.begin(), prompter);
            QVERIFY(store.SalvaCode(prompter));
        }
        // An older program rewrites the pending file with the text changed.
        CListaSMS pending;
        const QString path = QDir(dir.path()).filePath(QueueStore::kFilePending);
        QVERIFY(QueueStore::leggiFile(path, pending).has_value());
        QCOMPARE(pending.size(), size_t(1));
        pending.front().testo.replace("ciao", "ciao!");
        testenv::writeFile(path, queueWriter::serializza(pending));

        QueueStore again(dir.path());
        (void)again.CaricaCode(prompter);
        QCOMPARE(again.listaSpediti.size(), size_t(1));
        QCOMPARE(again.listaSpediti.front().testoEsteso, kEmoji);
        QCOMPARE(again.listaInAttesa.size(), size_t(1));
        QVERIFY(again.listaInAttesa.front().testoEsteso.isEmpty());
        QVERIFY(again.listaInAttesa.front().testo.startsWith("ciao! ?"));
        QVERIFY(prompter.boxes().isEmpty());
    }

    // No such text ever: no file at all. Damaged bytes give no text, and nothing else changes.
    void onlyWhenNeeded()
    {
        QTemporaryDir dir;
        RecordingPrompter prompter;
        QueueStore store(dir.path());
        (void)store.CaricaCode(prompter);
        CSMS m = message(QStringLiteral("è tutto latino €"));
        m.testoEsteso.clear();
        store.AggiungiMessaggio(m);
        QVERIFY(store.SalvaCode(prompter));
        QVERIFY(!QFile::exists(store.testiEstesiPath()));

        CListaSMS lista;
        lista.push_back(message(kEmoji));
        const CListaSMS* liste[] = {&lista};
        QByteArray bytes = extendedTexts::serializza(liste);
        lista.front().testoEsteso.clear();
        CListaSMS* scrivibili[] = {&lista};
        extendedTexts::applica(bytes.left(bytes.size() - 3), scrivibili);
        QVERIFY(lista.front().testoEsteso.isEmpty());
        extendedTexts::applica(bytes, scrivibili);
        QCOMPARE(lista.front().testoEsteso, kEmoji);
    }
};

BREVO_TEST_MAIN(TestTestiEstesi)
#include "tst_extendedtexts.moc"
