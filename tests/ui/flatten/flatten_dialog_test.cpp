// Ctrl+L opens the flatten dialog: its preview counts and draws the gaps the pass would close, OK
// flattens the picture as a long pass that Ctrl+Z takes back, Abbrechen and Esc change nothing.
#include <memory>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../../passes/pass_test_support.h"
#include "../window_fixture.h"
#include "picture/picture_file.h"
#include "ui/controls.h"
#include "ui/flatten_dialog.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"

using namespace orbasel;
using orbasel::testing::FakeDesktop;
using orbasel::testing::FakeDialogs;
using orbasel::test::Pixels;

namespace {

QString CountText(QDialog& d) { return d.findChild<QLabel*>(QStringLiteral("LblFlattenCount"))->text(); }

// The window manager's part: the dialog shown has the keyboard.
void Activate(QWidget& w) {
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::activeWindow(), &w);
}

void TypeGap(QDialog& d, const QString& text) {
    auto* edit = d.findChild<QSpinBox*>(QStringLiteral("FlattenGap"))->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

int ModalCalls(const FakeDialogs& dialogs) {
    int n = 0;
    for (const auto& c : dialogs.calls) n += c.kind == QLatin1String("modal");
    return n;
}

}  // namespace

class FlattenDialogTest : public QObject, private orbasel::testing::WindowFixture {
    Q_OBJECT

private:

    // Two rooms of grey paper in a black frame, the wall between them open for `hole` rows.
    void OpenTwoRooms(int hole) {
        Open(WritePicture(QStringLiteral("raeume.bmp"), 61, 30, [hole](int x, int y) {
            const bool frame = x == 0 || x == 60 || y == 0 || y == 29;
            const bool wall = x == 30 && (y < 14 || y >= 14 + hole);
            return TColor32{frame || wall ? 0xFF000000u : 0xFFC8C8C8u};
        }));
    }

private slots:
    void init() { QVERIFY(Start()); }

    void cleanup() {
        const QString problems = Finish();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The hole of 3 is one gap at gap width 8; the preview draws it and OK flattens; Ctrl+L during
    // the pass opens nothing; Ctrl+Z takes the pass back.
    void previewShowsTheGapAndOkFlattens() {
        OpenTwoRooms(3);
        const auto opened = Pixels(window->Document().Picture());
        bool checked = false;
        dialogs->ExpectModal(QStringLiteral("FlattenDialog"), [&](QDialog& d) {
            Activate(d);
            QCOMPARE(d.windowTitle(), QStringLiteral("Flächen füllen"));
            QCOMPARE(d.findChild<ColorSwatch*>(QStringLiteral("ColorFlattenLine"))->Color(),
                     window->findChild<ColorSwatch*>(QStringLiteral("ColorAntiLine"))->Color());
            QCOMPARE(d.findChild<QSpinBox*>(QStringLiteral("FlattenGap"))->value(), 8);
            QTRY_COMPARE(CountText(d), QStringLiteral("1 Lücke wird geschlossen"));
            auto& dialog = static_cast<FlattenDialog&>(d);
            QCOMPARE(dialog.PreviewClosures(), (std::vector<Closure>{{30, 13, 30, 17, 3}}));
            // The closure is drawn red across the hole; the paper beside it is not.
            const QImage shown = d.findChild<QLabel*>(QStringLiteral("LblFlattenPreview"))->pixmap().toImage();
            const double s = double(shown.width()) / 61;
            QCOMPARE(shown.pixelColor(int(30.5 * s), int(15.5 * s)), QColor(Qt::red));
            QVERIFY(shown.pixelColor(int(10.5 * s), int(15.5 * s)) != QColor(Qt::red));
            checked = true;
            QTest::keyClick(&d, Qt::Key_Return);
        });
        int update_points = 0;
        connect(&window->Passes(), &PassRunner::UpdatePointDone, window, [&](int row) {
            if (row < 0 || update_points++ > 0) return;
            Activate(*window);
            QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        });
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(checked);
        QVERIFY(update_points > 0);
        QCOMPARE(ModalCalls(*dialogs), 1);

        const TBitmap32& picture = window->Document().Picture();
        QVERIFY(picture.ReadPixel(10, 10).value != picture.ReadPixel(50, 10).value);
        QCOMPARE(picture.ReadPixel(10, 10).value, 0xFFFFFFFFu);
        QCOMPARE(picture.ReadPixel(50, 10).value, picture.ReadPixel(59, 28).value);
        QCOMPARE(picture.ReadPixel(30, 5).value, 0xFF000000u);
        QVERIFY(window->Document().ColorsChanged());

        Activate(*window);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Pixels(window->Document().Picture()), opened);
    }

    // A gap width below the hole leaves it open: the preview follows the field. Neither Abbrechen
    // nor Esc touches the picture.
    void narrowGapShowsNoneAndCancelKeepsThePicture() {
        OpenTwoRooms(3);
        const auto opened = Pixels(window->Document().Picture());
        dialogs->ExpectModal(QStringLiteral("FlattenDialog"), [&](QDialog& d) {
            Activate(d);
            QTRY_COMPARE(CountText(d), QStringLiteral("1 Lücke wird geschlossen"));
            // Still in the field: the preview follows what is typed.
            TypeGap(d, QStringLiteral("2"));
            QTRY_COMPARE(CountText(d), QStringLiteral("0 Lücken werden geschlossen"));
            QVERIFY(static_cast<FlattenDialog&>(d).PreviewClosures().empty());
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnFlattenCancel")), Qt::LeftButton);
            QVERIFY(!d.isVisible());
        });
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(Pixels(window->Document().Picture()), opened);

        Activate(*window);
        dialogs->ExpectModal(QStringLiteral("FlattenDialog"), [&](QDialog& d) {
            Activate(d);
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(Pixels(window->Document().Picture()), opened);
        QCOMPARE(ModalCalls(*dialogs), 2);
    }

    // The line colour comes from the colour dialog: with red, absent from the picture, there is no
    // line and so no gap, and OK paints the black walls too.
    void chosenLineColourDrivesPreviewAndPass() {
        OpenTwoRooms(3);
        dialogs->ExpectModal(QStringLiteral("FlattenDialog"), [&](QDialog& d) {
            Activate(d);
            auto* swatch = d.findChild<ColorSwatch*>(QStringLiteral("ColorFlattenLine"));
            dialogs->ExpectModal(QStringLiteral("ColorForm"), [](QDialog& form) {
                QTest::mouseClick(form.findChild<ColorSwatch*>(QStringLiteral("ColorWindows")), Qt::LeftButton);
                QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
            });
            dialogs->ExpectSystemColor(clRed);
            QTest::mouseClick(swatch, Qt::LeftButton);
            QCOMPARE(swatch->Color(), clRed);
            QTRY_COMPARE(CountText(d), QStringLiteral("0 Lücken werden geschlossen"));
            Activate(d);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnFlattenOk")), Qt::LeftButton);
        });
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(dialogs->Done());
        const TBitmap32& picture = window->Document().Picture();
        QCOMPARE(picture.ReadPixel(30, 5).value, 0xFFFFFFFFu);
        QCOMPARE(picture.ReadPixel(0, 0).value, 0xFFFFFFFFu);
        QCOMPARE(picture.ReadPixel(50, 10).value, 0xFFFFFFFFu);
        // The Anti Line swatch keeps its own colour.
        QCOMPARE(window->findChild<ColorSwatch*>(QStringLiteral("ColorAntiLine"))->Color(), clBlack);
    }

    // The preview of a large page is computed beside the dialog: the count follows the last value
    // typed, and Esc while a preview runs closes the dialog and leaves the picture as it was.
    void largePagePreviewFollowsTheLastWidthAndEscStopsIt() {
        std::uint32_t seed = 7;
        Open(WritePicture(QStringLiteral("gross.bmp"), 3000, 2000, [&seed](int, int) {
            seed = seed * 1664525u + 1013904223u;
            return TColor32{(seed >> 28) < 5 ? 0xFF000000u : 0xFFFFFFFFu};
        }));
        const auto opened = Pixels(window->Document().Picture());
        dialogs->ExpectModal(QStringLiteral("FlattenDialog"), [&](QDialog& d) {
            Activate(d);
            TypeGap(d, QStringLiteral("3"));
            TypeGap(d, QStringLiteral("1"));
            QCOMPARE(d.findChild<QLineEdit*>()->text(), QStringLiteral("1"));
            QTRY_VERIFY_WITH_TIMEOUT(CountText(d).endsWith(QStringLiteral("geschlossen")), 60000);
            std::vector<Closure> want;
            TBitmap32 copy;
            copy.CopyFrom(window->Document().Picture());
            NullFrame frame;
            FlattenRegions(copy, TColor32{0xFF000000u}, 1, frame, &want);
            QCOMPARE(static_cast<FlattenDialog&>(d).PreviewClosures(), want);
            TypeGap(d, QStringLiteral("9"));
            QTest::qWait(200);
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
        });
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(dialogs->Done());
        QCOMPARE(Pixels(window->Document().Picture()), opened);
    }

    // A marking shown in Color Analyzer is a view, not the picture: Ctrl+L flattens the picture
    // itself, the analyzer follows it, and Ctrl+Z brings back the picture as opened.
    void markingIsRemovedBeforeFlattening() {
        OpenTwoRooms(3);
        const auto opened = Pixels(window->Document().Picture());
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        QTest::mouseClick(W("img_work"), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(B("btn_markentf")->isEnabled());
        dialogs->ExpectModal(QStringLiteral("FlattenDialog"), [&](QDialog& d) {
            Activate(d);
            QTRY_COMPARE(CountText(d), QStringLiteral("1 Lücke wird geschlossen"));
            QTest::keyClick(&d, Qt::Key_Return);
        });
        Activate(*window);
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QVERIFY(dialogs->Done());
        QVERIFY(!B("btn_markentf")->isEnabled());
        const TBitmap32& picture = window->Document().Picture();
        QCOMPARE(picture.ReadPixel(10, 10).value, 0xFFFFFFFFu);
        QVERIFY(picture.ReadPixel(50, 10).value != 0xFFFFFFFFu);
        QCOMPARE(Pixels(window->Document().Reference()), Pixels(picture));
        Activate(*window);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Pixels(window->Document().Picture()), opened);
    }

    void ctrlLWithoutPictureDoesNothing() {
        Activate(*window);
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(ModalCalls(*dialogs), 0);
    }
};

QTEST_MAIN(FlattenDialogTest)
#include "flatten_dialog_test.moc"
