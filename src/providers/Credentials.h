#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class CSMS;
class CredentialSeal;
class Keyring;
class Prompter;
class Registry;

// The login dialog as the credential operations drive it; the windows provide the real one.
class DialogoLogin
{
public:
    enum Esito
    {
        Ok = 1,
        Annulla = 2,
        Elimina = 109
    };

    virtual ~DialogoLogin() = default;
    virtual void impostaTitolo(const QString& titolo) = 0;
    virtual void impostaLogin(const QByteArray& login) = 0;
    virtual void impostaPassword(const QByteArray& password) = 0;
    virtual QByteArray login() const = 0;
    virtual QByteArray password() const = 0;
    virtual int esegui() = 0; // modal: Ok, Annulla or Elimina
};

// The "Login e Password..." submenu as the credential operations change it: items are inserted at
// the top, the grayed placeholder goes once a provider is listed.
class MenuCredenziali
{
public:
    static constexpr int kSegnaposto = 101;
    static constexpr int kPrimoComando = 32900;
    static constexpr int kUltimoComando = 32909; // the main window routes only this range here

    virtual ~MenuCredenziali() = default;
    virtual void inserisciInCima(const QByteArray& provider, int comando) = 0;
    virtual void rimuoviSegnaposto() = 0; // harmless when it is not there
    virtual int voci() const = 0;         // items now in the submenu, the placeholder included
    virtual QList<int> comandi() const = 0;
    virtual std::optional<QByteArray> testo(int comando) const = 0;
    virtual void rimuovi(int comando) = 0;
};

// The submenu as plain data: what the windows mirror and the tests read.
class ModelloMenuCredenziali : public MenuCredenziali
{
public:
    struct Voce
    {
        QByteArray testo;
        int comando;
    };
    ModelloMenuCredenziali();

    void inserisciInCima(const QByteArray& provider, int comando) override;
    void rimuoviSegnaposto() override;
    int voci() const override { return int(m_voci.size()); }
    QList<int> comandi() const override;
    std::optional<QByteArray> testo(int comando) const override;
    void rimuovi(int comando) override;

    QList<Voce> elenco() const { return m_voci; }

private:
    QList<Voce> m_voci;
};

// One login and one password per provider, under "Software\Brevomatrix\Passwords\<provider>": the
// value's name is the login, its data the sealed password, or only a mark when the password is in
// the desktop's keyring. A password still kept as clear text (from an older store) is read as it is
// and sealed the next time the pair is stored.
//
// With a keyring that answers, a password stored goes there, and one found sealed or in clear text
// moves there when it is read; where none answers, the sealed store is used and the notice says so.
class Credentials
{
public:
    static inline const QByteArray kChiave = QByteArrayLiteral("Software\\Brevomatrix\\Passwords\\");
    static constexpr qsizetype kMassimo = 255; // a longer login or password is not read
    // The whole data of a value whose password is in the keyring.
    static inline const QByteArray kMarcaPortachiavi = QByteArrayLiteral("BMK1");

    enum class Deposito
    {
        Sigillata,
        InChiaro,
        Keyring
    };

    struct Coppia
    {
        QByteArray login;
        QByteArray password;
        bool inChiaro = false; // still stored as clear text
    };

    Credentials(Registry& registro, const CredentialSeal& protezione);

    // The keyring to keep passwords in (none: the sealed store only, as the tests use it). The
    // notice hears, once a run, that a keyring the session seemed to offer did not answer; it may be
    // called on the delivery worker's thread.
    void impostaPortachiavi(Keyring* portachiavi, std::function<void(const QString&)> avviso = {});
    // The login and where the password is kept, without reading it.
    std::optional<std::pair<QByteArray, Deposito>> descrivi(const QByteArray& provider) const;

    // The first value of the provider's subkey; nothing when there is no subkey or value, when a
    // text is too long, or when the sealed password cannot be opened (then *errore says why).
    std::optional<Coppia> leggi(const QByteArray& provider, QString* errore = nullptr) const;
    // True when the provider has credentials: a non-empty login or a non-empty password. Shows no
    // dialog and changes nothing; the delivery worker calls it.
    bool LeggiCredenziali(const QByteArray& provider, QByteArray& login, QByteArray& password) const;
    // Leaves the subkey holding exactly this pair, the password sealed. The error is for the user.
    std::optional<QString> memorizza(const QByteArray& provider, const QByteArray& login,
                                     const QByteArray& password);
    bool elimina(const QByteArray& provider);
    // Subkey names, in the store's enumeration order.
    QByteArrayList providers() const;

    // The submenu at start-up: subkey i becomes an item at the top with command 32900 + i.
    void CostruisciMenuCredenziali(MenuCredenziali& menu) const;
    // The check before queuing for a provider that needs a login: copies a stored pair into the
    // template, or asks for one. False when nothing must be queued.
    bool ControllaCredenziali(const QByteArray& provider, CSMS& modello, DialogoLogin& dialogo,
                              MenuCredenziali& menu, Prompter& prompter);
    // A command of the submenu: change or delete the pair of the item's provider.
    void ModificaCredenziali(int comando, DialogoLogin& dialogo, MenuCredenziali& menu, Prompter& prompter);

    // The command of a provider added to a submenu of n items: 32901 + n, unless an item already
    // carries it (items went away since start-up); then the first free one of the routed range.
    static int comandoNuovaVoce(const MenuCredenziali& menu);

private:
    // The keyring holds one password per provider, named as the provider ignoring letter case as
    // the registry does.
    static QString nomeNelPortachiavi(const QByteArray& provider);
    std::optional<QString> scriviValore(const QByteArray& provider, const QByteArray& login,
                                        const QByteArray& data) const;
    void avvisa(const QString& testo) const;

    Registry& m_registro;
    const CredentialSeal& m_protezione;
    Keyring* m_portachiavi = nullptr;
    std::function<void(const QString&)> m_avviso;
    mutable std::atomic<bool> m_avvisato{false};
};
