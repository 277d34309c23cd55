#include "TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace TestCertificates {
namespace {

struct Made {
    std::unique_ptr<QTemporaryDir> dir;
    QString error;
    QString authority;
    Pair byAuthority;
    Pair wrongName;
    Pair selfSigned;
    Pair otherSelfSigned;
};

const QStringList kNewKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

bool openssl(const QStringList& arguments, QString* error) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("openssl"), arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAll()));
        return false;
    }
    return true;
}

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

bool signedPair(const QString& dir, const QString& name, const QString& names, const QString& authorityKey,
                const QString& authority, Pair* pair, QString* error) {
    pair->certificate = dir + QLatin1Char('/') + name + QStringLiteral(".pem");
    pair->key = dir + QLatin1Char('/') + name + QStringLiteral(".key");
    const QString request = dir + QLatin1Char('/') + name + QStringLiteral(".csr");
    const QString extensions = dir + QLatin1Char('/') + name + QStringLiteral(".ext");
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly)) {
        *error = ext.errorString();
        return false;
    }
    ext.write(
        ("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=" + names + '\n').toUtf8());
    ext.close();
    return openssl(QStringList{QStringLiteral("req")} + kNewKey +
                       QStringList{QStringLiteral("-keyout"), pair->key, QStringLiteral("-out"), request,
                                   QStringLiteral("-subj"), QStringLiteral("/CN=") + name},
                   error) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                    QStringLiteral("-CA"), authority, QStringLiteral("-CAkey"), authorityKey,
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), pair->certificate,
                    QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-extfile"), extensions},
                   error);
}

const Made& made() {
    static const Made certificates = [] {
        Made m;
        m.dir = std::make_unique<QTemporaryDir>();
        const QString dir = m.dir->path();
        m.authority = dir + QStringLiteral("/authority.pem");
        const QString authorityKey = dir + QStringLiteral("/authority.key");
        const bool ok =
            openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
                        QStringList{
                            QStringLiteral("-keyout"), authorityKey, QStringLiteral("-out"), m.authority,
                            QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                            QStringLiteral("/CN=Corvala Test Authority"), QStringLiteral("-addext"),
                            QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                            QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                    &m.error) &&
            signedPair(dir, QStringLiteral("localhost"), QStringLiteral("IP:127.0.0.1,DNS:localhost"),
                       authorityKey, m.authority, &m.byAuthority, &m.error) &&
            signedPair(dir, QStringLiteral("other.example"), QStringLiteral("DNS:other.example"),
                       authorityKey, m.authority, &m.wrongName, &m.error) &&
            selfSignedPair(dir, QStringLiteral("first"), &m.selfSigned, &m.error) &&
            selfSignedPair(dir, QStringLiteral("second"), &m.otherSelfSigned, &m.error);
        if (!ok) {
            m.authority.clear();
            m.byAuthority = m.wrongName = m.selfSigned = m.otherSelfSigned = {};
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

Pair selfSigned() {
    return made().selfSigned;
}

Pair otherSelfSigned() {
    return made().otherSelfSigned;
}

QString lastError() {
    return made().error;
}

} // namespace TestCertificates
