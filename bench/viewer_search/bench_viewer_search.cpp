// The viewer's search through all sub-directories over a generated tree of 10,000 directories and
// 100,000 files, side by side with `find DIR -iname '*.jpg'` on the same tree in the same run, and
// one zoom step of a 6000 x 4000 photo in the viewer's viewport, painted. Prints our time divided
// by find's and the time of each zoom step.
#include "ImageFiles.h"
#include "Sandbox.h"
#include "ScriptedDialogs.h"
#include "platform/FileListBox.h"
#include "platform/ScreenSize.h"
#include "viewer/ImageSurface.h"
#include "viewer/ImageViewport.h"
#include "viewer/ImagesPanel.h"
#include "viewer/SearchPanel.h"
#include "viewer/frmPicViewer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Each measurement is taken this many times and the median kept; with five rounds that is the
// third value after sorting.
constexpr int kRounds = 5;
// Together 10,010 directories, since every top and middle directory is counted as well as the
// leaves.
constexpr int kTop = 10, kMiddle = 10, kLeaves = 99; // 10 + 100 + 9,900 directories
constexpr int kFilesPerDirectory = 10;               // four of them match "*.jpg"

// The names mix cases, a space and near misses such as ".jpeg" and ".jpg.bak", so only a
// case-insensitive match on the whole ending finds the four. Each "%1" takes the running serial,
// so no two files in the tree share a name.
const char* const kNames[kFilesPerDirectory] = {"img_%1.jpg", "IMG_%1.JPG",    "photo %1.jpg", "scan_%1.Jpg",
                                                "img_%1.png", "img_%1.jpeg",   "notes_%1.txt", "pic_%1.gif",
                                                "raw_%1.cr2", "img_%1.jpg.bak"};

// Counts of what makeTree created, printed so the tree's size can be checked against the goal.
struct Tree {
    int directories = 0;
    int files = 0;
};

// Makes the directory with any missing parents and adds ten empty files, one per entry of kNames,
// advancing serial by ten. The first file that cannot be opened ends the whole process.
void fillDirectory(const QString& dir, int& serial, Tree& tree) {
    QDir().mkpath(dir);
    ++tree.directories;
    for (const char* name : kNames) {
        QFile file(dir + QLatin1Char('/') + QString::fromLatin1(name).arg(serial++));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        ++tree.files;
    }
}

// Builds the tree depth first. Files go into every level, not only the leaves, so 10,010
// directories hold 100,100 files, 40,040 of them matching. Middle directory names contain a space.
Tree makeTree(const QString& root) {
    Tree tree;
    int serial = 0;
    for (int a = 0; a < kTop; ++a) {
        const QString top = root + QStringLiteral("/top%1").arg(a);
        fillDirectory(top, serial, tree);
        for (int b = 0; b < kMiddle; ++b) {
            const QString middle = top + QStringLiteral("/Middle %1").arg(b);
            fillDirectory(middle, serial, tree);
            for (int c = 0; c < kLeaves; ++c)
                fillDirectory(middle + QStringLiteral("/leaf%1").arg(c), serial, tree);
        }
    }
    return tree;
}

// find's time on the tree, its output thrown away (the kindest measure for find).
double timeFind(const QString& root, int* lines = nullptr) {
    QProcess find;
    if (!lines)
        find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.jpg")});
    find.waitForFinished(-1);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (lines)
        *lines = int(find.readAllStandardOutput().count('\n'));
    return ms;
}

// The time is read as soon as the click returns, so only the work done inside the click is
// counted.
double timeSearch(frmPicViewer& viewer, int& found) {
    QElapsedTimer clock;
    clock.start();
    viewer.search->cmdSearch->click();
    const double ms = clock.nsecsElapsed() / 1e6;
    found = viewer.search->lisFilesFound->count();
    return ms;
}

// Takes a copy, so the caller's order is kept. Needs at least one value; for an even count it
// returns the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void benchSearch(const QString& root) {
    std::printf("making the tree...\n");
    const Tree tree = makeTree(root);
    std::printf("%d directories, %d files\n", tree.directories, tree.files);

    QDir::setCurrent(root);
    frmPicViewer viewer;
    viewer.show();
    // The second mode option is chosen before the pattern is set.
    viewer.optMode[1]->click();
    viewer.search->cboSearchPattern->setCurrentText(QStringLiteral("*.jpg"));

    int findLines = 0, found = 0;
    timeFind(root, &findLines); // warms the cache for both
    // An untimed search to compare its count with find's before any round is measured.
    timeSearch(viewer, found);
    std::printf("find lists %d paths, the search %d\n", findLines, found);
    // A mismatch is printed but the rounds still run.
    if (findLines != found)
        std::printf("MISMATCH\n");

    std::vector<double> ours, theirs;
    // Each round runs find first and the search second, so both see the cache in the state the
    // previous round left.
    for (int round = 0; round < kRounds; ++round) {
        const double findMs = timeFind(root);
        const double searchMs = timeSearch(viewer, found);
        std::printf("round %d: search %.1f ms, find %.1f ms\n", round + 1, searchMs, findMs);
        ours.push_back(searchMs);
        theirs.push_back(findMs);
    }
    std::printf("median of %d rounds: search %.1f ms, find %.1f ms\n", kRounds, median(ours), median(theirs));
    std::printf("search / find: %.2f  (goal <= 1.5)\n", median(ours) / median(theirs));
}

void benchZoom(const QString& dir) {
    std::printf("making a 6000 x 4000 photo...\n");
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/big.jpg");
    // One flat colour, so the zoom time does not depend on the picture's detail.
    ImageFiles::write(path, ImageFiles::encoded(ImageFiles::picture(6000, 4000, Qt::darkGreen), "jpeg", 90));

    QDir::setCurrent(dir);
    frmPicViewer viewer;
    viewer.show();
    viewer.images->cmdAutoImagesOn->click(); // no thumbnails decoding beside the zoom
    viewer.cboPattern->setCurrentIndex(viewer.cboPattern->findText(QStringLiteral("*.jpg")));
    // Showing the first listed file should make the photo current; the check below stops the zoom
    // part when it did not.
    viewer.FilList->setListIndex(0);
    if (viewer.state.CurPicFile != path) {
        std::printf("the photo is not shown\n");
        return;
    }
    QComboBox* zoom = viewer.viewport->cboResize;
    for (const char* value : {"-25", "-50", "-75"}) {
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) {
            // Each timed step starts from the original size, so every round measures the same
            // change and not one from the previous round's zoom.
            zoom->setCurrentIndex(zoom->findText(QStringLiteral("+0")));
            QElapsedTimer clock;
            clock.start();
            zoom->setCurrentIndex(zoom->findText(QLatin1String(value)));
            viewer.viewport->picViewZ->grab(); // the step is done once the viewport is drawn
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        // The sizes printed are those left by the last round of this step.
        std::printf("zoom 6000 x 4000 to %s (%d x %d): %.2f ms  (goal < 100 ms)\n", value,
                    viewer.viewport->picViewX->width(), viewer.viewport->picViewX->height(), median(times));
    }
    std::vector<double> back;
    // The reverse step, from -25 back to the original size, timed the same way.
    for (int round = 0; round < kRounds; ++round) {
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("-25")));
        QElapsedTimer clock;
        clock.start();
        zoom->setCurrentIndex(zoom->findText(QStringLiteral("+0")));
        viewer.viewport->picViewZ->grab();
        back.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("back to +0 (original): %.2f ms\n", median(back));
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Sandbox sandbox;
    ScriptedDialogs dialogs;
    dialogs.acceptAllMessages();
    // The viewer sees a 1024 x 768 screen whatever display it runs on.
    ScreenSize::setOverride(QSize(1024, 768));
    // "zoom" runs only the zoom part and "search" only the search; any other argument, or none,
    // runs both.
    const bool zoomOnly = argc > 1 && QByteArray(argv[1]) == "zoom";
    const bool searchOnly = argc > 1 && QByteArray(argv[1]) == "search";
    if (!zoomOnly)
        benchSearch(sandbox.makeDir(QStringLiteral("tree")));
    if (!searchOnly)
        benchZoom(sandbox.makeDir(QStringLiteral("zoom")));
    return 0;
}
