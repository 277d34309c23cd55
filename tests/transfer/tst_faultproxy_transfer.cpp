// The transfer window's operations through a proxy that breaks the session at each of their steps:
// every case ends with the file whole, or with the error reported and nothing half-written under the
// final name; the window never stops answering; and the next operation works.
#include "FreezeWatch.h"
#include "FtpFaultProxy.h"
#include "FtpServer.h"
#include "LineRelay.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "SshServer.h"
#include "TransferFixture.h"
#include "platform/Directories.h"
#include "platform/Settings.h"
#include "remote/Inet.h"

#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Same size and seed always give the same bytes. size + 3 rounds up so that whole 32-bit words
// cover every requested byte; for example, size 5 gives 8 bytes, which is two words, then
// truncated to 5.
QByteArray randomBytes(int size, quint32 seed) {
    QByteArray bytes(size + 3, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    bytes.truncate(size);
    return bytes;
}
// Large enough for a download to keep its part (a megabyte at least).
const QByteArray kPhoto = randomBytes(2 * 1024 * 1024 + 4321, 7);
// The files of a transfer on several connections.
const QStringList kLots = {"lot1.bin", "lot2.bin", "lot3.bin", "lot4.bin", "lot5.bin", "lot6.bin"};
// Each lot file gets its own content, seeded by its name's hash, so the preparation and the checks
// regenerate the same bytes independently within one run.
QByteArray lotBytes(const QString& name) {
    return randomBytes(400'000, quint32(qHash(name)));
}

// The error boxes shown, not the questions asked.
QStringList errors(const ScriptedDialogs& dialogs) {
    QStringList texts;
    for (const Prompt& prompt : dialogs.prompts()) {
        // Only a message with a lone OK button counts as an error box; prompts with other buttons
        // are questions and are left out.
        if (prompt.kind == Prompt::Kind::Message && prompt.buttons == MsgButtons::Ok)
            texts << prompt.text;
    }
    return texts;
}

// Hidden part files a download leaves in dir, found by their name pattern.
QStringList parts(const QString& dir) {
    return QDir(dir).entryList({".corvala-*"}, QDir::Files | QDir::Hidden);
}

// What a download left under a final name: the whole file or nothing.
bool wholeOrAbsent(const QString& path, const QByteArray& bytes) {
    // readLocal yields the "<missing>" marker when the file cannot be opened, so the marker stands
    // for absent.
    const QByteArray there = readLocal(path);
    return there == bytes || there == "<missing>";
}

// A client's end of one FTP control connection, line by line, each wait bounded.
class RawControl {
public:
    // Connects to the loopback address at port. If that fails, the socket is closed and m_fd set
    // to -1, which makes more() fail, so every readLine is empty.
    explicit RawControl(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawControl() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // MSG_NOSIGNAL keeps a send on a closed connection from raising SIGPIPE. The result is
    // dropped, and a failure shows up later as an empty readLine or as ended().
    void send(const QByteArray& line) {
        (void)!::send(m_fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
    }
    // The next line, or empty once the connection has ended.
    QByteArray readLine() {
        // Reads chunks until the buffer holds a newline or more() fails: five seconds of silence,
        // the peer closing, or no socket.
        while (!m_buffer.contains('\n') && more()) {
        }
        const qsizetype end = m_buffer.indexOf('\n');
        // Without a newline the partial data stays buffered and an empty line is returned; a
        // returned line keeps its terminating newline.
        const QByteArray line = end < 0 ? QByteArray() : m_buffer.left(end + 1);
        m_buffer.remove(0, line.size());
        return line;
    }
    // Whether the other end closed the connection (within five seconds).
    bool ended() {
        // Drains what is left. A timeout also stops the loop, and m_ended then keeps whatever the
        // last recv saw (false if none ended it).
        while (more()) {
        }
        return m_ended;
    }

private:
    bool more() {
        pollfd watched{m_fd, POLLIN, 0};
        // A timeout, a poll error or no socket returns false without changing m_ended.
        if (m_fd < 0 || ::poll(&watched, 1, 5000) <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        // recv gives 0 when the peer closed and below 0 on error; both mark the connection ended.
        m_ended = got <= 0;
        if (got > 0)
            m_buffer.append(chunk, got);
        return got > 0;
    }

    int m_fd;
    QByteArray m_buffer;
    bool m_ended = false;
};

// The files every case starts from, on the server and in the local directory.
template <typename Server>
void prepareFiles(const Server& server, const QString& local, const QString& operation) {
    // photo.jpg and up.jpg carry kPhoto so that a transfer can be cut midway. theirs.jpg, mine.jpg
    // and dir/inside.jpg serve the follow-up operation. Lot files are made only on the side a
    // parallel operation reads from.
    server.writeFile("photo.jpg", kPhoto);
    server.writeFile("old.jpg", "old");
    server.writeFile("theirs.jpg", "theirs");
    server.writeFile("dir/inside.jpg", "inside");
    writeLocal(local + "/up.jpg", kPhoto);
    writeLocal(local + "/mine.jpg", "mine");
    for (const QString& name : kLots) {
        if (operation == "parallel get")
            server.writeFile(name, lotBytes(name));
        else if (operation == "parallel put")
            writeLocal(local + "/" + name, lotBytes(name));
    }
}

template <typename Server> bool uploadedWhole(const Server& server, const QString& operation) {
    // A parallel upload counts as whole only if every lot file on the server matches its
    // regenerated bytes.
    if (!operation.startsWith("parallel"))
        return server.readFile("up.jpg") == kPhoto;
    return std::all_of(kLots.cbegin(), kLots.cend(),
                       [&](const QString& name) { return server.readFile(name) == lotBytes(name); });
}

// Does the operation as a user does, through the window's menus (the window was opened: that was
// the connect and the first listing).
void runOperation(frmTransfer* w, const QString& operation, ScriptedDialogs& dialogs) {
    // Operations are matched by suffix, so "get", "resume get" and "parallel get" all download,
    // and likewise for the put forms.
    const bool parallel = operation.startsWith("parallel");
    if (operation == "list") {
        // The listing is a double-click on the remote "dir/" entry, sent only if selectEntries
        // found it and made it current.
        selectEntries(lvRem(w), {"dir/"});
        if (lvRem(w)->currentItem())
            Q_EMIT lvRem(w)->itemDoubleClicked(lvRem(w)->currentItem(), 0);
    } else if (operation.endsWith("get")) {
        selectEntries(lvRem(w), parallel ? kLots : QStringList{"photo.jpg"});
        trigger(w, "mnuLVRemDownload");
    } else if (operation.endsWith("put")) {
        selectEntries(lvLoc(w), parallel ? kLots : QStringList{"up.jpg"});
        trigger(w, "mnuLVLocUpload");
    } else if (operation == "delete") {
        selectEntries(lvRem(w), {"old.jpg"});
        trigger(w, "mnuLVRemDelete");
    } else if (operation == "rename") {
        // The answer is set before the trigger, so the name prompt the menu item raises receives
        // it.
        dialogs.answerInput(QStringLiteral("renamed.jpg"));
        selectEntries(lvRem(w), {"old.jpg"});
        trigger(w, "mnuLvRemRename");
    } else if (operation == "mkdir") {
        dialogs.answerInput(QStringLiteral("made"));
        trigger(w, "mnuLVRemMakeDir");
    }
    // Spins the event loop until the control reports it has finished, failing after QTRY_VERIFY's
    // timeout.
    QTRY_VERIFY(!w->Inet1().StillExecuting());
}

// The file whole, or the error reported; never half a file under its final name; what arrived of a
// large download kept for the next try.
template <typename Server>
void checkOutcome(const Server& server, frmTransfer* w, const QString& local, const QString& operation,
                  const ScriptedDialogs& dialogs, bool dataCut) {
    const bool parallel = operation.startsWith("parallel");
    // Only error boxes count as reported; said joins every message text to explain a failure.
    const bool reported = !errors(dialogs).isEmpty();
    const QString said = dialogs.messageTexts().join(" | ");
    if (operation == "connect") {
        // A connect succeeded if the first listing shows photo.jpg.
        QVERIFY2(entryNames(lvRem(w)).contains("photo.jpg") || reported, qPrintable(said));
    } else if (operation == "list") {
        // After entering dir, the list must hold inside.jpg alone.
        QVERIFY2(entryNames(lvRem(w)) == QStringList{"inside.jpg"} || reported, qPrintable(said));
    } else if (operation.endsWith("get")) {
        const QStringList names = parallel ? kLots : QStringList{"photo.jpg"};
        bool whole = true;
        for (const QString& name : names) {
            const QByteArray bytes = parallel ? lotBytes(name) : kPhoto;
            // Each file must be whole or absent even when an error was shown; half a file under
            // its final name fails here.
            QVERIFY2(wholeOrAbsent(local + "/" + name, bytes), qPrintable(name));
            whole = whole && readLocal(local + "/" + name) == bytes;
        }
        QVERIFY2(whole || reported, "a download failed in silence");
        // Only a single download cut in its data or line must leave a part behind; parallel lots
        // and cuts at a command are not held to that.
        if (!whole && !parallel && dataCut)
            QVERIFY2(!parts(local).isEmpty(), qPrintable(said));
    } else if (operation.endsWith("put")) {
        QVERIFY2(uploadedWhole(server, operation) || reported, "an upload failed in silence");
    } else if (operation == "delete") {
        QVERIFY2(!QFile::exists(server.path("old.jpg")) || reported, qPrintable(said));
    } else if (operation == "rename") {
        // Never lost: under one name or the other.
        const bool renamed = server.readFile("renamed.jpg") == "old";
        // The inequality requires exactly one of the two: the old contents under the new name, or
        // the old name still there, never both and never neither.
        QVERIFY(renamed != QFile::exists(server.path("old.jpg")));
        QVERIFY2(renamed || reported, qPrintable(said));
    } else if (operation == "mkdir") {
        // The directory counts as made only if the server path is a directory.
        QVERIFY2(QFileInfo(server.path("made")).isDir() || reported, qPrintable(said));
    }
}

// The window answers, and the next operation works (in a window opened again where the connect
// failed): a download after an upload, an upload after anything else.
template <typename Server>
void nextOperationWorks(const Server& server, QPointer<frmTransfer>& w, MainWindowLink& main,
                        const QString& local, const QString& operation, ScriptedDialogs& dialogs) {
    // The remote context menu must still open, as a sign that the window answers.
    QVERIFY(menuOpens(w->findChild<QMenu*>("mnuLVRemPop")));
    const QStringList shown = entryNames(lvRem(w));
    // Seeing neither theirs.jpg (the root listing) nor inside.jpg (the listing of dir) means the
    // window holds no listing, as after a failed connect, so a new window is opened on the same
    // main link.
    if (!shown.contains("theirs.jpg") && !shown.contains("inside.jpg")) {
        w->close();
        // WA_DeleteOnClose makes the QPointer null once the window is deleted; the wait ends
        // there.
        QTRY_VERIFY(!w);
        w = openTransferWindow(main, local);
    }
    // Drops the prompts recorded so far, so that only this operation's errors are checked at the
    // end.
    dialogs.clear();
    if (operation.endsWith("put")) {
        // After a list operation the window sits inside dir, where inside.jpg lives on the server
        // under dir/.
        const QString name = entryNames(lvRem(w)).contains("inside.jpg") ? "inside.jpg" : "theirs.jpg";
        selectEntries(lvRem(w), {name});
        trigger(w, "mnuLVRemDownload");
        QCOMPARE(readLocal(local + "/" + name), server.readFile(name == "inside.jpg" ? "dir/" + name : name));
    } else {
        selectEntries(lvLoc(w), {"mine.jpg"});
        trigger(w, "mnuLVLocUpload");
        // An upload made while the window is inside dir lands in dir/.
        QVERIFY2(server.readFile("mine.jpg") == "mine" || server.readFile("dir/mine.jpg") == "mine",
                 qPrintable(dialogs.messageTexts().join(" | ")));
    }
    QVERIFY2(errors(dialogs).isEmpty(), qPrintable(errors(dialogs).join(" | ")));
    w->close();
    QTRY_VERIFY(!w);
}
} // namespace

class FaultProxyTransferTest : public QObject {
    Q_OBJECT
    Sandbox m_box;
    // Counter that gives each case a fresh local directory: local1, local2 and so on.
    int m_dirs = 0;

    QString freshDir() { return m_box.makeDir(QStringLiteral("local%1").arg(++m_dirs)); }

    // A part left by a download, or a partial upload noted, the line cut at every try (through
    // the same proxy: a part is continued on the server it came from only). A download's every try
    // moves so little that all the tries a broken-off file gets do not complete it.
    void leavePart(MainStandIn& main, const FtpServer& server, FtpFaultProxy& proxy, const QString& local,
                   bool upload, ScriptedDialogs& dialogs) {
        // Both the first transfer and any append are cut, so neither completes and a part or a
        // noted partial upload remains.
        QVERIFY(proxy.setRules(
            {upload ? "0*cut-line 1000000 STOR" : "0*cut-line 200000 RETR", "0*cut-line 10 APPE"}));
        main.inet.setRemotePort(proxy.port());
        auto w = openTransferWindow(main, local);
        if (upload) {
            selectEntries(lvLoc(w), {"up.jpg"});
            trigger(w, "mnuLVLocUpload");
            const qint64 there = QFileInfo(server.path("up.jpg")).size();
            // The server must hold some of kPhoto but not all of it after the cut.
            QVERIFY2(there > 0 && there < kPhoto.size(), qPrintable(QString::number(there)));
        } else {
            selectEntries(lvRem(w), {"photo.jpg"});
            trigger(w, "mnuLVRemDownload");
            // Exactly one part file must be left in local.
            QCOMPARE(QDir(local).entryList({".corvala-*.part"}, QDir::Files | QDir::Hidden).size(), 1);
        }
        QVERIFY(!errors(dialogs).isEmpty());
        w->close();
        QTRY_VERIFY(!w);
        // Cleared so the following operation's checks see only their own prompts.
        dialogs.clear();
    }

private Q_SLOTS:
    // Each case starts from default settings and no noted partial uploads, so a previous case's
    // connection count or upload cannot carry over.
    void init() {
        QFile::remove(Settings::filePath());
        QFile::remove(Directories::dataFile("partial-uploads"));
    }

    // The proxy itself: lines pass both ways, a passive reply names the proxy, a chosen reply is
    // given in the server's place, and a cut at a command closes the connection there.
    void proxyRelaysRewritesAndCuts() {
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        auto proxy =
            FtpFaultProxy::start(server->port(), {"reply NOOP 599 From the proxy.", "cut-before CWD"});
        QVERIFY2(proxy, qPrintable(FtpFaultProxy::lastError()));
        RawControl socket(proxy->port());
        QVERIFY(socket.readLine().startsWith("220"));
        // USER and PASS go out in one write; the proxy must still treat them as two commands,
        // answered 331 and then 230.
        socket.send("USER " + server->user().toUtf8() + "\r\nPASS " + server->password().toUtf8() + "\r\n");
        QVERIFY(socket.readLine().startsWith("331"));
        QVERIFY(socket.readLine().startsWith("230"));
        socket.send("PASV\r\n");
        const QByteArray passive = socket.readLine();
        const QRegularExpressionMatch numbers =
            QRegularExpression(R"(\(127,0,0,1,(\d+),(\d+)\))").match(QString::fromLatin1(passive));
        QVERIFY2(numbers.hasMatch(), passive.constData());
        // The passive reply gives the port as two bytes; for example, (127,0,0,1,195,80) gives
        // 195*256 + 80 = 50000.
        const int dataPort = numbers.captured(1).toInt() * 256 + numbers.captured(2).toInt();
        // The advertised data port must be neither the server's control port nor the proxy's.
        QVERIFY(dataPort != server->port() && dataPort != proxy->port());
        socket.send("NOOP\r\n");
        QCOMPARE(socket.readLine(), "599 From the proxy.\r\n");
        // The reply rule has acted once, and the second NOOP below reaches the server and gets
        // 200.
        QCOMPARE(proxy->fired(0), 1);
        socket.send("NOOP\r\n");
        QVERIFY(socket.readLine().startsWith("200"));
        socket.send("CWD /\r\n");
        // The connection closes instead of CWD reaching the server.
        QVERIFY(socket.ended());
        QCOMPARE(proxy->fired(1), 1);
        // The proxy records every command it saw, with the password masked.
        QCOMPARE(proxy->commands(),
                 (QStringList{"USER " + server->user(), "PASS ****", "PASV", "NOOP", "NOOP", "CWD /"}));
    }

    void faultAtEveryStep_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("rules");
        // Each row pairs an operation for runOperation with the proxy rule strings, passed
        // unchanged to setRules.
        const auto row = [](const char* name, const char* operation, QStringList rules) {
            QTest::newRow(name) << QString::fromLatin1(operation) << rules;
        };
        row("connect: cut at USER", "connect", {"cut-before USER"});
        row("connect: cut at PASS", "connect", {"cut-before PASS"});
        row("connect: cut after PASS", "connect", {"cut-after PASS"});
        row("connect: login refused", "connect", {"reply PASS 530 Login incorrect."});
        row("connect: control cut after 40 bytes", "connect", {"cut-control 40"});
        row("connect: reply to USER held back", "connect", {"delay USER 2500"});
        row("listing: cut at EPSV", "list", {"@1 cut-before EPSV"});
        row("listing: EPSV refused, cut at PASV", "list", {"0*reply EPSV 502 No.", "@1 cut-before PASV"});
        row("listing: cut at MLSD", "list", {"@1 cut-before MLSD"});
        row("listing: cut after MLSD", "list", {"@1 cut-after MLSD"});
        row("listing: data cut after 10 bytes", "list", {"@1 cut-data 10 MLSD"});
        row("GET: cut at RETR", "get", {"cut-before RETR"});
        row("GET: cut after RETR", "get", {"cut-after RETR"});
        // 1,000,000 bytes is just under half of kPhoto's 2,101,473.
        row("GET: data cut at half", "get", {"cut-data 1000000 RETR"});
        row("GET: data ends early at half", "get", {"end-data 1000000 RETR"});
        row("GET: data cut at half every time", "get", {"0*cut-data 1000000 RETR"});
        row("GET: line cut at half", "get", {"cut-line 1000000 RETR"});
        row("GET: line cut at half every time", "get", {"0*cut-line 1000000 RETR"});
        row("GET: reply held back", "get", {"delay RETR 2500"});
        row("GET: refused with 421", "get", {"reply RETR 421 Closing."});
        row("PUT: cut at STOR", "put", {"cut-before STOR"});
        row("PUT: cut after STOR", "put", {"cut-after STOR"});
        row("PUT: data cut at half", "put", {"cut-data 1000000 STOR"});
        row("PUT: data cut at half every time", "put", {"0*cut-data 1000000 STOR"});
        row("PUT: line cut at half", "put", {"cut-line 1000000 STOR"});
        row("PUT: line cut at half every time", "put", {"0*cut-line 1000000 STOR"});
        row("resume GET: cut at REST", "resume get", {"cut-before REST"});
        row("resume GET: REST refused", "resume get", {"reply REST 502 No restarts."});
        row("resume GET: data cut again", "resume get", {"cut-data 50000 RETR"});
        row("resume PUT: cut at SIZE", "resume put", {"cut-before SIZE"});
        row("resume PUT: cut at APPE", "resume put", {"cut-before APPE"});
        row("resume PUT: line cut again", "resume put", {"cut-line 300000 APPE"});
        row("delete: cut at DELE", "delete", {"cut-before DELE"});
        row("delete: cut after DELE", "delete", {"cut-after DELE"});
        row("rename: cut at RNFR", "rename", {"cut-before RNFR"});
        row("rename: cut at RNTO", "rename", {"cut-before RNTO"});
        row("rename: cut after RNTO", "rename", {"cut-after RNTO"});
        row("make directory: cut at MKD", "mkdir", {"cut-before MKD"});
        row("make directory: cut after MKD", "mkdir", {"cut-after MKD"});
        // Parallel rows run with four transfer connections, as set in faultAtEveryStep.
        row("parallel GET: a lane's login cut", "parallel get", {"@1 cut-before PASS"});
        row("parallel GET: a lane's data cut", "parallel get", {"cut-data 200000 RETR"});
        row("parallel GET: a lane cut at RETR", "parallel get", {"@2 cut-before RETR"});
        row("parallel PUT: a lane's data cut", "parallel put", {"cut-data 200000 STOR"});
        row("parallel PUT: a lane cut at STOR", "parallel put", {"@2 cut-before STOR"});
    }
    void faultAtEveryStep() {
        QFETCH(QString, operation);
        QFETCH(QStringList, rules);
        FTP_SERVER_START(server, FtpServer::Kind::Pyftpdlib);
        const QString local = freshDir();
        prepareFiles(*server, local, operation);
        // Written before the window opens: four connections for parallel rows, one otherwise.
        Settings::Keys::TransferConnections.write(operation.startsWith("parallel") ? "4" : "1");
        MainStandIn main(*server);
        ScriptedDialogs dialogs;
        // Error boxes are answered OK, questions Yes; every one is recorded.
        dialogs.acceptAllMessages();
        // Started without rules; setRules below installs the row's rules after any leavePart has
        // used its own.
        auto proxy = FtpFaultProxy::start(server->port());
        QVERIFY2(proxy, qPrintable(FtpFaultProxy::lastError()));
        if (operation.startsWith("resume"))
            leavePart(main, *server, *proxy, local, operation.endsWith("put"), dialogs);
        // A failed check inside leavePart returns only from that helper, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(proxy->setRules(rules));
        main.inet.setRemotePort(proxy->port());
        FreezeWatch watch;
        auto w = openTransferWindow(main, local);
        runOperation(w, operation, dialogs);
        // With no index, fired() counts all firings; zero means no rule matched any command seen,
        // listed in the message.
        QVERIFY2(proxy->fired() > 0, qPrintable("the fault never came: " + proxy->commands().join(" | ")));
        // pyftpdlib calls an upload whose data connection was reset complete ("226") when all the
        // program had handed over lay in the socket buffers by then: the size it holds tells.
        checkOutcome(*server, w, local, operation, dialogs,
                     QRegularExpression("cut-(data|line)").match(rules.join(' ')).hasMatch());
        // A failed check in checkOutcome returns only from it, so the test stops here.
        if (QTest::currentTestFailed())
            return;
        // The longest gap FreezeWatch saw in the window's responses must stay under 2000.
        QVERIFY2(watch.longestGap() < 2000, qPrintable(QString::number(watch.longestGap())));
        nextOperationWorks(*server, w, main, local, operation, dialogs);
    }

    // Over SFTP, through a relay that cuts the line after so many bytes, or as the client sends its
    // next request, or holds back every chunk.
    void sftpFaultAtEveryStep_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint64>("cutAfterBytes");
        QTest::addColumn<bool>("cutOnRequest");
        QTest::addColumn<int>("delayMs");
        // Half of kPhoto's 2,101,473 bytes, 1,050,736 with integer division.
        const qint64 half = kPhoto.size() / 2;
        // cutAfterBytes 0 means no cut by byte count, and the slow-line row delays instead of
        // cutting.
        QTest::newRow("connect: cut during the key exchange") << "connect" << qint64(1500) << false << 0;
        QTest::newRow("connect: a slow line") << "connect" << qint64(0) << false << 150;
        QTest::newRow("listing: cut at the request") << "list" << qint64(0) << true << 0;
        QTest::newRow("GET: cut at the request") << "get" << qint64(0) << true << 0;
        QTest::newRow("GET: cut at half") << "get" << half << false << 0;
        QTest::newRow("PUT: cut at the request") << "put" << qint64(0) << true << 0;
        QTest::newRow("PUT: cut at half") << "put" << half << false << 0;
        QTest::newRow("delete: cut at the request") << "delete" << qint64(0) << true << 0;
        QTest::newRow("rename: cut at the request") << "rename" << qint64(0) << true << 0;
        QTest::newRow("make directory: cut at the request") << "mkdir" << qint64(0) << true << 0;
    }
    void sftpFaultAtEveryStep() {
        QFETCH(QString, operation);
        QFETCH(qint64, cutAfterBytes);
        QFETCH(bool, cutOnRequest);
        QFETCH(int, delayMs);
        SSH_SERVER_START(server);
        const QString local = freshDir();
        prepareFiles(*server, local, operation);
        // SFTP cases always use a single connection.
        Settings::Keys::TransferConnections.write("1");
        LineRelay::Options line;
        line.cutAfterBytes = cutAfterBytes;
        line.delayMs = delayMs;
        LineRelay relay(server->port(), line);
        QVERIFY(relay.isListening());
        // The host key is trusted for the relay's port, since that is where the client connects.
        SftpMainStandIn main(*server, relay.port());
        ScriptedDialogs dialogs;
        dialogs.acceptAllMessages();
        FreezeWatch watch;
        auto w = openTransferWindow(main, local);
        // Armed only after the window has connected and listed, so the next request the client
        // sends is the operation's own.
        if (cutOnRequest)
            relay.cutWhenTheClientSends();
        runOperation(w, operation, dialogs);
        // A delayed row has no cut; every other row must have broken the line exactly once.
        if (delayMs == 0)
            QVERIFY2(relay.cuts() == 1, "the line never broke");
        // Only a cut by byte count is treated as a data cut that must leave a part.
        checkOutcome(*server, w, local, operation, dialogs, cutAfterBytes > 0);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(watch.longestGap() < 2000, qPrintable(QString::number(watch.longestGap())));
        nextOperationWorks(*server, w, main, local, operation, dialogs);
    }
};

CORVALA_TEST_MAIN(FaultProxyTransferTest)
#include "tst_faultproxy_transfer.moc"
