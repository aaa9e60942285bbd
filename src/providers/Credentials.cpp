/*
 * Stores one login and password for each provider and keeps the credentials menu in step with
 * them. A provider has its own registry key, where the value's name is the login and its data is a
 * sealed password, a mark saying that the keyring holds it, or clear text. memorizza tries the
 * keyring first and falls back to sealing; leggi tells the three forms apart and moves what it
 * finds outside the keyring into it when one is set. All registry writes of a pair go through
 * scriviValore. The two dialog functions read, ask the user, store and then update the menu.
 */
#include "providers/Credentials.h"

#include "providers/CredentialSeal.h"
#include "providers/Keyring.h"
#include "records/CSMS.h"
#include "records/Codec.h"
#include "records/Prompter.h"
#include "records/Registry.h"

#include <QCoreApplication>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(Credentials)
};
} // namespace

namespace {

const QString kErrore = QStringLiteral("Errore");

// A provider name is one key below the passwords key: an empty name or one with the separator
// would address the passwords key itself or a key inside another provider's.
bool nomeValido(const QByteArray& provider)
{
    return !provider.isEmpty() && !provider.contains('\\');
}

QString titoloPer(const QByteArray& provider)
{
    return Testi::tr("Imposta Login e Password di %1").arg(codec::fromWin1252(provider));
}

} // namespace

ModelloMenuCredenziali::ModelloMenuCredenziali()
{
    // Shown while no provider is listed; it has a command of its own so that rimuoviSegnaposto can
    // find it.
    m_voci.append({QByteArrayLiteral("nessuna password"), kSegnaposto});
}

void ModelloMenuCredenziali::inserisciInCima(const QByteArray& provider, int comando)
{
    m_voci.prepend({provider, comando});
}

void ModelloMenuCredenziali::rimuoviSegnaposto()
{
    rimuovi(kSegnaposto);
}

QList<int> ModelloMenuCredenziali::comandi() const
{
    QList<int> out;
    for (const Voce& v : m_voci)
        out << v.comando;
    return out;
}

std::optional<QByteArray> ModelloMenuCredenziali::testo(int comando) const
{
    for (const Voce& v : m_voci) {
        if (v.comando == comando)
            return v.testo;
    }
    return std::nullopt;
}

// Removes the first entry with that command and stops; a command that is not in the list changes
// nothing.
void ModelloMenuCredenziali::rimuovi(int comando)
{
    for (qsizetype i = 0; i < m_voci.size(); ++i) {
        if (m_voci[i].comando == comando) {
            m_voci.removeAt(i);
            return;
        }
    }
}

Credentials::Credentials(Registry& registro, const CredentialSeal& protezione)
    : m_registro(registro), m_protezione(protezione)
{
}

// With a null keyring, memorizza seals every password and leggi fails with a reason for those
// whose mark points to the keyring.
void Credentials::impostaPortachiavi(Keyring* portachiavi, std::function<void(const QString&)> avviso)
{
    m_portachiavi = portachiavi;
    m_avviso = std::move(avviso);
}

QString Credentials::nomeNelPortachiavi(const QByteArray& provider)
{
    // Case folding gives every spelling of a provider's name the same keyring entry, in line with
    // the comparison of names that ignores case.
    return codec::fromWin1252(provider).toCaseFolded();
}

void Credentials::avvisa(const QString& testo) const
{
    // exchange returns the previous value, so only the first failure is reported, whichever thread
    // meets it. The callback is tested first: without one the single notice is not used up.
    if (m_avviso && !m_avvisato.exchange(true))
        m_avviso(testo);
}

// Tells the login and where the password is kept from the first value alone, without asking the
// keyring or opening the seal, so it works even when the password cannot be read.
std::optional<std::pair<QByteArray, Credentials::Deposito>>
Credentials::descrivi(const QByteArray& provider) const
{
    if (!nomeValido(provider))
        return std::nullopt;
    const auto v = m_registro.enumValue(kChiave + provider, 0, 1024);
    if (!v)
        return std::nullopt;
    if (v->type == Registry::Type::Binary && v->data == kMarcaPortachiavi)
        return std::pair{v->name, Deposito::Keyring};
    if (v->type == Registry::Type::Binary && CredentialSeal::sigillato(v->data))
        return std::pair{v->name, Deposito::Sigillata};
    return std::pair{v->name, Deposito::InChiaro};
}

// Sets errore only when a password is stored but the keyring or the seal does not give it up. An
// invalid name, a missing value or an overlong login or password returns nothing without a reason,
// and ControllaCredenziali relies on that to decide whether to warn.
std::optional<Credentials::Coppia> Credentials::leggi(const QByteArray& provider, QString* errore) const
{
    if (!nomeValido(provider))
        return std::nullopt;
    // A sealed password of 255 characters needs room for its mark, nonce and tag.
    const auto v = m_registro.enumValue(kChiave + provider, 0, 1024);
    if (!v || v->name.size() > kMassimo)
        return std::nullopt;
    Coppia c;
    c.login = v->name;
    if (v->type == Registry::Type::Binary && v->data == kMarcaPortachiavi) {
        // Starts out as a failure, so a session without a keyring takes the same error path as a
        // keyring that refuses.
        std::expected<QByteArray, Keyring::Errore> nelPortachiavi = std::unexpected(
            Keyring::Errore{false, Testi::tr("nessun portachiavi del desktop in questa sessione")});
        if (m_portachiavi)
            nelPortachiavi = m_portachiavi->leggi(nomeNelPortachiavi(provider));
        if (!nelPortachiavi) {
            if (errore)
                *errore =
                    Testi::tr("La password di %1 è nel portachiavi del desktop e non si può leggere: %2.")
                        .arg(codec::fromWin1252(provider), nelPortachiavi.error().testo);
            return std::nullopt;
        }
        c.password = *nelPortachiavi;
        if (c.password.size() > kMassimo)
            return std::nullopt;
        // Returns here because the password is in the keyring already; the move at the end
        // concerns the other two forms.
        return c;
    }
    // The type counts as well as the mark: a text value that happens to begin like a sealed blob
    // is still read as clear text.
    if (v->type == Registry::Type::Binary && CredentialSeal::sigillato(v->data)) {
        auto clear = m_protezione.sblocca(v->data);
        if (!clear) {
            if (errore)
                *errore = clear.error();
            return std::nullopt;
        }
        c.password = *clear;
    } else {
        // Clear text from an older store: the text up to its zero byte.
        c.inChiaro = true;
        c.password = v->data;
        // Stored bytes "abc", zero, "xyz" give the password "abc".
        const qsizetype nul = c.password.indexOf('\0');
        if (nul >= 0)
            c.password.truncate(nul);
    }
    if (c.password.size() > kMassimo)
        return std::nullopt;
    // Read where a keyring answers: the password moves there, and the registry keeps only the mark.
    // When the keyring takes it but the registry cannot be written, the sealed copy stays in use.
    if (m_portachiavi) {
        // scrivi returns an error or nothing, so a value here means failure. The pair just read is
        // still returned: a failed move must not cost the user the password.
        if (const auto failed = m_portachiavi->scrivi(nomeNelPortachiavi(provider), c.password))
            avvisa(
                Testi::tr("Portachiavi del desktop non disponibile (%1): le password restano cifrate in %2.")
                    .arg(failed->testo, m_protezione.keyPath()));
        else if (!scriviValore(provider, c.login, kMarcaPortachiavi))
            c.inChiaro = false;
    }
    return c;
}

bool Credentials::LeggiCredenziali(const QByteArray& provider, QByteArray& login, QByteArray& password) const
{
    const auto c = leggi(provider);
    if (!c)
        return false;
    login = c->login;
    password = c->password;
    // One filled field is enough. For a pair stored with both empty the answer is false, although
    // the output arguments have been overwritten.
    return !login.isEmpty() || !password.isEmpty();
}

// Returns nothing on success and a sentence for the user on failure.
std::optional<QString> Credentials::memorizza(const QByteArray& provider, const QByteArray& login,
                                              const QByteArray& password)
{
    if (!nomeValido(provider))
        return Testi::tr("Nome di provider non valido: \"%1\"").arg(codec::fromWin1252(provider));
    if (m_portachiavi) {
        const auto failed = m_portachiavi->scrivi(nomeNelPortachiavi(provider), password);
        // The registry is marked only after the keyring has accepted the password; the other order
        // could leave a mark with no password behind it.
        if (!failed)
            return scriviValore(provider, login, kMarcaPortachiavi);
        avvisa(Testi::tr("Portachiavi del desktop non disponibile (%1): le password restano cifrate in %2.")
                   .arg(failed->testo, m_protezione.keyPath()));
    }
    // Sealed first: when that fails, the old pair stays as it was.
    auto sealed = m_protezione.proteggi(password);
    if (!sealed)
        return sealed.error();
    return scriviValore(provider, login, *sealed);
}

// Writes the pair so that the key ends up with this login as its one value, because leggi and
// descrivi look only at the value with index 0.
std::optional<QString> Credentials::scriviValore(const QByteArray& provider, const QByteArray& login,
                                                 const QByteArray& data) const
{
    const QByteArray key = kChiave + provider;
    if (auto created = m_registro.createKey(key); !created)
        return created.error().text();
    // Changing the login from "user1" to "user2" removes "user1" here; otherwise it could still be
    // the first value found. A name differing only in case is left for the step below.
    for (const QByteArray& old : m_registro.valueNames(key)) {
        if (codec::fromWin1252(old).compare(codec::fromWin1252(login), Qt::CaseInsensitive) != 0)
            m_registro.deleteValue(key, old);
    }
    if (auto written = m_registro.setBinary(key, login, data); !written)
        return written.error().text();
    // The same login in another letter case kept the old spelling; the dialog's one counts.
    const QByteArrayList names = m_registro.valueNames(key);
    // With "USER" stored and "user" typed, the write above filled "USER"; that value is deleted
    // and written again under the new spelling.
    if (names.size() == 1 && names.first() != login) {
        m_registro.deleteValue(key, names.first());
        if (auto written = m_registro.setBinary(key, login, data); !written)
            return written.error().text();
    }
    return std::nullopt;
}

bool Credentials::elimina(const QByteArray& provider)
{
    // Essential before a deletion: with an empty name, the key deleted below would be the one that
    // holds all providers.
    if (!nomeValido(provider))
        return false;
    // The keyring's copy goes too when it can; one left behind is harmless, the mark is what reads it.
    if (const auto d = descrivi(provider); d && d->second == Deposito::Keyring && m_portachiavi)
        m_portachiavi->elimina(nomeNelPortachiavi(provider));
    // The result speaks for the registry alone; the keyring's copy had to be dealt with first,
    // since the mark that reveals it goes with this key.
    return m_registro.deleteKey(kChiave + provider).has_value();
}
QByteArrayList Credentials::providers() const
{
    return m_registro.subkeys(kChiave);
}

void Credentials::CostruisciMenuCredenziali(MenuCredenziali& menu) const
{
    // With no passwords key the menu keeps its placeholder.
    if (!m_registro.keyExists(kChiave))
        return;
    const QByteArrayList names = providers();
    // Each name goes on top of the previous one while the commands count upwards: for A, B, C the
    // menu reads C, B, A, and A has kPrimoComando.
    for (qsizetype i = 0; i < names.size(); ++i)
        menu.inserisciInCima(names[i], MenuCredenziali::kPrimoComando + int(i));
    if (!names.isEmpty())
        menu.rimuoviSegnaposto();
}

int Credentials::comandoNuovaVoce(const MenuCredenziali& menu)
{
    const QList<int> used = menu.comandi();
    // The id tried first may be in use, for instance after deletions, since the remaining entries
    // keep their commands; then the lowest free id in the range is taken.
    const int wanted = MenuCredenziali::kPrimoComando + 1 + menu.voci();
    if (!used.contains(wanted))
        return wanted;
    for (int id = MenuCredenziali::kPrimoComando; id <= MenuCredenziali::kUltimoComando; ++id) {
        if (!used.contains(id))
            return id;
    }
    return wanted;
}

// Fills modello with the stored pair or, failing that, with what the user types. True means that
// the pair was found or has been stored; false that the dialog was not confirmed or storing
// failed.
bool Credentials::ControllaCredenziali(const QByteArray& provider, CSMS& modello, DialogoLogin& dialogo,
                                       MenuCredenziali& menu, Prompter& prompter)
{
    QString why;
    if (const auto c = leggi(provider, &why)) {
        modello.login = c->login;
        modello.password = c->password;
        // A pair with both fields empty counts as not set and leads on to the dialog.
        if (!c->login.isEmpty() || !c->password.isEmpty())
            return true;
    } else if (!why.isEmpty()) {
        // After the warning the dialog still opens, so the user can replace a password that cannot
        // be read.
        prompter.ask(why, kErrore, Prompter::Icon::Warning, Prompter::Buttons::Ok);
    }

    // Cleared first, so that nothing entered earlier in the same dialog object shows up for this
    // provider.
    dialogo.impostaLogin({});
    dialogo.impostaPassword({});
    dialogo.impostaTitolo(titoloPer(provider));
    if (dialogo.esegui() != DialogoLogin::Ok)
        return false;
    modello.password = dialogo.password();
    modello.login = dialogo.login();
    // modello already holds the typed pair at this point and keeps it even when storing fails.
    if (const auto failed = memorizza(provider, modello.login, modello.password)) {
        prompter.ask(*failed, kErrore, Prompter::Icon::Warning, Prompter::Buttons::Ok);
        return false;
    }

    menu.rimuoviSegnaposto();
    // A provider whose stored pair was empty is listed already; one item per provider.
    for (int id : menu.comandi()) {
        // Compared without regard to case, as provider names are elsewhere, so another spelling
        // does not add a second item.
        const auto t = menu.testo(id);
        if (t && codec::fromWin1252(*t).compare(codec::fromWin1252(provider), Qt::CaseInsensitive) == 0)
            return true;
    }
    menu.inserisciInCima(provider, comandoNuovaVoce(menu));
    return true;
}

void Credentials::ModificaCredenziali(int comando, DialogoLogin& dialogo, MenuCredenziali& menu,
                                      Prompter& prompter)
{
    const auto provider = menu.testo(comando);
    // The registry test also stops commands whose text is no stored provider, such as the
    // placeholder's, before a dialog opens.
    if (!provider || !nomeValido(*provider) || !m_registro.keyExists(kChiave + *provider))
        return;
    QString why;
    const auto c = leggi(*provider, &why);
    if (!c && !why.isEmpty())
        prompter.ask(why, kErrore, Prompter::Icon::Warning, Prompter::Buttons::Ok);
    // When reading failed the fields start empty; the user can still enter a new pair or delete
    // the old one.
    dialogo.impostaLogin(c ? c->login : QByteArray());
    dialogo.impostaPassword(c ? c->password : QByteArray());
    dialogo.impostaTitolo(titoloPer(*provider));
    switch (dialogo.esegui()) {
    case DialogoLogin::Ok:
        if (const auto failed = memorizza(*provider, dialogo.login(), dialogo.password()))
            prompter.ask(*failed, kErrore, Prompter::Icon::Warning, Prompter::Buttons::Ok);
        break;
    case DialogoLogin::Elimina:
        elimina(*provider);
        // Removed by command, so the other entries keep theirs.
        menu.rimuovi(comando);
        break;
    // Any other answer stores nothing and leaves the menu as it is.
    default:
        break;
    }
}
