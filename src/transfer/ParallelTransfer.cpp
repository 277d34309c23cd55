#include "transfer/ParallelTransfer.h"

#include "platform/AppError.h"
#include "remote/Inet.h"
#include "remote/InetOperation.h"
#include "transfer/CutTransfers.h"
#include "transfer/ProgressPanel.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>
#include <optional>
#include <utility>

namespace {
// One control's share of the transfer.
struct Lane {
    Inet* control = nullptr;
    int file = -1; // the file it moves, -1 when free
    qint64 done = 0;
    bool retired = false; // could not log in: takes no more files
};

// Leaves no control moving a file and no progress connected, however the run ends.
struct RunGuard {
    QList<Lane>& lanes;
    QList<QMetaObject::Connection> connections;
    ~RunGuard() {
        for (const QMetaObject::Connection& connection : std::as_const(connections))
            QObject::disconnect(connection);
        for (Lane& lane : lanes) {
            if (lane.file >= 0 && lane.control->StillExecuting())
                lane.control->Cancel();
        }
    }
};
} // namespace

ParallelTransfer::ParallelTransfer(InetOperation& operation, QList<Inet*> controls, ProgressPanel& panel,
                                   CutTransfers& cuts)
    : m_operation(operation), m_controls(std::move(controls)), m_panel(panel), m_cuts(cuts) {}

void ParallelTransfer::run(QList<FileTransfer> files) {
    // The largest first: a large file started last would leave the other connections idle at the
    // end. Sizes not known go last, in the order given.
    std::stable_sort(files.begin(), files.end(),
                     [](const FileTransfer& a, const FileTransfer& b) { return a.size > b.size; });
    QList<int> waiting;
    for (int i = 0; i < files.size(); ++i)
        waiting.append(i);
    // A file broken off waits until its pause is over (ms on `clock`), and is tried so many times.
    QElapsedTimer clock;
    clock.start();
    QList<qint64> readyAt(files.size(), 0);
    QList<int> retries(files.size(), 0);
    const auto nextReady = [&]() -> qsizetype {
        for (qsizetype i = 0; i < waiting.size(); ++i) {
            if (readyAt[waiting[i]] <= clock.elapsed())
                return i;
        }
        return -1;
    };
    QList<Lane> lanes;
    for (Inet* control : std::as_const(m_controls))
        lanes.append(Lane{control});
    RunGuard guard{lanes, {}};

    int filesDone = 0;
    qint64 bytesOfDoneFiles = 0;
    // As InetOperation::run: unknown, then trusted; or changed, then removed, then unknown, then trusted.
    constexpr int kMostQuestions = 3;
    int questions = 0;
    const auto show = [&] {
        TransferProgress progress;
        progress.fileCount = int(files.size());
        progress.filesDone = filesDone;
        progress.bytesDone = bytesOfDoneFiles;
        progress.bytesTotal = 0;
        for (const FileTransfer& file : std::as_const(files)) {
            if (file.size < 0)
                progress.bytesTotal = -1;
            if (progress.bytesTotal >= 0)
                progress.bytesTotal += file.size;
        }
        for (const Lane& lane : std::as_const(lanes)) {
            if (lane.file < 0)
                continue;
            progress.bytesDone += lane.done;
            progress.running.append({files[lane.file].name, lane.done, files[lane.file].size});
        }
        m_panel.setTransferProgress(progress);
    };
    for (qsizetype i = 0; i < lanes.size(); ++i) {
        guard.connections.append(QObject::connect(lanes[i].control, &Inet::Progress, lanes[i].control,
                                                  [&, i](qint64 done, qint64 total) {
                                                      Lane& lane = lanes[i];
                                                      if (lane.file < 0)
                                                          return;
                                                      lane.done = done;
                                                      // A download learns its size as it starts.
                                                      if (total >= 0)
                                                          files[lane.file].size = total;
                                                      show();
                                                  }));
    }
    m_panel.beginTransfer(int(std::min<qsizetype>(lanes.size(), files.size())));

    for (;;) {
        for (Lane& lane : lanes) {
            if (lane.file >= 0 || lane.retired)
                continue;
            const qsizetype ready = nextReady();
            if (ready < 0)
                break;
            m_operation.check();
            lane.file = waiting.takeAt(ready);
            lane.done = 0;
            m_panel.setStep(files[lane.file].step);
            lane.control->Execute(files[lane.file].command);
        }
        const bool moving =
            std::any_of(lanes.cbegin(), lanes.cend(), [](const Lane& lane) { return lane.file >= 0; });
        if (!moving && waiting.isEmpty())
            break;
        show();
        m_operation.waitUntil([&] {
            const bool laneFree = std::any_of(lanes.cbegin(), lanes.cend(), [](const Lane& lane) {
                return lane.file < 0 && !lane.retired;
            });
            return (laneFree && nextReady() >= 0) ||
                   std::any_of(lanes.cbegin(), lanes.cend(), [](const Lane& lane) {
                       return lane.file >= 0 && !lane.control->StillExecuting();
                   });
        });
        for (Lane& lane : lanes) {
            if (lane.file < 0 || lane.control->StillExecuting())
                continue;
            const int file = std::exchange(lane.file, -1);
            if (const std::optional<UnsettledIdentity> unsettled = lane.control->Unsettled()) {
                // The server showed another identity than the one the transfer's control trusts
                // (changed while the window was open): asked about as that control's, never by a
                // connection on its own. Nothing went out on that connection.
                if (++questions > kMostQuestions || !m_operation.settle(*unsettled))
                    throw AppError(ErrorNumber::CannotConnect, lane.control->ConnectCause());
                // The copies follow what the user decided.
                for (Lane& other : lanes) {
                    if (other.control != m_controls.first() && !other.control->StillExecuting())
                        other.control->setUpLike(*m_controls.first());
                }
                waiting.prepend(file);
                continue;
            }
            if (lane.control->ConnectFailed()) {
                if (lane.control == m_controls.first())
                    throw AppError(ErrorNumber::CannotConnect);
                // This server takes fewer connections: the others move the file.
                lane.retired = true;
                waiting.prepend(file);
                continue;
            }
            if (lane.control->TransferCut()) {
                if (retries[file] < CutTransfers::kMostRetries) {
                    ++retries[file];
                    readyAt[file] = clock.elapsed() + CutTransfers::pauseBefore(retries[file]);
                    waiting.prepend(file);
                    continue;
                }
                m_cuts.giveUp(files[file].name, *lane.control);
                ++filesDone;
                continue;
            }
            ++filesDone;
            bytesOfDoneFiles += std::max(lane.done, files[file].size);
        }
    }
    show();
}
