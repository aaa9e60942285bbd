// Writes the seed corpora of fuzz_archives, fuzz_registry and fuzz_journal with the program's own
// writers:   fuzz_seeds OUTDIR   ->  OUTDIR/archives/*, OUTDIR/registry/*, OUTDIR/journal/*
// Each seed is small and shows one form the readers must know: every record version, every string
// length form, the 16-bit character form, both phone-book versions, every value kind of the
// registry, sealed and clear-text passwords.
#include "FuzzKey.h"
#include "providers/CredentialSeal.h"
#include "records/CListaSMS.h"
#include "records/CRubrica.h"
#include "records/QueueJournal.h"
#include "records/Registry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Builds small inputs in the formats the fuzz targets read and saves each under a fixed name, so a
// second run replaces the first. Archive seeds are composed in memory through ArchiveWriter,
// registry seeds are written straight to their INI files by Registry, and journal seeds are
// encoded records strung together. main creates the three folders, then runs the three builders in
// turn; the first failure ends the run and leaves the seeds already saved in place.
bool save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The target's first byte picks the file: 0 a queue file, 1 a phone book.
QByteArray archive(char kind, const std::function<void(ArchiveWriter&)>& fill)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    {
        // The writer lives in a block of its own, so it has flushed and is gone before the
        // buffer's bytes are taken below.
        ArchiveWriter out(b);
        fill(out);
        (void)out.flush();
    }
    // Adding a char to a QByteArray puts that byte in front, even when it is 0; the archive proper
    // starts at the second byte.
    return kind + b.data();
}

Cellulare contact(const char* nome, const char* descrizione)
{
    Cellulare c;
    c.nome = nome;
    c.descrizione = descrizione;
    c.prefissoInt = "39";
    c.prefissoOp = "347";
    c.numero = "1234567";
    return c;
}

// The fields all three record versions share; the writer itself only writes version 3.
void oldRecord(ArchiveWriter& out, quint32 version, const Cellulare& to, quint32 contactVersion)
{
    // The fields go out without names or tags, so their order here is the format itself and must
    // not change.
    out.writeU32(version);
    to.Serialize(out, contactVersion);
    out.writeString("Blu");
    out.writeString(version == 1 ? "" : "Ciao");
    // The C++ escape stores a single backslash, the separator that divides a text into parts.
    out.writeString("A domani\\seconda parte");
    out.writeI32(160);
    out.writeU8(version == 1 ? 0 : 2);
    out.writeU32(version == 1 ? 7 : 2);
    // Only version 2 goes on with these three strings; a version 1 record ends with the number
    // above.
    if (version == 2) {
        out.writeString("Mario");
        out.writeString("pw");
        out.writeString("login");
    }
}

// Writes the 16-bit string form: the byte 0xFF, the mark 0xFFFE, a one-byte length, then the
// characters. The length counts UTF-16 units, not bytes: "perché" gives 6 and takes 1 + 2 + 1 + 12
// = 16 bytes. Texts must stay below 255 units, because the length has just one byte and 0xFF there
// is itself an escape.
void wideString(ArchiveWriter& out, QStringView text)
{
    out.writeU8(0xFF);
    out.writeU16(0xFFFE);
    out.writeU8(quint8(text.size()));
    for (QChar c : text)
        out.writeU16(c.unicode());
}

bool archives(const QString& dir)
{
    CSMS m;
    m.orario = 946684800;
    m.destinatario = contact("Anna", "amica");
    m.provider = "Blu";
    m.argomento = "Ciao";
    m.testo = "Un testo di prova";
    m.nomeMittente = "Mario";
    m.login = "mario";
    // Both variants are copied once the common fields are set, so they differ from the first
    // message only in what is assigned below.
    CSMS inInvio = m;
    inInvio.stato = CSMS::InInvio;
    inInvio.spezzaSuSpazi = false;
    inInvio.caratteriMax = -1;
    CSMS spedito = m;
    spedito.stato = CSMS::Spedito;
    spedito.testo = QByteArray(300, 'x'); // the three-byte length form

    CListaSMS three{m, inInvio, spedito};
    // Returns a function that writes the count and then the contacts, all in one version; it keeps
    // its own copy of the list.
    const auto rubrica = [](quint32 version, const QList<Cellulare>& contacts) {
        return [version, contacts](ArchiveWriter& out) {
            out.writeCount(quint32(contacts.size()));
            for (const Cellulare& c : contacts)
                c.Serialize(out, version);
        };
    };
    const struct
    {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"queue-empty", archive(0, [](ArchiveWriter& out) { out.writeCount(0); })},
        {"queue-three", archive(0, [&](ArchiveWriter& out) { three.Serialize(out); })},
        {"queue-old-versions", archive(0,
                                       [](ArchiveWriter& out) {
                                           // The count must equal the number of records that
                                           // follow, here one of each old version.
                                           out.writeCount(2);
                                           oldRecord(out, 1, contact("Bruno", ""), 1);
                                           oldRecord(out, 2, contact("Carla", "zia"), 2);
                                       })},
        {"queue-wide-text", archive(0,
                                    [&](ArchiveWriter& out) {
                                        out.writeCount(1);
                                        // This version 3 record is spelled out field by field so
                                        // that the subject alone takes the 16-bit form.
                                        out.writeU32(3);
                                        m.destinatario.Serialize(out, 2);
                                        out.writeString("Blu");
                                        wideString(out, u"perché");
                                        out.writeString("t");
                                        out.writeI32(160);
                                        out.writeU8(1);
                                        out.writeU32(3);
                                        // Sender name, password and login, in the places where
                                        // oldRecord writes them for version 2; the time after them
                                        // is what version 3 adds.
                                        for (int i = 0; i < 3; ++i)
                                            out.writeString("");
                                        out.writeTime(0);
                                    })},
        {"book-empty", archive(1, rubrica(2, {}))},
        {"book-v2", archive(1, rubrica(2, {contact("Anna", ""), contact("Mario", "collega")}))},
        {"book-v1", archive(1, rubrica(1, {contact("Anna", ""), contact("Zeno", "")}))},
        {"book-mixed", archive(1,
                               [](ArchiveWriter& out) {
                                   // Nothing but the count precedes the contacts, so a reader
                                   // cannot settle on one version for the whole book.
                                   out.writeCount(2);
                                   contact("Uno", "").Serialize(out, 1);
                                   contact("Due", "d").Serialize(out, 2);
                               })},
    };
    for (const auto& s : seeds) {
        if (!save(QDir(dir).filePath(QString::fromLatin1(s.name)), s.bytes))
            return false;
    }
    return true;
}

bool registry(const QString& dir)
{
    QTemporaryDir work;
    const QString keyPath = work.filePath(QStringLiteral("secret.key"));
    // The registry target gets its key from the same function; a password sealed here opens there
    // only if both keys are equal.
    if (!fuzzkey::write(keyPath))
        return false;
    const CredentialSeal protezione(keyPath);
    // The closing backslash lets a provider's name be appended directly to form its key.
    const QByteArray prefs = "Software\\Brevomatrix\\Preferenze\\";
    const QByteArray passwords = "Software\\Brevomatrix\\Passwords\\";

    const auto sealed = [&](const char* password) { return protezione.proteggi(password).value_or(""); };
    const struct
    {
        const char* name;
        std::function<bool(Registry&)> fill;
    } seeds[] = {
        {"preferences.ini",
         [&](Registry& r) {
             // The chain stops at the first failed write. The subject mixes a Windows-1252
             // accented letter with quotes and a semicolon, which INI text cannot hold bare.
             return r.setDword(prefs, "opzioni", 0x501C) && r.setDword(prefs, "StripOpz", 0x15) &&
                    r.setString(prefs, "provider", "Blu") && r.setString(prefs, "mittente_nome", "Mario") &&
                    r.setString(prefs, "argomento", "perch\xe9 \"no\"; ok") && r.setDword(prefs, "hm", 7);
         }},
        {"passwords.ini",
         [&](Registry& r) {
             // The value's name is the login and its data the password. Rosso has both empty, yet
             // its password is still sealed; Vecchio keeps a plain string.
             return r.setBinary(passwords + "Blu", "mario", sealed("segreta")) &&
                    r.setBinary(passwords + "Rosso", "", sealed("")) &&
                    r.setString(passwords + "Vecchio", "anna", "in chiaro");
         }},
        {"odd-names.ini",
         [&](Registry& r) {
             // These names hold characters special to paths or INI files. The explicit length 3
             // matters: without it the bytes would end at the leading NUL.
             return r.setString("K\\a/b", "us/er\\x", "1") && r.setString("K\\50%", "@", "2") &&
                    r.setBinary("K\\.punto", ".", QByteArray("\x00\x01\xff", 3)) && r.createKey("K\\vuota");
         }},
    };
    for (const auto& s : seeds) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(s.name));
        // Without this, values from an earlier run could remain beside the new ones.
        QFile::remove(path);
        Registry r(path);
        if (!s.fill(r))
            return false;
    }
    return true;
}

} // namespace

// fuzz_journal: a first byte (3 pending and 2 sent messages in the files it names), then a
// journal of every kind of record, naming those messages and new ones.
bool journal(const QString& dir)
{
    quint32 seq = 0;
    // Each call takes the next sequence number, starting from 0, so records must be created in the
    // order they are appended.
    const auto voce = [&seq](QueueJournal::Tipo tipo, quint64 id) {
        QueueJournal::Voce v;
        v.tipo = tipo;
        v.id = id;
        v.seq = seq++;
        return v;
    };
    QueueJournal::Voce inizio = voce(QueueJournal::Inizio, 0);
    // An interval is a first number and a count: messages 0 to 2 are pending, 3 and 4 sent.
    inizio.idPending = {QueueJournal::Intervallo{0, 3}};
    inizio.idSent = {QueueJournal::Intervallo{3, 2}};
    // 3 | (2 << 3) is 19; the target gets 3 back from the low three bits and 2 from the next
    // three.
    QByteArray all = QByteArray(1, char(3 | (2 << 3))) + QueueJournal::codifica(inizio);
    // Number 5 is the first one free after 0 to 4; later records name this new message too.
    QueueJournal::Voce add = voce(QueueJournal::Aggiunta, 5);
    add.prima = 1;
    add.messaggio.testo = "nuovo";
    all += QueueJournal::codifica(add);
    QueueJournal::Voce sent = voce(QueueJournal::Spedizione, 0);
    sent.messaggio.stato = CSMS::Spedito;
    all += QueueJournal::codifica(sent);
    QueueJournal::Voce part = voce(QueueJournal::Parte, 5);
    part.k = 1;
    part.n = 2;
    all += QueueJournal::codifica(part);
    QueueJournal::Voce replaced = voce(QueueJournal::Sostituzione, 2);
    replaced.messaggio.stato = CSMS::Fallito;
    all += QueueJournal::codifica(replaced);
    all += QueueJournal::codifica(voce(QueueJournal::Rimozione, 3));
    QueueJournal::Voce many = voce(QueueJournal::Rimozioni, 0);
    // 4 is a sent message, while 9 was never introduced, so the removal of an unknown number is
    // covered.
    many.ids = {4, 9};
    all += QueueJournal::codifica(many);
    QueueJournal::Voce states = voce(QueueJournal::Stati, 0);
    states.stati = {{1, CSMS::Disabilitato}, {5, CSMS::InAttesa}};
    all += QueueJournal::codifica(states);
    QueueJournal::Voce checkpoint = voce(QueueJournal::Checkpoint, 0);
    checkpoint.punto = 3;
    all += QueueJournal::codifica(checkpoint);
    // The second seed reuses the count byte and the start record, giving a journal with nothing to
    // apply.
    return save(QDir(dir).filePath(QStringLiteral("every-kind")), all) &&
           save(QDir(dir).filePath(QStringLiteral("start-only")),
                all.left(1) + QueueJournal::codifica(inizio));
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString a = out.filePath(QStringLiteral("archives"));
    const QString r = out.filePath(QStringLiteral("registry"));
    const QString j = out.filePath(QStringLiteral("journal"));
    // The folders come first because opening a file does not create its folder; mkpath also
    // succeeds when the folder already exists.
    if (!QDir().mkpath(a) || !QDir().mkpath(r) || !QDir().mkpath(j) || !archives(a) || !registry(r) ||
        !journal(j)) {
        std::fprintf(stderr, "fuzz_seeds: could not write the seeds\n");
        return 1;
    }
    return 0;
}
