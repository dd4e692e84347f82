// The colour swatches with their dialog, the stored settings and the web buttons, driven as a user
// drives them under the offscreen platform; settings go through a real .reg file.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "../window_fixture.h"
#include "settings/reg_file_store.h"
#include "settings/web_links.h"
#include "ui/colour_dialog.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"

using namespace orbasel;

namespace {

// SectionLines compares this text with a whole header line, so it has to match the file in case
// and spelling. WriteReg puts it in front of the settings lines.
const QString kSection = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Quenlar\\Vetrix-Studio\\Settings]");

// Looks through all descendants of parent for an object of type T with this name. A missing
// control ends the whole test run through qFatal, so callers use the result without a null check.
template <class T = QWidget>
T* Child(const QObject* parent, const QString& name) {
    T* w = parent->findChild<T*>(name);
    if (w == nullptr) qFatal("no control %s", qPrintable(name));
    return w;
}

// The name = value pairs of one section of a .reg file, as written.
QStringList SectionLines(const QString& path, const QString& section) {
    QFile file(path);
    // A file that cannot be opened gives the same empty list as a section that is not in it.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    bool inside = false;
    // Only CR LF ends a line here, the same separator WriteReg uses.
    for (QString line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('['))) {
            // Each header decides anew whether the following lines count, so the section ends at
            // the next header, and the lines before the first header are never taken.
            inside = line == section;
            continue;
        }
        if (inside && !line.isEmpty()) lines << line;
    }
    return lines;
}

// Builds a line exactly as the .reg file holds it, with eight lower-case hex digits: ActRate with
// 10 becomes "ActRate"=dword:0000000a. A negative number has to be cast by the caller, so -5
// becomes fffffffb.
QString Dword(const char* name, std::uint32_t value) {
    return QStringLiteral("\"%1\"=dword:%2").arg(QLatin1String(name)).arg(value, 8, 16, QLatin1Char('0'));
}

// Whether any pixel of the swatch's inside differs from its background.
bool ShowsText(ColorSwatch* swatch) {
    // The grab draws the swatch as it is now. Its pixels are addressed in widget coordinates
    // below, which fits as long as the device pixel ratio is 1.
    const QImage image = swatch->grab().toImage();
    const QRgb background = ToQColor(swatch->Color()).rgb();
    // The frame lies outside the contents rectangle, so its colour does not count as text.
    const QRect inside = swatch->contentsRect();
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <= in
    // both loops.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != background) return true;
    return false;
}

// A store in memory whose key refuses to write one value, as a full disk would.
class RefusingStore final : public SettingsStore {
public:
    explicit RefusingStore(std::string refused) : refused_(std::move(refused)) {}
    // The values accepted so far, kept in the store so that a test can read them after the key is
    // gone. A map counts each name once and does not keep the order of writing.
    std::map<std::string, std::int32_t> written;

    // With no key to read, the window starts with its design values, which is why the save test
    // finds 128 under SWGrenze.
    std::unique_ptr<SettingsKey> OpenKeyReadOnly(std::string_view) override { return nullptr; }
    // Each key writes through to this store and must not outlive it.
    std::unique_ptr<SettingsKey> CreateKey(std::string_view) override { return std::make_unique<Key>(*this); }

private:
    class Key final : public SettingsKey {
    public:
        explicit Key(RefusingStore& store) : store_(store) {}
        bool ValueExists(std::string_view) const override { return false; }
        // Matches ValueExists: no value is ever there, so any read is an error, even of a name
        // that was written before.
        std::int32_t ReadInteger(std::string_view name) const override { throw GetDataError(name); }
        void WriteInteger(std::string_view name, std::int32_t value) override {
            // The throw comes before the assignment, so the refused name never shows up in
            // written. As a nested class, Key may read the private refused_.
            if (name == store_.refused_) throw SetDataError(name);
            store_.written[std::string(name)] = value;
        }
        void Close() override {}

    private:
        RefusingStore& store_;
    };
    std::string refused_;
};

}  // namespace

// Qt Test runs init before and cleanup after each test function and each data row, so every case
// gets its own start. A test writes the .reg file first if it needs one, then calls Start, picks a
// tool and works on the swatches. QObject has to stay the first base class, as moc requires.
class ColourChoiceTest : public QObject, private orbasel::testing::WindowFixture {
    Q_OBJECT

private:
    // The window is built over this store and saves into it when it closes, so the window has to
    // be ended before the store is reset or replaced.
    std::unique_ptr<RegFileStore> store;

    // Lies below the directory that init sets as XDG_CONFIG_HOME. Start checks that the program
    // arrives at the same path.
    QString RegPath() const { return dir->filePath(QStringLiteral("Quenlar/Vetrix-Studio.reg")); }

    // Replaces the whole settings file, and has to run before Start because the window loads its
    // values while starting. The extra lines come ahead of the settings section, so they must
    // bring their own header.
    void WriteReg(const QStringList& settings_lines, const QStringList& extra = {}) {
        QDir(dir->path()).mkpath(QStringLiteral("Quenlar"));
        QFile file(RegPath());
        // A failed check in a helper records the failure but by default returns from the helper
        // only, and the calling test goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The empty strings become blank lines, and the last one gives the file its closing CR LF.
        QStringList all{QStringLiteral("REGEDIT4"), QString()};
        all << extra << kSection << settings_lines << QString();
        file.write(all.join(QStringLiteral("\r\n")).toLatin1());
    }

    // A window over the settings file of the temporary home, shown as the program shows it.
    void Start() {
        // A fresh store object for each start, so that after a restart the values can only come
        // from the file.
        store = std::make_unique<RegFileStore>(DefaultSettingsFilePath());
        QCOMPARE(QString::fromStdString(store->file_path()), RegPath());
        QVERIFY(Show(new TMainForm(*dialogs, *desktop, *store)));
    }

    ColorSwatch* Swatch(const char* name) { return W<ColorSwatch>(name); }

    void Tool(const char* button) {
        // Wrapped in a QByteArray so that == compares the characters and not two pointers.
        const QByteArray b(button);
        // These two tools bring up a message during the click, so it has to be announced
        // beforehand.
        if (b == "BtnToolAE" || b == "BtnToolSW") dialogs->ExpectMessage();
        QTest::mouseClick(B(button), Qt::LeftButton);
    }

    // Clicks the swatch; the colour dialog opens and act chooses in it.
    void Choose(const char* swatch, const std::function<void(QDialog&)>& act) {
        // The modal dialog runs inside the mouse click below, so act must be registered before it.
        // Done then tells whether the expected dialog really came.
        dialogs->ExpectModal(QStringLiteral("ColorForm"), act);
        QTest::mouseClick(Swatch(swatch), Qt::LeftButton);
        QVERIFY(dialogs->Done());
    }
    // Through the system colour dialog, then OK.
    void ChooseColour(const char* swatch, TColor colour) {
        // Two dialogs are nested here: the click on ColorWindows opens the system dialog, which
        // answers with colour, and OK hands that colour to the swatch. Both answers must be in
        // place before the swatch is clicked.
        dialogs->ExpectModal(QStringLiteral("ColorForm"), [](QDialog& d) {
            QTest::mouseClick(Child<ColorSwatch>(&d, QStringLiteral("ColorWindows")), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(&d, QStringLiteral("OKBtn")), Qt::LeftButton);
        });
        dialogs->ExpectSystemColor(colour);
        QTest::mouseClick(Swatch(swatch), Qt::LeftButton);
        QVERIFY(dialogs->Done());
    }

    // Hides the Open of the fixture, which takes a path, hence the qualified call. The colours
    // from pixel are 0xAARRGGBB, while the swatches use 0x00BBGGRR.
    void Open(int w, int h, const std::function<TColor32(int, int)>& pixel) {
        WindowFixture::Open(WritePicture(QStringLiteral("p%1.bmp").arg(++pictures_), w, h, pixel));
    }
    // One test object serves all test functions, so the number keeps rising and each picture gets
    // a file name of its own.
    int pictures_ = 0;

    // The dialog belongs to the window and exists while hidden, so its slots can be read and set
    // without opening it. The reference ends with the window: fetch it again after a restart.
    TColorForm& Form() { return *Child<TColorForm>(window, QStringLiteral("ColorForm")); }

    void Type(SpinEdit* field, const QString& text) {
        // With the old number selected, the typed digits replace it instead of being added to it.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

private slots:
    void init() {
        Prepare();
        QVERIFY(dir->isValid());
        // Must be set before Start, which derives the settings path from it. It also keeps the
        // tests away from the user's own settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path()));
    }

    void cleanup() {
        // The window goes first because it works on the store. Tests that already ended their
        // window pass through here again.
        EndWindow();
        store.reset();
        const QString problems = Finish();
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Every swatch opens the one dialog with its own colour shown; OK takes the new colour,
    // Abbrechen and closing the dialog leave the swatch as it was.
    void everySwatch_opensTheDialog_data() {
        // The design column holds the colour of the swatch at a start without stored settings, as
        // a plain int because the TColor is rebuilt from it in the test.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("swatch");
        QTest::addColumn<int>("design");
        QTest::newRow("ColorChangerSource") << "BtnToolCC" << "ColorChangerSource" << clBlack.value;
        QTest::newRow("ColorChangerDest") << "BtnToolCC" << "ColorChangerDest" << clBlack.value;
        QTest::newRow("ColorMarkSelect") << "BtnToolCA" << "ColorMarkSelect" << clRed.value;
        QTest::newRow("ColorBorderSelect") << "BtnToolCA" << "ColorBorderSelect" << clLime.value;
        QTest::newRow("ColorEscapeLinie") << "BtnToolAE" << "ColorEscapeLinie" << clBlack.value;
        QTest::newRow("ColorEscapeColor") << "BtnToolAE" << "ColorEscapeColor" << clRed.value;
        QTest::newRow("ColorAntiLine") << "BtnToolAL" << "ColorAntiLine" << clBlack.value;
    }
    void everySwatch_opensTheDialog() {
        QFETCH(QString, tool);
        QFETCH(QString, swatch);
        QFETCH(int, design);
        Start();
        Tool(qPrintable(tool));
        const QByteArray name = swatch.toLatin1();
        ColorSwatch* s = Swatch(name.constData());
        QCOMPARE(s->Color(), TColor{design});

        // Not a colour of any row, so a dialog that never opened cannot pass for one showing
        // black, which is 0.
        TColor shown{-1};
        QString title;
        dialogs->ExpectModal(QStringLiteral("ColorForm"), [&](QDialog& d) {
            title = d.windowTitle();
            shown = static_cast<TColorForm&>(d).WindowsColor();
            QTest::mouseClick(Child<QPushButton>(&d, QStringLiteral("CancelBtn")), Qt::LeftButton);
        });
        QTest::mouseClick(s, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Farbe wählen"));
        QCOMPARE(shown, TColor{design});
        QCOMPARE(s->Color(), TColor{design});

        // Closed without a button (Esc, close box): no change either.
        Choose(name.constData(), [](QDialog& d) { d.close(); });
        QCOMPARE(s->Color(), TColor{design});

        // Differs from every design colour in the table, so the last comparison cannot succeed
        // with an unchanged swatch.
        const TColor chosen{0x3366CC};
        ChooseColour(name.constData(), chosen);
        QCOMPARE(s->Color(), chosen);
        QVERIFY(Form().isHidden());
    }

    // The dialog's list is the window's colour list, counted when the picture changed; picking an
    // item takes its colour, and the tools then work with it.
    void colourChanger_replaceAndSwapWithTheChosenColours() {
        Start();
        // One row of black, white and blue, written as 0xAARRGGBB.
        Open(3, 1, [](int x, int) { return TColor32{x == 0 ? 0xFF000000u : x == 1 ? 0xFFFFFFFFu : 0xFF0000FFu}; });
        Tool("BtnToolCC");
        int rows = -1;
        Choose("ColorChangerDest", [&](QDialog& d) {
            auto* list = Child<QListView>(&d, QStringLiteral("LbxBildfarben"));
            rows = list->model()->rowCount();
            // The third colour of the picture, blue.
            const QRect item = list->visualRect(list->model()->index(2, 0));
            // visualRect gives viewport coordinates, so the click goes to the viewport and not to
            // the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            QTest::mouseClick(Child<QPushButton>(&d, QStringLiteral("OKBtn")), Qt::LeftButton);
        });
        QCOMPARE(rows, 3);
        // The same blue in the other byte order: 0xFF0000 as TColor is 0xFF0000FF as TColor32.
        QCOMPARE(Swatch("ColorChangerDest")->Color(), TColor{0xFF0000});

        const TBitmap32& work = window->Document().Picture();
        QTest::mouseClick(B("BtnColorReplace"), Qt::LeftButton);
        // The source was still the design black, so pixel 0 turned blue and the row is now blue,
        // white, blue.
        QCOMPARE(work.ReadPixel(0, 0), TColor32{0xFF0000FFu});

        // Source white from a saved slot (left click), then swap white and blue.
        Form().SetSlotColor(7, clWhite);
        // The slot click alone takes the colour and OK is not needed.
        Choose("ColorChangerSource", [](QDialog& d) {
            QTest::mouseClick(Child<ColorSwatch>(&d, QStringLiteral("ColorSave07")), Qt::LeftButton);
        });
        QCOMPARE(Swatch("ColorChangerSource")->Color(), clWhite);
        QTest::mouseClick(B("BtnColorSwap"), Qt::LeftButton);
        // The swap exchanges both colours in one go: blue, white, blue becomes white, blue, white.
        // Two replacements in a row would have left a single colour.
        QCOMPARE(work.ReadPixel(0, 0), TColor32{0xFFFFFFFFu});
        QCOMPARE(work.ReadPixel(1, 0), TColor32{0xFF0000FFu});
        QCOMPARE(work.ReadPixel(2, 0), TColor32{0xFFFFFFFFu});

        // The picture changed: the next opening counts again.
        Choose("ColorChangerDest", [&](QDialog& d) {
            rows = Child<QListView>(&d, QStringLiteral("LbxBildfarben"))->model()->rowCount();
        });
        // Black is gone since the replacement, which leaves white and blue.
        QCOMPARE(rows, 2);
    }

    void marking_usesTheChosenMarkerColours() {
        Start();
        // A single green pixel at (1,1) in a grey picture, so the marker has exactly one place to
        // change.
        Open(3, 2, [](int x, int y) { return TColor32{x == 1 && y == 1 ? 0xFF00FF00u : 0xFF808080u}; });
        Tool("BtnToolCA");
        ChooseColour("ColorMarkSelect", TColor{0xFF8000});  // blue-ish: 0x00BBGGRR
        ChooseColour("ColorBorderSelect", TColor{0x00FFFF});  // yellow
        QTest::mouseClick(W("img_work"), Qt::LeftButton, {}, QPoint(1, 1));
        // Blue FF, green 80 and red 00 of 0xFF8000 turn into 0xFF0080FF.
        QCOMPARE(window->Document().Picture().ReadPixel(1, 1), TColor32{0xFF0080FFu});
        // The picture has only rows 0 and 1, so the frame is a larger bitmap with coordinates of
        // its own. Yellow 0x00FFFF reads as 0xFFFFFF00 there.
        QCOMPARE(window->Document().Frame().ReadPixel(0, 3), TColor32{0xFFFFFF00u});
    }

    void antiEscape_usesTheChosenColours() {
        Start();
        // Two blue dots at (1,1) and (3,1) on white, with the gap at (2,1) that the tool is to
        // fill.
        Open(5, 3, [](int x, int y) { return TColor32{y == 1 && (x == 1 || x == 3) ? 0xFF0000FFu : 0xFFFFFFFFu}; });
        Tool("BtnToolAE");
        // With the design line colour black nothing matches the blue line.
        QTest::mouseClick(B("BtnAntiEscapeStart"), Qt::LeftButton);
        QCOMPARE(window->Document().Picture().ReadPixel(2, 1), TColor32{0xFFFFFFFFu});
        ChooseColour("ColorEscapeLinie", TColor{0xFF0000});
        ChooseColour("ColorEscapeColor", TColor{0x00FF00});
        QTest::mouseClick(B("BtnAntiEscapeStart"), Qt::LeftButton);
        QCOMPARE(window->Document().Picture().ReadPixel(2, 1), TColor32{0xFF00FF00u});
        // The pixel above the gap has no line colour to its left and right and stays white.
        QCOMPARE(window->Document().Picture().ReadPixel(2, 0), TColor32{0xFFFFFFFFu});
    }

    // The done mark follows every new line colour, drawn in the colour's contrast.
    void antiLine_chosenColourAndDoneMark() {
        Start();
        // White at x = 0, then three blue pixels as the line.
        Open(4, 1, [](int x, int) { return TColor32{x == 0 ? 0xFFFFFFFFu : 0xFF0000FFu}; });
        Tool("BtnToolAL");
        ColorSwatch* mark = Swatch("ColorAntiLine");
        QCOMPARE(mark->Caption(), QStringLiteral("✓"));  // no black in the picture
        ChooseColour("ColorAntiLine", TColor{0xFF0000});  // the blue line
        // Blue occurs in the picture, so there is work left and the mark goes.
        QCOMPARE(mark->Caption(), QString());
        QTest::mouseClick(B("AutoBtnA"), Qt::LeftButton);
        // The whole row is white once the line is removed, and with no blue left the mark returns.
        for (int x = 0; x < 4; ++x) QCOMPARE(window->Document().Picture().ReadPixel(x, 0), TColor32{0xFFFFFFFFu});
        QCOMPARE(mark->Caption(), QStringLiteral("✓"));

        // White: the mark in black, seen on the white swatch.
        ChooseColour("ColorAntiLine", clWhite);
        QCOMPARE(mark->Caption(), QString());  // white is in the picture now
        // Yellow does not occur in the picture, so the mark comes back at once without running the
        // tool.
        ChooseColour("ColorAntiLine", TColor{0x00FFFF});
        QCOMPARE(mark->Caption(), QStringLiteral("✓"));
        QVERIFY(ShowsText(mark));
    }

    // Exit button, Esc and the close box all store the settings: 39 values, unknown entries kept;
    // a second start shows them again.
    void closeAndRestart_roundTrip_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Beenden") << "exit";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }
    void closeAndRestart_roundTrip() {
        QFETCH(QString, how);
        // An unknown number, a string and another section: the save has to carry all three through
        // unchanged.
        WriteReg({QStringLiteral("\"Fremd\"=dword:0000002a"), QStringLiteral("\"Text\"=\"bleibt\"")},
                 {QStringLiteral("[HKEY_CURRENT_USER\\Software\\Quenlar\\Andere]"),
                  QStringLiteral("\"X\"=dword:00000001"), QString()});
        Start();
        Tool("BtnToolMisc");
        QTest::mouseClick(W<QCheckBox>("ProgressPanel"), Qt::LeftButton);
        QVERIFY(!W<QCheckBox>("ProgressPanel")->isChecked());
        Type(W<SpinEdit>("CrossPuls"), QStringLiteral("77"));
        Tool("BtnToolSW");
        Type(W<SpinEdit>("SWGrenze"), QStringLiteral("200"));
        Tool("BtnToolCC");
        ChooseColour("ColorChangerDest", TColor{0x123456});
        ChooseColour("ColorChangerSource", TColor{0x00ABCD});
        // Slot 5 takes the shown colour by a right click and keeps it though the dialog is cancelled.
        Choose("ColorChangerSource", [](QDialog& d) {
            // The dialog was opened from the source swatch, so the shown colour that goes into the
            // slot is 0x00ABCD.
            QTest::mouseClick(Child<ColorSwatch>(&d, QStringLiteral("ColorSave05")), Qt::RightButton);
            QTest::mouseClick(Child<QPushButton>(&d, QStringLiteral("CancelBtn")), Qt::LeftButton);
        });

        if (how == QLatin1String("exit"))
            QTest::mouseClick(B("btn_exit"), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(W<SpinEdit>("SWGrenze"), Qt::Key_Escape);
        else
            window->close();
        QVERIFY(window->isHidden());

        const QStringList lines = SectionLines(RegPath(), kSection);
        // The pattern drops the string value by itself, but the unknown number looks like a
        // setting and is removed by hand before counting.
        QStringList dwords = lines.filter(QRegularExpression(QStringLiteral("^\"[^\"]+\"=dword:[0-9a-f]{8}$")));
        dwords.removeAll(QStringLiteral("\"Fremd\"=dword:0000002a"));
        QCOMPARE(dwords.size(), 39);
        QVERIFY(lines.contains(QStringLiteral("\"Fremd\"=dword:0000002a")));
        QVERIFY(lines.contains(QStringLiteral("\"Text\"=\"bleibt\"")));
        // Compared as a whole list, so an added or doubled line in the other section fails too.
        QCOMPARE(SectionLines(RegPath(), QStringLiteral("[HKEY_CURRENT_USER\\Software\\Quenlar\\Andere]")),
                 QStringList{QStringLiteral("\"X\"=dword:00000001")});
        // A sample of changed values next to untouched ones, such as ActRate with its 10 and the
        // border colour with its lime.
        for (const QString& expected :
             {Dword("ProgressPanel", 0), Dword("ActRate", 10), Dword("SWGrenze", 200), Dword("CrossPuls", 77),
              Dword("ColorEscapeColor", 0x0000FF), Dword("ColorChangerDest", 0x123456),
              Dword("ColorChangerSource", 0x00ABCD), Dword("ColorSave05", 0x00ABCD), Dword("ColorSave27", 0),
              Dword("ColorWindows", 0x00ABCD), Dword("ColorBorderSelect", 0x00FF00)})
            QVERIFY2(dwords.contains(expected), qPrintable(expected));

        // The old window and store are gone before the second start, so what shows below was read
        // from the file.
        EndWindow();
        store.reset();
        Start();
        QVERIFY(!W<QCheckBox>("ProgressPanel")->isChecked());
        // Follows from the unchecked ProgressPanel: loading also switches the dependent field and
        // its label off.
        QVERIFY(!W<SpinEdit>("ActRate")->isEnabled());
        QVERIFY(!W<QLabel>("LblActRate")->isEnabled());
        QCOMPARE(W<SpinEdit>("CrossPuls")->value(), 77);
        QCOMPARE(W<SpinEdit>("SWGrenze")->value(), 200);
        QCOMPARE(Swatch("ColorChangerDest")->Color(), TColor{0x123456});
        QCOMPARE(Swatch("ColorChangerSource")->Color(), TColor{0x00ABCD});
        QCOMPARE(Form().WindowsColor(), TColor{0x00ABCD});
        QCOMPARE(Form().SlotColor(5), TColor{0x00ABCD});
        // A stored line colour always shows the mark at start: no picture is open yet.
        QCOMPARE(Swatch("ColorAntiLine")->Caption(), QStringLiteral("✓"));
    }

    void slots_survive_aRestart() {
        // 0x80000008 has the top bit set and is negative as a signed 32-bit number, so it tests
        // that the bits survive loading and saving.
        WriteReg({Dword("ColorSave05", 0x00FF00), Dword("ColorSave27", 0x80000008u), Dword("ColorWindows", 0xFF)});
        Start();
        QCOMPARE(Form().SlotColor(5), clLime);
        QCOMPARE(Form().SlotColor(27), clWindowText);  // a system colour stays one
        // A slot missing from the file stays black.
        QCOMPARE(Form().SlotColor(1), clBlack);
        QCOMPARE(Form().WindowsColor(), clRed);
        // A left click on a slot takes its colour at once.
        Tool("BtnToolCC");
        Choose("ColorChangerDest", [](QDialog& d) {
            QTest::mouseClick(Child<ColorSwatch>(&d, QStringLiteral("ColorSave05")), Qt::LeftButton);
        });
        QCOMPARE(Swatch("ColorChangerDest")->Color(), clLime);
        QTest::mouseClick(B("btn_exit"), Qt::LeftButton);
        const QStringList lines = SectionLines(RegPath(), kSection);
        // Written back with the same bits, not turned into the RGB colour it currently stands for.
        QVERIFY(lines.contains(Dword("ColorSave27", 0x80000008u)));
        QVERIFY(lines.contains(Dword("ColorSave05", 0x00FF00)));
    }

    void firstStart_designDefaults_andAbnormalEndStoresNothing() {
        Start();
        QVERIFY(W<QCheckBox>("ProgressPanel")->isChecked());
        QCOMPARE(W<SpinEdit>("ActRate")->value(), 10);
        QCOMPARE(W<SpinEdit>("SWGrenze")->value(), 128);
        QCOMPARE(W<SpinEdit>("CrossPuls")->value(), 1);
        QCOMPARE(Swatch("ColorBorderSelect")->Color(), clLime);
        QCOMPARE(Swatch("ColorAntiLine")->Caption(), QString());  // no key: loading set no mark
        // The window goes without being closed: nothing is written.
        EndWindow();
        // Loading alone must not create the file either.
        QVERIFY(!QFile::exists(RegPath()));
    }

    void load_clampsIntoTheFields_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("ActRate 0") << "ActRate" << 0 << 1;
        QTest::newRow("ActRate 5000") << "ActRate" << 5000 << 1000;
        QTest::newRow("CrossPuls 300") << "CrossPuls" << 300 << 255;
        // Stored as fffffffb and read as signed, which gives -5 and is raised to 0. Read as
        // unsigned it would have ended at the upper limit of 255.
        QTest::newRow("SWGrenze -5") << "SWGrenze" << -5 << 0;
        QTest::newRow("SWGrenze 255") << "SWGrenze" << 255 << 255;
        // Any number other than 0 checks the box.
        QTest::newRow("ProgressPanel 2") << "ProgressPanel" << 2 << 1;
        QTest::newRow("ProgressPanel 0") << "ProgressPanel" << 0 << 0;
    }
    void load_clampsIntoTheFields() {
        QFETCH(QString, name);
        QFETCH(int, stored);
        QFETCH(int, shown);
        const QByteArray n = name.toLatin1();
        WriteReg({Dword(n.constData(), static_cast<std::uint32_t>(stored))});
        Start();
        // A check box has no number to compare, so its state is tested together with the field and
        // label that depend on it.
        if (name == QLatin1String("ProgressPanel")) {
            QCOMPARE(W<QCheckBox>("ProgressPanel")->isChecked(), shown != 0);
            QCOMPARE(W<SpinEdit>("ActRate")->isEnabled(), shown != 0);
            QCOMPARE(W<QLabel>("LblActRate")->isEnabled(), shown != 0);
        } else {
            QCOMPARE(W<SpinEdit>(n.constData())->value(), shown);
        }
    }

    // A stored white line colour keeps the white design font: the mark is there but not seen
    // until the colour is chosen in the dialog.
    void load_keepsTheSwatchFontColour() {
        WriteReg({Dword("ColorAntiLine", 0xFFFFFF)});
        Start();
        ColorSwatch* mark = Swatch("ColorAntiLine");
        QCOMPARE(mark->Color(), clWhite);
        QCOMPARE(mark->Caption(), QStringLiteral("✓"));
        QVERIFY(!ShowsText(mark));
        Tool("BtnToolAL");
        // OK without picking another colour is enough: taking over the colour also sets the font
        // to its contrast.
        Choose("ColorAntiLine", [](QDialog& d) {
            QTest::mouseClick(Child<QPushButton>(&d, QStringLiteral("OKBtn")), Qt::LeftButton);
        });
        QVERIFY(ShowsText(mark));
    }

    // A value of another type: the error box with the text, loading stops there.
    void load_wrongTypeStopsLoading_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // A one-character string is 4 bytes with its end mark; a longer one does not fit 32 bits.
        QTest::newRow("short string") << "\"x\"" << "Ungültiger Datentyp für 'ColorMarkSelect'";
        // With two bytes a character, "x" and its end mark take 4 bytes and pass the size check,
        // while "rot" takes 8. The binary value below has 5.
        QTest::newRow("string") << "\"rot\"" << "Fehler beim Holen der Daten für 'ColorMarkSelect'";
        QTest::newRow("long binary") << "hex:01,02,03,04,05" << "Fehler beim Holen der Daten für 'ColorMarkSelect'";
    }
    void load_wrongTypeStopsLoading() {
        QFETCH(QString, value);
        QFETCH(QString, text);
        // The bad value sits between good ones: two that are loaded before it and three that come
        // after it.
        WriteReg({Dword("ActRate", 33), Dword("ColorBorderSelect", 0x0000FF),
                  QStringLiteral("\"ColorMarkSelect\"=") + value, Dword("ColorChangerDest", 0x00FF00),
                  Dword("ColorSave01", 0xFF), Dword("ColorWindows", 0xFF)});
        // Loading happens inside Start, so the error has to be expected before it.
        dialogs->ExpectError();
        Start();
        QCOMPARE(dialogs->calls.back().text, text);
        QCOMPARE(dialogs->calls.back().name, QStringLiteral("Orbasel"));
        QCOMPARE(W<SpinEdit>("ActRate")->value(), 33);
        // Red was stored and the design colour is lime, so this value arrived before the stop.
        QCOMPARE(Swatch("ColorBorderSelect")->Color(), clRed);
        QCOMPARE(Swatch("ColorMarkSelect")->Color(), clRed);
        // Lime was stored for it, but loading had already ended, so it keeps its design black.
        QCOMPARE(Swatch("ColorChangerDest")->Color(), clBlack);
        QCOMPARE(Form().SlotColor(1), clBlack);
        QCOMPARE(Form().WindowsColor(), clBlack);
        // The program goes on normally.
        QVERIFY(B("btn_open")->hasFocus());
        Tool("BtnToolCC");
        ChooseColour("ColorChangerDest", clWhite);
        QCOMPARE(Swatch("ColorChangerDest")->Color(), clWhite);
    }

    // A value that cannot be written: the error box names it, nothing after it is written, and the
    // window still closes.
    void save_failedWriteStopsThere() {
        RefusingStore refusing("CrossPuls");
        // Start would put the .reg file behind the window, so it is built here directly over the
        // refusing store.
        QVERIFY(Show(new TMainForm(*dialogs, *desktop, refusing)));
        dialogs->ExpectError();
        QTest::mouseClick(B("btn_exit"), Qt::LeftButton);
        QCOMPARE(dialogs->calls.back().text, QStringLiteral("Fehler beim Setzen der Daten für 'CrossPuls'"));
        QVERIFY(window->isHidden());
        // Three values were accepted before CrossPuls, SWGrenze among them. The count changes if
        // the order of saving does.
        QCOMPARE(refusing.written.size(), std::size_t{3});
        QCOMPARE(refusing.written.at("SWGrenze"), 128);
        QVERIFY(!refusing.written.contains("ColorSave01"));
        // The store is a local variable and the window refers to it, so the window has to end here
        // and not first in cleanup.
        EndWindow();
    }

    void webButtons_openTheirAddresses() {
        Start();
        Tool("BtnToolMisc");
        // The order of the two clicks is the order of the addresses in opened.
        QTest::mouseClick(B("BtnUpdate"), Qt::LeftButton);
        QTest::mouseClick(B("BtnTutorial"), Qt::LeftButton);
        // The same directory the program passes on, so the expected addresses agree whether or not
        // a guide lies beside the test program.
        const std::string program_dir = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
        QCOMPARE(desktop->opened.size(), std::size_t{2});
        // The address is already percent-encoded, so it is parsed as such to keep a %20 from being
        // encoded again.
        QCOMPARE(desktop->opened[0], QUrl::fromEncoded(QByteArray::fromStdString(HomePageUrl(program_dir))));
        QCOMPARE(desktop->opened[1], QUrl::fromEncoded(QByteArray::fromStdString(TutorialUrl(program_dir))));
        QVERIFY(desktop->opened[0].isValid());
        // An address set when building may be any web page, so the ending is only required of a
        // local file.
        QVERIFY(desktop->opened[1].toString().endsWith(QStringLiteral("/files/tutorial.html")) ||
                !desktop->opened[1].isLocalFile());
    }
};

// Supplies main with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(ColourChoiceTest)
#include "colour_choice_test.moc"
