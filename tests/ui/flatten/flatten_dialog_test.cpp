// Ctrl+L opens the flatten window; its button flattens the picture through the window's frame,
// so Ctrl+Z takes it back.
#include <memory>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "../fakes.h"
#include "picture/picture_file.h"
#include "ui/flatten_dialog.h"
#include "ui/main_window.h"
#include "ui/picture_document.h"

using namespace orbasel;
using orbasel::testing::FakeDesktop;
using orbasel::testing::FakeDialogs;

namespace {

std::vector<std::uint32_t> Pixels(const TBitmap32& b) {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) v.push_back(b.ReadPixel(x, y).value);
    return v;
}

}  // namespace

class FlattenDialogTest : public QObject {
    Q_OBJECT

private:
    FakeDialogs* dialogs = nullptr;
    FakeDesktop* desktop = nullptr;
    TMainForm* window = nullptr;
    std::unique_ptr<QTemporaryDir> dir;

    // Two rooms of grey paper in a black frame, the wall between them open for `hole` rows.
    QString TwoRooms(int hole) {
        TBitmap32 b;
        b.SetSize(61, 30);
        b.Fill(TColor32{0xFFC8C8C8});
        for (int x = 0; x < 61; ++x) b.WritePixel(x, 0, TColor32{0xFF000000}), b.WritePixel(x, 29, TColor32{0xFF000000});
        for (int y = 0; y < 30; ++y) {
            b.WritePixel(0, y, TColor32{0xFF000000});
            b.WritePixel(60, y, TColor32{0xFF000000});
            if (y < 14 || y >= 14 + hole) b.WritePixel(30, y, TColor32{0xFF000000});
        }
        const QString path = dir->filePath(QStringLiteral("raeume.bmp"));
        SavePictureFile(b, QFile::encodeName(path).toStdString());
        return path;
    }

    // Esc closes the flatten window; the main window has the keyboard again.
    void CloseDialog(FlattenDialog* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // The window manager's part: the main window is active again.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        dialogs = new FakeDialogs;
        desktop = new FakeDesktop;
        window = new TMainForm(*dialogs, *desktop);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup() {
        const QStringList unexpected = dialogs->unexpected;
        const bool all_answered = dialogs->Done();
        delete window;
        delete dialogs;
        delete desktop;
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
        QVERIFY(all_answered);
    }

    void ctrlLFlattensAndCtrlZTakesItBack() {
        dialogs->ExpectFile(QStringLiteral("dlg_open"), TwoRooms(3));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btn_open")), Qt::LeftButton);
        const auto opened = Pixels(window->Document().Picture());

        QVERIFY(window->findChild<FlattenDialog*>() == nullptr);
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        auto* dialog = window->findChild<FlattenDialog*>();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        auto* gap = dialog->findChild<QSpinBox*>(QStringLiteral("FlattenGap"));
        QCOMPARE(gap->value(), 8);

        // Gap 2 leaves the hole of 3 open: one region.
        gap->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(gap->findChild<QLineEdit*>(), QStringLiteral("2"));
        QTest::keyClick(gap->findChild<QLineEdit*>(), Qt::Key_Tab);
        QCOMPARE(gap->value(), 2);
        auto* start = dialog->findChild<QPushButton*>(QStringLiteral("BtnFlattenStart"));
        QTest::mouseClick(start, Qt::LeftButton);
        const TBitmap32& picture = window->Document().Picture();
        QCOMPARE(picture.ReadPixel(10, 10).value, picture.ReadPixel(50, 10).value);
        QCOMPARE(picture.ReadPixel(10, 10).value, 0xFFFFFFFFu);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("LblFlattenResult"))->text(), QStringLiteral("0 Lücken geschlossen"));

        // Back in the main window, Ctrl+Z takes the pass back.
        CloseDialog(dialog);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Pixels(window->Document().Picture()), opened);

        // Ctrl+L again shows the same window. Gap 3 closes the hole: two regions, one closure,
        // the wall untouched.
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(window->findChildren<FlattenDialog*>().size(), 1);
        QVERIFY(dialog->isVisible());
        gap->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(gap->findChild<QLineEdit*>(), QStringLiteral("3"));
        QTest::keyClick(gap->findChild<QLineEdit*>(), Qt::Key_Tab);
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(picture.ReadPixel(10, 10).value != picture.ReadPixel(50, 10).value);
        QCOMPARE(picture.ReadPixel(30, 5).value, 0xFF000000u);
        QCOMPARE(dialog->LastClosures().size(), std::size_t{1});
        QCOMPARE(dialog->LastClosures()[0], (Closure{30, 13, 30, 17, 3}));
        QVERIFY(window->Document().ColorsChanged());
        CloseDialog(dialog);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Pixels(window->Document().Picture()), opened);

    }
};

QTEST_MAIN(FlattenDialogTest)
#include "flatten_dialog_test.moc"
