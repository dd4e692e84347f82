// The main window driven as a user drives it, under the offscreen platform.
#include <functional>
#include <memory>
#include <stdexcept>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QContextMenuEvent>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSpinBox>
#include <QTimer>
#include <QtTest>

#include "fakes.h"
#include "window_fixture.h"
#include "passes/colour_list.h"
#include "passes/passes.h"
#include "picture/picture_file.h"
#include "ui/colour_list_view.h"
#include "ui/controls.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/pass_binding.h"
#include "ui/picture_document.h"
#include "ui/picture_view.h"

using namespace orbasel;
using orbasel::testing::FakeDialogs;

namespace {

// A pass in the shape every real one has: row test, bar step, pixel tests, update point.
PassResult RowPass(TBitmap32& picture, PassFrame& frame, const std::function<void(int)>& per_row = {}) {
    PassResult result;
    for (int y = 0; y < picture.Height(); ++y) {
        // Asked before a row begins and again before each pixel. A stop that arrives at the update
        // point of row 20 thus leaves row 20 complete and row 21 untouched, which
        // closingDuringAPass relies on.
        if (frame.Terminated()) {
            result.terminated = true;
            break;
        }
        // The bar moves before the row is written and the update point follows after it, so an
        // observer of the update point finds the row already painted. per_row runs between them
        // and sees the bar as RowStep left it.
        frame.RowStep(y);
        if (per_row) per_row(y);
        for (int x = 0; x < picture.Width() && !frame.Terminated(); ++x) {
            picture.WritePixel(x, y, TColor32{0xFF00FF00u});
            ++result.pixels_written;
        }
        frame.UpdatePoint(y);
    }
    return result;
}

// QColor::rgb gives alpha 0xFF, as does a pixel read from an opaque image, so the two can be
// compared directly.
QRgb Rgb(TColor c) { return ToQColor(c).rgb(); }

// Answers as the fake does; when the open dialog closes, the user has already clicked `target`
// again, and the clicks wait in the queue while the picture is read.
class ClickingDialogs final : public Dialogs {
public:
    // The inner fake is held by reference and must outlive this object, as this object must
    // outlive the window built on it.
    explicit ClickingDialogs(FakeDialogs& inner) : inner_(inner) {}
    // While this is null, the class only passes calls on. A test sets it just for the open that is
    // to be disturbed.
    QWidget* target = nullptr;

    std::optional<QString> FileDialog(QWidget* parent, const FileDialogSpec& spec) override {
        if (target != nullptr)
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // Qt reports the buttons held after the event: the left one for the press, none
                // for the release.
                const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
                // Posted, not sent: the click lies in the event queue until events are processed
                // again, which is after this dialog has returned its answer. The queue takes
                // ownership of the event.
                QCoreApplication::postEvent(target, new QMouseEvent(type, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)),
                                                                    Qt::LeftButton, held, Qt::NoModifier));
            }
        return inner_.FileDialog(parent, spec);
    }
    void Message(QWidget* p, MessageIcon i, const QString& t, const QString& x) override { inner_.Message(p, i, t, x); }
    void ErrorReport(QWidget* p, const QString& t) override { inner_.ErrorReport(p, t); }
    std::optional<QString> InputText(QWidget* p, const QString& c, const QString& t, int m) override {
        return inner_.InputText(p, c, t, m);
    }
    std::optional<TColor> SystemColor(QWidget* p, TColor c) override { return inner_.SystemColor(p, c); }
    int ExecModal(QDialog& dialog) override { return inner_.ExecModal(dialog); }

private:
    FakeDialogs& inner_;
};

// What a widget itself shows, without the controls lying on it (the progress bar).
QImage Shown(QWidget* w) {
    // The render flags leave out DrawChildren, which is what keeps the bar out of the image. The
    // RGB32 format makes each pixel read back with alpha 0xFF, so it can be compared with qRgb
    // values.
    QImage image(w->size(), QImage::Format_RGB32);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

}  // namespace

class MainWindowTest : public QObject, private orbasel::testing::WindowFixture {
    Q_OBJECT

private:
    // Despite its name the picture is coloured: pixel (x, y) is (9x, 9y, 100), so (9, 24) is (81,
    // 216, 100). The channels stay below 256 up to 28 columns or rows (28 * 9 = 252 for index 28).
    // Each call writes the same file name, replacing the earlier picture.
    QString MakeGrey(int w, int h) {
        return WritePicture(QStringLiteral("grey.bmp"), w, h, [](int x, int y) {
            return PackColor32(static_cast<unsigned>(x * 9), static_cast<unsigned>(y * 9), 100, 0xFF);
        });
    }

    // Every control that a long pass locks, as the lock itself lists them.
    QStringList LockedControls() const {
        // The names come from the lock itself and not from a copy in the test, so the pass tests
        // follow a change of the list; one test below pins the list down.
        QStringList names;
        for (const QWidget* w : window->Lock().Controls()) names << w->objectName();
        return names;
    }
    // Watches the update points of the window's passes for as long as the window lives.
    void OnUpdatePoint(std::function<void(int)> observer) {
        // The window is the context object, so the connection ends with it. It is not removed
        // before that: an observer sees all later passes of the window, and the locals it captures
        // by reference must live until the last of them is over.
        QObject::connect(&window->Passes(), &PassRunner::UpdatePointDone, window, std::move(observer));
    }
    // Each name must belong to a child of the window, for the result of the search is used at
    // once. isEnabled also counts a disabled parent, so a control in a disabled panel is not
    // listed.
    QStringList EnabledOf(const QStringList& names) const {
        QStringList enabled;
        for (const QString& n : names)
            if (window->findChild<QWidget*>(n)->isEnabled()) enabled << n;
        return enabled;
    }

private slots:
    // Runs before each data row too, so a row never sees the picture, the tool or the swatch
    // colours of the row before it.
    void init() { QVERIFY(Start()); }

    void cleanup() {
        const QString problems = Finish();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void startState_captionsAndHints_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");
        // The widget's name doubles as the name of the data row. Captions and hints are read as
        // UTF-8 because they hold umlauts, arrows and the like; the names are plain ASCII.
        const auto row = [](const char* n, const char* c, const char* h, bool e) {
            QTest::newRow(n) << QString::fromLatin1(n) << QString::fromUtf8(c) << QString::fromUtf8(h) << e;
        };
        row("btn_open", "Bild öffnen", "", true);
        // Saving, the removal of a marking and the colour table are off at the start. The controls
        // on the tool panels count as enabled although their panels are hidden, since hiding a
        // widget does not disable it.
        row("btn_save", "Bild speichern", "", false);
        row("btn_exit", "Beenden", "", true);
        row("BtnToolCA", "Color Analyzer", "Zum Überprüfen und markieren der verfügbaren Farben", true);
        row("BtnToolCC", "Color Changer", "Zum Tauschen und Wechseln von Farben", true);
        row("BtnToolAL", "Anti Line", "Zum Entfernen von Linien", true);
        row("BtnToolAE", "Anti Escape", "Zum automatischen schließen von kleinen Linienlücken (nicht empfohlen!)", true);
        row("BtnToolSW", "S/W Maker", "Bild umwandeln in 100% S/W.Matrizze (Für Dithering wird PaintShop Pro anstelle empfohlen)", true);
        row("BtnToolMultiply", "Multiplizierer",
            "Eine AntiLine-Matrize mit dem Originalbild multiplizieren (Koloration hat weichere Kanten).", true);
        row("BtnToolMisc", "Sonstiges", "Updates und Versionsinformationen", true);
        row("btn_markentf", "Markierung entfernen", "", false);
        row("btn_farbtabelle", "Farbtabelle erstellen", "", false);
        row("BtnColorReplace", "Farbe ersetzen", "", true);
        row("BtnColorSwap", "Farbe tauschen", "", true);
        row("RightDownBtn", "↘", "", true);
        row("DownBtn", "↓", "", true);
        row("LeftDownBtn", "↙", "", true);
        row("RightBtn", "→", "", true);
        row("LeftBtn", "←", "", true);
        row("RightTopBtn", "↗", "", true);
        row("UpBtn", "↑", "", true);
        row("LeftUpBtn", "↖", "", true);
        row("AutoBtnA", "AUTO A", "", true);
        row("AutoBtnB", "AUTO B", "", true);
        row("BtnAntiEscapeStart", "Anti Escape", "", true);
        row("MakeSW", "Schwarzweiß machen", "", true);
        row("BtnLetMultiply", "Mit Bild multiplizieren", "", true);
        row("BtnUpdate", "Quenlar (Web)", "", true);
        row("BtnTutorial", "Vetrix Tutorial (Web-PDF)", "", true);
        row("TitleColorAnalyzer", "Color Analyzer", "", true);
        row("TitleColorChanger", "Color Changer", "", true);
        row("TitleAntiLine", "Anti Line", "", true);
        row("TitleAntiEscape", "Anti Escape", "", true);
        row("TitleBlackWhite", "S/W Maker", "", true);
        row("TitleMultiply", "Multiplizierer", "", true);
        row("TitleMisc", "Sonstiges", "", true);
        row("lbl_farben_name", "Farbanzahl:", "", true);
        row("lbl_farben_value", "0", "", true);
        row("LblQuellfarbe", "Quellfarbe", "", true);
        row("LblZielfarbe", "Zielfarbe", "", true);
        row("LblAutoDescA", "→ ← ↓ ↑", "", true);
        row("LblAutoDescB", "↘ ↙ ↗ ↖", "", true);
        row("LblLinienfarbe", "Linienfarbe", "", true);
        row("LblEscapeFarbe", "Escapefarbe", "", true);
        row("LblWeissgrenze", "Weißgrenze (0..255)", "", true);
        row("LblWarnDithering", "Achtung: Kein Dithering!", "", true);
        row("LblVersion", "Version 1.1.0.0", "", true);
        row("LblActRate", "Aktualisierungsrate", "", true);
        row("LblCrossPuls", "Fadenkreuzpuls", "", true);
        row("ProgressPanel", "Fortschrittslaufbalken", "", true);
        row("ImgAntiEscapeMatrix", "", "Verfügbare Matrizzen", true);
    }
    void startState_captionsAndHints() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);
        QWidget* w = window->findChild<QWidget*>(name);
        QVERIFY2(w != nullptr, qPrintable(name));
        // Buttons, check boxes included, must have exactly the given caption. A label is compared
        // only if a caption is given, which leaves out the picture label ImgAntiEscapeMatrix. For
        // other widgets only the hint and the enabled state are checked.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(b->text(), caption);
        else if (auto* l = qobject_cast<QLabel*>(w); l != nullptr && !caption.isEmpty())
            QCOMPARE(l->text(), caption);
        QCOMPARE(w->toolTip(), hint);
        QCOMPARE(w->isEnabled(), enabled);
    }

    void startState_window() {
        QCOMPARE(window->windowTitle(), QStringLiteral("Orbasel"));
        QCOMPARE(window->minimumWidth(), 970);
        QCOMPARE(window->minimumHeight(), 175);
        QCOMPARE(window->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(W<QGroupBox>("Grp_Config")->title(), QStringLiteral("Konfiguration"));
        // The focus at the start decides what the first key press reaches, so it is part of the
        // start state.
        QVERIFY(B("btn_open")->hasFocus());
        // No tool panel until the user picks a tool.
        for (const char* p : {"pnl_coloranalyzer", "pnl_colorchanger", "pnl_antiline", "pnl_antiescape",
                              "pnl_blackwhite", "pnl_multiply", "pnl_misc"})
            QVERIFY2(W(p)->isHidden(), p);
        QCOMPARE(W("pnl_right")->width(), 185);
        QCOMPARE(W("pnl_control")->height(), 105);
        QCOMPARE(W("pnl_tools")->height(), 49);
        QCOMPARE(B("BtnToolMisc")->geometry(), QRect(672, 8, 105, 33));
        QCOMPARE(B("BtnToolAL")->width(), 97);
        QVERIFY(W("image_scrollbox")->isVisible());

        auto* list = W<QListView>("listbox");
        QVERIFY(!list->isEnabled());
        QCOMPARE(list->model()->rowCount(), 0);
        // The 40 pixels above the list come back in listFollowsResize as the part of the panel
        // height that the list cannot use.
        QCOMPARE(list->geometry().topLeft(), QPoint(8, 40));
        QCOMPARE(list->width(), 169);

        const struct {
            const char* name;
            int min, max, value;
        } spins[] = {{"SWGrenze", 0, 255, 128}, {"ActRate", 1, 1000, 10}, {"CrossPuls", 1, 255, 1}};
        // Both bounds are checked beside the value, because thresholdField and
        // numberField_typedValueIsPulledIn count on a typed number being pulled to them.
        for (const auto& s : spins) {
            auto* spin = W<QSpinBox>(s.name);
            QCOMPARE(spin->minimum(), s.min);
            QCOMPARE(spin->maximum(), s.max);
            QCOMPARE(spin->value(), s.value);
            QVERIFY(spin->isEnabled());
        }
        QVERIFY(W<QCheckBox>("ProgressPanel")->isChecked());

        const struct {
            const char* name;
            TColor colour;
            const char* hint;
            QSize size;
        } swatches[] = {
            {"ColorBorderSelect", clLime, "Markerfarbe am Rand", {17, 17}},
            {"ColorMarkSelect", clRed, "Markerfarbe im Bild", {17, 17}},
            {"ColorChangerSource", clBlack, "Quellfarbe", {41, 41}},
            {"ColorChangerDest", clBlack, "Zielfarbe", {41, 41}},
            {"ColorAntiLine", clBlack, "", {41, 41}},
            {"ColorEscapeLinie", clBlack, "Linienfarbe", {41, 41}},
            {"ColorEscapeColor", clRed, "Escapefarbe", {41, 41}},
        };
        // The Anti Line swatch starts without a hint. It gets one, and perhaps a done mark, when
        // its tool is chosen with a picture open, as the antiLine tests show.
        for (const auto& s : swatches) {
            auto* swatch = W<ColorSwatch>(s.name);
            QCOMPARE(swatch->Color(), s.colour);
            QCOMPARE(swatch->toolTip(), QString::fromUtf8(s.hint));
            QCOMPARE(swatch->size(), s.size);
            QCOMPARE(swatch->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(W<ColorSwatch>("ColorAntiLine")->Caption(), QString());
        QCOMPARE(B("MakeSW")->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(W("img_work")->cursor().shape(), Qt::ArrowCursor);
        // The bar and both crosshair lines exist from the start and are only hidden, so the tests
        // can look them up before a pass or a marking has run.
        QVERIFY(W("shp_progress")->isHidden());
        QVERIFY(W("pnl_cross_hor")->isHidden());
        QVERIFY(W("pnl_cross_ver")->isHidden());
        // The picture lies two pixels inside the frame on each side. This offset explains the + 4
        // and + 2 in the size checks and the shift between picture and frame coordinates in the
        // marking and crosshair tests.
        QCOMPARE(W("img_work")->pos(), QPoint(2, 2));
    }

    void lockList_holdsTheSwitchedControlsInTheirOrder() {
        // The order decides which controls the focus passes while they are disabled one by one.
        const QStringList expected = {QStringLiteral("img_work"), "btn_open", "btn_save", "RightDownBtn", "DownBtn",
                                "LeftDownBtn", "RightBtn", "LeftBtn", "RightTopBtn", "UpBtn", "LeftUpBtn", "AutoBtnA",
                                "AutoBtnB", "ColorAntiLine", "listbox", "btn_farbtabelle", "ColorBorderSelect",
                                "ColorMarkSelect", "BtnToolCA", "BtnToolCC", "BtnToolAL", "BtnToolAE", "BtnToolSW",
                                "BtnToolMultiply", "BtnToolMisc", "BtnAntiEscapeStart", "ColorEscapeColor",
                                "ColorEscapeLinie", "BtnColorReplace", "BtnColorSwap", "ColorChangerDest",
                                "ColorChangerSource", "MakeSW", "SWGrenze", "BtnLetMultiply", "BtnUpdate",
                                "BtnTutorial", "CrossPuls", "ProgressPanel", "ActRate"};
        // Compares the whole list, so a missing control, an additional one and two swapped ones
        // all fail. btn_exit is not in it: the program can be left during a pass, and for that
        // reason the focus must not land there.
        QCOMPARE(LockedControls(), expected);
    }

    void listFollowsResize() {
        // Also while another panel is shown.
        for (const QSize size : {QSize(1000, 700), QSize(1100, 500)}) {
            // No tool has been chosen, so the analyzer's panel is hidden here. Its list must still
            // have the right height, or it would appear with the old one when the tool is picked
            // later.
            window->resize(size);
            // The new geometry is settled only once the resize has been worked off.
            QCoreApplication::processEvents();
            const int panel = W("pnl_coloranalyzer")->height();
            // 40 pixels lie above the list and 81 + 8 below it: a panel of 500 gives a list of
            // 371. The second size is wider but lower, so both growing and shrinking are covered.
            QCOMPARE(W("listbox")->height(), panel - 40 - 81 - 8);
            QCOMPARE(W("pnl_color_bottom")->geometry().bottom(), panel - 1);
        }
    }

    void toolSwitching_showsOnePanelAndWarnsOncePerSwitch() {
        // The steps run on one window and depend on each other. The same tool twice in a row warns
        // once; Anti Escape warns again after another tool was shown, so the warning belongs to
        // the switch and not to the first use.
        const struct {
            const char* tool;
            const char* panel;
            bool warns;
        } steps[] = {
            {"BtnToolAE", "pnl_antiescape", true}, {"BtnToolAE", "pnl_antiescape", false},
            {"BtnToolSW", "pnl_blackwhite", true}, {"BtnToolSW", "pnl_blackwhite", false},
            {"BtnToolAE", "pnl_antiescape", true}, {"BtnToolMultiply", "pnl_multiply", false},
            {"BtnToolCC", "pnl_colorchanger", false}, {"BtnToolAL", "pnl_antiline", false},
            {"BtnToolMisc", "pnl_misc", false}, {"BtnToolCA", "pnl_coloranalyzer", false},
            {"BtnToolSW", "pnl_blackwhite", true},
        };
        const QStringList panels = {"pnl_coloranalyzer", "pnl_colorchanger", "pnl_antiline", "pnl_antiescape",
                                    "pnl_blackwhite", "pnl_multiply", "pnl_misc"};
        for (const auto& s : steps) {
            // Counting the calls shows both directions: a warning that is due comes exactly once,
            // and a step that should be silent adds no call.
            const std::size_t before = dialogs->calls.size();
            if (s.warns) dialogs->ExpectMessage();
            QTest::mouseClick(B(s.tool), Qt::LeftButton);
            QCOMPARE(dialogs->calls.size(), before + (s.warns ? 1 : 0));
            if (s.warns) {
                const auto& call = dialogs->calls.back();
                QCOMPARE(call.name, QStringLiteral("Orbasel"));
                QVERIFY(call.text.startsWith(QStringLiteral("Achtung! Die")) ||
                        call.text.startsWith(QStringLiteral("Achtung! Das")));
                // Both warnings start alike, so the longer beginning tells them apart: it must be
                // there for BtnToolSW and must be absent for Anti Escape.
                QCOMPARE(call.text.startsWith(QStringLiteral("Achtung! Die einfache SW")),
                         QByteArray(s.tool) == "BtnToolSW");
            }
            // Goes over all seven panels, so a panel that the switch forgot to hide is found as
            // well as one it forgot to show.
            for (const QString& p : panels)
                QCOMPARE(W(p.toLatin1().constData())->isVisible(), p == QLatin1String(s.panel));
            // Over the picture the analyzer replaces the pointer by the crosshair, so the pointer
            // is blank there. It must be the arrow again as soon as another tool is chosen; here
            // this is checked even without a picture.
            QCOMPARE(W("img_work")->cursor().shape(),
                     QByteArray(s.tool) == "BtnToolCA" ? Qt::BlankCursor : Qt::ArrowCursor);
        }
        // Silent steps record nothing, so the first recorded call is the Anti Escape warning of
        // step one and the second is the S/W warning of step three.
        QCOMPARE(dialogs->calls.front().text,
                 QStringLiteral("Achtung! Das automatische Antiescaping ist relativ uneffektiv und daher sollte "
                                "stattdessen das verbesserte konventielle Escaping mit einfachen Linien mittels "
                                "radikaler (Linienüberschreibender) Technik angewandt werden werden."));
        QCOMPARE(dialogs->calls[1].text,
                 QStringLiteral("Achtung! Die einfache SW-Matrizzenerstellung verfügt über keinerlei "
                                "Dithering-Möglichkeit. Beim konventionellem Kolorieren und besonders beim "
                                "AntiLine-Koloieren sollten Sie ein professionelles Bildbearbeitungsprogramm mit "
                                "Dithering-Funktion vorziehen (z.B. PhotoShop Pro)."));
    }

    void toolSwitching_clearsTheFrame() {
        Open(MakeGrey(6, 4));
        // The reference stays good across the tool switches, which repaint the frame in place.
        TBitmap32& frame = window->Document().Frame();
        for (const char* tool : {"BtnToolCC", "BtnToolMisc"}) {
            // Frame row 3 lies beside picture row 1, because the border is two pixels high.
            frame.WritePixel(0, 3, TColor32{0xFF00FF00u});  // a tick of an earlier marking
            QTest::mouseClick(B(tool), Qt::LeftButton);
            QCOMPARE(frame.ReadPixel(0, 3), TColor32{0xFF000000u});
        }
        // The same tool again changes nothing.
        frame.WritePixel(0, 3, TColor32{0xFF00FF00u});
        // The tool is already chosen, so the click is no switch and the green pixel written above
        // must survive.
        QTest::mouseClick(B("BtnToolMisc"), Qt::LeftButton);
        QCOMPARE(frame.ReadPixel(0, 3), TColor32{0xFF00FF00u});
    }

    void open_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("bmp 24-bit") << "bmp";
        QTest::newRow("bmp capital extension") << "BMP";
        QTest::newRow("jpeg") << "jpeg";
    }
    void open() {
        QFETCH(QString, kind);
        QString path;
        // If the variable is unset, the path starts at the root and the file is not found, so the
        // row is skipped instead of failing.
        if (kind == QLatin1String("jpeg")) {
            path = qEnvironmentVariable("ORBASEL_TESTDATA") + QStringLiteral("/libjpeg-turbo-history/testimgp.jpg");
            if (!QFile::exists(path)) QSKIP("shared test pictures are absent");
        } else {
            // The extension is taken from the row as it stands. "BMP" thus checks that the choice
            // of the reader does not depend on the case of the letters.
            path = WritePicture(QStringLiteral("BILD.") + kind, 9, 7, [](int x, int y) {
                return PackColor32(static_cast<unsigned>(x * 20), static_cast<unsigned>(y * 30), 7, 0xFF);
            });
        }
        TBitmap32 expected;
        // The same file is read directly, without the window. What follows therefore tests how the
        // window passes the picture on, not whether the decoder is right, and holds for a JPEG
        // with its losses too.
        LoadPictureFile(expected, QFile::encodeName(path).toStdString());

        Open(path);
        const TBitmap32& work = window->Document().Picture();
        QCOMPARE(work.Width(), expected.Width());
        QCOMPARE(work.Height(), expected.Height());
        QCOMPARE(work.ReadPixel(3, 2), expected.ReadPixel(3, 2));
        const TBitmap32& frame = window->Document().Frame();
        // For the 9 x 7 bitmap the frame is 13 x 11 and the bar 11 wide.
        QCOMPARE(frame.Width(), expected.Width() + 4);
        QCOMPARE(frame.Height(), expected.Height() + 4);
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) QCOMPARE(frame.ReadPixel(x, y), TColor32{0xFF000000u});
        // The widgets must follow the buffers, for the user sees the widgets and clicks are taken
        // in their coordinates.
        QCOMPARE(W("img_frame")->size(), QSize(expected.Width() + 4, expected.Height() + 4));
        QCOMPARE(W("img_work")->size(), QSize(expected.Width(), expected.Height()));
        QCOMPARE(W("shp_progress")->width(), expected.Width() + 2);
        QVERIFY(B("btn_save")->isEnabled());
        QVERIFY(!B("btn_markentf")->isEnabled());
        QCOMPARE(W<QListView>("listbox")->model()->rowCount(), 0);

        // What the user sees: the picture, pixel for pixel, inside a black border.
        const QImage shown = W("img_frame")->grab().toImage();
        // Both pixels belong to the border: (1, 1) is the last one before the picture begins at
        // (2, 2).
        QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(1, 1), qRgb(0, 0, 0));
        // Two opposite corners and one inner pixel, each moved by the border. The corners would
        // show a picture shifted or cut by a pixel. The alpha is forced to 0xFF because a grabbed
        // image is opaque whatever the buffer holds.
        for (const QPoint p : {QPoint(0, 0), QPoint(3, 2), QPoint(expected.Width() - 1, expected.Height() - 1)})
            QCOMPARE(shown.pixel(p + QPoint(2, 2)), expected.ReadPixel(p.x(), p.y()).value | 0xFF000000u);
    }

    void open_alphaNeverChangesWhatIsShown() {
        // A 32-bit BMP whose fourth bytes are 0 keeps alpha 0 in the buffer and still shows its colours.
        Open(WritePicture(QStringLiteral("alpha.bmp"), 4, 3, [](int x, int) {
            return TColor32{x % 2 == 0 ? 0x00FF8000u : 0x7F0000FFu};
        }));
        // Even columns are orange with alpha 0, odd ones blue with alpha 0x7F. The buffer must
        // keep these bytes as read, since the passes compare whole 32-bit values; the screen must
        // ignore them.
        QCOMPARE(window->Document().Picture().ReadPixel(0, 0), TColor32{0x00FF8000u});
        const QImage shown = W("img_work")->grab().toImage();
        QCOMPARE(shown.pixel(0, 0), qRgb(0xFF, 0x80, 0x00));
        QCOMPARE(shown.pixel(1, 1), qRgb(0x00, 0x00, 0xFF));
    }

    void open_emptyPictureKeepsTheShownSize() {
        // A picture without pixels: the view keeps the size it had, and the frame and the bar follow the view.
        Open(MakeGrey(5, 4));
        Open(WritePicture(QStringLiteral("leer.bmp"), 0, 0, [](int, int) { return TColor32{0}; }));
        QVERIFY(window->Document().Picture().Empty());
        QCOMPARE(W("img_work")->size(), QSize(5, 4));
        const TBitmap32& frame = window->Document().Frame();
        // The new picture is 0 x 0, but the sizes derive from the view, which stays 5 x 4: 5 + 4 =
        // 9, 4 + 4 = 8 and a bar of 5 + 2 = 7.
        QCOMPARE(frame.Width(), 9);
        QCOMPARE(frame.Height(), 8);
        QCOMPARE(frame.ReadPixel(8, 7), TColor32{0xFF000000u});
        QCOMPARE(W("img_frame")->size(), QSize(9, 8));
        QCOMPARE(W("shp_progress")->width(), 7);
        // Saving depends on a picture having been opened, not on its having pixels.
        QVERIFY(B("btn_save")->isEnabled());
    }

    void open_cancelledChangesNothing() {
        dialogs->ExpectFile(QStringLiteral("dlg_open"), std::nullopt);
        QTest::mouseClick(B("btn_open"), Qt::LeftButton);
        QVERIFY(!B("btn_save")->isEnabled());
        // After a cancel no error box may follow, so the file dialog is the only call. Its
        // settings are then read from the record, which keeps a copy of them.
        QCOMPARE(dialogs->calls.size(), std::size_t{1});
        // The picture dialog's settings.
        const FileDialogSpec& spec = dialogs->calls.front().spec;
        QCOMPARE(spec.mode, FileDialogSpec::Mode::Open);
        QCOMPARE(spec.default_suffix, QStringLiteral("bmp"));
        QVERIFY(spec.preview);
        // Only the beginning is compared: the entry for all picture types must come first, because
        // the first filter is the one a file dialog starts with.
        QVERIFY(spec.filter.startsWith(QStringLiteral("Alle (*.bmp;*.jpg;*.jpeg;*.ico;*.emf;*.wmf)|")));
    }

    void open_failureKeepsEverything_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("unknown extension") << "bild.png" << QByteArray("\x89PNG\r\n");
        // The content starts like a bitmap, yet the open must fail: the name alone decides which
        // reader is used.
        QTest::newRow("no extension") << "bild" << QByteArray("BM");
        // The length is given because a plain string would end at the first zero byte, after three
        // bytes. The 14 include the literal's own closing zero.
        QTest::newRow("broken bmp") << "kaputt.bmp" << QByteArray("BM\x10\0\0\0garbage", 14);
        QTest::newRow("missing file") << "fehlt.bmp" << QByteArray();
    }
    void open_failureKeepsEverything() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        Open(MakeGrey(5, 4));
        const QString path = dir->filePath(file);
        // Empty content stands for a file that does not exist, so nothing is written for that row.
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        TBitmap32& frame = window->Document().Frame();
        // A successful open paints the frame black, as the open test shows. A green pixel that is
        // still there afterwards proves that the failed open did not come that far.
        frame.WritePixel(0, 0, TColor32{0xFF00FF00u});
        const TColor32 before = window->Document().Picture().ReadPixel(4, 3);

        dialogs->ExpectFile(QStringLiteral("dlg_open"), path);
        dialogs->ExpectMessage();
        // The click returns only when the dialog, the attempt to read and the error box are over,
        // so the checks can follow directly.
        QTest::mouseClick(B("btn_open"), Qt::LeftButton);
        const auto& call = dialogs->calls.back();
        QCOMPARE(call.name, QStringLiteral("Fehler"));
        QCOMPARE(call.text, QStringLiteral("Fehler beim Öffnen der Datei!"));
        QCOMPARE(call.icon, MessageIcon::Error);
        QCOMPARE(window->Document().Picture().Width(), 5);
        QCOMPARE(window->Document().Picture().ReadPixel(4, 3), before);
        QCOMPARE(frame.ReadPixel(0, 0), TColor32{0xFF00FF00u});  // the frame was not touched
        QVERIFY(B("btn_save")->isEnabled());
        // The name changes even though the open failed: it is the file last chosen, not the file
        // of the picture shown.
        QCOMPARE(window->OpenedFileName(), path);
    }

    void open_failureStillRefreshesTheDoneMark() {
        Open(WritePicture(QStringLiteral("white.bmp"), 3, 3, [](int, int) { return TColor32{0xFFFFFFFFu}; }));
        QTest::mouseClick(B("BtnToolAL"), Qt::LeftButton);
        auto* swatch = W<ColorSwatch>("ColorAntiLine");
        // The tick means that the swatch's colour no longer occurs. The swatch starts black and
        // the picture is all white, so it is set when the tool is chosen.
        QCOMPARE(swatch->Caption(), QStringLiteral("✓"));  // no black in the picture
        QCOMPARE(swatch->toolTip(), QStringLiteral("Linienfarbe zum Entfernen (Keine weiteren Vorkommnisse)"));
        // White does occur, so the tick is now out of date. Only the failed open that follows can
        // bring the new count, which is what this test is about.
        swatch->SetColor(clWhite);

        dialogs->ExpectFile(QStringLiteral("dlg_open"), dir->filePath(QStringLiteral("fehlt.bmp")));
        dialogs->ExpectMessage();
        QTest::mouseClick(B("btn_open"), Qt::LeftButton);
        QCOMPARE(swatch->Caption(), QString());
        QCOMPARE(swatch->toolTip(), QStringLiteral("Linienfarbe zum Entfernen"));
    }

    void saveAndReopen() {
        Open(WritePicture(QStringLiteral("a.bmp"), 6, 5, [](int x, int y) {
            // Pixel (2, 1) becomes 0x20406 + 0x300000 = 0x320406 with alpha 0xFF. The largest sum,
            // 0xC50A0F, does not reach the alpha byte, and column 0 keeps alpha 0, so the
            // comparison at the end also covers alpha.
            return TColor32{static_cast<std::uint32_t>(x * 0x10203 + y * 0x300000) | (x == 0 ? 0u : 0xFF000000u)};
        }));
        const QString target = dir->filePath(QStringLiteral("b.jpg"));  // the name does not change the format
        dialogs->ExpectFile(QStringLiteral("dlg_save"), target);
        QTest::mouseClick(B("btn_save"), Qt::LeftButton);
        QCOMPARE(dialogs->calls.back().spec.mode, FileDialogSpec::Mode::Save);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // These two bytes begin each BMP file, so the file is a bitmap in spite of its .jpg name.
        QCOMPARE(saved.read(2), QByteArray("BM"));
        saved.close();

        const QString bmp = dir->filePath(QStringLiteral("b.bmp"));
        // Opening goes by the extension: under the name b.jpg the saved bitmap would be given to
        // the wrong reader.
        QVERIFY(QFile::rename(target, bmp));
        TBitmap32 before;
        // A deep copy is needed, for the document's own buffer is cleared and then filled again.
        before.CopyFrom(window->Document().Picture());
        // Emptied so that the pixels compared below can come only from the file, not from a
        // picture that was never replaced.
        window->Document().Picture().Clear();
        Open(bmp);
        const TBitmap32& after = window->Document().Picture();
        QCOMPARE(after.Width(), 6);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) QCOMPARE(after.ReadPixel(x, y), before.ReadPixel(x, y));
    }

    void save_failureGoesToTheErrorReport() {
        Open(MakeGrey(3, 3));
        // The folder does not exist, so the file cannot be created. Unlike a failed open, which
        // shows its own message box, this failure ends in the general error report.
        const QString target = dir->filePath(QStringLiteral("kein/Ordner/x.bmp"));
        dialogs->ExpectFile(QStringLiteral("dlg_save"), target);
        dialogs->ExpectError();
        QTest::mouseClick(B("btn_save"), Qt::LeftButton);
        const auto& call = dialogs->calls.back();
        QCOMPARE(call.kind, QStringLiteral("error"));
        QVERIFY2(call.text.contains(QStringLiteral("kann nicht erstellt werden")), qPrintable(call.text));
        // The reader of the report gets a sentence: the full stop is added by the rule that
        // generalErrorText tests.
        QVERIFY(call.text.endsWith(QLatin1Char('.')));
        QVERIFY(B("btn_save")->isEnabled());
    }

    void generalErrorText_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("shown");
        // In these rows a full stop is added after a letter or a digit and nowhere else. An ending
        // that already closes the text, such as ".", "!" or ")", stays as it is, and an empty text
        // stays empty instead of becoming a lone full stop.
        QTest::newRow("letter") << "Datei x kann nicht erstellt werden" << "Datei x kann nicht erstellt werden.";
        QTest::newRow("digit") << "E/A-Fehler 5" << "E/A-Fehler 5.";
        QTest::newRow("full stop") << "Fertig." << "Fertig.";
        QTest::newRow("exclamation") << "Fehler!" << "Fehler!";
        QTest::newRow("parenthesis") << "Fehler (x)" << "Fehler (x)";
        QTest::newRow("umlaut") << "Größe" << "Größe.";
        QTest::newRow("empty") << "" << "";
    }
    void generalErrorText() {
        QFETCH(QString, what);
        QFETCH(QString, shown);
        QCOMPARE(GeneralErrorText(what), shown);
    }

    void nameFilters() {
        // The input is a list of caption and pattern pairs divided by "|". Semicolons between
        // patterns become spaces and pairs are joined by ";;", as Qt wants them. A caption that
        // repeats its pattern in brackets must not show it twice, and one without brackets, such
        // as "Text", gets them.
        QCOMPARE(QtNameFilters(QStringLiteral("Alle (*.bmp;*.jpg)|*.bmp;*.jpg|Bitmaps (*.bmp)|*.bmp|Text|*.txt")),
                 QStringLiteral("Alle (*.bmp *.jpg);;Bitmaps (*.bmp);;Text (*.txt)"));
    }

    void thresholdField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("inside") << "77" << 77;
        QTest::newRow("above") << "300" << 255;
        QTest::newRow("below") << "-5" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "abc" << 0;
    }
    void thresholdField() {
        QFETCH(QString, text);
        QFETCH(int, value);
        auto* spin = W<SpinEdit>("SWGrenze");
        // setText puts the text in at once and past the checks made on keystrokes, so even "abc"
        // gets into the field and CurrentValue has to cope with it.
        spin->findChild<QLineEdit*>()->setText(text);
        // A number outside the range counts as the nearer bound, 300 as 255 and -5 as 0; text that
        // is no number counts as 0.
        QCOMPARE(spin->CurrentValue(), value);
    }

    void progressPanelSwitchesTheRate() {
        QTest::mouseClick(B("BtnToolMisc"), Qt::LeftButton);
        auto* box = W<QCheckBox>("ProgressPanel");
        // Switched off and on again, so both directions are checked, and the rate field has to
        // follow the box together with its label.
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(!W("ActRate")->isEnabled());
        QVERIFY(!W("LblActRate")->isEnabled());
        box->click();
        QVERIFY(W("ActRate")->isEnabled());
        QVERIFY(W("LblActRate")->isEnabled());
    }

    // The frame of a long pass, for every variant, with a pass of the usual shape.
    void passFrame_data() {
        QTest::addColumn<QString>("variant");
        // For most variants the bar stands one pixel above the row just written, for Anti Escape
        // level with it. At row 10 its top is therefore 9 or 10.
        QTest::addColumn<int>("barOffset");  // bar top minus row at an update point
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<QRgb>("outline");
        QTest::addColumn<bool>("locks");
        QTest::newRow("S/W Maker") << "sw" << -1 << Rgb(clRed) << Rgb(clMaroon) << true;
        QTest::newRow("Color Changer") << "cc" << -1 << Rgb(clRed) << Rgb(clMaroon) << true;
        QTest::newRow("census") << "census" << -1 << Rgb(clYellow) << Rgb(clOlive) << true;
        QTest::newRow("Multiplier") << "multiply" << -1 << Rgb(clYellow) << Rgb(clOlive) << true;
        QTest::newRow("Anti Escape") << "ae" << 0 << Rgb(clRed) << Rgb(clMaroon) << true;
        // A marking runs under the same frame but locks nothing, so for it the controls must look
        // during the pass exactly as they did before.
        QTest::newRow("marking") << "mark" << -1 << Rgb(clRed) << Rgb(clMaroon) << false;
    }
    void passFrame() {
        QFETCH(QString, variant);
        QFETCH(int, barOffset);
        QFETCH(QRgb, fill);
        QFETCH(QRgb, outline);
        QFETCH(bool, locks);
        // Any name not listed falls through to the marking, so a new data row needs a branch here.
        const FrameVariant v = variant == "sw"         ? frame_variants::kBlackWhite
                               : variant == "cc"       ? frame_variants::kColorChanger
                               : variant == "census"   ? frame_variants::kCensus
                               : variant == "multiply" ? frame_variants::kMultiplier
                               : variant == "ae"       ? frame_variants::kAntiEscape
                                                       : frame_variants::kMarking;
        Open(MakeGrey(12, 25));
        // With rate 10 and 25 rows the update points fall on rows 0, 10 and 20. Rows 21 to 24 have
        // none of their own and are shown by the closing one.
        W<QSpinBox>("ActRate")->setValue(10);
        // Read before the pass, for inside the observer the names are needed and only the states
        // are in question.
        const QStringList locked = LockedControls();
        const QStringList before = EnabledOf(locked);
        QList<int> rows;
        QWidget* bar = W("shp_progress");
        OnUpdatePoint([&](int row) {
            rows << row;
            // -1 is the closing update point, after the last row. The bar no longer belongs to a
            // row then, so the checks below do not apply.
            if (row < 0) return;
            QCOMPARE(bar->y(), row + barOffset);
            QVERIFY(bar->isVisible());
            const QImage shown = bar->grab().toImage();
            // The corner lies on the outline and (3, 2) inside, so the two colours of the variant
            // are told apart.
            QCOMPARE(shown.pixel(0, 0), outline);
            QCOMPARE(shown.pixel(3, 2), fill);
            // A locking variant must have switched off each control of the lock list, so the list
            // of enabled ones is empty. btn_exit is outside the lock and stays usable.
            QCOMPARE(EnabledOf(locked), locks ? QStringList() : before);
            QVERIFY(B("btn_exit")->isEnabled());
            // The row must already be on the screen, not just in the buffer. The picture is drawn
            // without its children, since the bar may lie over this spot.
            QCOMPARE(Shown(W("img_work")).pixel(5, row), qRgb(0, 255, 0));
        });
        // Run returns only when the pass is over, so the observer's captures are still alive and
        // the list of rows is complete on the next line.
        window->Passes().Run(v, [&](PassFrame& frame) { return RowPass(window->Document().Picture(), frame); });
        QCOMPARE(rows, (QList<int>{0, 10, 20, -1}));
        QVERIFY(bar->isHidden());
        // The standard colours are back for the next pass.
        QCOMPARE(bar->grab().toImage().pixel(3, 2), Rgb(clRed));
        // Unlocking enables the whole lock list, including the colour list and its table button,
        // which were off before this first pass. That is why a locking variant is compared with
        // all names and not with the earlier state.
        QCOMPARE(EnabledOf(locked), locks ? locked : before);
        // Row 24 has no update point of its own, so this pixel can be seen only if the closing
        // update repainted the picture.
        QCOMPARE(Shown(W("img_work")).pixel(5, 24), qRgb(0, 255, 0));
    }

    void passFrame_progressPanelUnchecked() {
        Open(MakeGrey(8, 25));
        W<QCheckBox>("ProgressPanel")->setChecked(false);
        QList<int> rows;
        QWidget* bar = W("shp_progress");
        bool bar_seen = false;
        OnUpdatePoint([&](int row) { rows << row; });
        // The observer of the update points would not notice a bar shown between them, and here
        // there is only the closing one. So the bar is looked at in each of the 25 rows, after
        // RowStep has had its chance to show it.
        window->Passes().Run(frame_variants::kBlackWhite, [&](PassFrame& frame) {
            return RowPass(window->Document().Picture(), frame, [&](int) { bar_seen |= bar->isVisible(); });
        });
        // With the box unchecked the rate is ignored and the screen is brought up to date once, at
        // the end.
        QCOMPARE(rows, QList<int>{-1});
        QVERIFY(!bar_seen);
        // The rate field is on the lock list, so a plain unlock would enable it. The state of the
        // box has to be applied once more after the unlock.
        QVERIFY(!W("ActRate")->isEnabled());  // follows the unchecked box after the unlock
        QVERIFY(B("btn_open")->isEnabled());
        QCOMPARE(Shown(W("img_work")).pixel(1, 20), qRgb(0, 255, 0));
    }

    void passFrame_actRateOneAndListUnlock() {
        Open(MakeGrey(3, 4));
        W<QSpinBox>("ActRate")->setValue(1);
        QList<int> rows;
        OnUpdatePoint([&](int row) { rows << row; });
        window->Passes().Run(frame_variants::kColorChanger,
                           [&](PassFrame& frame) { return RowPass(window->Document().Picture(), frame); });
        // At the smallest rate each of the four rows is an update point, and the closing one still
        // follows.
        QCOMPARE(rows, (QList<int>{0, 1, 2, 3, -1}));
        // The first unlock enables the list, and with a picture the colour table button.
        QVERIFY(W("listbox")->isEnabled());
        QVERIFY(B("btn_farbtabelle")->isEnabled());
    }

    void passFrame_failingPassStillUnlocks() {
        Open(MakeGrey(3, 4));
        dialogs->ExpectError();
        // The exception has to pass through Run, which restores the controls on the way, and is
        // caught outside by RunGuarded, which turns it into the error report.
        RunGuarded(*dialogs, window, [this] {
            window->Passes().Run(frame_variants::kBlackWhite,
                               [](PassFrame&) -> PassResult { throw std::runtime_error("kaputt"); });
        });
        // The exception's text ends in a letter, so the report adds the full stop.
        QCOMPARE(dialogs->calls.back().text, QStringLiteral("kaputt."));
        QVERIFY(B("btn_open")->isEnabled());
        QVERIFY(W("shp_progress")->isHidden());
    }

    void closingDuringAPass_data() {
        QTest::addColumn<bool>("realPass");
        QTest::newRow("row pass") << false;
        QTest::newRow("S/W Maker") << true;
    }
    void closingDuringAPass() {
        QFETCH(bool, realPass);
        Open(MakeGrey(10, 25));
        if (realPass) {
            // Choosing the tool brings its warning, which has to be answered before the button on
            // its panel can be clicked.
            dialogs->ExpectMessage();
            QTest::mouseClick(B("BtnToolSW"), Qt::LeftButton);
        }
        QList<int> rows;
        OnUpdatePoint([&](int row) {
            rows << row;
            // The user closes the window; the close arrives at the next update point.
            if (row == 10) QTimer::singleShot(0, B("btn_exit"), &QPushButton::click);
        });
        if (realPass)
            QTest::mouseClick(B("MakeSW"), Qt::LeftButton);
        else
            window->Passes().Run(frame_variants::kBlackWhite,
                               [&](PassFrame& frame) { return RowPass(window->Document().Picture(), frame); });
        // The closing update point comes even after an early end, so the frame of the pass is
        // always taken down in the usual way.
        QCOMPARE(rows, (QList<int>{0, 10, 20, -1}));
        // The window is only hidden at this point and the object is still alive, so its document
        // and its controls can be examined.
        QVERIFY(!window->isVisible());
        QVERIFY(window->Document().Reference().Empty());  // released by the close
        const TBitmap32& work = window->Document().Picture();
        // What MakeGrey put at (9, 24): (81, 216, 100). Neither kind of pass writes this value, so
        // a pixel that still has it was not reached.
        const TColor32 untouched = PackColor32(9 * 9, 24 * 9, 100, 0xFF);
        QVERIFY(work.ReadPixel(9, 20) != PackColor32(9 * 9, 20 * 9, 100, 0xFF));  // row 20 was done
        QCOMPARE(work.ReadPixel(9, 24), untouched);                               // row 21 never began
        // The lock is released although the window is already closed, as after a pass that ran to
        // its end.
        QVERIFY(B("btn_open")->isEnabled());
        QVERIFY(B("MakeSW")->isEnabled());
    }

    void escapeClosesFromAnyControl() {
        dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnToolSW"), Qt::LeftButton);
        // The key goes to a number field, which handles keys itself, so it has to be passed on
        // from there to the window.
        W("SWGrenze")->setFocus();
        QTest::keyClick(W("SWGrenze"), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void blackWhite_endToEnd() {
        // Intensity (61 r + 174 g + 21 b) >> 8: grey 127 and 128 around the default threshold.
        Open(WritePicture(QStringLiteral("sw.bmp"), 2, 1, [](int x, int) { return GrayColor32(x == 0 ? 127 : 128, 0xFF); }));
        dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnToolSW"), Qt::LeftButton);
        QTest::mouseClick(B("MakeSW"), Qt::LeftButton);
        const TBitmap32& work = window->Document().Picture();
        // The three weights add up to 256, so for a grey the intensity is the grey itself: 127 *
        // 256 >> 8 = 127 is below the threshold 128 and gives black, 128 is not and gives white.
        // Both results are written with alpha 0.
        QCOMPARE(work.ReadPixel(0, 0), TColor32{0x00000000u});
        QCOMPARE(work.ReadPixel(1, 0), TColor32{0x00FFFFFFu});
        const QImage shown = W("img_work")->grab().toImage();
        // The alpha of 0 in the buffer must not make the result transparent on the screen.
        QCOMPARE(shown.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(1, 0), qRgb(255, 255, 255));
        QVERIFY(B("btn_save")->isEnabled());
    }

    void colorChanger() {
        // Opaque black and red, and black with alpha 0 that no swatch colour matches.
        Open(WritePicture(QStringLiteral("cc.bmp"), 3, 1, [](int x, int) {
            return TColor32{x == 0 ? 0xFF000000u : x == 1 ? 0xFFFF0000u : 0x00000000u};
        }));
        QTest::mouseClick(B("BtnToolCC"), Qt::LeftButton);
        // The source swatch keeps its start colour black, so the pair is black and red.
        W<ColorSwatch>("ColorChangerDest")->SetColor(clRed);
        const TBitmap32& work = window->Document().Picture();
        QTest::mouseClick(B("BtnColorSwap"), Qt::LeftButton);
        // The swap works in both directions at once: had black become red first and then all red
        // become black, both pixels would end up black.
        QCOMPARE(work.ReadPixel(0, 0), TColor32{0xFFFF0000u});
        QCOMPARE(work.ReadPixel(1, 0), TColor32{0xFF000000u});
        // Colours are compared with their alpha, and a swatch colour stands for the opaque one.
        // Black with alpha 0 is therefore left alone.
        QCOMPARE(work.ReadPixel(2, 0), TColor32{0x00000000u});
        // After the swap the only opaque black is at x = 1. Replacing works in one direction only
        // and turns it red, while the red at x = 0 stays.
        QTest::mouseClick(B("BtnColorReplace"), Qt::LeftButton);
        QCOMPARE(work.ReadPixel(1, 0), TColor32{0xFFFF0000u});
        QCOMPARE(Shown(W("img_work")).pixel(1, 0), qRgb(255, 0, 0));
        QVERIFY(B("BtnToolCA")->isEnabled());
    }

    void antiLine_directionAndDoneMark() {
        // red | black line three wide | blue; the arrow pointing right lets red grow into the line.
        Open(WritePicture(QStringLiteral("al.bmp"), 5, 2, [](int x, int) {
            return TColor32{x == 0 ? 0xFFFF0000u : x == 4 ? 0xFF0000FFu : 0xFF000000u};
        }));
        QTest::mouseClick(B("BtnToolAL"), Qt::LeftButton);
        auto* mark = W<ColorSwatch>("ColorAntiLine");
        QCOMPARE(mark->Caption(), QString());
        QCOMPARE(mark->toolTip(), QStringLiteral("Linienfarbe zum Entfernen"));
        const TBitmap32& work = window->Document().Picture();
        QTest::mouseClick(B("RightBtn"), Qt::LeftButton);
        // One click moves the colour on by one column: x = 1 is red now, x = 2 is still line. Were
        // a pixel just written used as a source in the same pass, the red would run through the
        // whole line.
        QCOMPARE(work.ReadPixel(1, 0), TColor32{0xFFFF0000u});
        QCOMPARE(work.ReadPixel(2, 0), TColor32{0xFF000000u});
        // Two columns of line are left, so there must be no tick yet.
        QCOMPARE(mark->Caption(), QString());
        QTest::mouseClick(B("AutoBtnA"), Qt::LeftButton);
        // Of the remaining columns 2 and 3, the red from the left takes x = 2 and the blue from
        // the right takes x = 3. The automatic run uses opposite directions, so both sides grow
        // into the line and it vanishes in one go.
        QCOMPARE(work.ReadPixel(2, 1), TColor32{0xFFFF0000u});
        QCOMPARE(work.ReadPixel(3, 1), TColor32{0xFF0000FFu});
        QCOMPARE(mark->Caption(), QStringLiteral("✓"));
        QCOMPARE(mark->toolTip(), QStringLiteral("Linienfarbe zum Entfernen (Keine weiteren Vorkommnisse)"));
        // The arrows are locked during the pass and must be usable again after it.
        QVERIFY(B("RightBtn")->isEnabled());
    }

    void antiEscape_closesAGap() {
        // Two black pixels at x = 1 and x = 3 in the middle row, with one white pixel between
        // them.
        Open(WritePicture(QStringLiteral("ae.bmp"), 5, 3, [](int x, int y) {
            return TColor32{y == 1 && (x == 1 || x == 3) ? 0xFF000000u : 0xFFFFFFFFu};
        }));
        dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnToolAE"), Qt::LeftButton);
        QTest::mouseClick(B("BtnAntiEscapeStart"), Qt::LeftButton);
        // The gap is filled with the escape colour, red at the start, and not with the line
        // colour. So the user can tell the added pixels from the line itself.
        QCOMPARE(window->Document().Picture().ReadPixel(2, 1), TColor32{0xFFFF0000u});
        // The white pixel just above the gap does not lie between two line pixels and stays white.
        QCOMPARE(window->Document().Picture().ReadPixel(2, 0), TColor32{0xFFFFFFFFu});
    }

    void multiplier() {
        Open(WritePicture(QStringLiteral("m1.bmp"), 4, 2, [](int, int) { return PackColor32(128, 200, 255, 0); }));
        const QString second = WritePicture(QStringLiteral("m2.bmp"), 2, 3, [](int, int) { return PackColor32(128, 100, 1, 0xFF); });
        QTest::mouseClick(B("BtnToolMultiply"), Qt::LeftButton);
        dialogs->ExpectFile(QStringLiteral("dlg_open2"), second);
        // The pictures are 4 x 2 and 2 x 3. Different sizes only bring a warning; the
        // multiplication still takes place where they overlap.
        dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnLetMultiply"), Qt::LeftButton);
        QCOMPARE(dialogs->calls.back().text,
                 QStringLiteral("Warnung! Die Bilder sind unterschiedlich groß. Das Ergebnis könnte unerwünscht sein."));
        const TBitmap32& work = window->Document().Picture();
        // The channels fit the product divided by 255 and cut to a whole number: 128 * 128 / 255 =
        // 64, 200 * 100 / 255 = 78, 255 * 1 / 255 = 1. A shift by 8 would turn the last one into
        // 0. The result is opaque although the first picture has alpha 0.
        QCOMPARE(work.ReadPixel(1, 1), PackColor32(64, 78, 1, 0xFF));
        QCOMPARE(work.ReadPixel(2, 1), PackColor32(128, 200, 255, 0));  // outside the overlap

        // A second picture that cannot be read: the reader's own text in the general error report.
        dialogs->ExpectFile(QStringLiteral("dlg_open2"), dir->filePath(QStringLiteral("x.png")));
        dialogs->ExpectError();
        QTest::mouseClick(B("BtnLetMultiply"), Qt::LeftButton);
        // No full stop added: ")" sorts before ".".
        QCOMPARE(dialogs->calls.back().text, QStringLiteral("Unbekannte Bilddateierweiterung (.png)"));
        // A second picture that cannot be read must leave the result of the first multiplication
        // as it was.
        QCOMPARE(work.ReadPixel(1, 1), PackColor32(64, 78, 1, 0xFF));
        QVERIFY(B("BtnLetMultiply")->isEnabled());
    }

    void marking_clickAndRemove() {
        Open(WritePicture(QStringLiteral("mk.bmp"), 3, 2, [](int x, int y) {
            return TColor32{x == 1 && y == 1 ? 0xFF00FF00u : 0xFF808080u};
        }));
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        QTest::mouseClick(W("img_work"), Qt::LeftButton, {}, QPoint(1, 1));
        const TBitmap32& work = window->Document().Picture();
        const TBitmap32& frame = window->Document().Frame();
        // The marked colour turns into the marker colour and the rest into grey. The grey has
        // alpha 0, which keeps it apart from an opaque marker of the same colour.
        QCOMPARE(work.ReadPixel(1, 1), TColor32{0xFFFF0000u});             // marker colour
        QCOMPARE(work.ReadPixel(0, 0).value & 0xFF000000u, 0u);            // grey, alpha 0
        // Picture pixel (1, 1) lies at (3, 3) in the frame. The ticks project it onto the edges:
        // column 0 in row 3, and column 3 in row 5, the last row of a frame that is 2 + 4 = 6
        // high.
        QCOMPARE(frame.ReadPixel(0, 3), TColor32{0xFF00FF00u});            // tick on the left edge
        QCOMPARE(frame.ReadPixel(3, 5), TColor32{0xFF00FF00u});            // and on the bottom edge
        QVERIFY(B("btn_markentf")->isEnabled());
        // The grey at (0, 0) is met first and becomes entry 0, the green becomes entry 1. The
        // click must select the entry of the colour it marked.
        QCOMPARE(W<QListView>("listbox")->currentIndex().row(), 1);
        // Leaving the analyzer brings the picture back.
        QTest::mouseClick(B("BtnToolCC"), Qt::LeftButton);
        QCOMPARE(work.ReadPixel(1, 1), TColor32{0xFF00FF00u});
        QCOMPARE(frame.ReadPixel(0, 3), TColor32{0xFF000000u});
        QVERIFY(!B("btn_markentf")->isEnabled());
    }

    void enterOpensThePicture() {
        dialogs->ExpectFile(QStringLiteral("dlg_open"), std::nullopt);
        // The key is sent to the window itself, which passes it to its default button. The answer
        // is a cancel, as only the opening of the dialog matters.
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(dialogs->Done());
    }

    void census_onSwitchToTheAnalyzer() {
        Open(WritePicture(QStringLiteral("c.bmp"), 4, 3, [](int x, int y) {
            return y == 0 ? TColor32{0xFFFF0000u} : TColor32{x == 3 ? 0x000000FFu : 0xFF0000FFu};
        }));
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        auto* list = W<QListView>("listbox");
        // Red first (first occurrence); blue once although two alphas occur.
        QCOMPARE(list->model()->rowCount(), 2);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("R=255 G=000 B=000"));
        QCOMPARE(W<QLabel>("lbl_farben_value")->text(), QStringLiteral("2"));
        QVERIFY(list->isEnabled());
        // The analyzer's copy is taken with the alpha values. A copy without them could not bring
        // back the exact picture after a marking.
        QCOMPARE(window->Document().Reference().ReadPixel(3, 2), TColor32{0x000000FFu});
        // Painted in its own colour.
        const QImage shown = list->viewport()->grab().toImage();
        // One pixel inside the corner, away from the text and from a possible focus frame at the
        // edge.
        QCOMPARE(shown.pixel(list->visualRect(list->model()->index(1, 0)).topLeft() + QPoint(1, 1)), qRgb(0, 0, 255));
    }

    void colourTable_writesTheListNamesTheOpenedFileAndOpensIt() {
        Open(WritePicture(QStringLiteral("katze.bmp"), 2, 1,
                     [](int x, int) { return TColor32{x == 0 ? 0xFFFFFFFFu : 0xFF000000u}; }));
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        QVERIFY(B("btn_farbtabelle")->isEnabled());

        // Cancelled: nothing written, nothing opened.
        dialogs->ExpectFile(QStringLiteral("dlg_save_text"), std::nullopt);
        QTest::mouseClick(B("btn_farbtabelle"), Qt::LeftButton);
        // After a cancel the desktop must not be asked to show a file that was never written.
        QVERIFY(desktop->opened.empty());

        const QString table = dir->filePath(QStringLiteral("tabelle.txt"));
        dialogs->ExpectFile(QStringLiteral("dlg_save_text"), table);
        QTest::mouseClick(B("btn_farbtabelle"), Qt::LeftButton);
        const FileDialogSpec& spec = dialogs->calls.back().spec;
        QCOMPARE(spec.mode, FileDialogSpec::Mode::Save);
        QCOMPARE(spec.default_suffix, QStringLiteral("txt"));
        QFile file(table);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is single-byte text with CR LF line ends: the "Ü" is the one byte 0xDC. The
        // opened file's name is put into capitals, and the line of 25 equals signs is as long as
        // the heading above it. The place behind the two tabs stays empty for the user's notes.
        QCOMPARE(file.readAll(), QByteArray("FARBTABELLE F\xDCR KATZE.BMP\r\n") + QByteArray(25, '=') +
                                     "\r\n\r\nDezimale Farbwerte\t\tBedeutung\r\n" + QByteArray(64, '-') +
                                     "\r\nR=255 G=255 B=255\t\t\r\nR=000 G=000 B=000\t\t\r\n");
        QCOMPARE(desktop->opened.size(), std::size_t{1});
        QCOMPARE(desktop->opened.back(), QUrl::fromLocalFile(table));

        // The next dialog starts with the name chosen before; a failed write is reported and not opened.
        dialogs->ExpectFile(QStringLiteral("dlg_save_text"), dir->filePath(QStringLiteral("fehlt/tabelle.txt")));
        dialogs->ExpectError();
        QTest::mouseClick(B("btn_farbtabelle"), Qt::LeftButton);
        // The last call is the error report, so the file dialog is the one before it.
        QCOMPARE(dialogs->calls[dialogs->calls.size() - 2].spec.initial_file, table);
        QCOMPARE(dialogs->calls.back().text, QStringLiteral("Datei nicht gefunden."));
        QCOMPARE(desktop->opened.size(), std::size_t{1});
    }

    // --- Input while a pass runs, focus, busy cursor ---

    // Keys pressed while a pass runs go where the focus is; none of them quits. Afterwards the
    // focus is where it was: on the button that started the pass, or on the list that a marking
    // focuses, where Enter reaches "Bild öffnen".
    void lock_keysDuringAPassNeverQuit_data() {
        QTest::addColumn<bool>("marking");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Two ways of starting a pass times three keys give six rows. The enum values travel as
        // int, because QFETCH needs a type that the data table knows.
        for (const bool marking : {false, true}) {
            const char* start = marking ? "marking" : "S/W button";
            QTest::addRow("%s, Return", start) << marking << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, keypad Enter", start) << marking << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            QTest::addRow("%s, Space", start) << marking << int(Qt::Key_Space) << int(Qt::NoModifier);
        }
    }
    void lock_keysDuringAPassNeverQuit() {
        QFETCH(bool, marking);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Open(MakeGrey(6, 25));
        // Only the S/W Maker warns; an answer queued for the analyzer would be left over.
        if (!marking) dialogs->ExpectMessage();
        QTest::mouseClick(B(marking ? "BtnToolCA" : "BtnToolSW"), Qt::LeftButton);
        QWidget* focus_during = nullptr;
        OnUpdatePoint([&](int row) {
            // Once is enough, and the first update point is the earliest moment at which the focus
            // may have moved away from a control that was just locked.
            if (row != 0) return;
            focus_during = window->focusWidget();
            // Keys go to the widget with the focus, or to the window if there is none, as they
            // would with a real keyboard.
            QTest::keyClick(focus_during != nullptr ? focus_during : window, Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
        });
        if (marking) {
            // Puts the focus on a known control before the marking, so that the list can have it
            // afterwards only because the marking moved it there.
            B("btn_open")->setFocus();
            QTest::mouseClick(W("img_work"), Qt::LeftButton, {}, QPoint(2, 2));
        } else {
            QTest::mouseClick(B("MakeSW"), Qt::LeftButton);
        }
        QVERIFY(window->isVisible());
        // The exit button is not locked. If the focus slid onto it while the other controls are
        // switched off one by one, a key meant for the start button would close the window.
        QVERIFY(focus_during != nullptr && focus_during != B("btn_exit"));
        QCOMPARE(window->focusWidget(), marking ? W("listbox") : B("MakeSW"));
        // What follows concerns Enter after a marking. Space does not reach the default button,
        // and after an S/W pass Enter would belong to MakeSW, which has the focus.
        if (!marking || key == Qt::Key_Space) return;
        QVERIFY(B("btn_markentf")->isEnabled());  // the marking ran to its end
        // This time no pass is running, so the same key has to work: from the list it goes on to
        // the open button.
        dialogs->ExpectFile(QStringLiteral("dlg_open"), std::nullopt);
        QTest::keyClick(window->focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(window->isVisible());
    }

    // The focus comes back where it was before the pass.
    void lock_focusComesBack() {
        Open(MakeGrey(4, 4));
        dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnToolSW"), Qt::LeftButton);
        B("MakeSW")->setFocus();
        // A button is pressed by Space when it has the focus, so the control that has the focus is
        // also the one that the pass locks.
        QTest::keyClick(B("MakeSW"), Qt::Key_Space);  // runs the pass from the keyboard
        QCOMPARE(window->focusWidget(), B("MakeSW"));
        QVERIFY(window->isVisible());
        // Focus on the window (nothing focused) stays there, and Enter there opens.
        window->setFocus();
        // With the focus on the window itself there is no control to return to. The pass must not
        // choose one on its own, or the next Enter would go elsewhere.
        window->Passes().Run(frame_variants::kBlackWhite,
                             [&](PassFrame& frame) { return RowPass(window->Document().Picture(), frame); });
        QCOMPARE(window->focusWidget(), window);
        dialogs->ExpectFile(QStringLiteral("dlg_open"), std::nullopt);
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
    }

    // Every way into the colour list, the crosshair and the picture is shut while a pass runs,
    // the list's own event filter included.
    void lock_inputToLockedControlsIsDead() {
        Open(WritePicture(QStringLiteral("two.bmp"), 2, 25, [](int x, int) {
            return TColor32{x == 0 ? 0xFFFF0000u : 0xFF0000FFu};
        }));
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        auto* list = W<QListView>("listbox");
        QCOMPARE(list->model()->rowCount(), 2);
        // With no current item at the start, any click or key that gets through to the list shows
        // as a changed row.
        list->setCurrentIndex(QModelIndex());
        auto* menu = W<QMenu>("PopupMenu");
        QWidget* hor = W("pnl_cross_hor");
        QWidget* ver = W("pnl_cross_ver");
        bool checked = false;
        OnUpdatePoint([&](int row) {
            if (row != 0) return;
            const QPoint item = list->visualRect(list->model()->index(1, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, item);
            // A context menu can be asked for by an event of its own, apart from the right button,
            // so this way is tried separately.
            QContextMenuEvent context(QContextMenuEvent::Mouse, item, list->viewport()->mapToGlobal(item));
            QApplication::sendEvent(list->viewport(), &context);
            QTest::keyClick(list, Qt::Key_Down);
            const QPoint ver_before = ver->pos();
            // A move over one crosshair line would normally shift the other one. The lines lie on
            // top of the picture and have to be dead together with it.
            QTest::mouseMove(hor, QPoint(1, 0));
            QCOMPARE(ver->pos(), ver_before);
            QTest::mouseClick(hor, Qt::LeftButton, {}, QPoint(1, 0));
            QTest::mouseClick(W("img_work"), Qt::LeftButton, {}, QPoint(1, 1));
            QVERIFY(!menu->isVisible());
            QCOMPARE(list->currentIndex().row(), -1);
            // A click that got through on the crosshair or on the picture would have started a
            // marking in the middle of the pass, and this button would be enabled.
            QVERIFY(!B("btn_markentf")->isEnabled());
            checked = true;
        });
        window->Passes().Run(frame_variants::kBlackWhite, [&](PassFrame& frame) {
            // A pass that writes nothing: the list stays as the census left it.
            for (int y = 0; y < 25; ++y) {
                frame.RowStep(y);
                frame.UpdatePoint(y);
            }
            return PassResult{};
        });
        // Should the menu have opened after all, it is closed here, so that it does not hold the
        // mouse when the window is taken down.
        menu->close();
        // The checks stand in a callback, which would pass unnoticed if it were never called.
        QVERIFY(checked);
        QVERIFY(!B("btn_markentf")->isEnabled());
        QCOMPARE(window->Document().Picture().ReadPixel(0, 0), TColor32{0xFFFF0000u});
    }

    void busyCursorDuringOpenAndPass() {
        QList<int> shapes;
        // -1 stands for no override cursor, so it can be put into the same list as the shapes.
        auto shape = [] { return QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1; };
        // The signal comes while the open is still under way, so the busy cursor can be seen from
        // inside it.
        connect(&window->Document(), &PictureDocument::PictureReplaced, window, [&] { shapes << shape(); });
        OnUpdatePoint([&](int row) {
            if (row == 0) shapes << shape();
        });
        Open(MakeGrey(4, 4));
        dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnToolSW"), Qt::LeftButton);
        QTest::mouseClick(B("MakeSW"), Qt::LeftButton);
        // One entry from the open and one from the first update point of the pass, in this order.
        QCOMPARE(shapes, (QList<int>{Qt::WaitCursor, Qt::WaitCursor}));
        // Override cursors are stacked, and each one set must be taken off again. One left over
        // would keep the wait cursor for the whole program.
        QCOMPARE(shape(), -1);
    }

    // A click on the picture made while a picture is read is not replayed on the new picture.
    void open_clickQueuedWhileReadingIsDropped() {
        ClickingDialogs clicking(*dialogs);
        // The window from init was built on the plain fake. It has to go before a new one is built
        // on the clicking dialogs.
        EndWindow();
        QVERIFY(Show(new TMainForm(clicking, *desktop)));
        const QString path = MakeGrey(6, 6);
        // The first open is undisturbed, as no target is set. The analyzer is then chosen, because
        // only there does a click on the picture mark something.
        Open(path);
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        clicking.target = W("img_work");
        Open(path);
        // Had the waiting click been delivered after the read, the analyzer would have marked the
        // colour at (2, 2) and enabled this button.
        QVERIFY(!B("btn_markentf")->isEnabled());
        QCOMPARE(window->Document().Picture().ReadPixel(2, 2), PackColor32(18, 18, 100, 0xFF));
        // A click after the picture is shown still marks.
        clicking.target = nullptr;
        QTest::mouseClick(W("img_work"), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(B("btn_markentf")->isEnabled());
        // The window was built on the local dialogs object, so it must end before that object goes
        // out of scope.
        EndWindow();
    }

    // --- Opening while a marking is shown ---

    // A failed open leaves the marking shown; removing it afterwards brings the real picture back,
    // not the grey view.
    void open_failureWhileMarkedKeepsTheUnmarkedReference() {
        Open(WritePicture(QStringLiteral("mk.bmp"), 3, 2, [](int x, int y) {
            return TColor32{x == 1 && y == 1 ? 0xFF00FF00u : 0xFF808080u};
        }));
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        QTest::mouseClick(W("img_work"), Qt::LeftButton, {}, QPoint(1, 1));
        QVERIFY(B("btn_markentf")->isEnabled());
        // The extension is refused, so the open fails while the document's picture is the grey
        // view of the marking.
        dialogs->ExpectFile(QStringLiteral("dlg_open"), dir->filePath(QStringLiteral("kaputt.png")));
        dialogs->ExpectMessage();
        QTest::mouseClick(B("btn_open"), Qt::LeftButton);
        // The reference must still hold the picture without the marking. Had the failed open
        // copied the picture shown, it would now hold the grey view, and the original would be
        // lost.
        QCOMPARE(window->Document().Reference().ReadPixel(0, 0), TColor32{0xFF808080u});
        QTest::mouseClick(B("btn_markentf"), Qt::LeftButton);
        QCOMPARE(window->Document().Picture().ReadPixel(0, 0), TColor32{0xFF808080u});
        QCOMPARE(window->Document().Picture().ReadPixel(1, 1), TColor32{0xFF00FF00u});
    }

    // --- Number fields ---

    // Typed keystroke by keystroke; the value outside the range is pulled to the nearer bound
    // when the field is left (by clicking the button) or Enter is pressed in it.
    void numberField_typedValueIsPulledIn_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("pulled");
        QTest::addColumn<bool>("black");  // a grey 200 pixel after the pass
        // The pixel is a grey of 200, so the threshold that is really used can be seen: 255 and
        // 201 lie above it and give black, 0 gives white. Below "-7" becomes 0 and turns the pixel
        // white.
        QTest::newRow("300, button") << "300" << false << "255" << true;
        QTest::newRow("300, Enter") << "300" << true << "255" << true;
        // This number does not fit into an int, so it has to be recognised as too large without
        // being converted first.
        QTest::newRow("huge, button") << "99999999999" << false << "255" << true;
        QTest::newRow("-7, button") << "-7" << false << "0" << false;
        QTest::newRow("in range") << "201" << false << "201" << true;
    }
    void numberField_typedValueIsPulledIn() {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, pulled);
        QFETCH(bool, black);
        Open(WritePicture(QStringLiteral("g.bmp"), 1, 1, [](int, int) { return GrayColor32(200, 0xFF); }));
        dialogs->ExpectMessage();
        QTest::mouseClick(B("BtnToolSW"), Qt::LeftButton);
        auto* spin = W<SpinEdit>("SWGrenze");
        auto* edit = spin->findChild<QLineEdit*>();
        spin->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // While the user is typing nothing is corrected: "300" passes through 3 and 30, and "-7"
        // begins with a sign that is no number yet.
        QCOMPARE(edit->text(), typed);
        if (enter) {
            // Enter in a field goes on to the window's default button.
            dialogs->ExpectFile(QStringLiteral("dlg_open"), std::nullopt);
            QTest::keyClick(edit, Qt::Key_Return);
            // Checked before the button is clicked, so the correction is due to Enter alone and
            // not to the loss of focus.
            QCOMPARE(edit->text(), pulled);
        }
        // The click takes the focus from the field, so the value is corrected before the pass
        // reads it.
        QTest::mouseClick(B("MakeSW"), Qt::LeftButton);
        QCOMPARE(edit->text(), pulled);
        QCOMPARE(spin->value(), pulled.toInt());
        // Both results have alpha 0, like all that the S/W Maker writes.
        QCOMPARE(window->Document().Picture().ReadPixel(0, 0), black ? TColor32{0u} : TColor32{0x00FFFFFFu});
    }

    // The arrows of a number field stand out from the field, also on a black panel and disabled.
    void numberField_arrowsAreVisible_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    void numberField_arrowsAreVisible() {
        QFETCH(bool, enabled);
        QTest::mouseClick(B("BtnToolMisc"), Qt::LeftButton);
        auto* spin = W<SpinEdit>("CrossPuls");
        // The range is 1 to 255. At one of its ends the style may draw an arrow as disabled, which
        // would spoil the comparison.
        spin->setValue(100);  // neither arrow at its end
        spin->setEnabled(enabled);
        const QImage shown = spin->grab().toImage();
        // The style has to be asked where the two buttons lie. It needs an option filled like the
        // one the field uses for its own painting, or the rectangles would not fit the grabbed
        // image.
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = spin->buttonSymbols();
        option.frame = true;
        for (const QStyle::SubControl arrow : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            // The middle of the arrow button, away from its edges and the field's frame.
            const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, spin);
            // Nine by five pixels around the centre, cut to the image so that no pixel outside it
            // is read.
            const QRect r = QRect(button.center() - QPoint(4, 2), QSize(9, 5)) & shown.rect();
            QVERIFY(!r.isEmpty());
            // Started at the opposite ends, so the first pixel replaces both.
            int darkest = 255, lightest = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const int g = qGray(shown.pixel(x, y));
                    darkest = std::min(darkest, g);
                    lightest = std::max(lightest, g);
                }
            // A light button with a clearly darker arrow on it.
            QVERIFY2(lightest >= 200, qPrintable(QString::number(lightest)));
            // The difference between the lightest and the darkest pixel is the contrast of the
            // arrow. A disabled arrow may be paler, but must still be seen.
            QVERIFY2(lightest - darkest >= (enabled ? 120 : 60), qPrintable(QString::number(lightest - darkest)));
        }
    }

    // --- The colour list ---

    // The text is exactly the contrast colour (no grey edges), in a monospaced font of 11 pixels;
    // the current item gets a dotted frame in the contrast colour; no horizontal scroll bar.
    void colourList_look() {
        // 40 colours, dark and light: more than the list shows at the smallest window.
        Open(WritePicture(QStringLiteral("many.bmp"), 40, 1, [](int x, int) {
            // Even columns give the dark values 0 to 38, odd ones the light values 254 down to
            // 216. All 40 are different, so there are 40 entries, and rows 0 to 2 hold both dark
            // and light fills.
            const unsigned v = x % 2 == 0 ? static_cast<unsigned>(x) : 255u - static_cast<unsigned>(x);
            return PackColor32(v, v, (v * 7) % 256, 0xFF);
        }));
        // The low height makes the list overflow, so the vertical bar appears and takes width from
        // the items. That is the case in which a horizontal bar would be most likely.
        window->resize(window->minimumWidth(), 450);
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        auto* list = W<QListView>("listbox");
        QCOMPARE(list->model()->rowCount(), 40);
        QVERIFY(list->verticalScrollBar()->isVisible());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        const QFontInfo info(ColorListFont(list->font()));
        QVERIFY(info.fixedPitch());
        QCOMPARE(info.pixelSize(), 11);

        // The hover selects and focuses the item of the colour under the pointer.
        QWidget* work = W("img_work");
        // Built by hand with no button held: this is hovering, not dragging. The pixel at x = 1
        // has the second colour, so row 1 must become current.
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 0), work->mapToGlobal(QPointF(1, 0)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(work, &move);
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(list->hasFocus());
        const QImage shown = list->viewport()->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const TColor c{index.data(kColorRole).toInt()};
            const QRgb fill = Rgb(c);
            const QRgb text = Rgb(ContrastColor(c));
            const QRect r = list->visualRect(index);
            QCOMPARE(r.height(), 16);
            int text_pixels = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QRgb p = shown.pixel(x, y);
                    // A row may contain two colours only. A pixel in between would come from
                    // smoothed letters.
                    QVERIFY2(p == fill || p == text, qPrintable(QStringLiteral("row %1 at %2,%3: %4").arg(row).arg(x).arg(y).arg(p, 8, 16)));
                    if (p == text) ++text_pixels;
                }
            // Shows that there is text at all; an empty row would pass the check above as well.
            QVERIFY(text_pixels > 40);
            // Dotted frame on the current item only.
            const bool framed = row == 1;
            // Looks at two places that the text does not reach, halfway down the left edge and
            // near the right end of the top edge. Both are chosen to fall on dots, not on the gaps
            // between them.
            QCOMPARE(shown.pixel(r.left(), r.top() + 8) == text, framed);
            QCOMPARE(shown.pixel(r.right() - 1, r.top()) == text, framed);
        }
    }

    // The context menu: captions, entries off without a current item, naming and its reset, the information.
    void colourList_contextMenu() {
        Open(WritePicture(QStringLiteral("cm.bmp"), 2, 1, [](int x, int) {
            return TColor32{x == 0 ? 0xFFFF0000u : 0xFF0000FFu};
        }));
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        auto* list = W<QListView>("listbox");
        auto* menu = W<QMenu>("PopupMenu");
        QStringList captions;
        // Separators are written as "-", so one comparison covers the captions, their order and
        // the grouping.
        for (const QAction* a : menu->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(captions, (QStringList{"Markieren", "-", "Namen geben...", "Namen zurücksetzen", "-", "Farbinformationen..."}));

        // Right button below the items: no current item, every entry off.
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, 100));
        QTRY_VERIFY(menu->isVisible());
        for (const QAction* a : menu->actions())
            if (!a->isSeparator()) QVERIFY(!a->isEnabled());
        menu->close();

        // A left click on an item makes it current and opens the menu too, so both ways of opening
        // it are used in this test.
        auto open_on_blue = [&] {
            const QPoint blue = list->visualRect(list->model()->index(1, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, blue);
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(list->currentIndex().row(), 1);
        };
        auto choose = [&](const char* name) {
            // The entry is looked up by its object name, first among the menu's children and then
            // among its actions, because an action shown in a menu need not be a child of it.
            QAction* action = menu->findChild<QAction*>(QString::fromLatin1(name));
            if (action == nullptr)
                for (QAction* a : menu->actions())
                    if (a->objectName() == QLatin1String(name)) action = a;
            QVERIFY(action != nullptr && action->isEnabled());
            // Clicks at the place where the entry is drawn, so the menu closes and the action runs
            // as it would for a user.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            QTRY_VERIFY(!menu->isVisible());
        };
        const auto text = [&] { return list->model()->index(1, 0).data().toString(); };

        struct Step {
            const char* entry;
            std::optional<QString> answer;
            QString after;
        };
        // The steps build on each other: the reset needs the name given just before it. An empty
        // answer and a cancel both leave the colour values as the text.
        const Step steps[] = {
            {"Namengeben1", QString(), "R=000 G=000 B=255"},        // OK with an empty field
            {"Namengeben1", std::nullopt, "R=000 G=000 B=255"},     // Abbrechen
            {"Namengeben1", QStringLiteral("Himmel"), "Himmel"},
            {"Namenzurcksetzen1", std::nullopt, "R=000 G=000 B=255"},
        };
        for (const Step& step : steps) {
            // Only naming asks for text. The reset opens no dialog, so an answer queued for it
            // would be left over.
            if (QByteArray(step.entry) == "Namengeben1") dialogs->ExpectInput(step.answer);
            open_on_blue();
            choose(step.entry);
            QCOMPARE(text(), step.after);
            // The choice must not change the current item, for the user may go on working with it.
            QCOMPARE(list->currentIndex().row(), 1);
        }
        QCOMPARE(dialogs->calls.back().name, QStringLiteral("Namen geben"));
        QCOMPARE(dialogs->calls.back().text, QStringLiteral("Bitte geben Sie einen Bezeichner für diese Farbe ein."));

        // Named again so that the information box can be tested on an entry whose text is no
        // longer its colour.
        dialogs->ExpectInput(QStringLiteral("Himmel"));
        open_on_blue();
        choose("Namengeben1");
        dialogs->ExpectMessage();
        open_on_blue();
        choose("Farbinformationen1");
        QCOMPARE(dialogs->calls.back().name, QStringLiteral("Orbasel"));
        // The box gives the colour values and not the name "Himmel", since it is the only place
        // left that shows them.
        QCOMPARE(dialogs->calls.back().text, QStringLiteral("R=000 G=000 B=255"));

        // "Markieren" marks the current item's colour.
        open_on_blue();
        choose("Markcolor1");
        // The pixel was blue and now has the marker colour, red at the start.
        QCOMPARE(window->Document().Picture().ReadPixel(1, 0), TColor32{0xFFFF0000u});
        QVERIFY(B("btn_markentf")->isEnabled());
        QCOMPARE(window->focusWidget(), list);
    }

    // --- Crosshair ---

    // After a click the crosshair stays away while the pointer crosses the border and comes back;
    // it returns when the pointer enters the picture area (the frame), under the pointer.
    void crosshair_comesBackOnlyWhenThePictureAreaIsEntered() {
        Open(MakeGrey(20, 10));
        QTest::mouseClick(B("BtnToolCA"), Qt::LeftButton);
        QWidget* frame = W("img_frame");
        QWidget* work = W("img_work");
        QWidget* hor = W("pnl_cross_hor");
        QWidget* ver = W("pnl_cross_ver");
        auto enter = [](QWidget* w, QPoint at) {
            // Enter and leave events are sent by hand, because the offscreen platform has no
            // pointer that could cross the borders.
            QEnterEvent e(at, at, w->mapToGlobal(QPointF(at)));
            QApplication::sendEvent(w, &e);
        };
        auto leave = [](QWidget* w) {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(w, &e);
        };
        // Coming in from outside (as after a resize, with no move yet): the lines stand under the pointer.
        enter(frame, QPoint(14, 9));
        // The same spot seen from the picture: (14, 9) in the frame is (12, 7) here, two less in
        // each direction.
        enter(work, QPoint(12, 7));
        QVERIFY(ver->isVisible() && hor->isVisible());
        // Each line is one pixel thick and spans the whole picture, 10 high and 20 wide.
        QCOMPARE(ver->geometry(), QRect(12, 0, 1, 10));
        QCOMPARE(hor->geometry(), QRect(0, 7, 20, 1));

        // The click marks a colour, and the lines go away so that the result can be seen.
        QTest::mouseClick(work, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!ver->isVisible());
        // Out over the border and back in: still inside the picture area.
        leave(work);
        // Only the picture was left, not the frame around it, so the pointer has been over the
        // border in between.
        enter(work, QPoint(0, 3));
        QVERIFY(!ver->isVisible());
        // Out of the area and in again.
        leave(frame);
        // (1, 5) in the frame would be (-1, 3) in the picture. The pointer is on the border, so
        // the position is pulled in to column 0.
        enter(frame, QPoint(1, 5));
        QVERIFY(ver->isVisible());
        QCOMPARE(ver->geometry(), QRect(0, 0, 1, 10));
        QCOMPARE(hor->geometry(), QRect(0, 3, 20, 1));
        // Leaving the frame hides the lines, even if the pointer never entered the picture itself.
        leave(frame);
        QVERIFY(!ver->isVisible() && !hor->isVisible());
    }

    // --- Anti Line done mark after a single arrow ---

    void antiLine_singleArrowSetsTheDoneMark() {
        // One column of line between red and blue: the arrow pointing right removes it in one pass.
        Open(WritePicture(QStringLiteral("al1.bmp"), 3, 2, [](int x, int) {
            return TColor32{x == 0 ? 0xFFFF0000u : x == 2 ? 0xFF0000FFu : 0xFF000000u};
        }));
        QTest::mouseClick(B("BtnToolAL"), Qt::LeftButton);
        auto* mark = W<ColorSwatch>("ColorAntiLine");
        QCOMPARE(mark->Caption(), QString());
        QTest::mouseClick(B("RightBtn"), Qt::LeftButton);
        // The only line column has taken the red from its left, so no black is left.
        QCOMPARE(window->Document().Picture().ReadPixel(1, 1), TColor32{0xFFFF0000u});
        // The tick must come after a single arrow as well, not only after the automatic run.
        QCOMPARE(mark->Caption(), QStringLiteral("✓"));
        QCOMPARE(mark->toolTip(), QStringLiteral("Linienfarbe zum Entfernen (Keine weiteren Vorkommnisse)"));
    }

    // --- File dialogs ---

    // The names the file list shows now.
    static QStringList ListedNames(QFileDialog* dialog) {
        // This is the name that Qt's own file dialog gives its list, so the function works with
        // that dialog and not with one of the system.
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        // The model holds the whole file system; only the rows under the view's root index belong
        // to the folder shown.
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            names << view->model()->index(r, 0, view->rootIndex()).data().toString();
        return names;
    }

    void fileDialog_previewFollowsTypedAndClickedFiles() {
        MakeGrey(8, 8);
        FileDialogSpec spec = PictureFileDialog(QStringLiteral("dlg_open"), FileDialogSpec::Mode::Open);
        spec.initial_folder = dir->path();
        // The dialog is built but not executed, so the test can drive it without a nested event
        // loop.
        const std::unique_ptr<QFileDialog> dialog = BuildFileDialog(window, spec);
        // Large enough for the file list's columns beside the preview, within the screen.
        QCOMPARE(dialog->size(), QSize(960, 600).boundedTo(window->screen()->availableGeometry().size()));
        dialog->show();
        auto* preview = dialog->findChild<QLabel*>(QStringLiteral("preview"));
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        // Qt reads the folder in the background, so the names appear some time after the dialog is
        // shown.
        QTRY_VERIFY(ListedNames(dialog.get()).contains(QStringLiteral("grey.bmp")));
        // A typed name shows its file; a half-typed one shows nothing.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QTest::keyClicks(edit, QStringLiteral("grey"));
        // "grey" is no existing file; the preview must stay empty without an error for each letter
        // typed.
        QVERIFY(preview->pixmap().isNull());
        QTest::keyClicks(edit, QStringLiteral(".bmp"));
        // The preview may be made with a delay after the last key, so the test waits for it.
        QTRY_VERIFY(!preview->pixmap().isNull());
        // Empties the preview too, so that the picture seen after the click below is a new one.
        edit->clear();
        QTRY_VERIFY(preview->pixmap().isNull());
        const int row = static_cast<int>(ListedNames(dialog.get()).indexOf(QStringLiteral("grey.bmp")));
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTRY_VERIFY(!preview->pixmap().isNull());
        dialog->reject();
    }

    // "Alle Dateien (*.*)" shows every file, also one without a dot, and keeps its text.
    void fileDialog_allFilesShowsFilesWithoutADot() {
        // One file without a dot and one that the text filter accepts, so each filter has
        // something to show or hide.
        for (const char* name : {"LIESMICH", "a.txt"}) {
            QFile f(dir->filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        FileDialogSpec spec;
        spec.name = QStringLiteral("dlg_save_text");
        spec.mode = FileDialogSpec::Mode::Save;
        spec.filter = QStringLiteral("Textdatei (*.txt)|*.txt|Alle Dateien (*.*)|*.*");
        spec.default_suffix = QStringLiteral("txt");
        spec.initial_folder = dir->path();
        const std::unique_ptr<QFileDialog> dialog = BuildFileDialog(window, spec);
        dialog->show();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QCOMPARE(types->itemText(0), QStringLiteral("Textdatei (*.txt)"));
        QCOMPARE(types->itemText(1), QStringLiteral("Alle Dateien (*.*)"));
        QTRY_VERIFY(ListedNames(dialog.get()).contains(QStringLiteral("a.txt")));
        // Can be asked without waiting: a.txt is already listed, so the folder has been read and
        // the filter is at work.
        QVERIFY(!ListedNames(dialog.get()).contains(QStringLiteral("LIESMICH")));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Set before the filter is changed, to see whether the change touches the name the user
        // has typed.
        edit->setText(QStringLiteral("tabelle.txt"));
        types->setFocus();
        // The filter is changed by a key, as a user would do it, so the handlers of the combo box
        // run as well.
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(types->currentIndex(), 1);
        QTRY_VERIFY(ListedNames(dialog.get()).contains(QStringLiteral("LIESMICH")));
        QCOMPARE(edit->text(), QStringLiteral("tabelle.txt"));
        dialog->reject();
    }

    // The real dialog comes back in the size and folder it was left in.
    void fileDialog_remembersSizeAndFolderForTheRun() {
        QtDialogs real;
        QSize seen_size;
        QString seen_folder;
        auto answer = [&](bool change) {
            // Set up before FileDialog is called, because that call blocks; the timer fires inside
            // the dialog's own event loop. The flag is captured by value, since the parameter is
            // gone by then, while the other variables outlive both calls.
            QTimer::singleShot(0, window, [&, change] {
                auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(d != nullptr);
                // Noted before any change, so the values are those with which the dialog opened.
                seen_size = d->size();
                seen_folder = d->directory().absolutePath();
                if (change) {
                    d->resize(700, 500);
                    d->setDirectory(dir->path());
                }
                d->reject();
            });
        };
        const FileDialogSpec spec = PictureFileDialog(QStringLiteral("dlg_open"), FileDialogSpec::Mode::Open);
        answer(true);
        // Rejected, so no file name comes back. Size and folder must be remembered even then, and
        // by the same QtDialogs object.
        QVERIFY(!real.FileDialog(window, spec));
        answer(false);
        QVERIFY(!real.FileDialog(window, spec));
        // These come from the second opening, which overwrote what the first one had noted.
        QCOMPARE(seen_size, QSize(700, 500));
        QCOMPARE(seen_folder, QDir(dir->path()).absolutePath());
    }

    void saveDialogStartsInTheFolderOfTheOpenPicture() {
        Open(MakeGrey(2, 2));
        dialogs->ExpectFile(QStringLiteral("dlg_save"), std::nullopt);
        QTest::mouseClick(B("btn_save"), Qt::LeftButton);
        // The settings name the folder only; without them the dialog would start wherever it was
        // last.
        QCOMPARE(dialogs->calls.back().spec.initial_folder, QFileInfo(dir->filePath(QStringLiteral("grey.bmp"))).absolutePath());
    }

    void nameFilters_allFiles() {
        // For Qt "*.*" needs a dot in the name, so it is turned into "*", which matches each file.
        QCOMPARE(QtNameFilters(QStringLiteral("Textdatei (*.txt)|*.txt|Alle Dateien (*.*)|*.*")),
                 QStringLiteral("Textdatei (*.txt);;Alle Dateien (*)"));
    }

    // A placeable metafile takes its size from the screen's logical pixels per inch: 96 on the
    // usual screen, 144 in the test entry that sets such a screen up.
    void open_metafileSizeFollowsTheScreen() {
        const QString data = qEnvironmentVariable("ORBASEL_TESTDATA");
        const QString wmf = data + QStringLiteral("/libUEMF/test_libuemf_ref.wmf");
        if (data.isEmpty() || !QFile::exists(wmf)) QSKIP("shared test pictures are absent");
        const double dpi = window->screen()->logicalDotsPerInch();
        // The reference size is read without the window and so without its screen. At 144 dots per
        // inch the factor is 1.5: a width of 200 would become 300.
        TBitmap32 at96;
        LoadPictureFile(at96, QFile::encodeName(wmf).toStdString());
        Open(wmf);
        const TBitmap32& work = window->Document().Picture();
        // One pixel of difference is allowed, because the size at 96 has already been rounded once
        // before it is scaled here.
        QVERIFY(qAbs(work.Width() - qRound(at96.Width() * dpi / 96.0)) <= 1);
        QVERIFY(qAbs(work.Height() - qRound(at96.Height() * dpi / 96.0)) <= 1);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
