#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CSMS;

// Where one SMS of a text lies: positions of its first and last character (inclusive).
struct PartRange
{
    int start = 0;
    int end = -1;

    friend bool operator==(const PartRange&, const PartRange&) = default;
};

class Prompter;

// One gateway as settings.cfg describes it. The base class is a provider that can do nothing: every
// operation answers 0. Providers are copied (Clone) for every use and keep no state between calls.
class CProvider
{
public:
    CProvider() = default;
    CProvider(const CProvider&) = default;
    CProvider& operator=(const CProvider&) = default;
    virtual ~CProvider() = default;

    int charsMode = 1;       // 2: fold the accented letters of the text before encoding it
    bool needsLogin = false; // a field uses the login or the password
    QByteArray name;
    int chars = 120; // characters of one SMS, subject included

    // Why the last Send of this copy failed, a sentence for the user; empty after a success. The
    // dispatcher hands it on with the outcome, so that "failed" never comes without a reason.
    QString motivoFallimento;
    // What kind of failure that was: only a transport fault (the gateway could not be reached, the
    // connection broke, no answer in time, a 5xx status) may go better on a later try; a gateway
    // that answered and refused the part would refuse it again.
    enum class TipoFallimento
    {
        Nessuno,
        Trasporto,
        Rifiuto,
        Limite, // primaDellaParte held the part back: nothing was sent for it
    };
    TipoFallimento tipoFallimento = TipoFallimento::Nessuno;

    // The gateway's own limits and patience (#maxperminute, #maxperday, #retry; 0 = none): parts a
    // minute and a day, and how many times a message that failed in transport is tried again.
    int maxPerMinuto = 0;
    int maxAlGiorno = 0;
    int riprova = 0;

    // A message taken up again after the program was killed in the middle of it: the parts before
    // primaParte went through then and are not sent again, as long as the message still cuts into
    // partiAttese parts (the numbering and the count are those of the whole message).
    int primaParte = 1;
    int partiAttese = 0;
    // Told after each part that went through (k of n), before the next one is tried.
    std::function<void(int k, int n)> parteConsegnata;
    // Asked before each part goes out; false holds it back (a limit of the gateway is reached) and
    // ends the message there, as not sent, with the reason it gives.
    std::function<bool(QString& motivo)> primaDellaParte;
    // Where a sender's error boxes go (not owned: whoever hands it over keeps it alive through
    // Send); none: they are written to the log. The dispatcher gives its own, which shows them on
    // its thread whichever thread delivers.
    Prompter* prompter = nullptr;

    // Part k (1-based) of the message from start on; start and end as CSMS::NextPart leaves them.
    // Returns the part's length, 0 when there is none.
    virtual int GetPart(int& start, int& end, const CSMS& message, int k) const;
    virtual int CountParts(const CSMS& message) const;
    // Delivers every part; non-zero when all went through.
    virtual int Send(CSMS& message, bool silent, bool debug);
    virtual int Disconnect();
    virtual int Connect(); // non-zero when a session is open afterwards
    virtual std::unique_ptr<CProvider> Clone() const;
    virtual int GetMode() const; // 0 none, 1 HTTP GET, 2 mail, 3 HTTP POST

    // Every part of the message in one go, exactly the ranges that GetPart gives for k = 1, 2, ...
    // (start = previous end + 1, stopping at the end of the text or at the first empty part).
    // This default asks GetPart part by part; the gateways answer in one linear pass, because the
    // composition page and the desktop bar ask for this on every keystroke.
    virtual std::vector<PartRange> AllParts(const CSMS& message) const;

    // The part-by-part rule itself, for any provider.
    std::vector<PartRange> PartsOneByOne(const CSMS& message) const;

    // Whether delivery sends the text whole, every part numbered with the count: the parts reach
    // the end of the text (only separators and blanks that are never sent may follow) and there are
    // as many as CountParts says. A subject that leaves some part no room fails this, as does a
    // non-empty text that yields no part at all; an empty text passes.
    bool DeliversWholeText(const CSMS& message) const;

protected:
    // Asks primaDellaParte about the next part; when the part must wait, the failure is set
    // (which: the part's name in the sentence, as "Parte 2 di 3: ") and true comes back.
    bool parteTrattenuta(const QString& which);
    // Why a text that still has characters to send from `from` on yields no part `parte`, whose
    // subject takes `overhead` characters: a message is never called delivered while any of its
    // text stayed behind.
    static QString motivoSenzaParte(const CSMS& message, int from, int parte, int overhead);
};
