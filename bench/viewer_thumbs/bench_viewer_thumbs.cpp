// Draws a lot of 48 camera-size JPEGs (6000 x 4000) in the images panel, with and without the
// small preview a camera stores in the EXIF block, and beside it decodes the same files with a
// plain two-thread QImageReader::setScaledSize loop. Prints the time until all 48 thumbnails are
// drawn, the ratio to the plain decode, and the longest stretch the window thread was busy.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "viewer/ImagesPanel.h"
#include "viewer/ViewerState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
// 48 files, made from four distinct pictures of twelve copies each.
constexpr int kImages = 48;
// Three rounds, so the median is the second value after sorting.
constexpr int kRounds = 3;

// drawnMs runs from just before the build until lotDrawn; longestBusyMs is the largest gap seen
// between two timer ticks or across the build call.
struct Run {
    qint64 drawnMs = 0;
    qint64 longestBusyMs = 0;
    qint64 buildMs = 0; // the build call itself, on the window thread
};

// Time from the build to the last thumbnail drawn, with a 1 ms timer watching the window thread.
Run drawLot(QWidget& form, ViewerState& state, ImagesPanel& panel, const QString& dir,
            const QStringList& names) {
    Run run;
    QElapsedTimer clock, sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestBusyMs = std::max(run.longestBusyMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    QEventLoop loop;
    QObject::connect(&panel, &ImagesPanel::lotDrawn, &loop, &QEventLoop::quit);
    // Set again before every build, since the same panel is built from the two directories in
    // turn.
    state.ForceImagesList = true;
    ticker.start();
    clock.start();
    sinceTick.start();
    panel.BuildImagesList(dir, QStringLiteral("*.jpg"), names);
    run.buildMs = sinceTick.elapsed();
    run.longestBusyMs = std::max(run.longestBusyMs, run.buildMs);
    sinceTick.restart();
    loop.exec();
    run.drawnMs = clock.elapsed();
    ticker.stop();
    form.repaint();
    return run;
}

// Two threads share one atomic counter: each takes the next index until it passes the end, so
// every file is decoded exactly once. A failed decode is printed but does not change the time.
qint64 plainDecode(const QStringList& paths) {
    QElapsedTimer clock;
    clock.start();
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next++; i < paths.size(); i = next++) {
            QImageReader reader(paths.at(i));
            // The reader is asked for 32 x 32, so the decoder may work at a reduced size.
            reader.setScaledSize(QSize(32, 32));
            if (reader.read().isNull())
                std::fprintf(stderr, "cannot decode %s\n", qPrintable(paths.at(i)));
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    return clock.elapsed();
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sandbox sandbox;
    const QString withDir = sandbox.makeDir(QStringLiteral("with_preview"));
    const QString withoutDir = sandbox.makeDir(QStringLiteral("without_preview"));

    std::printf("making %d camera-size JPEGs...\n", kImages);
    QStringList names, withPaths, withoutPaths;
    // Each seed fills the names seed, seed+4, seed+8 and so on; seed 1 gives photo_01, photo_05,
    // up to photo_45.
    constexpr int kDistinct = 4;
    for (int seed = 0; seed < kDistinct; ++seed) {
        const QImage picture = ImageFiles::cameraPicture(seed);
        const QByteArray jpeg = ImageFiles::encoded(picture, "jpeg", 90);
        // The preview is the same picture scaled to 160 x 120, kept beside the full JPEG.
        const QByteArray preview = ImageFiles::encoded(
            picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "jpeg");
        const QByteArray withPreview = ImageFiles::jpegWithPreview(jpeg, preview);
        if (seed == 0)
            std::printf("file size: %.1f MB\n", jpeg.size() / 1e6);
        for (int i = seed; i < kImages; i += kDistinct) {
            const QString name = QStringLiteral("photo_%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            withPaths << ImageFiles::write(withDir + QLatin1Char('/') + name, withPreview);
            withoutPaths << ImageFiles::write(withoutDir + QLatin1Char('/') + name, jpeg);
        }
    }
    // Built again in numeric order, because the path lists are in seed order (00, 04, 08, …, 01,
    // 05, …).
    for (int i = 0; i < kImages; ++i)
        names << QStringLiteral("photo_%1.jpg").arg(i, 2, 10, QLatin1Char('0'));

    QWidget form;
    form.resize(700, 500);
    ViewerState state;
    ImagesPanel panel(&form, state);
    form.show();

    std::vector<qint64> withDrawn, withBusy, withoutDrawn, withoutBusy, plain;
    // Each round draws with previews, then without, then decodes the files without previews
    // directly.
    for (int round = 0; round < kRounds; ++round) {
        const Run with = drawLot(form, state, panel, withDir, names);
        const Run without = drawLot(form, state, panel, withoutDir, names);
        std::printf(
            "round %d: with previews %lld ms (busy %lld ms, build call %lld ms), without %lld ms (busy %lld "
            "ms, build call %lld ms)\n",
            round + 1, static_cast<long long>(with.drawnMs), static_cast<long long>(with.longestBusyMs),
            static_cast<long long>(with.buildMs), static_cast<long long>(without.drawnMs),
            static_cast<long long>(without.longestBusyMs), static_cast<long long>(without.buildMs));
        withDrawn.push_back(with.drawnMs);
        withBusy.push_back(with.longestBusyMs);
        withoutDrawn.push_back(without.drawnMs);
        withoutBusy.push_back(without.longestBusyMs);
        // The plain decode reads the files without previews, the same ones the ratio below
        // compares it with.
        plain.push_back(plainDecode(withoutPaths));
    }
    const double plainMs = double(median(plain));
    std::printf("median of %d rounds, %d thumbnails each:\n", kRounds, kImages);
    // The busy figure is the largest over all rounds, not the median.
    std::printf("with previews:    all drawn in %5lld ms  (goal <= 200 ms)   longest busy stretch %lld ms\n",
                static_cast<long long>(median(withDrawn)),
                static_cast<long long>(*std::max_element(withBusy.begin(), withBusy.end())));
    std::printf("without previews: all drawn in %5lld ms   longest busy stretch %lld ms (goal < 50 ms)\n",
                static_cast<long long>(median(withoutDrawn)),
                static_cast<long long>(*std::max_element(withoutBusy.begin(), withoutBusy.end())));
    std::printf("plain two-thread setScaledSize decode: %5.0f ms\n", plainMs);
    std::printf("ours / plain decode (without previews): %.2f  (goal <= 1.10)\n",
                double(median(withoutDrawn)) / plainMs);
    return 0;
}
