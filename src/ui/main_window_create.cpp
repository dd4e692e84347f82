// The component tree of the main window and the wiring of its events.
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "resources/anti_escape_chart.h"
#include "resources/icons.h"
#include "ui/colour_dialog.h"
#include "ui/colour_list_view.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/picture_view.h"

namespace orbasel {

namespace {

// Builds the whole window in code and connects it. The constructor sets up a stretching left
// column and a fixed right one, lets the Create methods fill them, then calls FormCreate for the
// picture view and ConnectHandlers for the signals. That order matters, because each stage uses
// widget pointers set by the one before. The small helpers above the class code place controls at
// fixed pixel positions, while layouts manage only the large panels. Nearly all signals reach
// their handlers through On and Guard, so an exception ends in RunGuarded and not in Qt's event
// loop.
constexpr int kRightColumnWidth = 185;
// Room for three buttons: the last one starts at 72 and is 25 high, so it ends at 97, and 8 pixels
// of margin remain.
constexpr int kControlBlockHeight = 105;
// The tool buttons are 33 high with 8 pixels above and below: 8 + 33 + 8 = 49.
constexpr int kToolBarHeight = 49;

// Tahoma where it is installed, else the narrow sans fonts of the same width class.
QFont Tahoma() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed")});
    return font;
}

QFont TahomaFont(int points, bool bold) {
    QFont font = Tahoma();
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// Sized in pixels, so the glyphs keep their proportion to buttons whose geometry is also given in
// pixels. A point size would grow with the screen's resolution setting.
QFont PixelFont(int pixels, bool bold) {
    QFont font = Tahoma();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void MakeBlack(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(pal);
    // A plain child widget does not paint its own background; without this the palette's black
    // would not be filled in.
    w->setAutoFillBackground(true);
}

QWidget* Panel(QWidget* parent, const char* name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    MakeBlack(panel);
    return panel;
}

// A tool panel keeps its geometry while hidden, so the colour list can follow every resize.
QWidget* ToolPanel(QWidget* parent, const char* name, const char* title_name, const QString& title) {
    QWidget* panel = Panel(parent, name);
    QSizePolicy policy = panel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(policy);
    // An explicit hide keeps the panel hidden when its parent is shown. The mouse handlers of the
    // Color Analyzer rely on the same flag when they ask isHidden.
    panel->hide();
    auto* label = new QLabel(title, panel);
    label->setObjectName(QString::fromLatin1(title_name));
    label->setFont(TahomaFont(13, true));
    label->move(8, 8);
    label->adjustSize();
    return panel;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, int x, int y, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->move(x, y);
    // No layout manages these labels, so they have to be sized to their text here; otherwise they
    // would keep Qt's default child size and cut off or cover things.
    label->adjustSize();
    return label;
}

// Right-aligned label whose right edge stays where a left-aligned one of design width would end.
QLabel* RightLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int width, const QFont& font) {
    QLabel* label = Label(parent, name, text, x, y, font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Label has already measured the height, so only the width is replaced. Escapefarbe at x 99
    // with width 70 ends at 169, the same edge as its swatch at 128 with width 41.
    label->setGeometry(x, y, width, label->height());
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, QRect geometry, const QFont& font) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(font);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true);
    return button;
}

ColorSwatch* Swatch(QWidget* parent, const char* name, const QString& hint, TColor color, QRect geometry) {
    auto* swatch = new ColorSwatch(parent);
    swatch->setObjectName(QString::fromLatin1(name));
    swatch->setToolTip(hint);
    swatch->SetColor(color);
    swatch->setGeometry(geometry);
    return swatch;
}

SpinEdit* Spin(QWidget* parent, const char* name, int min, int max, int value, QRect geometry) {
    auto* spin = new SpinEdit(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // The range comes before the value: a Qt spin box clamps setValue to the range in force, which
    // starts as 0 to 99, so in the other order a start value of 128 would come out as 99.
    spin->setRange(min, max);
    spin->setValue(value);
    spin->setGeometry(geometry);
    return spin;
}

}  // namespace

TMainForm::TMainForm(Dialogs& dialogs, Desktop& desktop, QWidget* parent) : QWidget(parent), dialogs_(dialogs), desktop_(desktop) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Orbasel"));
    setWindowIcon(ApplicationIcon());
    setFont(TahomaFont(8, false));
    MakeBlack(this);
    resize(914, 589);

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    pnl_left = Panel(this, "pnl_left");
    pnl_right = Panel(this, "pnl_right");
    pnl_right->setFixedWidth(kRightColumnWidth);
    // The stretch factor gives the left column all the width that the fixed right column leaves.
    columns->addWidget(pnl_left, 1);
    columns->addWidget(pnl_right);

    auto* left = new QVBoxLayout(pnl_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    image_scrollbox = new QScrollArea(pnl_left);
    image_scrollbox->setObjectName(QStringLiteral("image_scrollbox"));
    image_scrollbox->setFrameShape(QFrame::NoFrame);
    image_scrollbox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MakeBlack(image_scrollbox);
    // The viewport is a widget of its own that covers the inside of the scroll area, so it needs
    // the black palette too.
    MakeBlack(image_scrollbox->viewport());
    pnl_tools = Panel(pnl_left, "pnl_tools");
    pnl_tools->setFixedHeight(kToolBarHeight);
    left->addWidget(image_scrollbox, 1);
    left->addWidget(pnl_tools);
    CreateToolBar(pnl_tools);

    auto* right = new QGridLayout(pnl_right);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    pnl_multi = Panel(pnl_right, "pnl_multi");
    right->addWidget(pnl_multi, 0, 0);
    auto* multi = new QGridLayout(pnl_multi);
    multi->setContentsMargins(0, 0, 0, 0);
    CreateColorAnalyzer(pnl_multi);
    CreateColorChanger(pnl_multi);
    CreateAntiLine(pnl_multi);
    CreateAntiEscape(pnl_multi);
    CreateBlackWhite(pnl_multi);
    CreateMisc(pnl_multi);
    // All six panels share one grid cell and lie on top of each other, each filling pnl_multi. A
    // new panel has to be added to this list as well, or the layout will not size it.
    for (QWidget* panel : {pnl_coloranalyzer, pnl_colorchanger, pnl_antiline, pnl_antiescape, pnl_blackwhite, pnl_misc})
        multi->addWidget(panel, 0, 0);
    // This panel is a child of pnl_right and shares the grid cell of pnl_multi itself. Being
    // created later, it is stacked above pnl_multi and covers it when shown.
    CreateMultiply(pnl_right);
    right->addWidget(pnl_multiply, 0, 0);
    pnl_control = Panel(pnl_right, "pnl_control");
    pnl_control->setFixedHeight(kControlBlockHeight);
    right->addWidget(pnl_control, 1, 0);
    // Row 0 takes all spare height, so the control block keeps its fixed height at the bottom.
    right->setRowStretch(0, 1);
    CreateControlBlock(pnl_control);

    PulsTimer = new QTimer(this);
    PulsTimer->setObjectName(QStringLiteral("PulsTimer"));
    // In milliseconds, and not started here: ImageMouseEnter does that. At a CrossPuls step of 1,
    // a sweep from 0 to 255 takes 255 ticks, about 2.5 seconds.
    PulsTimer->setInterval(10);

    // FormCreate needs the scroll area, the tool buttons and the right column; ConnectHandlers
    // needs the views and crosshair lines that FormCreate makes, and PulsTimer. Moving either call
    // up would use pointers that are not set yet.
    FormCreate();
    ConnectHandlers();
    color_form_ = new TColorForm(this);
}

// Members are destroyed before QWidget deletes the child widgets. The picture views therefore
// outlive document_, whose bitmaps they were built on, and must not read those bitmaps while they
// are being destroyed.
TMainForm::~TMainForm() = default;

void TMainForm::CreateControlBlock(QWidget* parent) {
    const QFont bold = TahomaFont(8, true);
    btn_open = Button(parent, "btn_open", QStringLiteral("Bild öffnen"), QRect(8, 8, 169, 25), bold);
    btn_save = Button(parent, "btn_save", QStringLiteral("Bild speichern"), QRect(8, 40, 169, 25), bold);
    // There is nothing to save at first; the PictureReplaced handler in CreatePictureView enables
    // the button.
    btn_save->setEnabled(false);
    btn_exit = Button(parent, "btn_exit", QStringLiteral("Beenden"), QRect(8, 72, 169, 25), bold);
    btn_open->setDefault(true);
}

void TMainForm::CreateToolBar(QWidget* parent) {
    const QFont bold = TahomaFont(8, true);
    struct Tool {
        QPushButton** button;
        const char* name;
        const char* caption;
        const char* hint;
        int left, width;
    };
    // The first entry is the address of the member pointer, so the loop can store the new button
    // in it. Positions are fixed, with 7 pixels between buttons: 8 + 105 + 7 = 120 for the second.
    // A changed width means moving every button to its right.
    const Tool tools[] = {
        {&BtnToolCA, "BtnToolCA", "Color Analyzer", "Zum Überprüfen und markieren der verfügbaren Farben", 8, 105},
        {&BtnToolCC, "BtnToolCC", "Color Changer", "Zum Tauschen und Wechseln von Farben", 120, 105},
        {&BtnToolAL, "BtnToolAL", "Anti Line", "Zum Entfernen von Linien", 232, 97},
        {&BtnToolAE, "BtnToolAE", "Anti Escape",
         "Zum automatischen schließen von kleinen Linienlücken (nicht empfohlen!)", 336, 105},
        {&BtnToolSW, "BtnToolSW", "S/W Maker",
         "Bild umwandeln in 100% S/W.Matrizze (Für Dithering wird PaintShop Pro anstelle empfohlen)", 448, 105},
        {&BtnToolMultiply, "BtnToolMultiply", "Multiplizierer",
         "Eine AntiLine-Matrize mit dem Originalbild multiplizieren (Koloration hat weichere Kanten).", 560, 105},
        {&BtnToolMisc, "BtnToolMisc", "Sonstiges", "Updates und Versionsinformationen", 672, 105},
    };
    for (const Tool& t : tools) {
        *t.button = Button(parent, t.name, QString::fromUtf8(t.caption), QRect(t.left, 8, t.width, 33), bold);
        (*t.button)->setToolTip(QString::fromUtf8(t.hint));
    }
}

void TMainForm::CreateColorAnalyzer(QWidget* parent) {
    pnl_coloranalyzer = ToolPanel(parent, "pnl_coloranalyzer", "TitleColorAnalyzer", QStringLiteral("Color Analyzer"));
    ColorBorderSelect = Swatch(pnl_coloranalyzer, "ColorBorderSelect", QStringLiteral("Markerfarbe am Rand"), clLime,
                               QRect(136, 12, 17, 17));
    ColorMarkSelect = Swatch(pnl_coloranalyzer, "ColorMarkSelect", QStringLiteral("Markerfarbe im Bild"), clRed,
                             QRect(160, 12, 17, 17));

    listbox = new QListView(pnl_coloranalyzer);
    listbox->setObjectName(QStringLiteral("listbox"));
    listbox->setGeometry(8, 40, 169, 200);
    // The view measures one row and takes its height for all, which keeps long colour lists quick.
    // The delegate must therefore give every row the same size.
    listbox->setUniformItemSizes(true);
    listbox->setCursor(Qt::PointingHandCursor);
    listbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont courier(QStringLiteral("Courier"));
    // If Courier is not installed, the hint steers Qt towards another typewriter font.
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(11);
    listbox->setFont(courier);
    QPalette pal = listbox->palette();
    pal.setColor(QPalette::Base, ToQColor(clGray));
    listbox->setPalette(pal);
    // The model works on the same color_list that the census fills. Code that changes the list
    // must tell the model, through Reset, Sync or ItemChanged, or the view shows stale rows.
    // setModel does not take ownership, so the window is given as parent.
    list_model = new ColorListModel(color_list, this);
    listbox->setModel(list_model);
    // setItemDelegate does not take ownership either; the list box as parent deletes it.
    listbox->setItemDelegate(new ColorItemDelegate(listbox));
    // With this policy the right button arrives as an ordinary mouse press, and no context menu
    // event is handled by the list. PopupMenu is opened by listboxMouseDown instead.
    listbox->setContextMenuPolicy(Qt::PreventContextMenu);
    listbox->setEnabled(false);

    pnl_color_bottom = Panel(pnl_coloranalyzer, "pnl_color_bottom");
    pnl_color_bottom->setGeometry(0, 0, kRightColumnWidth, 81);
    const QFont bold = TahomaFont(8, true);
    QLabel* name = Label(pnl_color_bottom, "lbl_farben_name", QStringLiteral("Farbanzahl:"), 8, 6, bold);
    // Placed by the measured width of the caption, so it follows the font in use. With a caption
    // 60 pixels wide at x 8, right() is 67 and the number starts at 72.
    lbl_farben_value = Label(pnl_color_bottom, "lbl_farben_value", QStringLiteral("0"), name->geometry().right() + 5, 6, bold);
    // Later setText calls do not resize the label. The width reserved here keeps a count with
    // several digits from being cut down to the room of the first "0".
    lbl_farben_value->setMinimumWidth(90);
    btn_markentf = Button(pnl_color_bottom, "btn_markentf", QStringLiteral("Markierung entfernen"), QRect(8, 24, 169, 25), bold);
    // Usable only while a marking exists: the two marking handlers enable it, and removing the
    // marking or replacing the picture disables it.
    btn_markentf->setEnabled(false);
    btn_farbtabelle = Button(pnl_color_bottom, "btn_farbtabelle", QStringLiteral("Farbtabelle erstellen"),
                             QRect(8, 52, 169, 25), bold);
    btn_farbtabelle->setEnabled(false);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    Markcolor1 = PopupMenu->addAction(QStringLiteral("Markieren"));
    Markcolor1->setObjectName(QStringLiteral("Markcolor1"));
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    Namengeben1 = PopupMenu->addAction(QStringLiteral("Namen geben..."));
    Namengeben1->setObjectName(QStringLiteral("Namengeben1"));
    Namenzurcksetzen1 = PopupMenu->addAction(QStringLiteral("Namen zurücksetzen"));
    Namenzurcksetzen1->setObjectName(QStringLiteral("Namenzurcksetzen1"));
    PopupMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    Farbinformationen1 = PopupMenu->addAction(QStringLiteral("Farbinformationen..."));
    Farbinformationen1->setObjectName(QStringLiteral("Farbinformationen1"));
}

void TMainForm::CreateColorChanger(QWidget* parent) {
    pnl_colorchanger = ToolPanel(parent, "pnl_colorchanger", "TitleColorChanger", QStringLiteral("Color Changer"));
    const QFont font = TahomaFont(8, false);
    const QFont bold = TahomaFont(8, true);
    Label(pnl_colorchanger, "LblQuellfarbe", QStringLiteral("Quellfarbe"), 32, 56, font);
    // Right-aligned over the right swatch, which ends at 169.
    RightLabel(pnl_colorchanger, "LblZielfarbe", QStringLiteral("Zielfarbe"), 109, 56, 60, font);
    ColorChangerSource = Swatch(pnl_colorchanger, "ColorChangerSource", QStringLiteral("Quellfarbe"), clBlack,
                                QRect(32, 80, 41, 41));
    ColorChangerDest = Swatch(pnl_colorchanger, "ColorChangerDest", QStringLiteral("Zielfarbe"), clBlack,
                              QRect(128, 80, 41, 41));
    BtnColorReplace = Button(pnl_colorchanger, "BtnColorReplace", QStringLiteral("Farbe ersetzen"), QRect(32, 152, 137, 33), bold);
    BtnColorSwap = Button(pnl_colorchanger, "BtnColorSwap", QStringLiteral("Farbe tauschen"), QRect(32, 200, 137, 33), bold);
}

void TMainForm::CreateAntiLine(QWidget* parent) {
    pnl_antiline = ToolPanel(parent, "pnl_antiline", "TitleAntiLine", QStringLiteral("Anti Line"));
    const QFont arrows = PixelFont(23, true);
    struct Direction {
        QPushButton** button;
        const char* name;
        const char* arrow;
        int left, top;
    };
    // The buttons stand in a ring around the colour swatch in the middle cell, and each arrow
    // points inwards at it, so RightDownBtn is at the upper left. Cells are 48 apart: 41 for the
    // button and 7 for the gap.
    const Direction directions[] = {
        {&RightDownBtn, "RightDownBtn", "↘", 24, 48}, {&DownBtn, "DownBtn", "↓", 72, 48},
        {&LeftDownBtn, "LeftDownBtn", "↙", 120, 48},  {&RightBtn, "RightBtn", "→", 24, 96},
        {&LeftBtn, "LeftBtn", "←", 120, 96},          {&RightTopBtn, "RightTopBtn", "↗", 24, 144},
        {&UpBtn, "UpBtn", "↑", 72, 144},              {&LeftUpBtn, "LeftUpBtn", "↖", 120, 144},
    };
    for (const Direction& d : directions)
        *d.button = Button(pnl_antiline, d.name, QString::fromUtf8(d.arrow), QRect(d.left, d.top, 41, 41), arrows);
    ColorAntiLine = Swatch(pnl_antiline, "ColorAntiLine", QString(), clBlack, QRect(72, 96, 41, 41));
    ColorAntiLine->setFont(PixelFont(26, true));
    ColorAntiLine->SetFontColor(Qt::white);

    const QFont auto_font = PixelFont(20, true);
    const QFont desc = PixelFont(17, true);
    AutoBtnA = Button(pnl_antiline, "AutoBtnA", QStringLiteral("AUTO A"), QRect(24, 208, 137, 33), auto_font);
    Label(pnl_antiline, "LblAutoDescA", QStringLiteral("→ ← ↓ ↑"), 32, 248, desc);
    AutoBtnB = Button(pnl_antiline, "AutoBtnB", QStringLiteral("AUTO B"), QRect(24, 280, 137, 33), auto_font);
    Label(pnl_antiline, "LblAutoDescB", QStringLiteral("↘ ↙ ↗ ↖"), 40, 320, desc);
}

void TMainForm::CreateAntiEscape(QWidget* parent) {
    pnl_antiescape = ToolPanel(parent, "pnl_antiescape", "TitleAntiEscape", QStringLiteral("Anti Escape"));
    auto* chart = new QLabel(pnl_antiescape);
    chart->setObjectName(QStringLiteral("ImgAntiEscapeMatrix"));
    chart->setToolTip(QStringLiteral("Verfügbare Matrizzen"));
    chart->setGeometry(20, 56, 145, 107);
    // Keeping the aspect ratio can leave the pixmap smaller than the label in one direction, and
    // centring shares out the rest.
    chart->setAlignment(Qt::AlignCenter);
    // Scaled proportionally, pixel for pixel: the cells must stay sharp.
    const QImage image = AntiEscapeChart();
    chart->setPixmap(QPixmap::fromImage(image.scaled(145, 107, Qt::KeepAspectRatio, Qt::FastTransformation)));

    const QFont font = TahomaFont(8, false);
    Label(pnl_antiescape, "LblLinienfarbe", QStringLiteral("Linienfarbe"), 16, 184, font);
    RightLabel(pnl_antiescape, "LblEscapeFarbe", QStringLiteral("Escapefarbe"), 99, 184, 70, font);
    ColorEscapeLinie = Swatch(pnl_antiescape, "ColorEscapeLinie", QStringLiteral("Linienfarbe"), clBlack, QRect(16, 208, 41, 41));
    ColorEscapeColor = Swatch(pnl_antiescape, "ColorEscapeColor", QStringLiteral("Escapefarbe"), clRed, QRect(128, 208, 41, 41));
    BtnAntiEscapeStart = Button(pnl_antiescape, "BtnAntiEscapeStart", QStringLiteral("Anti Escape"),
                                QRect(16, 272, 153, 41), TahomaFont(8, true));
}

void TMainForm::CreateBlackWhite(QWidget* parent) {
    pnl_blackwhite = ToolPanel(parent, "pnl_blackwhite", "TitleBlackWhite", QStringLiteral("S/W Maker"));
    const QFont font = TahomaFont(8, false);
    Label(pnl_blackwhite, "LblWeissgrenze", QStringLiteral("Weißgrenze (0..255)"), 32, 48, font);
    SWGrenze = Spin(pnl_blackwhite, "SWGrenze", 0, 255, 128, QRect(32, 64, 121, 22));
    MakeSW = Button(pnl_blackwhite, "MakeSW", QStringLiteral("Schwarzweiß machen"), QRect(16, 104, 153, 33), TahomaFont(8, true));
    Label(pnl_blackwhite, "LblWarnDithering", QStringLiteral("Achtung: Kein Dithering!"), 16, 152, font);
}

void TMainForm::CreateMultiply(QWidget* parent) {
    pnl_multiply = ToolPanel(parent, "pnl_multiply", "TitleMultiply", QStringLiteral("Multiplizierer"));
    BtnLetMultiply = Button(pnl_multiply, "BtnLetMultiply", QStringLiteral("Mit Bild multiplizieren"),
                            QRect(24, 72, 145, 33), TahomaFont(8, true));
}

void TMainForm::CreateMisc(QWidget* parent) {
    pnl_misc = ToolPanel(parent, "pnl_misc", "TitleMisc", QStringLiteral("Sonstiges"));
    const QFont font = TahomaFont(8, false);
    const QFont bold = TahomaFont(8, true);
    Label(pnl_misc, "LblVersion", QStringLiteral("Version 1.1.0.0"), 24, 48, font);
    BtnUpdate = Button(pnl_misc, "BtnUpdate", QStringLiteral("Quenlar (Web)"), QRect(24, 72, 145, 33), bold);
    BtnTutorial = Button(pnl_misc, "BtnTutorial", QStringLiteral("Vetrix Tutorial (Web-PDF)"), QRect(24, 112, 145, 33), bold);

    Grp_Config = new QGroupBox(QStringLiteral("Konfiguration"), pnl_misc);
    Grp_Config->setObjectName(QStringLiteral("Grp_Config"));
    Grp_Config->setGeometry(8, 160, 169, 170);
    ProgressPanel = new QCheckBox(QStringLiteral("Fortschrittslaufbalken"), Grp_Config);
    ProgressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    ProgressPanel->setGeometry(8, 24, 155, 20);
    // Set before ConnectHandlers runs, so this first change does not call ProgressPanelClick on a
    // half-built window.
    ProgressPanel->setChecked(true);
    LblActRate = Label(Grp_Config, "LblActRate", QStringLiteral("Aktualisierungsrate"), 8, 52, font);
    ActRate = Spin(Grp_Config, "ActRate", 1, 1000, 10, QRect(8, 68, 121, 22));
    Label(Grp_Config, "LblCrossPuls", QStringLiteral("Fadenkreuzpuls"), 8, 100, font);
    // The value is the step tmr_puls_timer takes per tick. The minimum is 1 because a step of 0
    // would leave the crosshair at one colour.
    CrossPuls = Spin(Grp_Config, "CrossPuls", 1, 255, 1, QRect(8, 116, 121, 22));
}

void TMainForm::CreatePictureView() {
    img_frame = new PictureView(document_.Frame());
    img_frame->setObjectName(QStringLiteral("img_frame"));
    // The scroll area becomes parent and owner of img_frame, which is created without a parent for
    // that reason.
    image_scrollbox->setWidget(img_frame);
    img_frame->move(0, 0);

    // As a child of the frame view, the picture scrolls with it and covers all but its border.
    img_work = new PictureView(document_.Picture(), img_frame);
    img_work->setObjectName(QStringLiteral("img_work"));

    // A child of the picture view, so it is drawn over the picture. It starts with no width and
    // gets one when a picture is loaded.
    shp_progress = new ProgressShape(img_work);
    shp_progress->setObjectName(QStringLiteral("shp_progress"));
    shp_progress->SetColours(clRed, clMaroon);
    shp_progress->setGeometry(0, 0, 0, 5);
    shp_progress->hide();

    for (QWidget** line : {&pnl_cross_hor, &pnl_cross_ver}) {
        *line = new QWidget(img_work);
        // Each line is filled through its palette, because tmr_puls_timer later changes the colour
        // by setting the same Window role.
        QPalette pal = (*line)->palette();
        pal.setColor(QPalette::Window, Qt::red);
        (*line)->setPalette(pal);
        (*line)->setAutoFillBackground(true);
        (*line)->setCursor(Qt::BlankCursor);
        (*line)->hide();
    }
    pnl_cross_hor->setObjectName(QStringLiteral("pnl_cross_hor"));
    pnl_cross_ver->setObjectName(QStringLiteral("pnl_cross_ver"));

    // Runs when the document gets another picture. Whatever belonged to the old one is dropped
    // here: the marking can no longer be removed and the colour list is emptied. The list is
    // cleared before the model is reset, so the model finds it empty.
    connect(&document_, &PictureDocument::PictureReplaced, this, [this] {
        img_work->BufferChanged();
        shp_progress->resize(document_.ShownWidth() + 2, shp_progress->height());
        btn_save->setEnabled(true);
        btn_markentf->setEnabled(false);
        color_list.Clear();
        list_model->Reset();
    });
    // An edit of the same picture only informs the view. The colour list stays until AnalyzeColors
    // finds the document's colours changed.
    connect(&document_, &PictureDocument::PictureChanged, img_work, &PictureView::BufferChanged);
    connect(&document_, &PictureDocument::FrameChanged, img_frame, &PictureView::BufferChanged);
}

// The last tool button ends at 672 + 105 = 777; with 185 for the right column and 8 to spare, the
// minimum width is 970. This also widens the window beyond the 914 requested in the constructor.
void TMainForm::FormCreate() {
    CreatePictureView();
    // Leaves two pixels of img_frame visible at the left and top. The offset of 2 in
    // ConnectHandlers must change along with it.
    img_work->move(2, 2);
    // The narrowest window that still shows the whole tool bar beside the right column.
    setMinimumWidth(BtnToolMisc->x() + BtnToolMisc->width() + pnl_right->width() + 8);
    setMinimumHeight(175);
}

// Handlers called by Qt signals must not let exceptions escape, as Qt does not support throwing
// through its event delivery. A new connection should go through here, directly or by way of On.
void TMainForm::Guard(const std::function<void()>& handler) { RunGuarded(dialogs_, this, handler); }

template <class Sender, class Signal, class Handler>
void TMainForm::On(Sender* sender, Signal signal, Handler handler) {
    // The generic parameters swallow whatever the signal sends, such as the bool of clicked, so
    // one form serves buttons, actions and the timer. The handler is copied into the connection,
    // which ends with the window because this is the context object.
    connect(sender, signal, this, [this, handler](auto&&...) { Guard(handler); });
}

void TMainForm::ConnectHandlers() {
    On(btn_open, &QPushButton::clicked, [this] { btn_open_click(); });
    On(btn_save, &QPushButton::clicked, [this] { btn_save_click(); });
    On(btn_exit, &QPushButton::clicked, [this] { btn_exit_click(); });
    for (QPushButton* tool : {BtnToolCA, BtnToolCC, BtnToolAL, BtnToolAE, BtnToolSW, BtnToolMultiply, BtnToolMisc})
        On(tool, &QPushButton::clicked, [this, tool] { ToolsClick(tool); });

    // Esc closes the window whichever control has the keyboard.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { Guard([this] { btn_exit_click(); }); });

    On(btn_markentf, &QPushButton::clicked, [this] { btn_markentf_click(); });
    On(btn_farbtabelle, &QPushButton::clicked, [this] { btn_farbtabelle_click(); });
    // The filter sits on the viewport because in a scroll area the mouse events go there and not
    // to the list view itself.
    listbox->viewport()->installEventFilter(this);
    // aboutToShow comes before the menu is visible, so the entries are already enabled or greyed
    // for the current row when it opens.
    On(PopupMenu, &QMenu::aboutToShow, [this] { PopupMenuPopup(); });
    On(Markcolor1, &QAction::triggered, [this] { Markcolor1Click(); });
    On(Namengeben1, &QAction::triggered, [this] { Namengeben1Click(); });
    On(Namenzurcksetzen1, &QAction::triggered, [this] { Namenzurcksetzen1Click(); });
    On(Farbinformationen1, &QAction::triggered, [this] { Farbinformationen1Click(); });

    On(BtnColorReplace, &QPushButton::clicked, [this] { BtnColorReplaceClick(); });
    On(BtnColorSwap, &QPushButton::clicked, [this] { BtnColorSwapClick(); });
    for (QPushButton* b : {RightDownBtn, DownBtn, LeftDownBtn, RightBtn, LeftBtn, RightTopBtn, UpBtn, LeftUpBtn})
        On(b, &QPushButton::clicked, [this, b] { AntiLinesClicks(b); });
    // Both buttons share one handler. False stands for AUTO A, labelled with the four straight
    // arrows, true for AUTO B, labelled with the diagonal ones.
    On(AutoBtnA, &QPushButton::clicked, [this] { AutoBtnClick(false); });
    On(AutoBtnB, &QPushButton::clicked, [this] { AutoBtnClick(true); });
    On(BtnAntiEscapeStart, &QPushButton::clicked, [this] { BtnAntiEscapeStartClick(); });
    On(MakeSW, &QPushButton::clicked, [this] { MakeSWClick(); });
    On(BtnLetMultiply, &QPushButton::clicked, [this] { BtnLetMultiplyClick(); });
    On(BtnUpdate, &QPushButton::clicked, [this] { BtnUpdateClick(); });
    On(BtnTutorial, &QPushButton::clicked, [this] { BtnTutorialClick(); });
    On(ProgressPanel, &QCheckBox::toggled, [this] { ProgressPanelClick(); });
    On(PulsTimer, &QTimer::timeout, [this] { tmr_puls_timer(); });

    for (ColorSwatch* s : {ColorBorderSelect, ColorMarkSelect, ColorChangerSource, ColorChangerDest, ColorAntiLine,
                           ColorEscapeLinie, ColorEscapeColor})
        On(s, &ColorSwatch::Clicked, [this, s] { ColorSelect(s); });

    // The lines cross at the pointer, so mouse events often land on them and not on the picture.
    // Tracking makes them receive moves without a pressed button, and the filter lets the window
    // see those events.
    for (QWidget* line : {pnl_cross_hor, pnl_cross_ver}) {
        line->setMouseTracking(true);
        line->installEventFilter(this);
    }
    for (PictureView* view : {img_frame, img_work}) {
        // The frame reports positions in its own pixels; the picture lies two pixels in.
        const int offset = view == img_frame ? 2 : 0;
        connect(view, &PictureView::MouseDown, this,
                [this, view](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                    if (view == img_frame) return;  // a click on the border marks nothing
                    Guard([this, x, y] { ImageMouseDown(x, y); });
                });
        connect(view, &PictureView::MouseMove, this, [this, offset](Qt::KeyboardModifiers, int x, int y) {
            // x and y are copies inside this closure, and mutable lets the code below shift and
            // clamp them.
            Guard([this, x, y, offset]() mutable {
                // Over the border the crosshair stays on the nearest picture pixel.
                const TBitmap32& picture = document_.Picture();
                // Without a picture the upper bound would be 0 - 1 = -1, below the lower bound of
                // 0, and std::clamp is undefined for such a range.
                if (offset != 0 && picture.Empty()) return;
                if (offset != 0) {
                    // For a picture 100 pixels wide, frame position 1 becomes -1 and is clamped to
                    // 0, and 103 becomes 101 and is clamped to 99.
                    x = std::clamp(x - offset, 0, picture.Width() - 1);
                    y = std::clamp(y - offset, 0, picture.Height() - 1);
                }
                ImageMouseMove(x, y);
            });
        });
        // Connected for both views, so the crosshair also appears when the pointer comes in over
        // the border. Going on from there into the picture calls it again, which merely restarts
        // the timer and shows lines already shown.
        connect(view, &PictureView::MouseEnter, this, [this] { Guard([this] { ImageMouseEnter(); }); });
        // Leaving the picture for its border is still inside the picture area.
        if (view == img_frame)
            connect(view, &PictureView::MouseLeave, this, [this] { Guard([this] { ImageMouseLeave(); }); });
    }
}

}  // namespace orbasel
