// The address book as vCard files, on Linux and in the Windows program. The "application" is the file or folder
// the user named; its one namespace is "MAPI" and its contacts folder (10) holds the cards of the file, or of
// every .vcf file of the folder in name order.
#include "VCardContact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <atomic>
#include <memory>
#include <optional>

namespace {

QMutex g_sourceLock;
QString g_source;
std::atomic<const int32_t*> g_cancel{nullptr};

// Files are read in parts of this size, so a stop is seen between two of them.
constexpr qint64 ReadChunk = 4 * 1024 * 1024;

// Larger files are refused rather than read into memory: an address book of 100,000 cards with photos
// stays below this.
constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

int readFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SYNC_ERR_UNREADABLE;
    if (file.size() > MaxFileBytes)
        return SYNC_ERR_TOO_LARGE;
    bytes->clear();
    bytes->reserve(file.size());
    while (!file.atEnd() && !syncCancelled()) {
        const QByteArray part = file.read(ReadChunk);
        if (part.isEmpty() && file.error() != QFileDevice::NoError)
            return SYNC_ERR_UNREADABLE;
        if (part.isEmpty())
            break;
        if (bytes->size() + part.size() > MaxFileBytes)
            return SYNC_ERR_TOO_LARGE; // grew while being read
        bytes->append(part);
    }
    return file.error() == QFileDevice::NoError ? SYNC_OK : SYNC_ERR_UNREADABLE;
}

// The cards of the files in turn, each read when the walk comes to it: only one file's bytes and one card are
// held at a time, however large the address book.
class VCardItems : public SyncItems
{
public:
    explicit VCardItems(QStringList files) : m_files(std::move(files)) {}
    // Not known before the files are read: the walk ends at the last card.
    int count() const override { return 0; }
    Next next(const SyncContactItem** item) override
    {
        m_current.reset();
        VCard card;
        while (m_error == SYNC_OK && !syncCancelled()) {
            if (m_stream && m_stream->next(&card)) {
                ++m_cards;
                *item = &m_current.emplace(std::move(card));
                return Next::Contact;
            }
            if (m_stream && m_stream->stopped())
                break;
            m_stream.reset();
            if (m_nextFile >= m_files.size()) {
                if (m_cards == 0)
                    m_error = SYNC_ERR_NOT_VCARD;
                break;
            }
            QByteArray bytes;
            m_error = readFile(m_files[m_nextFile++], &bytes);
            if (m_error == SYNC_OK)
                m_stream = std::make_unique<VCardStream>(bytes, syncCancelled);
        }
        return Next::Failed;
    }
    int error() const override { return m_error; }

private:
    const QStringList m_files;
    qsizetype m_nextFile = 0;
    std::unique_ptr<VCardStream> m_stream;
    std::optional<VCardContactItem> m_current;
    int m_cards = 0;
    int m_error = SYNC_OK;
};

class VCardFolder : public SyncFolder
{
public:
    explicit VCardFolder(QStringList files) : m_files(std::move(files)) {}
    std::unique_ptr<SyncItems> items() override { return std::make_unique<VCardItems>(m_files); }

private:
    QStringList m_files;
};

class VCardNamespace : public SyncNamespace
{
public:
    explicit VCardNamespace(QStringList files) : m_files(std::move(files)) {}
    std::unique_ptr<SyncFolder> defaultFolder(int kind) override
    {
        return kind == SYNC_CONTACTS_FOLDER ? std::make_unique<VCardFolder>(m_files) : nullptr;
    }

private:
    QStringList m_files;
};

class VCardApplication : public SyncApplication
{
public:
    explicit VCardApplication(QStringList files) : m_files(std::move(files)) {}
    std::unique_ptr<SyncNamespace> getNamespace(const SyncText& type) override
    {
        return type == u"MAPI" ? std::make_unique<VCardNamespace>(m_files) : nullptr;
    }

private:
    QStringList m_files;
};

QStringList sourceFiles(const QString& source, int* error)
{
    const QFileInfo info(source);
    if (!info.exists()) {
        *error = SYNC_ERR_SOURCE_MISSING;
        return {};
    }
    if (!info.isDir())
        return {source};
    QDir dir(source);
    if (!dir.isReadable()) {
        *error = SYNC_ERR_UNREADABLE;
        return {};
    }
    QStringList files;
    const QStringList names =
        dir.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.VCF"), QStringLiteral("*.vcard")},
                      QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names)
        files.append(dir.filePath(name));
    return files;
}

} // namespace

void CONTACTSYNC_CALL SyncSetCancel(const int32_t* flag)
{
    g_cancel.store(flag);
}

bool syncCancelled()
{
    const int32_t* flag = g_cancel.load();
    // The caller writes its flag from another thread; read it as the atomic it is written as.
    return flag && std::atomic_ref<int32_t>(*const_cast<int32_t*>(flag)).load(std::memory_order_relaxed) != 0;
}

void CONTACTSYNC_CALL SyncSetSource(const SyncChar* path)
{
    QMutexLocker lock(&g_sourceLock);
    g_source = path ? QString::fromUtf16(reinterpret_cast<const char16_t*>(path)) : QString();
}

std::unique_ptr<SyncApplication> createSyncApplication(int* error)
{
    QString source;
    {
        QMutexLocker lock(&g_sourceLock);
        source = g_source;
    }
    *error = SYNC_OK;
    if (source.isEmpty()) {
        *error = SYNC_ERR_NO_SOURCE;
        return nullptr;
    }
    const QStringList files = sourceFiles(source, error);
    if (*error != SYNC_OK)
        return nullptr;
    if (files.isEmpty()) {
        *error = SYNC_ERR_NOT_VCARD;
        return nullptr;
    }
    return std::make_unique<VCardApplication>(files);
}
