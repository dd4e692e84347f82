// The colour dialog driven as a user drives it, under the offscreen platform.
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "passes/colour_list.h"
#include "ui/colour_dialog.h"
#include "ui/colour_list_view.h"
#include "ui/controls.h"
#include "ui/dialogs.h"

using namespace orbasel;

namespace {

// TColor keeps blue in the highest of its three colour bytes and red in the lowest, so 0xFF0000 is
// blue. The other two colours are absent from the list ThreeColours fills, so seeing them later
// shows that they did not come from a list item.
constexpr TColor kBlue{0xFF0000};
constexpr TColor kDarkCyan{0x808000};
constexpr TColor kOutsideList{0x123456};

// Answers the system colour dialog from a queue and records the colour it was opened with;
// every other dialog is unexpected here.
class FakeDialogs final : public Dialogs {
public:
    // Answers are taken from the front, one for each call; nullopt stands for a cancelled dialog.
    // With the queue empty, the call is noted in `unexpected` and answered as cancelled.
    std::deque<std::optional<TColor>> colour_answers;
    std::vector<TColor> colour_initials;
    // A call noted here does not fail the test by itself: the test has to check that the list is
    // empty.
    QStringList unexpected;

    std::optional<QString> FileDialog(QWidget*, const FileDialogSpec& spec) override {
        unexpected << QStringLiteral("file ") + spec.name;
        return std::nullopt;
    }
    void Message(QWidget*, MessageIcon, const QString& title, const QString&) override {
        unexpected << QStringLiteral("message ") + title;
    }
    void ErrorReport(QWidget*, const QString& text) override { unexpected << QStringLiteral("error ") + text; }
    std::optional<QString> InputText(QWidget*, const QString& caption, const QString&, int) override {
        unexpected << QStringLiteral("input ") + caption;
        return std::nullopt;
    }
    std::optional<TColor> SystemColor(QWidget*, TColor initial) override {
        colour_initials.push_back(initial);
        if (colour_answers.empty()) {
            unexpected << QStringLiteral("colour");
            return std::nullopt;
        }
        std::optional<TColor> answer = colour_answers.front();
        colour_answers.pop_front();
        return answer;
    }
};

// The main window's side: a shown parent, its colour list, and the dialog as the window holds it.
struct Fixture {
    FakeDialogs dialogs;
    ColorList colours;
    int copies = 0;
    // Declared after the members the form uses: destruction runs in reverse, so the window deletes
    // its child form while `dialogs`, `colours` and `copies` still exist. The fixture must not
    // delete `form` itself.
    QWidget window;
    TColorForm* form;

    Fixture() {
        window.setGeometry(50, 40, 600, 520);
        window.show();
        form = new TColorForm(dialogs, &window);
        // The dialog gets a reference to the live list; counting the calls lets
        // listIsACopyAtEachOpening see how often the dialog asks for it.
        form->SetPictureColors([this]() -> const ColorList& {
            ++copies;
            return colours;
        });
    }

    // red, lime, blue: the first three colours of a picture.
    void ThreeColours() {
        for (TColor c : {clRed, clLime, kBlue}) colours.Append(c);
    }

    // Searches the whole tree below the form by object name. A wrong name or a widget of another
    // type throws with the name, where a null pointer would crash at its first use.
    template <class T = QWidget>
    T* Child(const QString& name) const {
        T* w = form->findChild<T*>(name);
        if (w == nullptr) throw std::runtime_error("no child " + name.toStdString());
        return w;
    }
    QListView* List() const { return Child<QListView>("LbxBildfarben"); }
    QWidget* SlotWidget(int n) const { return Child(QStringLiteral("ColorSave%1").arg(n, 2, 10, QLatin1Char('0'))); }

    struct Outcome {
        int result = -1;
        bool stayed_open = false;  // the user's actions did not close the dialog
    };
    // Opens the dialog modally, as the window does, and lets `user` act in it.
    Outcome Run(const std::function<void()>& user) {
        // The timer has to be set before exec(), which returns only when the dialog is closed; the
        // callback then runs inside exec()'s event loop. A dialog left open is rejected here, so
        // exec() also ends when a QCOMPARE fails in `user`, since that returns from the lambda
        // alone. `result` is then Rejected as after a real cancel, and `stayed_open` tells the two
        // apart.
        Outcome out;
        QTimer::singleShot(0, form, [&] {
            user();
            out.stayed_open = form->isVisible();
            if (out.stayed_open) form->reject();
        });
        out.result = form->exec();
        return out;
    }
};

// visualRect gives viewport coordinates, so points from here belong in events sent to the
// viewport, not to the list widget.
QPoint ItemCentre(QListView* list, int row) { return list->visualRect(list->model()->index(row, 0)).center(); }

void ClickItem(QListView* list, int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, ItemCentre(list, row)); }

int SelectedRow(QListView* list) {
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// True when some pixel of `area` is (nearly) white: white text on the black dialog.
bool HasWhite(const QImage& image, QRect area) {
    // Clipping keeps pixel() inside the image; an area wholly outside becomes empty and gives
    // false. The loops include their bounds because QRect's bottom() and right() are the last row
    // and column themselves.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qRed(image.pixel(x, y)) > 230 && qGreen(image.pixel(x, y)) > 230 && qBlue(image.pixel(x, y)) > 230)
                return true;
    return false;
}

}  // namespace

// Lets QVariant hold a TColor, which addColumn and QFETCH need for the colour columns. It has to
// stand outside every namespace and before the first such use.
Q_DECLARE_METATYPE(orbasel::TColor)

namespace orbasel {
// QCOMPARE finds this through TColor's namespace and prints the values with it when a comparison
// fails; kBlue shows as 0x00ff0000. The caller owns the returned text, and QCOMPARE frees it.
char* toString(const TColor& c) { return QTest::toString(QStringLiteral("0x%1").arg(c.value, 8, 16, QLatin1Char('0'))); }
}  // namespace orbasel

// Qt Test calls the private slots as tests. A slot with a `_data` partner runs once per row of
// that table, and each test builds its own Fixture, so no dialog state carries over from row to
// row.
class ColourDialogTest : public QObject {
    Q_OBJECT

private slots:
    void components_data();
    void components();
    void slotGrid_data();
    void slotGrid();
    void window();
    void slotButtons_data();
    void slotButtons();
    void rightClickSlotKeptAfterCancel();
    void keysAndCloseBox_data();
    void keysAndCloseBox();
    void listIsACopyAtEachOpening();
    void listClicks_data();
    void listClicks();
    void systemColourDialog();
};

// The row name doubles as the object name that components() looks up, so renaming a row changes
// the widget under test. Geometry is relative to the parent named in the row.
void ColourDialogTest::components_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");  // width -1: the label's own width
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("hand");

    const QString form = QStringLiteral("ColorForm");
    const QString save = QStringLiteral("GrpColorSave");
    const QString other = QStringLiteral("GrpOther");
    QTest::newRow("GrpColorSave") << form << QRect(8, 8, 313, 153) << "Gespeicherte Farben" << false << false << false;
    QTest::newRow("LblMouseBtn") << save << QRect(16, 128, -1, -1)
                                 << "Rechte Maustaste: Speichern; Linke Maustaste: Laden" << false << false << false;
    QTest::newRow("GrpOther") << form << QRect(8, 168, 313, 297) << "Andere Farben wählen" << false << false << false;
    QTest::newRow("LblFarbenImBild") << other << QRect(16, 24, -1, -1) << "Farben im Bild" << true << false << false;
    QTest::newRow("LbxBildfarben") << other << QRect(16, 48, 281, 153) << "" << false << false << true;
    QTest::newRow("LblFarbe") << other << QRect(16, 216, -1, -1) << "Ausgewählte Farbe" << true << false << false;
    QTest::newRow("ColorWindows") << other << QRect(16, 240, 41, 41) << "" << false << false << true;
    QTest::newRow("LblWinExplain1") << other << QRect(64, 240, -1, -1) << "Klicken, um den Windows" << false << false
                                    << false;
    QTest::newRow("LblWinExplain2") << other << QRect(64, 256, -1, -1) << "Farbkatalog aufzurufen." << false << false
                                    << false;
    QTest::newRow("CancelBtn") << other << QRect(208, 224, 89, 25) << "Abbrechen" << false << true << true;
    QTest::newRow("OKBtn") << other << QRect(208, 256, 89, 25) << "OK" << false << true << true;
}

void ColourDialogTest::components() {
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, underline);
    QFETCH(bool, bold);
    QFETCH(bool, hand);

    Fixture f;
    QWidget* w = f.Child(QTest::currentDataTag());
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // The width of these labels depends on text and font, so only their position is fixed.
    if (geometry.width() < 0) {
        QCOMPARE(w->pos(), geometry.topLeft());
        QVERIFY(w->width() > 0);
    } else {
        QCOMPARE(w->geometry(), geometry);
    }
    // The casts choose the check by the widget's kind; a widget that is none of the three has its
    // text column left unread.
    if (auto* box = qobject_cast<QGroupBox*>(w)) QCOMPARE(box->title(), text);
    if (auto* label = qobject_cast<QLabel*>(w)) QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QPushButton*>(w)) QCOMPARE(button->text(), text);
    QCOMPARE(w->font().pixelSize(), 11);
    QCOMPARE(w->font().underline(), underline);
    QCOMPARE(w->font().bold(), bold);
    QCOMPARE(w->cursor().shape(), hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ColourDialogTest::slotGrid_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QRect>("geometry");
    // Three rows of nine make 27 slots, numbered along each row: slot 10 starts the second row at
    // (16, 56). The step of 32 leaves 7 pixels between swatches 25 wide.
    const int tops[] = {24, 56, 88};
    const int lefts[] = {16, 48, 80, 112, 144, 176, 208, 240, 272};
    int n = 1;
    for (int top : tops)
        for (int left : lefts) {
            QTest::addRow("ColorSave%02d", n) << n << QRect(left, top, 25, 25);
            ++n;
        }
}

void ColourDialogTest::slotGrid() {
    QFETCH(int, n);
    QFETCH(QRect, geometry);
    Fixture f;
    auto* slot = f.Child<ColorSwatch>(QTest::currentDataTag());
    QCOMPARE(slot->parentWidget()->objectName(), QStringLiteral("GrpColorSave"));
    QCOMPARE(slot->geometry(), geometry);
    QCOMPARE(slot->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(f.form->SlotColor(n), clBlack);
    // The settings reach the slot the names point at.
    const TColor stored{0x010203 * n};
    // Multiplying by n gives every slot a colour of its own, so a slot answering for another would
    // show. Slot 27 gets 0x1B3651: no byte carries into the next, and no slot gets the black it
    // starts with.
    f.form->SetSlotColor(n, stored);
    QCOMPARE(slot->Color(), stored);
    QCOMPARE(f.form->SlotColor(n), stored);
}

void ColourDialogTest::window() {
    Fixture f;
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Farbe wählen"));
    QCOMPARE(f.form->minimumSize(), QSize(330, 473));
    QCOMPARE(f.form->maximumSize(), QSize(330, 473));
    QVERIFY(!(f.form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f.Child<QPushButton>("OKBtn")->isDefault());
    QCOMPARE(f.Child("GrpColorSave")->findChildren<ColorSwatch*>().size(), TColorForm::kSlotCount);
    // Slots are numbered from 1 to 27, so 0 and 28 are the nearest numbers outside and have to
    // throw.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.form->SlotColor(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, f.form->SetSlotColor(28, clRed));

    f.Run([&] {
        QCOMPARE(f.form->size(), QSize(330, 473));
        // One pixel of tolerance, because a height of 473 cannot be centred exactly in one of 520.
        const QPoint off = f.form->geometry().center() - f.window.geometry().center();
        QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1, "not centred over the window");
        // Black ground, white texts: the group box titles and every label.
        const QImage shown = f.form->grab().toImage();
        // (3, 3) lies outside the group boxes, which start at (8, 8), and so shows the form's own
        // ground. The strips checked next are 12 high to catch the title line of each group.
        QCOMPARE(QColor(shown.pixel(3, 3)), QColor(Qt::black));
        QVERIFY(HasWhite(shown, QRect(8, 8, 313, 12)));
        QVERIFY(HasWhite(shown, QRect(8, 168, 313, 12)));
        for (const char* name : {"LblMouseBtn", "LblFarbenImBild", "LblFarbe", "LblWinExplain1", "LblWinExplain2"}) {
            // The labels sit inside group boxes while the picture is of the form, so mapTo turns
            // their position into form coordinates.
            QWidget* label = f.Child(name);
            QVERIFY2(HasWhite(shown, QRect(label->mapTo(f.form, QPoint()), label->size())), name);
        }
    });
}

// `closes` tells whether the click itself ends the dialog; `selected` and `slot` are the colours
// afterwards. In the rows that leave it open, Run rejects the dialog, and the lime set before the
// opening stays selected.
void ColourDialogTest::slotButtons_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<TColor>("selected");
    QTest::addColumn<TColor>("slot");

    // Slot 5 holds red, the swatch lime; slot 12 was never set.
    QTest::newRow("left takes the slot") << 5 << Qt::LeftButton << true << clRed << clRed;
    QTest::newRow("left on an unset slot") << 12 << Qt::LeftButton << true << clBlack << clBlack;
    QTest::newRow("right stores ColorWindows") << 5 << Qt::RightButton << false << clLime << clLime;
    QTest::newRow("middle does nothing") << 5 << Qt::MiddleButton << false << clLime << clRed;
}

void ColourDialogTest::slotButtons() {
    QFETCH(int, n);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, closes);
    QFETCH(TColor, selected);
    QFETCH(TColor, slot);

    Fixture f;
    f.form->SetSlotColor(5, clRed);
    f.form->SetSelectedColor(clLime);
    const auto out = f.Run([&] {
        // Through the window, so the release takes Qt's own way to the slot that got the press.
        QWidget* w = f.SlotWidget(n);
        QTest::mouseClick(f.form->windowHandle(), button, {}, w->mapTo(f.form, QPoint(12, 12)));
    });
    QCOMPARE(out.stayed_open, !closes);
    if (closes) QCOMPARE(out.result, int(QDialog::Accepted));
    QCOMPARE(f.form->SelectedColor(), selected);
    QCOMPARE(f.form->SlotColor(n), slot);
    // A left click passes the slot's colour straight to SelectedColor: ColorWindows still shows
    // lime, even when the slot held red.
    QCOMPARE(f.form->WindowsColor(), clLime);
    QVERIFY(f.dialogs.unexpected.isEmpty());
}

void ColourDialogTest::rightClickSlotKeptAfterCancel() {
    Fixture f;
    f.form->SetSlotColor(5, clRed);
    f.form->SetSelectedColor(kDarkCyan);
    const auto out = f.Run([&] {
        QTest::mouseClick(f.SlotWidget(5), Qt::RightButton);
        QTest::mouseClick(f.Child("CancelBtn"), Qt::LeftButton);
    });
    QVERIFY(!out.stayed_open);
    QCOMPARE(out.result, int(QDialog::Rejected));
    // A right click writes to the slot at once, and cancelling does not take it back.
    QCOMPARE(f.form->SlotColor(5), kDarkCyan);
    QCOMPARE(f.form->SelectedColor(), kDarkCyan);

    // The next opening, for another swatch, offers the stored colour.
    f.form->SetSelectedColor(clWhite);
    // Opened with white, so the dark cyan can only come from the slot.
    const auto again = f.Run([&] { QTest::mouseClick(f.SlotWidget(5), Qt::LeftButton); });
    QCOMPARE(again.result, int(QDialog::Accepted));
    QCOMPARE(f.form->SelectedColor(), kDarkCyan);
}

void ColourDialogTest::keysAndCloseBox_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");  // 0: the close box
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("result");

    const Qt::KeyboardModifiers none;
    QTest::newRow("Enter in the list") << "LbxBildfarben" << int(Qt::Key_Return) << none << int(QDialog::Accepted);
    QTest::newRow("keypad Enter in the list")
        << "LbxBildfarben" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << int(QDialog::Accepted);
    QTest::newRow("Enter on OK") << "OKBtn" << int(Qt::Key_Return) << none << int(QDialog::Accepted);
    // Enter on Abbrechen has to cancel although OK is the dialog's default button.
    QTest::newRow("Enter on Abbrechen") << "CancelBtn" << int(Qt::Key_Return) << none << int(QDialog::Rejected);
    QTest::newRow("Esc in the list") << "LbxBildfarben" << int(Qt::Key_Escape) << none << int(QDialog::Rejected);
    QTest::newRow("Esc on OK") << "OKBtn" << int(Qt::Key_Escape) << none << int(QDialog::Rejected);
    QTest::newRow("close box") << "" << 0 << none << int(QDialog::Rejected);
}

void ColourDialogTest::keysAndCloseBox() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, result);

    Fixture f;
    f.ThreeColours();
    f.form->SetSelectedColor(kDarkCyan);
    const auto out = f.Run([&] {
        // The click moves ColorWindows to lime while SelectedColor is still dark cyan. Without
        // that difference the last check could not tell accepting from cancelling.
        ClickItem(f.List(), 1);
        QCOMPARE(f.form->WindowsColor(), clLime);
        // Closing the QWindow sends the dialog a close event, as its close box does. The target is
        // empty in that row and is not looked up.
        if (key == 0)
            f.form->windowHandle()->close();
        else
            QTest::keyClick(f.Child(target), Qt::Key(key), modifiers);
    });
    // Needed beside the result: Run rejects a dialog left open, so a key that did nothing would
    // also report Rejected.
    QVERIFY(!out.stayed_open);
    QCOMPARE(out.result, result);
    // OK takes the colour ColorWindows shows; every other way out keeps the caller's colour.
    QCOMPARE(f.form->SelectedColor(), result == QDialog::Accepted ? clLime : kDarkCyan);
}

void ColourDialogTest::listIsACopyAtEachOpening() {
    Fixture f;
    f.ThreeColours();
    // Only the second entry gets a name; the model shows names where they exist and otherwise the
    // text of the colour value.
    f.colours.SetText(1, "Haut");
    f.form->SetSelectedColor(kDarkCyan);
    QListView* list = f.List();
    QVERIFY(qobject_cast<ColorItemDelegate*>(list->itemDelegate()) != nullptr);

    f.Run([&] {
        QCOMPARE(f.copies, 1);
        QAbstractItemModel* model = list->model();
        QCOMPARE(model->rowCount(), 3);
        const QStringList texts{QStringLiteral("R=255 G=000 B=000"), QStringLiteral("Haut"),
                                QStringLiteral("R=000 G=000 B=255")};
        const std::vector<TColor> colours{clRed, clLime, kBlue};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(model->index(row, 0).data().toString(), texts[row]);
            QCOMPARE(TColor{model->index(row, 0).data(kColorRole).toInt()}, colours[static_cast<std::size_t>(row)]);
        }
        QCOMPARE(list->visualRect(model->index(1, 0)).height(), 16);
        QCOMPARE(SelectedRow(list), -1);
        QCOMPARE(f.form->WindowsColor(), kDarkCyan);

        // A name given in the window's list meanwhile does not reach the open dialog.
        f.colours.SetText(0, "Mund");
        QCOMPARE(model->index(0, 0).data().toString(), texts[0]);
        // Leaves a selected item and blue in ColorWindows behind, for the next opening to drop.
        // Run then rejects the dialog, so SelectedColor is still dark cyan.
        ClickItem(list, 2);
        QCOMPARE(SelectedRow(list), 2);
    });

    // The next opening copies again, with no item selected and ColorWindows back at SelectedColor.
    f.Run([&] {
        QCOMPARE(f.copies, 2);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Mund"));
        QCOMPARE(SelectedRow(list), -1);
        QCOMPARE(f.form->WindowsColor(), kDarkCyan);
    });

    // No picture open: the window's list is empty, and so is the dialog's.
    f.colours.Clear();
    f.Run([&] { QCOMPARE(list->model()->rowCount(), 0); });
}

void ColourDialogTest::listClicks_data() {
    QTest::addColumn<bool>("colours");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<TColor>("windows");  // ColorWindows afterwards

    QTest::newRow("click an item") << true << "click 1" << false << clLime;
    // With nothing selected, the first press of Down goes to row 0, which is red.
    QTest::newRow("arrow key selects") << true << "down" << false << clRed;
    QTest::newRow("double-click an item") << true << "double-click 2" << true << kBlue;
    // A double-click beside the items still accepts the dialog, with the colour ColorWindows holds
    // at that moment.
    QTest::newRow("double-click below the items, none selected") << true << "double-click below" << true << kDarkCyan;
    QTest::newRow("double-click an empty list") << false << "double-click below" << true << kDarkCyan;
}

void ColourDialogTest::listClicks() {
    QFETCH(bool, colours);
    QFETCH(QString, action);
    QFETCH(bool, closes);
    QFETCH(TColor, windows);

    Fixture f;
    if (colours) f.ThreeColours();
    f.form->SetSelectedColor(kDarkCyan);
    QListView* list = f.List();
    const auto out = f.Run([&] {
        if (action == QLatin1String("click 1")) ClickItem(list, 1);
        if (action == QLatin1String("down")) QTest::keyClick(list, Qt::Key_Down);
        if (action == QLatin1String("double-click 2"))
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, ItemCentre(list, 2));
        // Three items of 16 pixels end at 48 in a list 153 high, so a point 5 pixels above the
        // viewport's bottom is clear of them.
        if (action == QLatin1String("double-click below"))
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
        QCOMPARE(f.form->WindowsColor(), windows);
    });
    QCOMPARE(out.stayed_open, !closes);
    if (closes) {
        QCOMPARE(out.result, int(QDialog::Accepted));
        QCOMPARE(f.form->SelectedColor(), windows);
    } else {
        QCOMPARE(f.form->SelectedColor(), kDarkCyan);
    }
    QVERIFY(f.dialogs.unexpected.isEmpty());
}

void ColourDialogTest::systemColourDialog() {
    Fixture f;
    f.ThreeColours();
    f.form->SetSelectedColor(clYellow);
    QListView* list = f.List();
    QWidget* windows = f.Child("ColorWindows");
    // One answer for each click on ColorWindows, in this order: red is in the list, the second
    // cancels, the third is a colour the list lacks, and the fourth belongs to the second opening.
    f.dialogs.colour_answers = {clRed, std::nullopt, kOutsideList, std::nullopt};

    const auto out = f.Run([&] {
        // Confirmed colour of the list: shown and its item selected.
        QTest::mouseClick(windows, Qt::LeftButton);
        QCOMPARE(f.form->WindowsColor(), clRed);
        QCOMPARE(SelectedRow(list), 0);

        ClickItem(list, 2);
        QCOMPARE(f.form->WindowsColor(), kBlue);
        // Cancelled: nothing changes.
        QTest::mouseClick(windows, Qt::LeftButton);
        QCOMPARE(f.form->WindowsColor(), kBlue);
        QCOMPARE(SelectedRow(list), 2);

        // A colour the picture lacks: shown, the selection stays.
        QTest::mouseClick(windows, Qt::LeftButton);
        QCOMPARE(f.form->WindowsColor(), kOutsideList);
        QCOMPARE(SelectedRow(list), 2);
        // A click on the item still selected takes its colour again.
        ClickItem(list, 2);
        // The selection does not change here, so a handler for selection changes alone would miss
        // it; the dialog has to react to the click itself.
        QCOMPARE(f.form->WindowsColor(), kBlue);
        QTest::mouseClick(f.Child("OKBtn"), Qt::LeftButton);
    });
    QCOMPARE(out.result, int(QDialog::Accepted));
    QCOMPARE(f.form->SelectedColor(), kBlue);

    // The system dialog remembers its own last confirmed colour across openings.
    f.form->SetSelectedColor(clWhite);
    f.Run([&] { QTest::mouseClick(windows, Qt::LeftButton); });

    // Black at first, then the last confirmed colour, never the colour ColorWindows showed.
    const std::vector<TColor> initials{clBlack, clRed, clRed, kOutsideList};
    // The first call starts black and confirms red, the second starts red and is cancelled, the
    // third therefore starts red again and confirms kOutsideList, and the fourth, in a new opening
    // with white selected, starts with kOutsideList.
    QCOMPARE(f.dialogs.colour_initials, initials);
    QVERIFY(f.dialogs.unexpected.isEmpty());
}

// Makes a main() with a QApplication, which widgets need. The .moc include after it is required
// because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ColourDialogTest)
#include "colour_dialog_test.moc"
