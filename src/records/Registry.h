#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QVariant>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>

class QSettings;

// The user's typed key/value store: keys are paths such as "Software\Brevomatrix\Preferenze\",
// each key holds named values of three kinds kept apart (32-bit numbers, texts, raw bytes) and
// subkeys. Key and value names are compared ignoring letter case but kept as first written, so a
// message for provider "blu" finds what was stored under "Blu". The empty value name is the key's
// default value.
//
// Everything lives in one INI file written through QSettings (whole file, renamed over the old
// one). QSettings alone would hand integers back as strings and compare names by case, so every
// value carries its kind and the names are matched here.
//
// Names and texts are Windows-1252 bytes, as in the rest of the core. One store may be used from
// several threads (the delivery worker reads credentials); every call holds its lock.
class Registry
{
public:
    enum class Type
    {
        Dword,
        Sz,
        Binary
    };

    struct Value
    {
        QByteArray name; // as written
        Type type = Type::Sz;
        // The bytes a reader gets: 4 little-endian bytes for a number, the text followed by its
        // zero byte, or the raw bytes.
        QByteArray data;
    };

    struct Error
    {
        enum Kind
        {
            NotFound,
            MoreData,
            Io
        } kind = NotFound;
        int code = 0;      // an errno value for Io
        QString file = {}; // the store's file, when writing it failed
        QString text() const;
    };

    template <typename T>
    using Result = std::expected<T, Error>;

    // The store of this user: $XDG_CONFIG_HOME/Brevomatrix/registry.ini
    static QString defaultPath();

    explicit Registry(const QString& iniPath = defaultPath());
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    QString path() const { return m_path; }

    // Opens the key, creating it and every key above it when missing. Fails only when the file
    // cannot be created or written.
    Result<void> createKey(QByteArrayView key);
    bool keyExists(QByteArrayView key) const;
    // Removes the key with its values and subkeys.
    Result<void> deleteKey(QByteArrayView key);

    // Reads a value into a buffer of the given size: fails with MoreData when the value's bytes do
    // not fit, with NotFound when the key or the value is missing.
    Result<Value> queryValue(QByteArrayView key, QByteArrayView name, qsizetype bufferSize) const;
    // The value at a position of the key's stable enumeration order (names ignoring case).
    Result<Value> enumValue(QByteArrayView key, int index, qsizetype bufferSize) const;
    // The name of the subkey at a position of the stable enumeration order (names ignoring case).
    Result<QByteArray> enumKey(QByteArrayView key, int index) const;
    QByteArrayList subkeys(QByteArrayView key) const;
    QByteArrayList valueNames(QByteArrayView key) const;

    // Writers create the key when missing; a value of the same name, whatever its letter case or
    // kind, is replaced and keeps its first spelling.
    Result<void> setDword(QByteArrayView key, QByteArrayView name, quint32 value);
    Result<void> setString(QByteArrayView key, QByteArrayView name, QByteArrayView text);
    Result<void> setBinary(QByteArrayView key, QByteArrayView name, QByteArrayView bytes);
    Result<void> deleteValue(QByteArrayView key, QByteArrayView name);

    // Conveniences over queryValue with the buffers the program reads its values into.
    std::optional<quint32> readDword(QByteArrayView key, QByteArrayView name) const;
    // A text that fits a buffer of bufferSize bytes with its zero byte (255 characters for 256).
    std::optional<QByteArray> readString(QByteArrayView key, QByteArrayView name,
                                         qsizetype bufferSize = 256) const;

private:
    std::optional<QStringList> locate(QByteArrayView key, bool create) const;
    Result<void> ensureWritable() const;
    // What the store held before a change, to put back when the change cannot be written.
    using Foto = QHash<QString, QVariant>;
    Foto inizia() const;
    Result<void> commit(const Foto& prima) const;
    bool syncSicuro() const;
    bool scrittoPerIntero() const;
    Result<void> setValue(QByteArrayView key, QByteArrayView name, const QString& encoded);
    static std::optional<Value> decodeValue(const QString& storedName, const QString& stored);

    QString m_path;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<QSettings> m_settings;
    mutable bool m_sporco = false; // changes made that no checked write has confirmed yet
};
