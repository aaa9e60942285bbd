#include "Peers.h"
#include "common/TestEnvironment.h"
#include "delivery/SendmailTransport.h"
#include "providers/CMailProvider.h"
#include "records/CSMS.h"

#include <QJsonArray>
#include <QTemporaryDir>

// The mail sender through a real mail program: msmtp as sendmail, delivering to aiosmtpd.
class TestMailSend : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    static CSMS message(const QByteArray& text, const QByteArray& subject = "Avviso")
    {
        CSMS m;
        m.destinatario.nome = "Anna";
        m.destinatario.prefissoInt = "39";
        m.destinatario.prefissoOp = "347";
        m.destinatario.numero = "1234567";
        m.testo = text;
        m.argomento = subject;
        m.caratteriMax = 160;
        m.spezzaSuSpazi = false;
        m.eliminaSpaziIniziali = false;
        m.nomeMittente = "Mario";
        return m;
    }

    static CMailProvider provider(const QByteArray& address = "<natpref><numero>@sms.example")
    {
        CMailProvider p;
        p.name = "Posta";
        p.address = address;
        return p;
    }

    // A sink of its own for one test, and the mail program installed for it.
    struct Setup
    {
        QTemporaryDir dir;
        peers::SmtpSink sink;
        bool start(const QList<int>& reject = {})
        {
            if (!sink.start(dir.path(), reject))
                return false;
            qputenv(SendmailTransport::kEnvironment, QFile::encodeName(sink.sendmail()));
            setMailTransport(std::make_shared<SendmailTransport>());
            return true;
        }
        ~Setup()
        {
            setMailTransport(nullptr);
            qunsetenv(SendmailTransport::kEnvironment);
        }
    };

private Q_SLOTS:
    // A 300-character message becomes two mails of 160 and 140 characters, each with the subject,
    // the single rendered recipient and the program as originator.
    void twoMails()
    {
        Setup s;
        QVERIFY(s.start());
        QByteArray text;
        for (int i = 0; i < 300; ++i)
            text += char('a' + i % 26);
        CMailProvider p = provider();
        CSMS m = message(text);
        QCOMPARE(p.Connect(), 1);
        QCOMPARE(p.Send(m, false, false), 1);
        const QList<QJsonObject> mails = s.sink.mails();
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails[0][u"body"].toString().toLatin1(), text.left(160));
        QCOMPARE(mails[1][u"body"].toString().toLatin1(), text.mid(160));
        for (const QJsonObject& mail : mails) {
            QCOMPARE(mail[u"subject"].toString(), QStringLiteral("Avviso"));
            QCOMPARE(mail[u"to"].toString(), QStringLiteral("3471234567@sms.example"));
            QCOMPARE(mail[u"rcpt_tos"].toArray(), QJsonArray{QStringLiteral("3471234567@sms.example")});
            QCOMPARE(mail[u"from"].toString(), QStringLiteral("\"BREVOMATRIX\" <" BREVO_CONTACT_ADDRESS ">"));
            QVERIFY(mail[u"content_type"].toString().contains(u"charset=windows-1252"));
        }
    }

    // Texts arrive byte for byte: accented letters, line breaks, trailing blanks, "=" and a line
    // that is a single dot; a long accented subject numbered per part.
    void textsArriveExactly()
    {
        Setup s;
        QVERIFY(s.start());
        const QByteArray text = "Citt\xE0 \xE8 bella  \r\n.\r\na=b =3D\xFF\x80\tfine \\seconda parte";
        CMailProvider p = provider();
        CSMS m = message(
            text, "<subsms>/<nofsms> Perch\xE9 non vieni alla festa di stasera in piazza? Ci siamo tutti");
        QCOMPARE(p.Send(m, false, false), 1);
        const QList<QJsonObject> mails = s.sink.mails();
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails[0][u"body"].toString().toLatin1(),
                 QByteArray("Citt\xE0 \xE8 bella  \r\n.\r\na=b =3D\xFF\x80\tfine "));
        QCOMPARE(mails[1][u"body"].toString().toLatin1(), QByteArray("seconda parte"));
        QCOMPARE(mails[0][u"subject"].toString().toLatin1(),
                 QByteArray("1/2 Perch\xE9 non vieni alla festa di stasera in piazza? Ci siamo tutti"));
        QCOMPARE(mails[1][u"subject"].toString().toLatin1().left(4), QByteArray("2/2 "));
    }

    // Neither the subject nor the rendered address can add a header or a recipient.
    void noInjection_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<bool>("sent");
        QTest::newRow("header in subject")
            << QByteArray("<numero>@sms.example")
            << QByteArray("Ciao\r\nBcc: spia@example\nCc: altro@example") << true;
        QTest::newRow("header in address")
            << QByteArray("<numero>@sms.example\r\nBcc: spia@example") << QByteArray("Ciao") << false;
        QTest::newRow("second recipient")
            << QByteArray("<numero>@sms.example,spia@example") << QByteArray("Ciao") << false;
        QTest::newRow("named recipient") << QByteArray("Spia <spia@example>") << QByteArray("Ciao") << false;
        QTest::newRow("option-like address")
            << QByteArray("-oQ/tmp/x@sms.example") << QByteArray("Ciao") << true;
    }
    void noInjection()
    {
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, subject);
        QFETCH(bool, sent);
        Setup s;
        QVERIFY(s.start());
        CMailProvider p = provider(address);
        CSMS m = message("testo", subject);
        QCOMPARE(p.Send(m, false, false), int(sent));
        const QList<QJsonObject> mails = s.sink.mails();
        QCOMPARE(mails.size(), int(sent));
        if (!sent)
            return;
        QCOMPARE(mails[0][u"rcpt_tos"].toArray().size(), 1);
        QVERIFY(!mails[0][u"rcpt_tos"].toArray().at(0).toString().contains(u"spia"));
        const QString headers = mails[0][u"headers"].toString();
        QVERIFY2(!headers.contains(u"\r\nBcc:") && !headers.contains(u"\r\nCc:"), qPrintable(headers));
    }

    // The server refuses the second mail: the first is out, Send fails, nothing after it is sent.
    void secondMailRefused()
    {
        Setup s;
        QVERIFY(s.start({2}));
        CMailProvider p = provider();
        CSMS m = message("uno\\due\\tre");
        QCOMPARE(p.Send(m, false, false), 0);
        const QList<QJsonObject> mails = s.sink.mails();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0][u"body"].toString(), QStringLiteral("uno"));
    }

    // Without a mail program nothing is tried; an empty text needs no mail at all.
    void withoutProgram()
    {
        CMailProvider p = provider();
        CSMS m = message("ciao");
        setMailTransport(nullptr);
        QCOMPARE(p.Connect(), 0);
        QCOMPARE(p.Send(m, false, false), 0);

        const QString notExecutable = m_dir.filePath(QStringLiteral("sendmail.txt"));
        testenv::writeFile(notExecutable, "#!/bin/sh\nexit 0\n");
        for (const QString& program :
             {m_dir.filePath(QStringLiteral("missing")), notExecutable, m_dir.path()}) {
            qputenv(SendmailTransport::kEnvironment, QFile::encodeName(program));
            setMailTransport(std::make_shared<SendmailTransport>());
            QCOMPARE(p.Connect(), 0);
            QCOMPARE(p.Send(m, false, false), 0);
        }

        // A program that fails is a failed mail.
        const QString failing = m_dir.filePath(QStringLiteral("failing"));
        testenv::writeFile(failing, "#!/bin/sh\ncat >/dev/null\nexit 75\n");
        QFile::setPermissions(failing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(SendmailTransport::kEnvironment, QFile::encodeName(failing));
        setMailTransport(std::make_shared<SendmailTransport>());
        QCOMPARE(p.Connect(), 1);
        QCOMPARE(p.Send(m, false, false), 0);
        CSMS empty = message("");
        QCOMPARE(p.Send(empty, false, false), 1);
        setMailTransport(nullptr);
        qunsetenv(SendmailTransport::kEnvironment);
    }

    // Which program is run: the environment first, then the configured path, then the default.
    void programChoice()
    {
        qunsetenv(SendmailTransport::kEnvironment);
        QCOMPARE(SendmailTransport().program(), QStringLiteral("/usr/sbin/sendmail"));
        QCOMPARE(SendmailTransport(QStringLiteral("/opt/mail/sendmail")).program(),
                 QStringLiteral("/opt/mail/sendmail"));
        qputenv(SendmailTransport::kEnvironment, "/usr/local/bin/fake");
        QCOMPARE(SendmailTransport(QStringLiteral("/opt/mail/sendmail")).program(),
                 QStringLiteral("/usr/local/bin/fake"));
        qunsetenv(SendmailTransport::kEnvironment);
    }
};

BREVO_TEST_MAIN(TestMailSend)
#include "tst_mailsend.moc"
