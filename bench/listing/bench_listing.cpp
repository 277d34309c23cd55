// Parses a listing of 1,000,000 lines in the MLSD and LIST forms into the control's listing text and
// prints the lines per second of each.
#include "remote/ListingParser.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

constexpr int kLines = 1000000;

QByteArray mlsdListing() {
    QByteArray raw;
    raw.reserve(qsizetype(kLines) * 110);
    for (int i = 0; i < kLines; ++i) {
        raw += i % 10 == 0 ? "type=dir;size=4096;" : "type=file;size=123456;";
        raw += "modify=20010131120000;perm=radfwMT;unique=fe00ga7209a; photo number ";
        raw += QByteArray::number(i);
        raw += i % 10 == 0 ? "\r\n" : ".jpg\r\n";
    }
    return raw;
}

QByteArray listListing() {
    QByteArray raw = "total 1000000\r\n";
    raw.reserve(qsizetype(kLines) * 90);
    for (int i = 0; i < kLines; ++i) {
        raw += i % 10 == 0 ? "drwxr-xr-x" : "-rw-r--r--";
        raw += "   1 owner    group      123456 Jan 31 12:00 photo number ";
        raw += QByteArray::number(i);
        raw += i % 10 == 0 ? "\r\n" : ".jpg\r\n";
    }
    return raw;
}

void measure(const char* form, const QByteArray& raw, ListingFormat format) {
    // The best of three runs: the machine is shared.
    double best = 0;
    qsizetype entries = 0;
    qsizetype textSize = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        // What the control does with a listing: look for links, then build its listing text.
        const QStringList links = ListingParser::linkNames(raw, format);
        const QString text = ListingParser::listingText(raw, format);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        entries = text.count(QLatin1Char('\n')) + links.size(); // the listings hold no links
        textSize = text.size();
        best = run == 0 ? seconds : qMin(best, seconds);
    }
    std::printf("%-5s %d lines (%.0f MB) -> %lld entries, %lld characters: %.3f s, %.2f million lines/s\n",
                form, kLines, double(raw.size()) / 1e6, static_cast<long long>(entries),
                static_cast<long long>(textSize), best, kLines / best / 1e6);
}

} // namespace

int main() {
    measure("MLSD", mlsdListing(), ListingFormat::Mlsd);
    measure("LIST", listListing(), ListingFormat::List);
    return 0;
}
