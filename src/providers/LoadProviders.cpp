#include "providers/LoadProviders.h"

#include "records/CheckedFile.h"

#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "providers/TemplateShape.h"
#include "records/Prompter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstring>
#include <optional>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(LoadProviders)
};
} // namespace

namespace {

// A function: the translator is installed after static initialisation.
QString kErrore()
{
    return Testi::tr("Errore");
}

QByteArray lower(QByteArray s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

bool equalsNoCase(const QByteArray& a, const char* b)
{
    return qstricmp(a.constData(), b) == 0 && a.size() == qsizetype(std::strlen(b));
}

// The C library's decimal conversion: blanks skipped, an optional sign, digits up to the first
// other character, 0 without digits. Out of range values stop at the ends of int instead of wrapping.
int toInt(const QByteArray& s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    qint64 v = 0;
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > qint64(INT_MAX) + 1)
            v = qint64(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    return int(qBound(qint64(INT_MIN), v, qint64(INT_MAX)));
}

// "200-299,201": codes and ranges; anything else is not a list.
bool statusList(const QByteArray& value, QList<std::pair<int, int>>& out)
{
    QList<std::pair<int, int>> list;
    for (const QByteArray& item : value.split(',')) {
        const QByteArray t = item.trimmed();
        const qsizetype dash = t.indexOf('-');
        bool ok1 = false;
        bool ok2 = false;
        const int from = (dash < 0 ? t : t.left(dash)).trimmed().toInt(&ok1);
        const int to = dash < 0 ? from : t.mid(dash + 1).trimmed().toInt(&ok2);
        if (!ok1 || (dash >= 0 && !ok2) || from < 100 || to > 999 || from > to)
            return false;
        list.append({from, to});
    }
    out = list;
    return true;
}

// The directives of today's gateways. Nothing when the key is none of them; false when it is one
// but its value makes no sense (the line is then left out like an unknown directive).
std::optional<bool> todaysDirective(CHttpProvider& p, const QByteArray& key, const QByteArray& value)
{
    if (equalsNoCase(key, "#charset")) {
        if (!equalsNoCase(value, "utf-8") && !equalsNoCase(value, "windows-1252"))
            return false;
        p.utf8 = equalsNoCase(value, "utf-8");
    } else if (equalsNoCase(key, "#body")) {
        // A JSON body needs a body: a GET has none.
        if ((!equalsNoCase(value, "json") || p.mode != 3) && !equalsNoCase(value, "form"))
            return false;
        p.jsonBody = equalsNoCase(value, "json");
    } else if (equalsNoCase(key, "#header")) {
        const qsizetype colon = value.indexOf(':');
        if (colon <= 0)
            return false;
        for (const char c : value.left(colon)) {
            if (uchar(c) <= 0x20 || uchar(c) >= 0x7F)
                return false; // a header name is one token
        }
        p.headers.append(value);
        const TemplateShape shape(value);
        if (shape.uses(TemplateShape::Login) || shape.uses(TemplateShape::Password))
            p.needsLogin = true;
    } else if (equalsNoCase(key, "#auth")) {
        if (!equalsNoCase(value, "basic"))
            return false;
        p.basicAuth = true;
        p.needsLogin = true;
    } else if (equalsNoCase(key, "#okstatus")) {
        return statusList(value, p.okStatus);
    } else if (equalsNoCase(key, "#okjson")) {
        const qsizetype eq = value.indexOf('=');
        if (eq <= 0)
            return false;
        p.okJsonPath = value.left(eq);
        p.okJsonValue = value.mid(eq + 1);
    } else if (equalsNoCase(key, "#cafile")) {
        if (value.isEmpty())
            return false;
        p.caFile = value;
    } else if (equalsNoCase(key, "#counter")) {
        if (!equalsNoCase(value, "gsm") && !equalsNoCase(value, "chars"))
            return false;
        p.counterGsm = equalsNoCase(value, "gsm");
    } else {
        return std::nullopt;
    }
    return true;
}

// The limits and patience any gateway may have; a negative value is none.
bool limitLine(const QByteArray& key, const QByteArray& value, CProvider& p)
{
    int* field = equalsNoCase(key, "#maxperminute") ? &p.maxPerMinuto
                 : equalsNoCase(key, "#maxperday")  ? &p.maxAlGiorno
                 : equalsNoCase(key, "#retry")      ? &p.riprova
                                                    : nullptr;
    if (!field)
        return false;
    *field = qMax(0, toInt(value));
    return true;
}

class Reader
{
public:
    explicit Reader(Prompter& prompter) : m_prompter(prompter) {}

    LoadedProviders result;

    // false: stop reading.
    bool line(const QByteArray& l, int number);
    void finish() { commit(); }

private:
    enum class State
    {
        Version,
        Mode,
        Subject,
        Http,
        Mail
    };

    void incoherent(int number)
    {
        m_prompter.tell(Testi::tr("File di configurazione incoerente nella riga %1.\nCorreggere l'errore o "
                                  "eliminare il file")
                            .arg(number),
                        kErrore(), Prompter::Icon::Warning);
    }
    bool fatal(int number)
    {
        incoherent(number);
        m_open.reset(); // the provider being read is dropped with the rest of the file
        return false;
    }
    void commit()
    {
        if (m_open)
            result.providers.emplace_back(std::move(m_open));
    }
    bool header(const QByteArray& l, int number);
    bool modeLine(const QByteArray& l, int number);
    bool httpLine(const QByteArray& l, int number);
    bool mailLine(const QByteArray& l, int number);

    Prompter& m_prompter;
    State m_state = State::Version;
    bool m_comment = false;
    QByteArray m_pendingName;
    std::unique_ptr<CProvider> m_open; // a CHttpProvider in State::Http, a CMailProvider in State::Mail
    CHttpProvider* m_http = nullptr;
    CMailProvider* m_mail = nullptr;
};

bool Reader::line(const QByteArray& l, int number)
{
    if (l == "*/") {
        m_comment = false;
        return true;
    }
    if (m_comment || l.isEmpty() || l.startsWith(';'))
        return true;
    if (l == "/*") {
        m_comment = true;
        return true;
    }
    if (m_state == State::Version) {
        // Compared as text, so "1.4 " and "1.40" are newer than we are and " 1.5" is older.
        if (lower(l).compare("1.4") > 0) {
            m_prompter.tell(Testi::tr("Versione file di configurazione incompatibile"), kErrore(),
                            Prompter::Icon::Warning);
            result.readable = false;
            return false;
        }
        m_state = State::Mode;
        return true;
    }
    if (l.startsWith('['))
        return header(l, number);
    switch (m_state) {
    case State::Subject:
        result.subjects.append(l);
        return true;
    case State::Mode:
        return modeLine(l, number);
    case State::Http:
        return httpLine(l, number);
    case State::Mail:
        return mailLine(l, number);
    case State::Version:
        break;
    }
    return true;
}

bool Reader::header(const QByteArray& l, int number)
{
    if (equalsNoCase(l, "[subject]")) {
        // The provider being read stays open: only another provider or the end of the file ends it.
        m_state = State::Subject;
        return true;
    }
    const qsizetype close = l.indexOf(']');
    if (close < 0)
        return fatal(number);
    commit();
    m_pendingName = l.mid(1, close - 1);
    m_state = State::Mode;
    return true;
}

bool Reader::modeLine(const QByteArray& l, int number)
{
    if (!l.startsWith("#mode="))
        return fatal(number);
    auto http = [&](int mode, bool tls) {
        auto p = std::make_unique<CHttpProvider>();
        p->mode = mode;
        p->tls = tls;
        p->port = p->defaultPort();
        m_http = p.get();
        m_open = std::move(p);
        m_state = State::Http;
    };
    if (equalsNoCase(l, "#mode=MAIL")) {
        auto p = std::make_unique<CMailProvider>();
        m_mail = p.get();
        m_open = std::move(p);
        m_state = State::Mail;
    } else if (equalsNoCase(l, "#mode=HTTPPOST")) {
        http(3, false);
    } else if (equalsNoCase(l, "#mode=HTTPGET")) {
        http(1, false);
    } else if (equalsNoCase(l, "#mode=HTTPSPOST")) {
        http(3, true);
    } else if (equalsNoCase(l, "#mode=HTTPSGET")) {
        http(1, true);
    } else {
        return fatal(number);
    }
    m_open->name = m_pendingName;
    m_pendingName.clear();
    return true;
}

bool Reader::httpLine(const QByteArray& l, int number)
{
    const qsizetype eq = l.indexOf('=');
    if (eq < 0)
        return fatal(number);
    const QByteArray key = l.left(eq);
    const QByteArray value = l.mid(eq + 1);
    CHttpProvider& p = *m_http;
    if (!l.startsWith('#')) {
        p.fields.append({key, value});
        // Deliberately case-sensitive, unlike the keywords themselves.
        if (value.contains("password") || value.contains("login"))
            p.needsLogin = true;
        return true;
    }
    if (equalsNoCase(key, "#chars"))
        p.chars = toInt(value);
    else if (equalsNoCase(key, "#address"))
        p.address = value;
    else if (equalsNoCase(key, "#page"))
        p.page = value;
    else if (equalsNoCase(key, "#reference"))
        p.reference = value;
    else if (equalsNoCase(key, "#okstring"))
        p.okString = value;
    else if (equalsNoCase(key, "#port"))
        p.port = toInt(value);
    else if (equalsNoCase(key, "#delay"))
        p.delay = toInt(value);
    else if (equalsNoCase(key, "#charsmode"))
        p.charsMode = toInt(value);
    else if (const std::optional<bool> known = todaysDirective(p, key, value)) {
        if (!*known)
            incoherent(number);
    } else if (!limitLine(key, value, p))
        incoherent(number); // the one mistake that does not stop the file: the line is left out
    return true;
}

bool Reader::mailLine(const QByteArray& l, int number)
{
    const qsizetype eq = l.indexOf('=');
    if (eq < 0)
        return fatal(number);
    const QByteArray key = l.left(eq);
    const QByteArray value = l.mid(eq + 1);
    CMailProvider& p = *m_mail;
    if (equalsNoCase(key, "#address"))
        p.address = value;
    else if (equalsNoCase(key, "#chars"))
        p.chars = toInt(value);
    else if (equalsNoCase(key, "#subject"))
        p.subject = value;
    else if (equalsNoCase(key, "#countsubjectlenght")) // the key is spelt so in settings.cfg
        p.countSubjectLength = value != "0";
    else if (!limitLine(key, value, p))
        return fatal(number);
    return true;
}

} // namespace

LoadedProviders LoadProviders(QIODevice& in, Prompter& prompter)
{
    Reader reader(prompter);
    int number = 0;
    QByteArray pending;
    bool stopped = false;
    // Lines end with LF or CR LF; a last line without its end still counts.
    auto feed = [&](QByteArray l) {
        ++number;
        if (l.endsWith('\r'))
            l.chop(1);
        if (!reader.line(l, number))
            stopped = true;
    };
    // Bytes at the front of pending known to hold no line feed: a long line is not searched again.
    qsizetype scanned = 0;
    while (!stopped && !in.atEnd()) {
        QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        pending += chunk;
        qsizetype from = 0;
        for (qsizetype lf; !stopped && (lf = pending.indexOf('\n', qMax(from, scanned))) >= 0;
             from = lf + 1) {
            feed(pending.mid(from, lf - from));
            scanned = 0;
        }
        pending.remove(0, from);
        scanned = pending.size();
    }
    if (!stopped && !pending.isEmpty())
        feed(pending);
    if (!stopped)
        reader.finish();
    return std::move(reader.result);
}

LoadedProviders LoadProviders(const QByteArray& bytes, Prompter& prompter)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return LoadProviders(buffer, prompter);
}

LoadedProviders LoadProvidersFile(const QString& fileName, Prompter& prompter)
{
    QFile file;
    const checkedFile::Apertura a = checkedFile::apriLettura(fileName, file);
    if (!a) {
        const QString name = QFileInfo(fileName).fileName();
        prompter.tell(a.esito == checkedFile::Esito::Mancante
                          ? Testi::tr("%1 non trovato.").arg(name)
                          : Testi::tr("Impossibile aprire %1.\n%2").arg(name, a.errore),
                      kAppTitle, Prompter::Icon::Warning);
        LoadedProviders none;
        none.readable = false;
        return none;
    }
    return LoadProviders(file, prompter);
}
