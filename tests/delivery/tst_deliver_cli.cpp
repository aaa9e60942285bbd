#include "Peers.h"
#include "common/LoaderTrace.h"
#include "common/TestEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>

// brevomatrix-cli deliver: one message straight to its provider, the verdict in the exit code and
// the error report on stderr.
class TestDeliverCli : public QObject
{
    Q_OBJECT

private:
    // Passed to the tool as --dir. Both directories are declared before the peers, so they are
    // destroyed, and their contents removed, only after the peers are gone.
    QTemporaryDir m_data;
    QTemporaryDir m_peers;
    peers::FormServer m_form;
    peers::SmtpSink m_sink;

private Q_SLOTS:
    // Qt Test runs this once before the first test; a failed check here keeps the tests from
    // running at all.
    void initTestCase()
    {
        testenv::withoutProxy();
        // The form server has to be started before the settings are written, since its port goes
        // into them.
        QVERIFY(m_form.start(m_peers.path()));
        QVERIFY(m_sink.start(m_peers.path()));
        // Set in this process's own environment, which every QProcess started below inherits.
        qputenv("BREVOMATRIX_SENDMAIL", QFile::encodeName(m_sink.sendmail()));
        // Shared by the three web providers. The sections append their own lines after it, so in
        // [Chiuso] a second #port follows the first, and the "refused" row relies on the later one
        // being used.
        const QByteArray form =
            "#mode=HTTPPOST\n#address=127.0.0.1\n#port=" + QByteArray::number(m_form.port()) +
            "\n#okstring=ok-sent\nnum=<natpref><numero>\ntesto=<testo>\nfrom=<mittente>\n";
        testenv::writeFile(m_data.filePath(QStringLiteral("settings.cfg")),
                           "1.4\n[Modulo]\n" + form + "#page=ok\n[Rifiuto]\n" + form +
                               "#page=none\n[Chiuso]\n" + form +
                               "#port=" + QByteArray::number(peers::freePort()) +
                               "\n[Posta]\n#mode=MAIL\n#address=<natpref><numero>@sms.example\n");
    }

    void deliver_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("stderrHas");   // empty: stderr is empty
        QTest::addColumn<QByteArray>("formBody"); // what the form server received, if anything
        // 347 and 1234567 are joined by the template into 3471234567, while the country code 39
        // does not appear. The space becomes "+" and "à" the single Latin-1 byte E0, not the UTF-8
        // pair C3 A0.
        QTest::newRow("POST delivered") << QStringLiteral("Modulo") << 0 << QString()
                                        << QByteArray("num=3471234567&testo=ciao+citt%E0&from=Mario");
        // The form arrives complete, with the same body as above, yet the verdict is 1: the reply
        // decides, not the fact that the request got through.
        QTest::newRow("no success text")
            << QStringLiteral("Rifiuto") << 1 << QStringLiteral("messaggio non consegnato")
            << QByteArray("num=3471234567&testo=ciao+citt%E0&from=Mario");
        QTest::newRow("refused") << QStringLiteral("Chiuso") << 1
                                 << QStringLiteral("Errore: Impossibile stabilire una connessione\n")
                                 << QByteArray();
        QTest::newRow("mail") << QStringLiteral("Posta") << 0 << QString() << QByteArray();
        QTest::newRow("unknown provider")
            << QStringLiteral("Nessuno") << 1 << QStringLiteral("nessun gestore") << QByteArray();
    }
    void deliver()
    {
        QFETCH(QString, provider);
        QFETCH(int, code);
        QFETCH(QString, stderrHas);
        QFETCH(QByteArray, formBody);
        // Earlier rows and tests have already left entries in both logs, so only the growth during
        // this run counts.
        const qsizetype requests = m_form.requests().size();
        const qsizetype mails = m_sink.mails().size();
        QProcess p;
        p.start(QStringLiteral(BREVO_CLI),
                QStringList{QStringLiteral("--dir"), m_data.path(), QStringLiteral("deliver"),
                            QStringLiteral("--provider"), provider, QStringLiteral("--to"),
                            QStringLiteral("Anna,39,347,1234567"), QStringLiteral("--sender"),
                            QStringLiteral("Mario"), QStringLiteral("ciao città")});
        // False on a timeout or if the tool never started. This thread runs no event loop while it
        // waits, so the peers have to answer without it.
        QVERIFY(p.waitForFinished(30'000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), code);
        // A successful delivery must print nothing at all, so even a stray warning fails the row.
        if (stderrHas.isEmpty())
            QVERIFY2(err.isEmpty(), qPrintable(err));
        else
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        const QList<QJsonObject> seen = m_form.requests();
        // Also proves the negative: the mail, refused and unknown-provider rows must leave the
        // form server's log unchanged. When a body is expected, this check guarantees that last()
        // below exists and belongs to this run.
        QCOMPARE(seen.size(), requests + (formBody.isEmpty() ? 0 : 1));
        if (!formBody.isEmpty())
            QCOMPARE(seen.last()[u"body"].toString().toLatin1(), formBody);
        if (provider == QLatin1String("Posta")) {
            QCOMPARE(m_sink.mails().size(), mails + 1);
            QCOMPARE(m_sink.mails().last()[u"body"].toString(), QStringLiteral("ciao città"));
        }
    }

    // Several --to: one delivery each, in the order given; one that fails stops none of the others.
    void eachRecipientInOrder_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("code");
        QTest::newRow("delivered") << QStringLiteral("Modulo") << 0;
        QTest::newRow("refused") << QStringLiteral("Rifiuto") << 1;
    }
    void eachRecipientInOrder()
    {
        QFETCH(QString, provider);
        QFETCH(int, code);
        const qsizetype requests = m_form.requests().size();
        QProcess p;
        // The two recipients use the two accepted spellings, name=+number and
        // name,country,prefix,number. Both must end up as prefix plus number without the 39.
        p.start(QStringLiteral(BREVO_CLI), {QStringLiteral("--dir"), m_data.path(), QStringLiteral("deliver"),
                                            QStringLiteral("--provider"), provider, QStringLiteral("--to"),
                                            QStringLiteral("Anna=+393471234567"), QStringLiteral("--to"),
                                            QStringLiteral("Bruno,39,328,7654321"), QStringLiteral("uno")});
        QVERIFY(p.waitForFinished(30'000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), code);
        // Dropping the older entries makes index 0 the first recipient of this run; the size check
        // then protects both indexes.
        const QList<QJsonObject> seen = m_form.requests().mid(requests);
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0][u"body"].toString().startsWith(u"num=3471234567&"));
        QVERIFY(seen[1][u"body"].toString().startsWith(u"num=3287654321&"));
        // Bruno's name in the report shows that he was still tried after Anna's delivery had
        // failed.
        if (code != 0)
            QVERIFY2(err.contains(u"messaggio a Anna non consegnato") &&
                         err.contains(u"messaggio a Bruno non consegnato"),
                     qPrintable(err));
    }

    // A subject that leaves no room for text: refused, not "delivered" with nothing sent.
    void noRoomForText()
    {
        // "Avviso: " is 8 characters long with its trailing space, so --max 8 leaves 0 for "ciao".
        const qsizetype requests = m_form.requests().size();
        QProcess p;
        p.start(QStringLiteral(BREVO_CLI),
                {QStringLiteral("--dir"), m_data.path(), QStringLiteral("deliver"),
                 QStringLiteral("--provider"), QStringLiteral("Modulo"), QStringLiteral("--subject"),
                 QStringLiteral("Avviso: "), QStringLiteral("--max"), QStringLiteral("8"),
                 QStringLiteral("ciao")});
        QVERIFY(p.waitForFinished(30'000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(!p.readAllStandardError().isEmpty());
        QCOMPARE(m_form.requests().size(), requests);
    }

    // --silent keeps the box away; the verdict and the exit code stay.
    void silent()
    {
        QProcess p;
        p.start(QStringLiteral(BREVO_CLI), {QStringLiteral("--dir"), m_data.path(), QStringLiteral("deliver"),
                                            QStringLiteral("--provider"), QStringLiteral("Chiuso"),
                                            QStringLiteral("--silent"), QStringLiteral("ciao")});
        QVERIFY(p.waitForFinished(30'000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The same provider without --silent prints "Errore: ..." in the "refused" row above.
        // Other text on stderr is still allowed here.
        QVERIFY2(!err.contains(u"Errore"), qPrintable(err));
    }

    // libcurl, and the libraries behind it, are mapped only by a command that reaches a web
    // gateway, and then opened by the tool itself, not by the loader at start; the keyring's module
    // (QtKeychain, QtDBus) and the channel's (QtNetwork) only where a stored password is wanted or
    // messages are handed to the running program, never here.
    void mapsOnlyWhatTheCommandUses_data()
    {
        QTest::addColumn<QStringList>("args");
        // Libraries the command must open itself; every other name in the test's fixed list must
        // stay unmapped.
        QTest::addColumn<QByteArrayList>("opened");
        const QString to = QStringLiteral("--to");
        const QString anna = QStringLiteral("Anna,39,347,1234567");
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QByteArrayList{};
        QTest::newRow("phonebook list")
            << QStringList{QStringLiteral("phonebook"), QStringLiteral("list")} << QByteArrayList{};
        QTest::newRow("queue load-check")
            << QStringList{QStringLiteral("queue"), QStringLiteral("load-check")} << QByteArrayList{};
        QTest::newRow("queue list") << QStringList{QStringLiteral("queue"), QStringLiteral("list")}
                                    << QByteArrayList{};
        QTest::newRow("providers") << QStringList{QStringLiteral("providers")} << QByteArrayList{};
        QTest::newRow("deliver by mail") << QStringList{QStringLiteral("deliver"),
                                                        QStringLiteral("--provider"),
                                                        QStringLiteral("Posta"),
                                                        to,
                                                        anna,
                                                        QStringLiteral("ciao")}
                                         << QByteArrayList{};
        QTest::newRow("deliver by HTTP POST") << QStringList{QStringLiteral("deliver"),
                                                             QStringLiteral("--provider"),
                                                             QStringLiteral("Modulo"),
                                                             to,
                                                             anna,
                                                             QStringLiteral("ciao")}
                                              << QByteArrayList{"libcurl.so.4"};
    }
    void mapsOnlyWhatTheCommandUses()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArrayList, opened);
        const LoaderTrace trace = LoaderTrace::run(
            QStringLiteral(BREVO_CLI), QStringList{QStringLiteral("--dir"), m_data.path()} + args);
        // Each row has to succeed, because a command that stopped early could pass the "not
        // mapped" checks without having done its work.
        QCOMPARE(trace.code, 0);
        QVERIFY(trace.traced());
        // Only these names are checked. A library added to a row's "opened" column has no effect
        // unless it is listed here too.
        for (const QByteArray& file :
             {QByteArray("libcurl.so.4"), QByteArray("brevomatrix-keyring.so"),
              QByteArray("libqt6keychain.so.1"), QByteArray("brevomatrix-channel.so"),
              QByteArray("libQt6Network.so.6"), QByteArray("libQt6DBus.so.6")}) {
            // The expected case asks for more than presence: the file must have been opened by the
            // tool, whereas the other case rejects it however it came to be mapped.
            if (opened.contains(file))
                QVERIFY2(trace.opened(file), trace.about(file).constData());
            else
                QVERIFY2(!trace.mapped(file), trace.about(file).constData());
        }
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the .moc include has to follow its definition.
BREVO_TEST_MAIN(TestDeliverCli)
#include "tst_deliver_cli.moc"
