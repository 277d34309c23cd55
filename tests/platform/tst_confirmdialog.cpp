#include "Sandbox.h"
#include "platform/MyMsgBox.h"
#include "platform/QtDialogs.h"
#include "platform/frmMyMsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// The real dialogs for one test, the scripted ones again afterwards.
class RealDialogs {
public:
    RealDialogs() : m_scripted(setDialogs(std::make_unique<QtDialogs>())) {}
    ~RealDialogs() { setDialogs(std::move(m_scripted)); }

private:
    std::unique_ptr<Dialogs> m_scripted;
};

frmMyMsgBox* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<frmMyMsgBox*>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Asks `text` with MyMsgBox while `user` handles the window once it is shown.
void ask(const QString& text, std::function<void(frmMyMsgBox*)> user) {
    bool handled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (frmMyMsgBox* box = openBox(); box && !handled) {
            handled = true;
            user(box);
            if (box->isVisible()) // a failed check above: end the question rather than hang
                box->reject();
        }
    });
    poll.start(10);
    MyMsgBox(text);
    QVERIFY(handled);
    QVERIFY(!openBox());
}
} // namespace

class ConfirmDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        gMsgYes = false;
        gMsgApplyAll = false;
    }

    void windowAsShown() {
        RealDialogs real;
        const QString text = QStringLiteral("/photos/<b>a</b>.jpg exists, overwrite?");
        ask(text, [&](frmMyMsgBox* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("Please Confirm ..."));
            QVERIFY(box->isModal());
            QVERIFY(box->windowFlags() & Qt::Tool); // not in the task bar
            QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            auto* label = box->findChild<QLabel*>(QStringLiteral("lblString"));
            QVERIFY(label);
            QCOMPARE(label->text(), text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            auto* check = box->findChild<QCheckBox*>(QStringLiteral("chkApplyAll"));
            QVERIFY(check);
            QCOMPARE(check->text(), QStringLiteral("Apply to all files"));
            QVERIFY(!check->isChecked());
            QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("cmdYes"))->text(), QStringLiteral("Yes"));
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cmdNo")), Qt::LeftButton);
        });
        QVERIFY(!gMsgYes);
    }

    // The flags over a run of questions: only Yes sets "Apply to all files", No and the close box keep
    // it, and every new question starts with the box unticked.
    void answersOverSeveralQuestions() {
        RealDialogs real;
        ask(QStringLiteral("first"), [](frmMyMsgBox* box) {
            QTest::mouseClick(box->chkApplyAll, Qt::LeftButton);
            QTest::mouseClick(box->cmdYes, Qt::LeftButton);
        });
        QVERIFY(gMsgYes);
        QVERIFY(gMsgApplyAll);
        QCOMPARE(gMsgAnswer, qint16(1));

        ask(QStringLiteral("second"), [](frmMyMsgBox* box) {
            QVERIFY(!box->chkApplyAll->isChecked());
            QTest::mouseClick(box->cmdNo, Qt::LeftButton);
        });
        QVERIFY(!gMsgYes);
        QVERIFY(gMsgApplyAll);
        QCOMPARE(gMsgAnswer, qint16(0));

        ask(QStringLiteral("third"), [](frmMyMsgBox* box) {
            QTest::mouseClick(box->chkApplyAll, Qt::LeftButton);
            box->close(); // the title bar's close box
        });
        QVERIFY(!gMsgYes);
        QVERIFY(gMsgApplyAll);

        ask(QStringLiteral("fourth"),
            [](frmMyMsgBox* box) { QTest::mouseClick(box->cmdYes, Qt::LeftButton); });
        QVERIFY(gMsgYes);
        QVERIFY(!gMsgApplyAll); // Yes with the box unticked
    }

    // The save dialog starts in the proposed file's directory with its name, filter and suffix.
    void saveDialogStartsAsAsked() {
        QTemporaryDir sandbox;
        const QString dir = sandbox.path();
        SaveFileOptions options;
        options.title = QStringLiteral("Save as");
        options.fileName = dir + QStringLiteral("/a.jpg");
        options.defaultSuffix = QStringLiteral("bmp");
        options.filters =
            QStringList{QStringLiteral("(*.bmp)"), QStringLiteral("(*.ico)"), QStringLiteral("(*.*)")};
        options.filterIndex = 1;
        options.confirmOverwrite = false;

        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog || !dialog->isVisible() || seen)
                    continue;
                seen = true;
                [&] {
                    QCOMPARE(dialog->windowTitle(), options.title);
                    QCOMPARE(dialog->directory().absolutePath(), dir);
                    QCOMPARE(dialog->selectedFiles().value(0), options.fileName);
                    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("(*.ico)"));
                    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
                    dialog->selectFile(QStringLiteral("copy"));
                    static_cast<QDialog*>(dialog)->accept(); // as the Save button does
                }();
                if (dialog->isVisible()) // a failed check above: end the dialog rather than hang
                    dialog->reject();
            }
        });
        poll.start(10);
        QtDialogs real;
        QCOMPARE(real.saveFile(options, nullptr), dir + QStringLiteral("/copy.bmp"));
        QVERIFY(seen);
    }

    void escapeAnswersNo() {
        RealDialogs real;
        ask(QStringLiteral("q"), [](frmMyMsgBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QVERIFY(!gMsgYes);
    }
};

CORVALA_TEST_MAIN(ConfirmDialogTest)
#include "tst_confirmdialog.moc"
