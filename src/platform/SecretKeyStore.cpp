/*
 * Keeps the per-user master key in libsodium-guarded memory and finds it either in the desktop
 * keyring, through QtKeychain, or in a key file in the configuration directory. A SecretKey's
 * bytes cannot be read at all except while a Reading or Writing guard lives. Readers are counted,
 * so overlapping Readings open the memory once, and the last one to end closes it. One Store,
 * guarded by a recursive mutex, caches the master key, whether it came from the keyring, and the
 * key file's key used as a fallback. Everything cached is dropped when the configuration directory
 * changes.
 */
#include "platform/SecretKeyStore.h"

#include "platform/AppError.h"
#include "platform/Directories.h"
#include "platform/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <qt6keychain/keychain.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

// sodium_malloc needs libsodium started first. The fresh key is zeroed and then made inaccessible,
// so it holds all zeros until a Writing fills it.
SecretKey::SecretKey() {
    SecretKeyStore::ensureSodium();
    m_bytes = static_cast<unsigned char*>(sodium_malloc(Size));
    if (!m_bytes)
        throw AppError(ErrorNumber::OutOfMemory);
    sodium_memzero(m_bytes, Size);
    sodium_mprotect_noaccess(m_bytes);
}

SecretKey::~SecretKey() {
    sodium_free(m_bytes); // wipes the memory first
}

SecretKey::Reading::Reading(const SecretKey& key) : m_key(key) {
    // Only the first of overlapping readers opens the memory: with two nested Readings the count
    // goes 0→1 (opened) and then 1→2 (nothing). m_readers is mutable, so a const key can still be
    // read.
    if (m_key.m_readers++ == 0)
        sodium_mprotect_readonly(m_key.m_bytes);
}

SecretKey::Reading::~Reading() {
    // Only the last reader to end closes the memory again.
    if (--m_key.m_readers == 0)
        sodium_mprotect_noaccess(m_key.m_bytes);
}

SecretKey::Writing::Writing(SecretKey& key) : m_key(key) {
    sodium_mprotect_readwrite(m_key.m_bytes);
}

// A Writing does not count as a reader. On its end it restores the protection that the
// still-living Readings need: read-only when any remain, else no access.
SecretKey::Writing::~Writing() {
    if (m_key.m_readers > 0)
        sodium_mprotect_readonly(m_key.m_bytes);
    else
        sodium_mprotect_noaccess(m_key.m_bytes);
}

namespace SecretKeyStore {
namespace {

const QString KeyringService = QStringLiteral("Corvala");
const QString KeyringEntry = QStringLiteral("master key");
// Long enough for a keyring daemon that has to start, short enough that no start-up seems to hang.
constexpr int KeyringTimeoutMs = 3000;

struct Store {
    std::recursive_mutex mutex;
    QString configDir; // the directory the keys below belong to
    std::unique_ptr<SecretKey> master;
    bool masterFromKeyring = false;
    std::unique_ptr<SecretKey> fileKey;
    // Set even when no key file was found, so that a missing file is not searched for on every
    // call.
    bool fileKeyLooked = false;
    // forget() leaves this flag alone, so a keyring that timed out stays skipped for the rest of
    // the process.
    bool keyringSilent = false; // a keyring that once failed to answer in time is not asked again
};

Store& store() {
    static Store instance;
    return instance;
}

AppError unsafeKeyFile(const QString& path, const QString& why) {
    return AppError(ErrorNumber::PathFileAccess,
                    QStringLiteral("The key file '%1' that protects the stored passwords is not used: %2.")
                        .arg(path, why));
}

AppError keyFileFailure(const QString& path, const char* action, int error) {
    return AppError(ErrorNumber::PathFileAccess,
                    QStringLiteral("The key file '%1' could not be %2: %3.")
                        .arg(path, QLatin1String(action), QString::fromLocal8Bit(std::strerror(error))));
}

// Retries when interrupted. A write that returns 0 counts as a failure, so the loop cannot spin
// forever.
bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A new key file, whole or not at all: written under a private temporary name (mode 0600), then
// linked to its name, which fails when another instance of the program was quicker; theirs wins.
void createKeyFile(const QString& path) {
    // mkostemp replaces the six X's in place. After that, pattern holds the temporary file's real
    // name, which link and unlink use below.
    QByteArray pattern = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw keyFileFailure(path, "created", errno);
    SecretKey key;
    bool written = false;
    int writeError = 0;
    {
        SecretKey::Writing writing(key);
        randombytes_buf(writing.bytes(), SecretKey::Size);
        // The mode is narrowed before any key byte reaches the file. fsync ensures the name linked
        // next never points at bytes that are not yet on disk.
        written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, writing.bytes(), SecretKey::Size) &&
                  ::fsync(fd) == 0;
        // errno is taken here, before close and unlink can change it.
        writeError = written ? 0 : errno;
    }
    ::close(fd);
    // Unlike rename, link fails with EEXIST instead of replacing an existing name. A key file made
    // first by another instance is therefore never overwritten.
    const int linked = written ? ::link(pattern.constData(), QFile::encodeName(path).constData()) : -1;
    const int linkError = errno;
    ::unlink(pattern.constData());
    if (!written)
        throw keyFileFailure(path, "written", writeError);
    // EEXIST counts as success: the caller reopens the path and reads the winner's key.
    if (linked != 0 && linkError != EEXIST)
        throw keyFileFailure(path, "created", linkError);
}

// The key file's key; null when there is none and `create` is false.
std::unique_ptr<SecretKey> readKeyFile(const QString& path, bool create) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, which is reported below as an
    // unsafe file.
    int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        if (!create)
            return nullptr;
        createKeyFile(path);
        // Opened again either way, so the key always comes from whatever file is on disk, whether
        // this instance wrote it or lost the race.
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        if (errno == ELOOP)
            throw unsafeKeyFile(path, QStringLiteral("it is a symbolic link"));
        throw keyFileFailure(path, "read", errno);
    }
    struct stat facts {};
    const bool statted = ::fstat(fd, &facts) == 0;
    QString problem;
    // The checks run in order and the first failure sets the message. For example, a mode of 0644
    // passes the owner check but fails the group/other check because of its 044 bits.
    if (!statted || !S_ISREG(facts.st_mode))
        problem = QStringLiteral("it is not a regular file");
    else if (facts.st_uid != ::geteuid())
        problem = QStringLiteral("it belongs to another user");
    else if ((facts.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        problem = QStringLiteral("other users may read or change it (its mode must be 0600)");
    else if (facts.st_size != static_cast<off_t>(SecretKey::Size))
        problem = QStringLiteral("it does not hold a key of %1 bytes").arg(SecretKey::Size);
    // Allocated before the problem check; when the function throws, the unique_ptr frees and wipes
    // it.
    auto key = std::make_unique<SecretKey>();
    if (problem.isEmpty()) {
        SecretKey::Writing writing(*key);
        size_t got = 0;
        // Short reads continue. End of file (0) or an error stops the loop early, and the size
        // check below catches it.
        while (got < SecretKey::Size) {
            const ssize_t n = ::read(fd, writing.bytes() + got, SecretKey::Size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        if (got != SecretKey::Size)
            problem = QStringLiteral("it could not be read whole");
    }
    ::close(fd);
    if (!problem.isEmpty())
        throw unsafeKeyFile(path, problem);
    return key;
}

bool keyringWanted() {
    // Any value except an empty one or "0" (for example "1") skips the keyring. So does a keyring
    // that once timed out, or the absence of a QCoreApplication instance.
    const QByteArray skip = qgetenv("CORVALA_NO_KEYRING");
    return (skip.isEmpty() || skip == "0") && !store().keyringSilent && QCoreApplication::instance();
}

// Shared with the finished handler, so it outlives runJob when a job ends late. error starts as
// OtherError, so an outcome never filled in reads as a failure.
struct JobOutcome {
    bool done = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts a keyring job and waits for its answer, at most KeyringTimeoutMs. The job deletes itself
// when it ends, even after the wait gave up on it.
std::shared_ptr<JobOutcome> runJob(QKeychain::Job* job) {
    auto outcome = std::make_shared<JobOutcome>();
    job->setAutoDelete(true);
    job->setKey(KeyringEntry);
    // The lambda holds its own shared_ptr, so a late finish writes into a live object. The job is
    // the context object, so the connection ends with the job.
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* finished) {
        outcome->done = true;
        outcome->error = finished->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            outcome->data = read->binaryData();
    });
    job->start();
    QElapsedTimer clock;
    clock.start();
    // The condition becomes false once the job has finished or 3000 ms have passed, whichever
    // comes first.
    Wait::whileTrue([&] { return !outcome->done && clock.elapsed() < KeyringTimeoutMs; });
    if (!outcome->done)
        store().keyringSilent = true;
    return outcome;
}

enum class KeyringAnswer { Found, NotFound, Unavailable };

// A finished job that reports any error other than EntryNotFound, or data that is not 32 bytes
// long, counts as Unavailable. masterKey then uses the key file and does not create a new keyring
// entry.
KeyringAnswer readKeyring(std::unique_ptr<SecretKey>* into) {
    const auto outcome = runJob(new QKeychain::ReadPasswordJob(KeyringService));
    if (!outcome->done)
        return KeyringAnswer::Unavailable;
    if (outcome->error == QKeychain::EntryNotFound)
        return KeyringAnswer::NotFound;
    const bool usable = outcome->error == QKeychain::NoError && outcome->data.size() == SecretKey::Size;
    if (usable) {
        auto key = std::make_unique<SecretKey>();
        SecretKey::Writing writing(*key);
        std::memcpy(writing.bytes(), outcome->data.constData(), SecretKey::Size);
        *into = std::move(key);
    }
    // The outcome's copy of the key is wiped whether it was used or not.
    sodium_memzero(outcome->data.data(), outcome->data.size());
    return usable ? KeyringAnswer::Found : KeyringAnswer::Unavailable;
}

bool writeKeyring(const SecretKey& key) {
    auto* job = new QKeychain::WritePasswordJob(KeyringService);
    {
        SecretKey::Reading reading(key);
        QByteArray bytes(reinterpret_cast<const char*>(reading.bytes()), SecretKey::Size);
        job->setBinaryData(bytes);
        // The local array that carried the key into the job is wiped right after it is handed
        // over.
        sodium_memzero(bytes.data(), bytes.size());
    }
    const auto outcome = runJob(job);
    // A write that has not finished by the timeout counts as failed, even if it completes later.
    return outcome->done && outcome->error == QKeychain::NoError;
}

// Keys belong to the configuration directory they were found for; another directory, other keys.
void followConfigDir(Store& s) {
    const QString dir = Directories::configDir();
    if (dir != s.configDir) {
        forget();
        s.configDir = dir;
    }
}

} // namespace

void ensureSodium() {
    // sodium_init runs once, on the first call, and its result is kept. Each later call only
    // checks that stored result.
    static const int ready = sodium_init();
    if (ready < 0)
        throw AppError(ErrorNumber::OutOfMemory, QStringLiteral("The cryptography library could not start."));
}

QString keyFilePath() {
    return Directories::configDir() + QStringLiteral("/secret.key");
}

// Tries, in order, the cached key, the keyring, and the key file. The returned reference stays
// valid until forget() runs or the configuration directory changes.
const SecretKey& masterKey() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    followConfigDir(s);
    if (s.master)
        return *s.master;

    if (keyringWanted()) {
        std::unique_ptr<SecretKey> key;
        switch (readKeyring(&key)) {
        case KeyringAnswer::Found:
            s.master = std::move(key);
            s.masterFromKeyring = true;
            return *s.master;
        case KeyringAnswer::NotFound:
            // Values protected while no keyring answered stay readable: keep using their key.
            if (!QFile::exists(keyFilePath())) {
                key = std::make_unique<SecretKey>();
                {
                    SecretKey::Writing writing(*key);
                    randombytes_buf(writing.bytes(), SecretKey::Size);
                }
                if (writeKeyring(*key)) {
                    s.master = std::move(key);
                    s.masterFromKeyring = true;
                    return *s.master;
                }
            }
            break;
        case KeyringAnswer::Unavailable:
            break;
        }
    }
    // create is true, so the result is never null: a key file is made or an error is thrown.
    s.master = readKeyFile(keyFilePath(), true);
    s.masterFromKeyring = false;
    return *s.master;
}

// Calls masterKey first, so the cache matches the current directory. A key file is only a fallback
// when the master key came from the keyring; otherwise the file already is the master key.
const SecretKey* fallbackKey() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    masterKey();
    if (!s.masterFromKeyring)
        return nullptr;
    if (!s.fileKeyLooked) {
        s.fileKeyLooked = true;
        s.fileKey = readKeyFile(keyFilePath(), false);
    }
    return s.fileKey.get();
}

// Keeps keyringSilent, so a keyring that timed out is still skipped afterwards.
void forget() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.master.reset();
    s.fileKey.reset();
    s.fileKeyLooked = false;
    s.masterFromKeyring = false;
    s.configDir.clear();
}

} // namespace SecretKeyStore
