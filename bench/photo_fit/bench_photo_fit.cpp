// Shows a camera-size JPEG (6000 x 4000) fitted to the main window's photo view: the time from the
// end of the fetch (the file on disk) to the first painted frame, against QImageReader decoding the
// same file at the fitted size in the same run; then window resizes of the fitted photo, each timed
// to its repainted frame, and the smooth picture that follows once the size rests.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "app/mainwindow/FittedPhoto.h"
#include "app/mainwindow/frmMain.h"
#include "platform/TempDirectory.h"
#include "viewer/PhotoReader.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
// Rounds of each side, taken by turns, so that a burst of load elsewhere falls on both.
constexpr int kRounds = 15;
constexpr int kResizes = 40;

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sandbox sandbox;
    gTempDir = TempDirectory::settle();
    const QString path = ImageFiles::write(gTempDir + QStringLiteral("temp.jpg"),
                                           ImageFiles::encoded(ImageFiles::cameraPicture(3), "jpeg", 90));

    frmMain w;
    w.resize(1200, 900);
    w.show();
    w.mnuFitToWindow->trigger();
    QCoreApplication::processEvents();
    const QSize fitted = PhotoReader::within(QSize(6000, 4000), w.pic1->size());

    // Both measures end when the event loop's pass has painted the photo view, as the window paints
    // after a fetch or a resize; the paint is checked, so a frame never painted cannot look fast.
    PaintCounter painted;
    w.pic->installEventFilter(&painted);
    const auto paintNow = [&] {
        QCoreApplication::processEvents();
        if (painted.count == 0)
            w.pic->repaint();
    };

    std::vector<double> ours, reference;
    for (int round = 0; round < kRounds; ++round) {
        painted.count = 0;
        QElapsedTimer clock;
        clock.start();
        w.showLocalPhoto(path);
        paintNow(); // the first frame
        ours.push_back(elapsedMs(clock));
        if (w.pic->size() != fitted) {
            std::fprintf(stderr, "shown at %dx%d, expected %dx%d\n", w.pic->width(), w.pic->height(),
                         fitted.width(), fitted.height());
            return 1;
        }

        clock.restart();
        QImageReader reader(path);
        reader.setScaledSize(fitted);
        const QImage image = reader.read();
        reference.push_back(elapsedMs(clock));
        if (image.size() != fitted)
            return 1;
    }

    // Resizes of the fitted photo, growing and shrinking by turns, each to its painted frame. The
    // window thread's CPU time is shown beside the wall time: on a shared machine it is the part
    // that does not depend on what else runs.
    std::vector<double> resizes, resizeCpu;
    QSize size = w.size();
    for (int step = 0; step < kResizes; ++step) {
        size += step % 2 == 0 ? QSize(37, 23) : QSize(-29, -19);
        painted.count = 0;
        const double cpuBefore = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        w.resize(size);
        paintNow();
        resizes.push_back(elapsedMs(clock));
        resizeCpu.push_back(threadCpuMs() - cpuBefore);
        if (w.pic->size() != PhotoReader::within(QSize(6000, 4000), w.pic1->size())) {
            std::fprintf(stderr, "resize %d not fitted\n", step);
            return 1;
        }
    }
    const double worstResize = *std::max_element(resizes.begin(), resizes.end());

    // During the resizes the picture at hand is drawn stretched; the smooth picture at the last size
    // follows once the size has rested, made on a worker thread.
    QElapsedTimer settling;
    settling.start();
    while (w.pic->pixmap().size() != w.pic->size() && settling.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double smoothAfter = elapsedMs(settling);
    if (w.pic->pixmap().size() != w.pic->size()) {
        std::fprintf(stderr, "no smooth picture after the resizes\n");
        return 1;
    }

    const double shown = median(ours), decoded = median(reference);
    const double shownBest = *std::min_element(ours.begin(), ours.end());
    const double decodedBest = *std::min_element(reference.begin(), reference.end());
    std::printf("photo 6000x4000 JPEG fitted to           %dx%d\n", fitted.width(), fitted.height());
    std::printf("end of fetch to first painted frame:     median %.1f ms, best %.1f ms (%d rounds)\n", shown,
                shownBest, kRounds);
    std::printf("QImageReader at the fitted size:         median %.1f ms, best %.1f ms\n", decoded,
                decodedBest);
    std::printf("ratio (goal at most 1.2):                %.2f of the medians, %.2f of the best\n",
                shown / decoded, shownBest / decodedBest);
    std::printf("window resize to repainted frame:        median %.2f ms, worst %.2f ms (goal 16 ms)\n",
                median(resizes), worstResize);
    std::printf("  window thread's CPU time of a resize:  median %.2f ms\n", median(resizeCpu));
    std::printf("smooth picture after the last resize:    %.0f ms (of which %d ms the size's rest)\n",
                smoothAfter, FittedPhoto::RestInterval);
    double load[3] = {};
    if (getloadavg(load, 3) > 0)
        std::printf("load average while it ran:               %.2f\n", load[0]);
    return 0;
}
