#include "records/Registry.h"

#include "records/CheckedFile.h"
#include "records/Codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(Registry)
};
} // namespace

namespace {

// Stored names: QSettings takes '/' and '\' as group separators and refuses an empty key, so
// those and '%' are escaped here, and a leading '@' or '.' too: "@" alone is the default value,
// "." alone marks that a key exists even while it holds no value.
const QString kDefaultName = QStringLiteral("@");
const QString kKeyMarker = QStringLiteral(".");

QString encodeName(QByteArrayView name)
{
    const QString s = codec::fromWin1252(name);
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'%' || c == u'/' || c == u'\\' || (i == 0 && (c == u'@' || c == u'.')))
            out += u'%' + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QByteArray decodeName(QStringView stored)
{
    if (stored == kDefaultName)
        return {};
    QString out;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i) == u'%' && i + 2 < stored.size()) {
            bool ok = false;
            const ushort code = stored.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += stored.at(i);
    }
    return codec::toWin1252(out);
}

QString storedValueName(QByteArrayView name)
{
    return name.isEmpty() ? kDefaultName : encodeName(name);
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return QString::compare(codec::fromWin1252(a), codec::fromWin1252(b), Qt::CaseInsensitive) == 0;
}

QStringList segments(QByteArrayView key)
{
    QStringList out;
    for (const QByteArray& part : key.toByteArray().split('\\')) {
        if (!part.isEmpty())
            out << codec::fromWin1252(part);
    }
    return out;
}

bool lessIgnoringCase(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

QByteArray dwordBytes(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Enters a group for one scope.
class Group
{
public:
    Group(QSettings& s, const QStringList& path) : m_s(s), m_entered(!path.isEmpty())
    {
        if (m_entered)
            m_s.beginGroup(path.join(u'/'));
    }
    ~Group()
    {
        if (m_entered)
            m_s.endGroup();
    }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

private:
    QSettings& m_s;
    bool m_entered;
};

} // namespace

QString Registry::Error::text() const
{
    switch (kind) {
    case NotFound:
        return Testi::tr("Impossibile trovare il file specificato.");
    case MoreData:
        return Testi::tr("Sono disponibili altri dati.");
    case Io:
        break;
    }
    if (!file.isEmpty())
        return Testi::tr("Impossibile scrivere %1: %2")
            .arg(QDir::toNativeSeparators(file), qt_error_string(code));
    return qt_error_string(code);
}

QString Registry::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Brevomatrix/registry.ini"));
}

Registry::Registry(const QString& iniPath)
    : m_path(iniPath), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

Registry::~Registry()
{
    // QSettings would write what is left on its own at destruction, unchecked.
    if (m_sporco)
        (void)syncSicuro();
}

// Walks the stored groups, matching every segment ignoring case; with create, missing segments
// are added as written (each with its marker, as every key above a created key exists too).
std::optional<QStringList> Registry::locate(QByteArrayView key, bool create) const
{
    // Something that is not a file in the store's place is never opened: a FIFO would block.
    if (checkedFile::destinazione(m_path).isEmpty())
        return std::nullopt;
    // Picks up what another process (the command line) wrote; writes what a failed write left.
    if (m_sporco)
        (void)syncSicuro();
    else
        m_settings->sync();
    QStringList stored;
    for (const QString& seg : segments(key)) {
        QStringList children;
        {
            Group g(*m_settings, stored);
            children = m_settings->childGroups();
        }
        const QByteArray wanted = codec::toWin1252(seg);
        QString found;
        for (const QString& child : children) {
            if (sameName(decodeName(child), wanted)) {
                found = child;
                break;
            }
        }
        if (found.isEmpty()) {
            if (!create)
                return std::nullopt;
            found = encodeName(wanted);
            stored << found;
            Group g(*m_settings, stored);
            m_settings->setValue(kKeyMarker, QString());
            continue;
        }
        stored << found;
    }
    return stored;
}

Registry::Result<void> Registry::ensureWritable() const
{
    const QFileInfo file(m_path);
    const QString dir = file.absolutePath();
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir)) {
            // QDir does not say why; ask the system once more for the reason.
            errno = 0;
            const QByteArray native = QFile::encodeName(dir);
            if (::mkdir(native.constData(), 0700) != 0 && errno != 0)
                return std::unexpected(Error{Error::Io, errno});
            return std::unexpected(Error{Error::Io, ENOTDIR});
        }
    }
    if (checkedFile::destinazione(m_path).isEmpty()) // a FIFO, a device, a broken link
        return std::unexpected(Error{Error::Io, file.isDir() ? EISDIR : EINVAL});
    if (file.exists() && (!file.isReadable() || !file.isWritable()))
        return std::unexpected(Error{Error::Io, EACCES});
    return {};
}

// QSettings writes its file through a buffered save file whose last flush may fail on a full disk
// while the cut file is still renamed over the good one, and its status stays NoError. So the old
// file is kept reachable by a second name (a hard link costs no space) until the new one is seen
// whole: one line per key, each ending in a line feed, as its INI writer puts them. A cut file is
// replaced by the old one again.
bool Registry::scrittoPerIntero() const
{
    QFile file;
    if (!checkedFile::apriLettura(m_path, file))
        return m_settings->allKeys().isEmpty() && checkedFile::mancante(m_path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.isEmpty())
        return m_settings->allKeys().isEmpty();
    if (!bytes.endsWith('\n'))
        return false;
    qsizetype righe = 0;
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', from);
        const QByteArrayView line = QByteArrayView(bytes).sliced(from, end - from).trimmed();
        righe += !line.isEmpty() && !line.startsWith('[');
        from = end + 1;
    }
    return righe == m_settings->allKeys().size();
}

bool Registry::syncSicuro() const
{
    const QByteArray ini = QFile::encodeName(m_path);
    const QByteArray prima = ini + ".prima";
    ::unlink(prima.constData()); // left by a process killed in the middle of a write
    bool custodito = ::link(ini.constData(), prima.constData()) == 0;
    if (!custodito && errno != ENOENT) {
        // No hard links here: a copy, which a full disk refuses before anything is lost.
        QFile old;
        if (!checkedFile::apriLettura(m_path, old) ||
            !checkedFile::scrivi(QFile::decodeName(prima), old.readAll(), checkedFile::Sincronizza::Si))
            return false;
        custodito = true;
    }
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError && scrittoPerIntero()) {
        if (custodito)
            ::unlink(prima.constData());
        m_sporco = false;
        return true;
    }
    if (custodito) {
        ::rename(prima.constData(), ini.constData());
        // When nothing was renamed over the file, both names are one file and rename left both.
        ::unlink(prima.constData());
    }
    // A QSettings keeps the first error it met for good; the next attempt needs a new one. (The
    // changes it could not write stay in the file's shared state, written at the next sync.)
    m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    return false;
}

Registry::Foto Registry::inizia() const
{
    if (m_sporco)
        (void)syncSicuro();
    else
        m_settings->sync();
    Foto foto;
    for (const QString& k : m_settings->allKeys())
        foto.insert(k, m_settings->value(k));
    m_sporco = true;
    return foto;
}

Registry::Result<void> Registry::commit(const Foto& prima) const
{
    if (syncSicuro())
        return {};
    // QSettings keeps a change it could not write and tries again at every later sync: put the
    // values back as they were, so that what it holds is what the file holds.
    for (const QString& k : m_settings->allKeys()) {
        if (!prima.contains(k))
            m_settings->remove(k);
    }
    for (auto it = prima.cbegin(); it != prima.cend(); ++it) {
        if (m_settings->value(it.key()) != it.value())
            m_settings->setValue(it.key(), it.value());
    }
    // Tried at once, so that no unchecked write of them is left to QSettings' destructor.
    (void)syncSicuro();
    // QSettings does not say why; a disk without room for the file again is the likely cause.
    struct statvfs fs
    {
    };
    const bool pieno = ::statvfs(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), &fs) == 0 &&
                       qint64(fs.f_bavail) * qint64(fs.f_frsize) < QFileInfo(m_path).size() + 4096;
    return std::unexpected(Error{Error::Io, pieno ? ENOSPC : EIO, m_path});
}

Registry::Result<void> Registry::createKey(QByteArrayView key)
{
    std::lock_guard lock(m_mutex);
    // An existing key is only opened: a store the user may read but not write still loads.
    if (locate(key, false))
        return {};
    if (auto w = ensureWritable(); !w)
        return w;
    const Foto foto = inizia();
    locate(key, true);
    return commit(foto);
}

bool Registry::keyExists(QByteArrayView key) const
{
    std::lock_guard lock(m_mutex);
    return locate(key, false).has_value();
}

Registry::Result<void> Registry::deleteKey(QByteArrayView key)
{
    std::lock_guard lock(m_mutex);
    const auto path = locate(key, false);
    if (!path || path->isEmpty())
        return std::unexpected(Error{Error::NotFound});
    if (auto w = ensureWritable(); !w)
        return w;
    const Foto foto = inizia();
    m_settings->remove(path->join(u'/'));
    return commit(foto);
}

std::optional<Registry::Value> Registry::decodeValue(const QString& storedName, const QString& stored)
{
    Value v;
    v.name = decodeName(storedName);
    const qsizetype colon = stored.indexOf(u':');
    const QStringView kind = colon < 0 ? QStringView() : QStringView(stored).left(colon);
    const QStringView payload = colon < 0 ? QStringView(stored) : QStringView(stored).mid(colon + 1);
    if (kind == u"dword") {
        bool ok = false;
        const quint32 n = payload.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        v.type = Type::Dword;
        v.data = dwordBytes(n);
    } else if (kind == u"binary") {
        v.type = Type::Binary;
        v.data = QByteArray::fromHex(payload.toLatin1());
    } else if (kind == u"sz") {
        v.type = Type::Sz;
        v.data = codec::toWin1252(payload) + '\0';
    } else {
        // Written by hand into the file: taken as the text it reads as.
        v.type = Type::Sz;
        v.data = codec::toWin1252(stored) + '\0';
    }
    return v;
}

Registry::Result<Registry::Value> Registry::queryValue(QByteArrayView key, QByteArrayView name,
                                                       qsizetype bufferSize) const
{
    std::lock_guard lock(m_mutex);
    const auto path = locate(key, false);
    if (!path)
        return std::unexpected(Error{Error::NotFound});
    Group g(*m_settings, *path);
    for (const QString& k : m_settings->childKeys()) {
        if (k == kKeyMarker || !sameName(decodeName(k), name))
            continue;
        auto v = decodeValue(k, m_settings->value(k).toString());
        if (!v)
            return std::unexpected(Error{Error::NotFound});
        if (v->data.size() > bufferSize)
            return std::unexpected(Error{Error::MoreData});
        return *v;
    }
    return std::unexpected(Error{Error::NotFound});
}

QByteArrayList Registry::valueNames(QByteArrayView key) const
{
    std::lock_guard lock(m_mutex);
    const auto path = locate(key, false);
    if (!path)
        return {};
    Group g(*m_settings, *path);
    QStringList keys = m_settings->childKeys();
    keys.removeAll(kKeyMarker);
    std::sort(keys.begin(), keys.end(), lessIgnoringCase);
    QByteArrayList out;
    for (const QString& k : keys)
        out << decodeName(k);
    return out;
}

Registry::Result<Registry::Value> Registry::enumValue(QByteArrayView key, int index,
                                                      qsizetype bufferSize) const
{
    const QByteArrayList names = valueNames(key);
    if (index < 0 || index >= names.size())
        return std::unexpected(Error{Error::NotFound});
    return queryValue(key, names.at(index), bufferSize);
}

QByteArrayList Registry::subkeys(QByteArrayView key) const
{
    std::lock_guard lock(m_mutex);
    const auto path = locate(key, false);
    if (!path)
        return {};
    Group g(*m_settings, *path);
    QStringList groups = m_settings->childGroups();
    std::sort(groups.begin(), groups.end(), lessIgnoringCase);
    QByteArrayList out;
    for (const QString& k : groups)
        out << decodeName(k);
    return out;
}

Registry::Result<QByteArray> Registry::enumKey(QByteArrayView key, int index) const
{
    const QByteArrayList names = subkeys(key);
    if (index < 0 || index >= names.size())
        return std::unexpected(Error{Error::NotFound});
    return names.at(index);
}

Registry::Result<void> Registry::setValue(QByteArrayView key, QByteArrayView name, const QString& encoded)
{
    std::lock_guard lock(m_mutex);
    if (auto w = ensureWritable(); !w)
        return w;
    const Foto foto = inizia();
    const QStringList path = *locate(key, true);
    {
        Group g(*m_settings, path);
        QString storedName = storedValueName(name);
        for (const QString& k : m_settings->childKeys()) {
            if (k != kKeyMarker && sameName(decodeName(k), name)) {
                storedName = k;
                break;
            }
        }
        m_settings->setValue(storedName, encoded);
    }
    return commit(foto);
}

Registry::Result<void> Registry::setDword(QByteArrayView key, QByteArrayView name, quint32 value)
{
    return setValue(key, name, QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0')));
}

Registry::Result<void> Registry::setString(QByteArrayView key, QByteArrayView name, QByteArrayView text)
{
    return setValue(key, name, QStringLiteral("sz:") + codec::fromWin1252(text));
}

Registry::Result<void> Registry::setBinary(QByteArrayView key, QByteArrayView name, QByteArrayView bytes)
{
    return setValue(key, name, QStringLiteral("binary:") + QString::fromLatin1(bytes.toByteArray().toHex()));
}

Registry::Result<void> Registry::deleteValue(QByteArrayView key, QByteArrayView name)
{
    std::lock_guard lock(m_mutex);
    const auto path = locate(key, false);
    if (!path)
        return std::unexpected(Error{Error::NotFound});
    if (auto w = ensureWritable(); !w)
        return w;
    const Foto foto = inizia();
    bool removed = false;
    {
        Group g(*m_settings, *path);
        for (const QString& k : m_settings->childKeys()) {
            if (k != kKeyMarker && sameName(decodeName(k), name)) {
                m_settings->remove(k);
                removed = true;
                break;
            }
        }
        // The key stays, empty, as a registry key does when its last value goes.
        m_settings->setValue(kKeyMarker, QString());
    }
    if (!removed)
        return std::unexpected(Error{Error::NotFound});
    return commit(foto);
}

std::optional<quint32> Registry::readDword(QByteArrayView key, QByteArrayView name) const
{
    const auto v = queryValue(key, name, 4);
    if (!v)
        return std::nullopt;
    // Read whatever the kind, as into a 4-byte buffer that was zero.
    quint32 n = 0;
    for (qsizetype i = 0; i < v->data.size(); ++i)
        n |= quint32(quint8(v->data.at(i))) << (8 * i);
    return n;
}

std::optional<QByteArray> Registry::readString(QByteArrayView key, QByteArrayView name,
                                               qsizetype bufferSize) const
{
    const auto v = queryValue(key, name, bufferSize);
    if (!v)
        return std::nullopt;
    QByteArray s = v->data;
    // A text ends at its first zero byte; a number or raw bytes read as text the same way.
    const qsizetype nul = s.indexOf('\0');
    if (nul >= 0)
        s.truncate(nul);
    return s;
}
