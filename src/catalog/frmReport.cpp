#include "catalog/frmReport.h"

#include "platform/AppError.h"
#include "platform/CommandIcons.h"
#include "platform/Dialogs.h"
#include "platform/Directories.h"
#include "platform/ErrorReport.h"
#include "platform/FormControls.h"
#include "platform/RtfReader.h"
#include "platform/RtfTextDocument.h"
#include "platform/Twips.h"
#include "platform/WindowKeys.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <algorithm>

namespace {
const QString kModule = QStringLiteral("frmReportViewer");
constexpr double kLoadWidth = 9165;
constexpr double kLoadHeight = 4665;
constexpr double kToolbarHeight = 420;

// Typing into the font-size box changes nothing: Enter is kept from choosing the typed size.
class TypedEnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

bool isRichText(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
}

QByteArray readWhole(const QString& path) {
    QFileInfo info(path);
    if (!info.exists())
        throw AppError(ErrorNumber::FileNotFound);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::PathFileAccess);
    // Formatting a rich text file costs the document many times its size, on the window's thread:
    // a larger one is refused before a byte of it is read.
    if (isRichText(path) && info.size() > frmReport::MaxRichTextBytes)
        throw AppError(ErrorNumber::OutOfMemory,
                       QStringLiteral("The file is too large to show: %1 KB, and the viewer shows rich text "
                                      "files of up to %2 KB.")
                           .arg((info.size() + 1023) / 1024)
                           .arg(frmReport::MaxRichTextBytes / 1024));
    return file.readAll();
}

// Plain text files are read as UTF-8, or in the 8-bit code page of the text's origin when they are
// not valid UTF-8.
QString decodePlain(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// A report of a hundred thousand lines as one paragraph per line costs the document most of its
// building and layout time; its lines go into paragraphs of up to this many, broken by line
// separators, which show as line ends and come back as line ends from toPlainText (save, print, copy).
constexpr int kLinesPerParagraph = 16;

// `text` with each line end (CR LF, CR or LF, one paragraph break each to the document) turned into a
// line separator, except every kLinesPerParagraph-th.
QString groupedLines(const QString& text) {
    QString out;
    out.reserve(text.size());
    int lines = 0;
    const QStringView all(text);
    qsizetype from = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != u'\r' && all[i] != u'\n')
            continue;
        out.append(all.sliced(from, i - from));
        if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        out.append(++lines % kLinesPerParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator));
        from = i + 1;
    }
    out.append(all.sliced(from));
    return out;
}

// The report as a text file: lines ended by CR LF, the last one too.
QByteArray plainTextFile(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    text += QStringLiteral("\r\n");
    return text.toUtf8();
}
} // namespace

frmReport::frmReport(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Report Viewer"));
    createControls();
    resize(Twips::toPixelsX(kLoadWidth), Twips::toPixelsY(kLoadHeight));
    layoutControls();
}

frmReport::~frmReport() {
    cutOwnConnections(this);
}

void frmReport::createControls() {
    auto* area = new QWidget(this);
    setCentralWidget(area);

    mnufile = menuBar()->addMenu(QStringLiteral("&File"));
    mnufile->setObjectName(QStringLiteral("mnufile"));
    mnusave = named(mnufile->addAction(QStringLiteral("&Save")), "mnusave");
    mnusave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnufile->addSeparator();
    mnuExit = named(mnufile->addAction(QStringLiteral("E&xit")), "mnuExit");
    connect(mnusave, &QAction::triggered, this, &frmReport::mnusaveClick);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    WindowKeys::onEscape(this, [this] { close(); });

    Toolbar1 = named(new QToolBar(area), "Toolbar1");
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(16, 16));
    rtfText = named(new QTextEdit(area), "rtfText");
    rtfText->setAcceptRichText(true);
    rtfText->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // Tab leaves the text for the toolbar, as in every other window; a pasted tab stays a tab.
    rtfText->setTabChangesFocus(true);
    createToolbar();
}

void frmReport::createToolbar() {
    struct Button {
        const char* key;
        const char* tip;
        CommandIcon icon;
    };
    const Button before[] = {{"Open", "Open Report", CommandIcon::Open},
                             {"Print", "Prints Active Document", CommandIcon::Print}};
    const Button after[] = {{"Cut", "Cut", CommandIcon::Cut},
                            {"Copy", "Copy", CommandIcon::Copy},
                            {"Paste", "Paste", CommandIcon::Paste},
                            {"Delete", "Not Implemented Yet", CommandIcon::Delete}};
    auto add = [this](const Button& b) {
        const QString key = QLatin1String(b.key);
        QAction* action = Toolbar1->addAction(commandIcon(b.icon), QString());
        action->setObjectName(key);
        action->setToolTip(QLatin1String(b.tip));
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1ButtonClick(key); });
    };
    for (const Button& b : before)
        add(b);

    cboFontsize = named(new QComboBox(Toolbar1), "cboFontsize");
    cboFontsize->setEditable(true);
    cboFontsize->setInsertPolicy(QComboBox::NoInsert);
    cboFontsize->setCompleter(nullptr);
    for (int size = 1; size <= 20; ++size)
        cboFontsize->addItem(QString::number(size));
    cboFontsize->setCurrentIndex(-1);
    cboFontsize->setEditText(QStringLiteral("FontSize"));
    cboFontsize->lineEdit()->installEventFilter(new TypedEnterFilter(cboFontsize));
    cboFontsize->setMinimumContentsLength(8);
    Toolbar1->addWidget(cboFontsize);
    connect(cboFontsize, &QComboBox::activated, this, &frmReport::cboFontsizeClick);

    for (const Button& b : after)
        add(b);
}

QAction* frmReport::toolbarButton(const QString& key) const {
    for (QAction* action : Toolbar1->actions()) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

void frmReport::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    layoutControls();
}

void frmReport::layoutControls() {
    guarded(kModule, QStringLiteral("Form_Resize"), [this] {
        const double width = std::max(0.0, Twips::fromPixelsX(this->width()) - 90);
        const double height = std::max(0.0, Twips::fromPixelsY(this->height()) - 1260);
        placeTwips(Toolbar1, 0, 0, Twips::fromPixelsX(this->width()), kToolbarHeight);
        placeTwips(rtfText, 15, 480, width, height);
        // The text wraps at the right margin, 150 twips inside the box.
        rtfText->setLineWrapColumnOrWidth(std::max(1, Twips::toPixelsX(width - 150)));
    });
}

void frmReport::setReportText(const QString& text) {
    rtfText->setPlainText(groupedLines(text));
}

void frmReport::loadFile(const QString& path) {
    const QByteArray bytes = readWhole(path);
    if (isRichText(path)) {
        const RtfDocument rtf = Rtf::read(bytes);
        fillFromRtf(*rtfText->document(), rtf);
    } else {
        setReportText(decodePlain(bytes));
    }
}

void frmReport::Toolbar1ButtonClick(const QString& key) {
    if (key == QLatin1String("Open")) {
        openFile();
    } else if (key == QLatin1String("Print")) {
        printText();
    } else if (key == QLatin1String("Cut")) {
        rtfText->cut();
    } else if (key == QLatin1String("Copy")) {
        rtfText->copy();
    } else if (key == QLatin1String("Paste")) {
        // Into the box that has the focus: the font-size box takes text as well.
        if (cboFontsize->lineEdit()->hasFocus())
            cboFontsize->lineEdit()->paste();
        else
            rtfText->paste();
    }
    // "Delete" does nothing.
}

void frmReport::openFile() {
    const QString path = dialogs().openFile(QStringLiteral("Open"), Directories::dataDir(), QString(), this);
    if (path.isEmpty())
        return; // cancelled
    try {
        loadFile(path);
        setWindowTitle(QStringLiteral("Viewing ") +
                       QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        // A file too large to show is said plainly; other errors keep the program's report.
        if (error.number() == ErrorNumber::OutOfMemory)
            msgBox(error.description(), MsgButtons::Ok, MsgIcon::Exclamation, QString(), this);
        else
            msgBox(QStringLiteral("Error ") + QString::number(error.number()) + error.description() +
                       QStringLiteral(" in frmReports while performing openfile."),
                   MsgButtons::Ok, MsgIcon::None, QString(), this);
    }
}

void frmReport::mnusaveClick() {
    SaveFileOptions options;
    options.title = QStringLiteral("Save As");
    options.directory = Directories::dataDir();
    options.filters = {QStringLiteral("*.txt (*.txt)")};
    options.confirmOverwrite = true; // an existing file is replaced only after the dialog's question
    const QString path = dialogs().saveFile(options, this);
    if (path.isEmpty())
        return; // cancelled
    try {
        // Written aside and renamed into place: a failed save leaves an existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw AppError(ErrorNumber::PathFileAccess);
        const QByteArray bytes = plainTextFile(rtfText->toPlainText());
        if (file.write(bytes) != bytes.size() || !file.commit())
            throw AppError(ErrorNumber::PathFileAccess);
    } catch (...) {
        const AppError error = toAppError(std::current_exception());
        msgBox(error.description() + QStringLiteral(" in mnuSave_Click, frmReportViewer"), MsgButtons::Ok,
               MsgIcon::None, QString(), this);
    }
}

void frmReport::printText() {
    // Errors of printing are ignored, as a failed print leaves nothing to repair.
    try {
        QPrinter printer;
        const QTextCursor cursor = rtfText->textCursor();
        const bool selection = cursor.hasSelection();
        if (selection)
            printer.setPrintRange(QPrinter::Selection);
        if (!dialogs().choosePrinter(printer, this))
            return; // cancelled
        QTextDocument document;
        document.setDefaultFont(rtfText->document()->defaultFont());
        QTextCursor(&document).insertFragment(selection ? cursor.selection()
                                                        : QTextDocumentFragment(rtfText->document()));
        document.print(&printer);
    } catch (...) {
    }
}

void frmReport::cboFontsizeClick(int index) {
    guarded(kModule, QStringLiteral("cboFontsize_Click"), [this, index] {
        bool ok = false;
        const int size = cboFontsize->itemText(index).toInt(&ok);
        if (!ok)
            return;
        rtfText->setFocus();
        QTextCharFormat format;
        format.setFontPointSize(size);
        rtfText->mergeCurrentCharFormat(format);
    });
}
