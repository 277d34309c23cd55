/*
 * Data-driven tests cover the remote layer's string handling. They join and walk up directory
 * strings, resolve a path against a base directory, parse the user's host field into host, port
 * and scheme, and turn command text into FtpCommand values. Each pair of private slots follows the
 * QtTest pattern: the `_data` slot defines columns and rows, and the plain slot fetches one row
 * and checks it. The last pair expects FtpCommand::parse to throw AppError with
 * ErrorNumber::InvalidCall for every malformed text.
 */
#include "Sandbox.h"
#include "platform/AppError.h"
#include "remote/FtpCommand.h"
#include "remote/RemotePath.h"
#include "remote/ServerAddress.h"

#include <QtTest>

// Registering FtpCommand and ServerScheme as metatypes is what lets them be test-table columns and
// be read back with QFETCH.
Q_DECLARE_METATYPE(FtpCommand)
Q_DECLARE_METATYPE(ServerScheme)

class RemotePathTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void join_data();
    void join();
    void parent_data();
    void parent();
    void resolve_data();
    void resolve();
    void serverAddress_data();
    void serverAddress();
    void commandText_data();
    void commandText();
    void badCommandText_data();
    void badCommandText();
};

// Joining puts exactly one slash between the parts. An empty dir yields the name unchanged, a
// leading slash on the name is dropped rather than doubled, and the name's own trailing slash and
// any blanks pass through.
void RemotePathTest::join_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    QTest::newRow("empty dir gives the name alone") << ""
                                                    << "a.jpg"
                                                    << "a.jpg";
    QTest::newRow("dir with slash") << "photos/"
                                    << "a.jpg"
                                    << "photos/a.jpg";
    QTest::newRow("dir without slash") << "photos"
                                       << "a.jpg"
                                       << "photos/a.jpg";
    QTest::newRow("no double slash") << "photos/"
                                     << "/a.jpg"
                                     << "photos/a.jpg";
    QTest::newRow("absolute dir") << "/www/"
                                  << "pics/"
                                  << "/www/pics/";
    QTest::newRow("spaces kept") << "my photos/"
                                 << "a b.jpg"
                                 << "my photos/a b.jpg";
}

void RemotePathTest::join() {
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(RemotePath::join(dir, name), joined);
}

// The last component is removed and the result keeps its trailing slash. A one-level relative dir
// has the empty string as its parent, while "/www/" goes up to "/" and the root stays put. A dir
// without a trailing slash is treated the same way, so "photos/2001" gives "photos/".
void RemotePathTest::parent_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("parent");
    QTest::newRow("two levels") << "photos/2001/"
                                << "photos/";
    QTest::newRow("one level") << "photos/"
                               << "";
    QTest::newRow("absolute") << "/www/pics/"
                              << "/www/";
    QTest::newRow("below root") << "/www/"
                                << "/";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("without trailing slash") << "photos/2001"
                                            << "photos/";
}

void RemotePathTest::parent() {
    QFETCH(QString, dir);
    QFETCH(QString, parent);
    QCOMPARE(RemotePath::parent(dir), parent);
}

// Results carry no trailing slash except the root itself. ".." removes one component but never
// climbs above "/", so "/" with "../../x" gives "/x". "." and empty segments between doubled
// slashes are dropped, and an absolute path ignores the base.
void RemotePathTest::resolve_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("empty path is the base") << "/home/u"
                                            << ""
                                            << "/home/u";
    QTest::newRow("relative dir") << "/home/u"
                                  << "photos/2001/"
                                  << "/home/u/photos/2001";
    QTest::newRow("absolute ignores base") << "/home/u"
                                           << "/www/a.jpg"
                                           << "/www/a.jpg";
    QTest::newRow("dot-dot") << "/home/u"
                             << "../"
                             << "/home";
    QTest::newRow("dot") << "/home/u"
                         << "./a"
                         << "/home/u/a";
    QTest::newRow("never above root") << "/"
                                      << "../../x"
                                      << "/x";
    QTest::newRow("double slash collapses") << "/"
                                            << "images//a.jpg"
                                            << "/images/a.jpg";
    QTest::newRow("root") << "/"
                          << ""
                          << "/";
    QTest::newRow("names with spaces") << "/my dir"
                                       << "a b/c d.jpg"
                                       << "/my dir/a b/c d.jpg";
}

void RemotePathTest::resolve() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    QCOMPARE(RemotePath::resolve(base, path), resolved);
}

// An empty host column marks an input that parse must refuse; the port, authority and scheme of
// such rows are never compared.
void RemotePathTest::serverAddress_data() {
    QTest::addColumn<QString>("remoteHost");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("authority");
    QTest::addColumn<ServerScheme>("scheme");
    using S = ServerScheme;
    // A bare host takes the default port handed to parse (2121 in the test slot) and the Auto
    // scheme. An IPv6 host is bracketed in the authority whether or not it was typed with
    // brackets, so "fe80::1" gives "[fe80::1]:2121".
    QTest::newRow("host alone takes the default port")
        << "ftp.example.com"
        << "ftp.example.com" << 2121 << "ftp.example.com:2121" << S::Auto;
    QTest::newRow("host and port") << "127.0.0.1:65535"
                                   << "127.0.0.1" << 65535 << "127.0.0.1:65535" << S::Auto;
    QTest::newRow("bracketed IPv6 and port") << "[::1]:2100"
                                             << "::1" << 2100 << "[::1]:2100" << S::Auto;
    QTest::newRow("bracketed IPv6") << "[::1]"
                                    << "::1" << 2121 << "[::1]:2121" << S::Auto;
    QTest::newRow("bare IPv6") << "fe80::1"
                               << "fe80::1" << 2121 << "[fe80::1]:2121" << S::Auto;
    QTest::newRow("blanks trimmed") << " host "
                                    << "host" << 2121 << "host:2121" << S::Auto;
    // A scheme's own port wins over the settings' port, which belongs to a bare host.
    QTest::newRow("ftp:// is plain FTP on 21") << "ftp://host"
                                               << "host" << 21 << "host:21" << S::Ftp;
    QTest::newRow("ftpes:// on 21") << "ftpes://host"
                                    << "host" << 21 << "host:21" << S::Ftpes;
    QTest::newRow("ftps:// on 990") << "ftps://host"
                                    << "host" << 990 << "host:990" << S::Ftps;
    QTest::newRow("sftp:// on 22") << "sftp://host"
                                   << "host" << 22 << "host:22" << S::Sftp;
    QTest::newRow("scheme in capitals") << "FTPS://Host"
                                        << "Host" << 990 << "Host:990" << S::Ftps;
    QTest::newRow("scheme with a port") << "sftp://host:2222"
                                        << "host" << 2222 << "host:2222" << S::Sftp;
    QTest::newRow("scheme with IPv6 and port") << "ftps://[::1]:9990"
                                               << "::1" << 9990 << "[::1]:9990" << S::Ftps;
    QTest::newRow("scheme with a trailing slash") << "ftpes://host/"
                                                  << "host" << 21 << "host:21" << S::Ftpes;
    // Refused inputs are an unknown scheme, a scheme with nothing after it, a path other than a
    // lone trailing slash, user credentials, a port of 0 or above 65535, a non-numeric port, and
    // an empty field.
    QTest::newRow("unknown scheme") << "http://host"
                                    << "" << 0 << "" << S::Auto;
    QTest::newRow("scheme without a host") << "ftps://"
                                           << "" << 0 << "" << S::Auto;
    QTest::newRow("scheme with a path") << "ftps://host/dir"
                                        << "" << 0 << "" << S::Auto;
    QTest::newRow("scheme with credentials") << "sftp://user@host"
                                             << "" << 0 << "" << S::Auto;
    QTest::newRow("port zero") << "host:0"
                               << "" << 0 << "" << S::Auto;
    QTest::newRow("port too big") << "host:65536"
                                  << "" << 0 << "" << S::Auto;
    QTest::newRow("port not a number") << "host:ftp"
                                       << "" << 0 << "" << S::Auto;
    QTest::newRow("credentials in the host") << "user:pw@host"
                                             << "" << 0 << "" << S::Auto;
    QTest::newRow("path in the host") << "host/x"
                                      << "" << 0 << "" << S::Auto;
    QTest::newRow("empty") << ""
                           << "" << 0 << "" << S::Auto;
}

void RemotePathTest::serverAddress() {
    QFETCH(QString, remoteHost);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, authority);
    QFETCH(ServerScheme, scheme);
    // The second argument is the port used when neither a port nor a scheme is given, which is why
    // those rows expect 2121.
    const auto address = ServerAddress::parse(remoteHost, 2121);
    // The presence of a result must match whether a host is expected. Refused rows stop here, so
    // their placeholder zero port and Auto scheme are never compared.
    QCOMPARE(address.has_value(), !host.isEmpty());
    if (!address)
        return;
    QCOMPARE(address->host, host);
    QCOMPARE(address->port, port);
    QCOMPARE(address->scheme, scheme);
    // urlAuthority returns bytes, so it is decoded as UTF-8 before comparing with the QString
    // column.
    QCOMPARE(QString::fromUtf8(address->urlAuthority()), authority);
}

// The first word picks the command regardless of case. "dir" alone, or followed by one blank, is a
// listing with no path; otherwise everything after "dir " is the path, blanks included. GET, PUT
// and RENAME take two blank-separated arguments, passed on as written, so "images//a.jpg" is not
// normalised.
void RemotePathTest::commandText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<FtpCommand>("command");
    QTest::newRow("dir with a blank and no path") << "dir " << FtpCommand::list();
    QTest::newRow("DIR alone") << "DIR" << FtpCommand::list();
    QTest::newRow("dir with a path") << "dir photos/2001/" << FtpCommand::list("photos/2001/");
    QTest::newRow("dir path keeps its blanks") << "DIR my photos/" << FtpCommand::list("my photos/");
    QTest::newRow("CDUP") << "CDUP" << FtpCommand::cdup();
    QTest::newRow("GET") << "GET photos/a.jpg /tmp/temp.jpg"
                         << FtpCommand::get("photos/a.jpg", "/tmp/temp.jpg");
    QTest::newRow("PUT") << "PUT /tmp/a.jpg images//a.jpg" << FtpCommand::put("/tmp/a.jpg", "images//a.jpg");
    QTest::newRow("DELETE") << "DELETE a.jpg" << FtpCommand::remove("a.jpg");
    QTest::newRow("RENAME") << "RENAME /old /new" << FtpCommand::rename("/old", "/new");
    QTest::newRow("MKDIR") << "MKDIR new" << FtpCommand::mkdir("new");
    QTest::newRow("QUIT") << "QUIT" << FtpCommand::quit();
    QTest::newRow("lower case word") << "get a b" << FtpCommand::get("a", "b");
}

void RemotePathTest::commandText() {
    QFETCH(QString, text);
    QFETCH(FtpCommand, command);
    // Checked with == inside QVERIFY, so a failing row reports only that the commands differ, not
    // their contents.
    QVERIFY(FtpCommand::parse(text) == command);
}

// Each text must be refused: an unknown first word, the wrong number of arguments for the command,
// an argument where none is allowed, two blanks between RENAME's arguments, or nothing at all.
void RemotePathTest::badCommandText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown word") << "SITE CHMOD 777 x";
    QTest::newRow("GET with one argument") << "GET a";
    QTest::newRow("GET with three words") << "GET a b c";
    QTest::newRow("RENAME with a double blank") << "RENAME a  b";
    QTest::newRow("DELETE without a name") << "DELETE";
    QTest::newRow("CDUP with an argument") << "CDUP x";
    QTest::newRow("empty") << "";
}

// If parse returns normally, QFAIL marks the row failed. Only AppError is caught, so any other
// exception escapes the slot.
void RemotePathTest::badCommandText() {
    QFETCH(QString, text);
    try {
        FtpCommand::parse(text);
        QFAIL("accepted");
    } catch (const AppError& error) {
        QCOMPARE(error.number(), ErrorNumber::InvalidCall);
    }
}

CORVALA_TEST_MAIN(RemotePathTest)
#include "tst_remotepath.moc"
