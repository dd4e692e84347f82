// The colour list during and after a census of many colours: the count runs with the scan, the
// list shows the colours found so far in its visible rows, and holds every colour once it ends.

#include <memory>

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "../window_fixture.h"
#include "picture/picture_file.h"
#include "ui/colour_list_view.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_view.h"

using namespace orbasel;
using orbasel::testing::FakeDesktop;
using orbasel::testing::FakeDialogs;

namespace {

constexpr int kWidth = 200, kHeight = 25;

// Every pixel its own colour, numbered in scan order.
TColor32 PixelColour(int x, int y) {
    const auto n = static_cast<std::uint32_t>(y * kWidth + x);
    return TColor32{0xFF000000u | (n * 2654435761u & 0xFFFFFFu)};
}

}  // namespace

class CensusListTest : public QObject, private orbasel::testing::WindowFixture {
    Q_OBJECT

private:
private slots:
    void init() {
        QVERIFY(Start(QSize(1200, 700)));
        Open(WritePicture(QStringLiteral("many.bmp"), kWidth, kHeight, PixelColour));
    }

    void cleanup() {
        const QString problems = Finish();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Update points after rows 0, 10 and 20: the count so far, and the list's top rows in scan order.
    void census_countRunsAndTheVisibleRowsFill() {
        auto* list = W<QListView>("listbox");
        auto* count = W<QLabel>("lbl_farben_value");
        QList<int> rows;
        connect(&window->Passes(), &PassRunner::UpdatePointDone, window, [&](int row) {
            if (row < 0) return;
            rows << row;
            QCOMPARE(count->text(), QString::number((row + 1) * kWidth));
            const int shown = list->model()->rowCount();
            QVERIFY(shown >= 1 && shown <= (row + 1) * kWidth);
            QVERIFY(shown > list->viewport()->height() / 16);
            for (const int r : {0, shown - 1})
                QCOMPARE(list->model()->index(r, 0).data(kColorRole).toInt(),
                         Color32ToWinColor(PixelColour(r % kWidth, r / kWidth)).value);
            // What the list paints at this point: its first item in its own colour.
            const QImage shown_now = list->viewport()->grab().toImage();
            const QColor first = ToQColor(Color32ToWinColor(PixelColour(0, 0)));
            QCOMPARE(QColor(shown_now.pixel(list->visualRect(list->model()->index(0, 0)).topLeft() + QPoint(1, 1))),
                     first);
        });
        QTest::mouseClick(W<QPushButton>("BtnToolCA"), Qt::LeftButton);
        QCOMPARE(rows, (QList<int>{0, 10, 20}));
        QCOMPARE(list->model()->rowCount(), kWidth * kHeight);
        QCOMPARE(count->text(), QString::number(kWidth * kHeight));
        const QModelIndex last = list->model()->index(kWidth * kHeight - 1, 0);
        QCOMPARE(last.data(kColorRole).toInt(), Color32ToWinColor(PixelColour(kWidth - 1, kHeight - 1)).value);
        QCOMPARE(last.data().toString(),
                 QString::fromStdString(ColorToText(Color32ToWinColor(PixelColour(kWidth - 1, kHeight - 1)))));
    }

    // The pointer finds the row of a colour far down the list, and of the first one.
    void hover_selectsTheColourFarDownTheList() {
        QTest::mouseClick(W<QPushButton>("BtnToolCA"), Qt::LeftButton);
        auto* list = W<QListView>("listbox");
        QWidget* work = W("img_work");
        for (const QPoint at : {QPoint(kWidth - 1, kHeight - 1), QPoint(0, 0), QPoint(57, 13)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at) + QPointF(0.5, 0.5), work->mapToGlobal(QPointF(at)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(work, &move);
            QCOMPARE(list->currentIndex().row(), at.y() * kWidth + at.x());
        }
    }
};

QTEST_MAIN(CensusListTest)
#include "census_list_test.moc"
