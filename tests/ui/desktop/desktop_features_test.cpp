// What a desktop picture tool is expected to have beyond the window's own buttons: undo and redo
// by the keyboard, and opening a file named from outside or dropped on the window.
#include <functional>
#include <memory>
#include <vector>

#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "../../passes/pass_test_support.h"
#include "../window_fixture.h"
#include "picture/picture_file.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"

using namespace orbasel;
using orbasel::testing::FakeDesktop;
using orbasel::testing::FakeDialogs;
using orbasel::test::Pixels;

// QtTest runs init and cleanup around each test slot, so a slot starts with a new window and ends
// with the check of what Finish reports. No slot may rely on a picture or an undo state left by
// another.
class DesktopFeaturesTest : public QObject, private orbasel::testing::WindowFixture {
    Q_OBJECT

private:

    // A w x h picture file whose grey levels run across it.
    QString MakeBmp(const QString& name, int w, int h, unsigned tint = 0) {
        // The tint changes the first channel only: at x = 0 it is 0 without a tint and 0x55 with
        // tint 0x55, so two pictures can differ in colour as well as in size.
        return WritePicture(name, w, h, [tint](int x, int y) {
            return PackColor32(static_cast<unsigned>(x * 17) ^ tint, static_cast<unsigned>(y * 13), 90, 0xFF);
        });
    }
    // The warning is queued only while the panel is hidden. An answer queued for a warning that
    // never comes would stay at the head of the queue and meet the next dialog instead.
    void RunBlackWhite() {
        // Opening the S/W panel shows its warning.
        if (!B("MakeSW")->isVisible()) dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnToolSW"), Qt::LeftButton);
        QTest::mouseClick(B("MakeSW"), Qt::LeftButton);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
    }
    // Plays a real drag: the window is asked by the enter event first and gets the drop only if it
    // accepted. A refusal ends here without a drop, so a caller sees an unchanged picture in both
    // cases.
    void Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = window->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        if (!enter.isAccepted()) return;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        // Lets whatever the drop handler has posted run before the caller looks at the picture.
        QCoreApplication::processEvents();
    }

private slots:
    void init() { QVERIFY(Start()); }

    void cleanup() {
        const QString problems = Finish();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void undoAndRedoByKeysRestoreEveryPixel() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 23, 17));
        const auto opened = Pixels(window->Document().Picture());
        RunBlackWhite();
        const auto after = Pixels(window->Document().Picture());
        // Without a visible change by the pass, the comparisons below could not tell undo from
        // redo.
        QVERIFY(after != opened);

        struct Case {
            int key;
            Qt::KeyboardModifiers modifiers;
            bool redo;
        };
        // The cases build on each other: undo, redo by Ctrl+Y, undo again, redo by Ctrl+Shift+Z.
        // Their order may not be changed.
        const Case cases[] = {{Qt::Key_Z, Qt::ControlModifier, false},
                              {Qt::Key_Y, Qt::ControlModifier, true},
                              {Qt::Key_Z, Qt::ControlModifier, false},
                              {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true}};
        for (const Case& c : cases) {
            // Cleared before each key, so that the mark found afterwards can come only from this
            // undo or redo.
            window->Document().ClearColorsChanged();
            Key(c.key, c.modifiers);
            QCOMPARE(Pixels(window->Document().Picture()), c.redo ? after : opened);
            QVERIFY(window->Document().ColorsChanged());
        }
    }

    void undoTakesBackAnOpenWithItsSize() {
        const QString first = MakeBmp(QStringLiteral("a.bmp"), 23, 17);
        Open(first);
        const auto pixels = Pixels(window->Document().Picture());
        Open(MakeBmp(QStringLiteral("b.bmp"), 40, 9, 0x55));
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window->Document().Picture().Width(), 23);
        QCOMPARE(Pixels(window->Document().Picture()), pixels);
        // The frame follows the picture back.
        QCOMPARE(window->Document().Frame().Width(), 27);
        QCOMPARE(window->Document().Frame().Height(), 21);
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(window->Document().Picture().Width(), 40);
    }

    void undoIsDeadDuringAPass() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 300, 200));
        RunBlackWhite();
        const auto once = Pixels(window->Document().Picture());
        // A second pass that changes nothing, with Ctrl+Z and a drop pressed while it runs.
        const QString other = MakeBmp(QStringLiteral("b.bmp"), 5, 5);
        // The observer runs inside the second RunBlackWhite, at each update point. This flag
        // limits it to one try.
        bool pressed = false;
        connect(&window->Passes(), &PassRunner::UpdatePointDone, window, [&](int) {
            if (pressed) return;
            pressed = true;
            Key(Qt::Key_Z, Qt::ControlModifier);
            Drop({QUrl::fromLocalFile(other)});
            // Had the key worked, the first pass would be undone; had the drop or the direct open
            // worked, the width would be 5 instead of 300.
            QVERIFY(!window->OpenPicture(other));
        });
        RunBlackWhite();
        // Guards against an empty success: with no update point reached, nothing would have been
        // tried.
        QVERIFY(pressed);
        QCOMPARE(Pixels(window->Document().Picture()), once);
        QCOMPARE(window->Document().Picture().Width(), 300);
    }

    void undoRemovesAMarkingFirst() {
        Open(MakeBmp(QStringLiteral("a.bmp"), 23, 17));
        const auto opened = Pixels(window->Document().Picture());
        RunBlackWhite();
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        auto* picture = window->findChild<PictureView*>(QStringLiteral("img_work"));
        QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(B("btn_markentf")->isEnabled());
        // One key press does two things: it drops the marking and takes back the black and white
        // pass, so the picture is compared with the opened one.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!B("btn_markentf")->isEnabled());
        QCOMPARE(Pixels(window->Document().Picture()), opened);
        // The analyzer's copy follows, so a later marking shows the picture as it is now.
        QCOMPARE(Pixels(window->Document().Reference()), opened);
    }

    void openFromOutsideAndByDrop() {
        const QString named = MakeBmp(QStringLiteral("named.bmp"), 7, 5);
        QVERIFY(window->OpenPicture(named));
        // Each file in this test has its own width, so the width alone tells which one was opened.
        QCOMPARE(window->Document().Picture().Width(), 7);
        QCOMPARE(window->OpenedFileName(), named);

        // One file is opened whatever its name, as if chosen: a bad one gives the open's error box.
        const QString text = dir->filePath(QStringLiteral("notiz.txt"));
        QFile(text).open(QIODevice::WriteOnly);
        dialogs->ExpectMessage();
        Drop({QUrl::fromLocalFile(text)});
        QCOMPARE(window->Document().Picture().Width(), 7);

        // Of several files, and of a folder's files in name order, the first picture file.
        const QString b = MakeBmp(QStringLiteral("b.bmp"), 11, 3);
        // The text file stands first and is passed over; b.bmp, 11 wide, comes before named.bmp in
        // the list.
        Drop({QUrl::fromLocalFile(text), QUrl::fromLocalFile(b), QUrl::fromLocalFile(named)});
        QCOMPARE(window->Document().Picture().Width(), 11);
        QCOMPARE(window->OpenedFileName(), b);
        QDir(dir->path()).mkdir(QStringLiteral("kapitel"));
        // Written before seite1.bmp on purpose: an order by creation would give width 13, the
        // order by name gives 12.
        MakeBmp(QStringLiteral("kapitel/seite2.bmp"), 13, 3);
        MakeBmp(QStringLiteral("kapitel/seite1.bmp"), 12, 3);
        Drop({QUrl::fromLocalFile(dir->filePath(QStringLiteral("kapitel")))});
        QCOMPARE(window->Document().Picture().Width(), 12);
    }
};

QTEST_MAIN(DesktopFeaturesTest)
#include "desktop_features_test.moc"
