/*
 * Builds a set of TLS certificates for tests with the openssl command line, once per program,
 * below one temporary directory. makeAll() creates a self-signed root authority, uses an Issuer to
 * sign an intermediate and several server certificates (valid, wrong name, expired, not yet
 * valid), and has the intermediate sign one more; it then adds two self-signed certificates.
 * made() runs this once and keeps the results in a static, and each public getter returns one of
 * its Pairs. copyInto(), overwrite() and the fingerprint helpers work on any Pair.
 */
#include "TestCertificates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace TestCertificates {
namespace {

// The whole set, held for the program's lifetime; dir keeps the temporary directory alive, and
// error holds the first openssl or file failure.
struct Made {
    std::unique_ptr<QTemporaryDir> dir;
    QString error;
    QString authority;
    Pair byAuthority;
    Pair wrongName;
    Pair withoutIntermediate;
    Pair expired;
    Pair notYetValid;
    Pair selfSigned;
    Pair otherSelfSigned;
};

// New EC P-256 keys written without a passphrase (-nodes), so servers can read them unattended.
const QStringList kNewKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
// The names the server certificates cover, as subjectAltName entries.
const QString kServerNames = QStringLiteral("IP:127.0.0.1,DNS:localhost");

// stderr is merged into stdout, so a failure's message carries openssl's own complaint, and output
// holds both channels on success.
bool openssl(const QStringList& arguments, QString* error, QByteArray* output = nullptr) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("openssl"), arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAll()));
        return false;
    }
    if (output)
        *output = tool.readAll();
    return true;
}

// Puts the path and Qt's error string into the error on failure, including on a short write.
bool writeFile(const QString& path, const QByteArray& text, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One openssl req -x509 call makes both the key and the certificate, valid for 3650 days; the name
// keeps the files and subjects of two pairs apart.
bool selfSignedPair(const QString& dir, const QString& name, Pair* pair, QString* error) {
    pair->certificate = dir + QLatin1Char('/') + name + QStringLiteral(".pem");
    pair->key = dir + QLatin1Char('/') + name + QStringLiteral(".key");
    return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
                       QStringList{QStringLiteral("-keyout"), pair->key, QStringLiteral("-out"),
                                   pair->certificate, QStringLiteral("-days"), QStringLiteral("3650"),
                                   QStringLiteral("-subj"),
                                   QStringLiteral("/CN=127.0.0.1/O=Corvala self-signed ") + name,
                                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
                   error);
}

// An authority signs, as `openssl ca` does for a hosting company: any validity, any extensions.
struct Issuer {
    QString dir;
    QString certificate;
    QString key;

    // openssl ca needs its config, an index database that exists (here empty) and a serial file;
    // -create_serial makes that file. The anything policy requires only a commonName, and
    // unique_subject=no lets subjects repeat.
    bool setUp(QString* error) const {
        const QString config = QStringLiteral("[ca]\ndefault_ca=issuer\n[issuer]\ndatabase=%1/index.txt\n"
                                              "new_certs_dir=%1\nserial=%1/serial\ndefault_md=sha256\n"
                                              "policy=anything\nunique_subject=no\n[anything]\n"
                                              "commonName=supplied\n")
                                   .arg(dir);
        return writeFile(dir + QStringLiteral("/ca.cnf"), config.toUtf8(), error) &&
               writeFile(dir + QStringLiteral("/index.txt"), {}, error);
    }

    // Signs a new key for `names` (subjectAltName), valid from `start` to `end` ("20260303000000Z").
    bool sign(const QString& name, const QString& extensions, const QString& start, const QString& end,
              Pair* pair, QString* error) const {
        // Makes a key and request, then signs through openssl ca rather than req -x509, because ca
        // accepts an explicit start and end date, in the past or the future, and applies the
        // extension file.
        pair->certificate = dir + QLatin1Char('/') + name + QStringLiteral(".pem");
        pair->key = dir + QLatin1Char('/') + name + QStringLiteral(".key");
        const QString request = dir + QLatin1Char('/') + name + QStringLiteral(".csr");
        const QString extensionFile = dir + QLatin1Char('/') + name + QStringLiteral(".ext");
        return writeFile(extensionFile, extensions.toUtf8(), error) &&
               openssl(QStringList{QStringLiteral("req")} + kNewKey +
                           QStringList{QStringLiteral("-keyout"), pair->key, QStringLiteral("-out"), request,
                                       QStringLiteral("-subj"), QStringLiteral("/CN=") + name},
                       error) &&
               openssl({QStringLiteral("ca"),         QStringLiteral("-batch"),
                        QStringLiteral("-notext"),    QStringLiteral("-create_serial"),
                        QStringLiteral("-config"),    dir + QStringLiteral("/ca.cnf"),
                        QStringLiteral("-cert"),      certificate,
                        QStringLiteral("-keyfile"),   key,
                        QStringLiteral("-in"),        request,
                        QStringLiteral("-out"),       pair->certificate,
                        QStringLiteral("-startdate"), start,
                        QStringLiteral("-enddate"),   end,
                        QStringLiteral("-extfile"),   extensionFile},
                       error);
    }

    // A leaf certificate that cannot sign others, with serverAuth usage and the given names.
    bool signServer(const QString& name, const QString& names, const QString& start, const QString& end,
                    Pair* pair, QString* error) const {
        return sign(
            name,
            QStringLiteral("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=") +
                names + QLatin1Char('\n'),
            start, end, pair, error);
    }
};

// The server sends its own certificate and then `chain`.
bool sendWith(Pair* pair, const QString& chain, QString* error) {
    // Both files are read while the arguments are evaluated, before writeFile opens the
    // certificate for writing, so the old content survives into the new file.
    return writeFile(pair->certificate, readFile(pair->certificate) + readFile(chain), error);
}

// Bounds wide enough that the valid certificates hold on any date the tests run.
const QString kLongAgo = QStringLiteral("20200101000000Z");
const QString kFarAhead = QStringLiteral("21000101000000Z");

// The steps are joined with && so the first failure stops the rest and leaves its message in
// m.error.
bool makeAll(Made& m) {
    const QString dir = m.dir->path();
    Issuer root{dir, dir + QStringLiteral("/authority.pem"), dir + QStringLiteral("/authority.key")};
    m.authority = root.certificate;
    if (!openssl(
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
                QStringList{QStringLiteral("-keyout"), root.key, QStringLiteral("-out"), root.certificate,
                            QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=Corvala Test Authority"), QStringLiteral("-addext"),
                            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
            &m.error) ||
        !root.setUp(&m.error))
        return false;
    Pair intermediate;
    // The intermediate is itself an authority (CA:TRUE, keyCertSign) so it can sign
    // withoutIntermediate.
    if (!root.sign(
            QStringLiteral("Corvala Test Intermediate"),
            QStringLiteral("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"),
            kLongAgo, kFarAhead, &intermediate, &m.error))
        return false;
    // The intermediate gets its own directory, so its ca.cnf, index and serial stay apart from the
    // root's.
    const QString middleDir = dir + QStringLiteral("/intermediate");
    QDir().mkpath(middleDir);
    const Issuer middle{middleDir, intermediate.certificate, intermediate.key};
    // Only byAuthority gets a chain appended; withoutIntermediate is sent alone, so a client
    // without the intermediate cannot link it to the root.
    return root.signServer(QStringLiteral("localhost"), kServerNames, kLongAgo, kFarAhead, &m.byAuthority,
                           &m.error) &&
           sendWith(&m.byAuthority, root.certificate, &m.error) &&
           root.signServer(QStringLiteral("shared.host-provider.example"),
                           QStringLiteral("DNS:*.host-provider.example"), kLongAgo, kFarAhead, &m.wrongName,
                           &m.error) &&
           root.signServer(QStringLiteral("expired"), kServerNames, kLongAgo,
                           QStringLiteral("20260303000000Z"), &m.expired, &m.error) &&
           root.signServer(QStringLiteral("not yet valid"), kServerNames, QStringLiteral("20990101000000Z"),
                           kFarAhead, &m.notYetValid, &m.error) &&
           middle.setUp(&m.error) &&
           middle.signServer(QStringLiteral("behind an intermediate"), kServerNames, kLongAgo, kFarAhead,
                             &m.withoutIntermediate, &m.error) &&
           selfSignedPair(dir, QStringLiteral("first"), &m.selfSigned, &m.error) &&
           selfSignedPair(dir, QStringLiteral("second"), &m.otherSelfSigned, &m.error);
}

// The static makes the set on the first call, thread-safely, and every getter after it shares the
// same result.
const Made& made() {
    static const Made certificates = [] {
        Made m;
        m.dir = std::make_unique<QTemporaryDir>();
        // On any failure every Pair is cleared, so isValid() is false and authority() is empty,
        // while m.error keeps the reason.
        if (!makeAll(m)) {
            m.authority.clear();
            m.byAuthority = m.wrongName = m.withoutIntermediate = m.expired = m.notYetValid = m.selfSigned =
                m.otherSelfSigned = {};
        }
        return m;
    }();
    return certificates;
}

} // namespace

QString authority() {
    return made().authority;
}

Pair signedByAuthority() {
    return made().byAuthority;
}

Pair wrongName() {
    return made().wrongName;
}

Pair withoutIntermediate() {
    return made().withoutIntermediate;
}

Pair expired() {
    return made().expired;
}

Pair notYetValid() {
    return made().notYetValid;
}

Pair selfSigned() {
    return made().selfSigned;
}

Pair otherSelfSigned() {
    return made().otherSelfSigned;
}

// Fixed file names, so the copy is overwritten in place; an empty Pair comes back when the copy
// fails.
Pair copyInto(const Pair& pair, const QString& dir) {
    Pair copy{dir + QStringLiteral("/server.pem"), dir + QStringLiteral("/server.key")};
    return overwrite(copy, pair) ? copy : Pair();
}

// The certificate is written before the key, so a failure on the key leaves a new certificate
// beside the old key.
bool overwrite(const Pair& copy, const Pair& source) {
    QString error;
    return writeFile(copy.certificate, readFile(source.certificate), &error) &&
           writeFile(copy.key, readFile(source.key), &error);
}

// Takes the text after '=' in openssl's output; empty when openssl fails.
QString opensslFingerprint(const Pair& pair) {
    QString error;
    QByteArray output;
    if (!openssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                  QStringLiteral("-sha256"), QStringLiteral("-in"), pair.certificate},
                 &error, &output))
        return {};
    // "sha256 Fingerprint=AB:CD:..."
    return QString::fromLatin1(output.trimmed().split('=').value(1));
}

// Extracts the public key as PEM, converts it to DER, and hashes the DER bytes; the base64 keeps
// its padding.
QString earlierKeyHash(const Pair& pair) {
    QString error;
    QByteArray key;
    // The intermediate file sits in the shared directory and is overwritten by each call.
    const QString keyFile = made().dir->filePath(QStringLiteral("public.pem"));
    if (!openssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-pubkey"),
                  QStringLiteral("-in"), pair.certificate, QStringLiteral("-out"), keyFile},
                 &error) ||
        !openssl({QStringLiteral("pkey"), QStringLiteral("-pubin"), QStringLiteral("-in"), keyFile,
                  QStringLiteral("-outform"), QStringLiteral("DER")},
                 &error, &key))
        return {};
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toBase64());
}

// Reading the error also makes the certificates, so it is meaningful even before any getter has
// run.
QString lastError() {
    return made().error;
}

} // namespace TestCertificates
