#pragma once

#include "records/CSMS.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

// The local socket of the program running on a data folder, as both ends speak it: a second start
// asks the running program to come to the front (SingleInstance), and the command-line tool hands it
// messages to queue while the program holds the folder.
//
// Only a process of the same user is spoken to, whichever end it is: the program drops a peer of
// another user, and the tool refuses a listener of another user (a socket name squatted in the
// shared temporary folder would otherwise receive the messages).
namespace instanceChannel {

// The socket's name: the user and the folder's canonical path.
QString nome(const QString& cartellaDati);

// The user of the process at the other end of a connected local socket; none when unknown.
std::optional<uid_t> utentePari(qintptr descrittore);
inline bool stessoUtente(qintptr descrittore)
{
    return utentePari(descrittore) == ::getuid();
}

// "AccodaMessaggi SCADENZA LUNGHEZZA\n" and LUNGHEZZA bytes: the messages as a queue file holds
// them (count, then the records). SCADENZA is the moment, in milliseconds of the system's
// monotonic clock (the same for every process of the machine), after which the sender no longer
// waits: a program that gets to the request later queues nothing, so that a sender that gave up
// and is run again cannot have its messages queued twice.
inline const QByteArray kAccoda = QByteArrayLiteral("AccodaMessaggi");
// The program's answers, one line each.
inline const QByteArray kAccodati = QByteArrayLiteral("accodati");   // + " N"
inline const QByteArray kNonPronto = QByteArrayLiteral("nonpronto"); // starting or ending: ask again
inline const QByteArray kScaduto = QByteArrayLiteral("scaduto");
inline const QByteArray kErrore = QByteArrayLiteral("errore"); // + " TEXT" (UTF-8)
// The most the messages of one request may take.
constexpr qint64 kMassimo = 16 * 1024 * 1024;

qint64 adessoMs(); // the monotonic clock

QByteArray richiestaAccoda(const std::vector<CSMS>& messaggi, qint64 scadenzaMs);
// The first line of a request to queue: its deadline and the length of what follows; none when
// the line is not one.
struct Testata
{
    qint64 scadenzaMs = 0;
    qint64 lunghezza = 0;
};
std::optional<Testata> leggiTestata(QByteArrayView riga);
// The messages of a request; none when the bytes are not a whole list of records.
std::optional<std::vector<CSMS>> leggiMessaggi(const QByteArray& bytes);

// The tool's end: hands the messages to the program running on the folder and waits for its answer
// at most attesaMs (and a few seconds more for an answer on its way). The work is done in the module
// brevomatrix-channel.so (InstanceClient.cpp), opened by the first call; a module that cannot be
// loaded is a refusal, with the reason.
struct Consegna
{
    enum Esito
    {
        Accodati,        // queued, all of them
        NessunProgramma, // nothing listens: the folder is held by someone else
        Rifiutati,       // the program said no (errore says why): nothing queued
        SenzaRisposta,   // no answer in time: nothing queued
    };
    Esito esito = NessunProgramma;
    QString errore;
};
Consegna consegna(const QString& cartellaDati, const std::vector<CSMS>& messaggi, int attesaMs = 10'000);

} // namespace instanceChannel
