// The address book as vCard files, on Linux and in the Windows program. The "application" is the file or folder
// the user named; its one namespace is "MAPI" and its contacts folder (10) holds the cards of the file, or of
// every .vcf file of the folder in name order.
#include "VCardContact.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <atomic>

namespace {

QMutex g_sourceLock;
QString g_source;
std::atomic<const int32_t*> g_cancel{nullptr};

// Files are read in parts of this size, so a stop is seen between two of them.
constexpr qint64 ReadChunk = 4 * 1024 * 1024;

// Larger files are refused rather than read into memory: an address book of 100,000 cards with photos
// stays below this.
constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

class VCardItems : public SyncItems
{
public:
    // The list is shared with the folder that made it: reading it through a const reference copies each
    // card's implicitly shared parts, where moving out of it would first copy every card of the list.
    explicit VCardItems(const QList<VCard>& cards)
    {
        m_items.reserve(static_cast<std::size_t>(cards.size()));
        for (const VCard& card : cards)
            m_items.emplace_back(card);
    }
    int count() const override { return static_cast<int>(m_items.size()); }
    Next next(const SyncContactItem** item) override
    {
        if (m_next >= m_items.size() || syncCancelled())
            return Next::Failed;
        *item = &m_items[m_next++];
        return Next::Contact;
    }

private:
    std::vector<VCardContactItem> m_items;
    std::size_t m_next = 0;
};

class VCardFolder : public SyncFolder
{
public:
    explicit VCardFolder(QList<VCard> cards) : m_cards(std::move(cards)) {}
    std::unique_ptr<SyncItems> items() override { return std::make_unique<VCardItems>(m_cards); }

private:
    QList<VCard> m_cards;
};

class VCardNamespace : public SyncNamespace
{
public:
    explicit VCardNamespace(QList<VCard> cards) : m_cards(std::move(cards)) {}
    std::unique_ptr<SyncFolder> defaultFolder(int kind) override
    {
        return kind == SYNC_CONTACTS_FOLDER ? std::make_unique<VCardFolder>(m_cards) : nullptr;
    }

private:
    QList<VCard> m_cards;
};

class VCardApplication : public SyncApplication
{
public:
    explicit VCardApplication(QList<VCard> cards) : m_cards(std::move(cards)) {}
    std::unique_ptr<SyncNamespace> getNamespace(const SyncText& type) override
    {
        return type == u"MAPI" ? std::make_unique<VCardNamespace>(m_cards) : nullptr;
    }

private:
    QList<VCard> m_cards;
};

int readFile(const QString& path, QList<VCard>* cards)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SYNC_ERR_UNREADABLE;
    if (file.size() > MaxFileBytes)
        return SYNC_ERR_TOO_LARGE;
    QByteArray bytes;
    bytes.reserve(file.size());
    while (!file.atEnd() && !syncCancelled()) {
        const QByteArray part = file.read(ReadChunk);
        if (part.isEmpty() && file.error() != QFileDevice::NoError)
            return SYNC_ERR_UNREADABLE;
        if (part.isEmpty())
            break;
        if (bytes.size() + part.size() > MaxFileBytes)
            return SYNC_ERR_TOO_LARGE; // grew while being read
        bytes.append(part);
    }
    if (file.error() != QFileDevice::NoError)
        return SYNC_ERR_UNREADABLE;
    cards->append(parseVCards(bytes, syncCancelled));
    return SYNC_OK;
}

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
    QList<VCard> cards;
    for (const QString& file : files) {
        if ((*error = readFile(file, &cards)) != SYNC_OK)
            return nullptr;
        if (syncCancelled()) {
            *error = SYNC_ERR_CANCELLED;
            return nullptr;
        }
    }
    if (cards.isEmpty()) {
        *error = SYNC_ERR_NOT_VCARD;
        return nullptr;
    }
    return std::make_unique<VCardApplication>(std::move(cards));
}
