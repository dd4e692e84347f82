/*
 * Turns a command line into a checked plan and then runs the plan's picture operations over one
 * file, or over many files in parallel. Parsing looks each option up in a table, checks its
 * arguments and binds them into a callable, so a bad value is reported before a picture is loaded.
 * A run loads a picture, lets the callables change it in place in the order given, and saves it; a
 * context passed along carries the outputs, the reporter and the closures that one operation
 * leaves for a later one. Many files are handed out to threads through an atomic counter, with one
 * locked reporter between them.
 */
#include "batch/batch.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "batch/messages.h"
#include "export/colour_table.h"
#include "fileio/atomic_file.h"
#include "passes/colour_list.h"
#include "passes/directions.h"
#include "passes/flatten.h"
#include "passes/passes.h"
#include "picture/formats.h"
#include "picture/picture_file.h"

namespace orbasel {

namespace {

namespace fs = std::filesystem;

// RunBatch catches this type around Parse and answers with the usage text and code 2. A failure
// while pictures are processed arrives as another exception type and gives code 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Progress on a terminal line: "name: 42%".
class ProgressFrame final : public PassFrame {
public:
    // A null err makes the frame silent: every place that writes tests it first, so a step can
    // hand a frame to its pass whether or not progress is shown.
    ProgressFrame(std::ostream* err, std::string name, int rows)
        : PassFrame(kNever), err_(err), name_(std::move(name)), rows_(rows) {}
    ~ProgressFrame() override {
        // shown_ is still -1 when neither a row nor a pass was reported, and then no closing line
        // is written. The escape sequence clears what is left of a longer line underneath.
        if (err_ != nullptr && shown_ >= 0) *err_ << "\r" << name_ << ": fertig\x1b[K\n" << std::flush;
    }
    // The product is taken in 64 bits so that a large row number cannot overflow an int. Row 150
    // of 600 gives 15000 / 600 = 25; a picture without rows gives 0 instead of a division by zero.
    void RowStep(int y) override { Show(rows_ > 0 ? static_cast<int>(100LL * y / rows_) : 0); }
    void PassDone() override {
        ++passes_;
        if (err_ != nullptr) *err_ << "\r" << name_ << ": Durchgang " << passes_ << "\x1b[K" << std::flush;
        // With 0 counted as already shown, the first rows of the next pass leave the pass number
        // standing until 1% is reached.
        shown_ = 0;
    }

private:
    void Show(int percent) {
        // Writes only when the whole percentage changes, so a pass over 5000 rows costs about a
        // hundred flushed writes and not 5000.
        if (err_ == nullptr || percent == shown_) return;
        shown_ = percent;
        *err_ << "\r" << name_ << ": " << percent << "%" << std::flush;
    }
    // Static, so that it already exists when it is handed to the base class, which is constructed
    // before this object's own members.
    static constexpr bool kNever = false;
    std::ostream* err_;
    std::string name_;
    int rows_;
    int shown_ = -1;
    int passes_ = 0;
};

// Where messages and the run's progress line go. Workers share it, so it is locked; a message
// first clears the progress line and the line comes back after it.
class Reporter {
public:
    Reporter(std::ostream& err, bool progress) : err_(err), progress_(progress) {}

    void Message(const std::string& text) {
        const std::lock_guard lock(mutex_);
        ClearLine();
        err_ << "orbasel-batch: " << text << "\n";
        DrawLine();
    }
    // The chapter's line: files done, the file last started.
    void Begin(std::size_t total) {
        const std::lock_guard lock(mutex_);
        total_ = total;
    }
    void Started(const std::string& file) {
        const std::lock_guard lock(mutex_);
        current_ = file;
        DrawLine();
    }
    void Finished() {
        const std::lock_guard lock(mutex_);
        ++done_;
        DrawLine();
    }
    void End() {
        const std::lock_guard lock(mutex_);
        ClearLine();
        // RunChapter still sends its summary through Message after this; with the total at zero,
        // DrawLine does not bring the progress line back below it.
        total_ = 0;
    }

private:
    // ClearLine and DrawLine expect the caller to hold mutex_. They must not lock it themselves,
    // because a std::mutex cannot be locked twice by the same thread.
    void ClearLine() {
        if (shown_) err_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }
    void DrawLine() {
        // The total is zero until Begin is called. The single form never calls it, so there a
        // message is printed without a progress line around it.
        if (!progress_ || total_ == 0) return;
        err_ << "\r" << done_ << " von " << total_ << " Dateien fertig";
        // Once the last file is done there is no current one to name; the erase sequence below
        // then removes the rest of the longer line.
        if (done_ < total_) err_ << ", jetzt " << current_;
        err_ << "\x1b[K" << std::flush;
        shown_ = true;
    }

    std::mutex mutex_;
    std::ostream& err_;
    bool progress_;
    bool shown_ = false;
    std::size_t total_ = 0, done_ = 0;
    std::string current_;
};

// What a step sees of the run besides the picture.
struct StepContext {
    // Refers to a string in Plan::inputs, so the plan must outlive the context.
    const std::string& input;  // the picture's file, as given
    std::ostream* progress;    // the step's own progress line, or none
    std::ostream& out;
    Reporter& report;
    // FlattenStep fills this and ClosuresStep reads it later in the same run, so a context must
    // serve one picture only; sharing one between workers would mix their lists.
    std::vector<Closure> closures = {};  // of the last --flatten
};

using Step = std::function<void(TBitmap32&, StepContext&)>;

// What an argument must be; each is checked while the command line is read.
enum class ArgKind {
    None,       // no argument in this place
    Threshold,  // 0..255
    Colour,     // #RRGGBB or RRGGBB
    Direction,  // a name of kAntiLineDirections, or an AUTO cycle
    GapWidth,   // 1..32
    Picture,    // a file that exists
    Target,     // a file to write; - is standard output
};

struct ArgSpec {
    std::string_view name;  // in the usage text
    // Steps with fewer than two arguments leave the remaining entries at this default, and readers
    // of the table take None as the end of the list.
    ArgKind kind = ArgKind::None;
    std::string_view noun = {};  // in messages, when it differs from the name

    // For --sw the usage text shows "T" while a message says "Weißgrenze fehlt"; --replace gives
    // no noun, so its messages say "QUELLE".
    std::string What() const { return std::string(noun.empty() ? name : noun); }
};

struct AutoCycle {
    std::string_view name;
    AntiLineAuto mode;
    const char* caption;
};
constexpr AutoCycle kAutoCycles[] = {{"auto-a", AntiLineAuto::A, "AUTO A"}, {"auto-b", AntiLineAuto::B, "AUTO B"}};

// The result points into a static table, so it stays valid when it is kept in an Arg and captured
// by a step. Null means that the name is not a cycle.
const AutoCycle* FindAutoCycle(std::string_view name) {
    for (const AutoCycle& cycle : kAutoCycles)
        if (cycle.name == name) return &cycle;
    return nullptr;
}

// One argument as read and checked.
struct Arg {
    // Kept for every kind of argument. ReadArg sets just the other fields that belong to the kind,
    // and the rest keep their defaults.
    std::string text;
    TColor colour{};
    int number = 0;
    const AntiLineDirectionInfo* direction = nullptr;
    const AutoCycle* cycle = nullptr;
};

using StepArgs = std::array<Arg, 2>;

// The makers run while the command line is parsed and copy what they need, because the StepArgs
// they get is a local variable of ReadStep. The callable they return runs once per picture, on
// several threads at once in the chapter form, so it must not keep changing state between
// pictures; the second picture of MultiplyStep is the one guarded exception.
Step BlackWhiteStep(const StepArgs& a) {
    const int threshold = a[0].number;
    return [threshold](TBitmap32& p, StepContext& c) {
        ProgressFrame frame(c.progress, "S/W Maker", p.Height());
        MakeBlackWhite(p, threshold, frame);
    };
}

Step ReplaceStep(const StepArgs& a) {
    const TColor32 s = WinColorToColor32(a[0].colour), d = WinColorToColor32(a[1].colour);
    return [=](TBitmap32& p, StepContext& c) {
        ProgressFrame frame(c.progress, "Farbe ersetzen", p.Height());
        ReplaceColor(p, s, d, frame);
    };
}

Step SwapStep(const StepArgs& a) {
    const TColor32 s = WinColorToColor32(a[0].colour), d = WinColorToColor32(a[1].colour);
    return [=](TBitmap32& p, StepContext& c) {
        ProgressFrame frame(c.progress, "Farbe tauschen", p.Height());
        SwapColors(p, s, d, frame);
    };
}

Step AntiLineStep(const StepArgs& a) {
    const TColor32 line = WinColorToColor32(a[1].colour);
    if (const AutoCycle* cycle = a[0].cycle) {
        return [=](TBitmap32& p, StepContext& c) {
            ProgressFrame frame(c.progress, cycle->caption, p.Height());
            RunAntiLineAuto(p, cycle->mode, line, frame);
        };
    }
    // Not null here: ReadArg refuses a word that names neither a direction nor a cycle, and the
    // cycle case has already returned.
    const AntiLineDirectionInfo* d = a[0].direction;
    return [=](TBitmap32& p, StepContext& c) {
        ProgressFrame frame(c.progress, "Anti Line " + std::string(d->name), p.Height());
        AntiLinePass(p, d->dx, d->dy, line, frame);
    };
}

Step AntiEscapeStep(const StepArgs& a) {
    const TColor32 line = WinColorToColor32(a[0].colour), escape = WinColorToColor32(a[1].colour);
    return [=](TBitmap32& p, StepContext& c) {
        ProgressFrame frame(c.progress, "Anti Escape", p.Height());
        AntiEscape(p, line, escape, frame);
    };
}

// The second picture is the same for every file of a chapter: it is read once, by the first worker
// that needs it, and a failed read fails every file alike.
struct SecondPicture {
    // Guards both fields below. After the call_once on this flag has returned, picture and error
    // are only read, so the workers need no further lock.
    std::once_flag read;
    TBitmap32 picture;
    std::exception_ptr error;
};

Step MultiplyStep(const StepArgs& a) {
    const std::string file = a[0].text;
    // Held through a shared_ptr because std::function must be able to copy its callable and a
    // once_flag cannot be copied. Copies of this step share one picture, while a second --multiply
    // gets its own.
    const auto shared = std::make_shared<SecondPicture>();
    return [=](TBitmap32& p, StepContext& c) {
        std::call_once(shared->read, [&] {
            try {
                batch::LoadPicture(shared->picture, file);
            } catch (...) {
                // The exception is stored and not let out, because call_once treats a call that
                // throws as not done, and the next worker would read the file again.
                shared->error = std::current_exception();
            }
        });
        if (shared->error) std::rethrow_exception(shared->error);
        const TBitmap32& second = shared->picture;
        if (second.Width() != p.Width() || second.Height() != p.Height())
            c.report.Message(c.input + ": Warnung! Die Bilder sind unterschiedlich groß. Das Ergebnis könnte unerwünscht sein.");
        // The pass covers the overlap, so progress is measured against the smaller height: 400 and
        // 300 rows count as 300.
        ProgressFrame frame(c.progress, "Multiplizierer", std::min(p.Height(), second.Height()));
        MultiplyPictures(p, second, frame);
    };
}

Step MarkStep(const StepArgs& a) {
    const TColor colour = a[0].colour;
    const TColor32 marker = WinColorToColor32(a[1].colour);
    return [=](TBitmap32& p, StepContext& c) {
        ProgressFrame frame(c.progress, "Markieren", p.Height());
        // Each pixel reads only its own reference pixel, so the picture can be its own reference;
        // without a frame buffer the border ticks are dropped.
        TBitmap32 no_ticks;
        MarkColor(p, no_ticks, p, colour, marker, WinColorToColor32(clLime), frame);
    };
}

// A step's text file: "-" is standard output; a file is replaced whole or not at all.
void WriteText(const std::string& file, const std::string& text, std::ostream& out) {
    if (file == "-") {
        // Flushed before the stream is tested, so that an error held back by buffering is noticed
        // here and not after success has been returned.
        out << text << std::flush;
        if (!out) throw batch::Failure("Standardausgabe", "Schreiben fehlgeschlagen");
        return;
    }
    try {
        AtomicFile target(file);
        target.Write(text);
        target.Commit();
    } catch (const std::exception& e) {
        // As a Failure this passes through RunOne unchanged and names the text file. Any other
        // exception type would be reported there against the input picture.
        throw batch::Failure(file, batch::WriteReason(file, e));
    }
}

Step ColourTableStep(const StepArgs& a) {
    const std::string file = a[0].text;
    return [=](TBitmap32& p, StepContext& c) {
        ColorList list;
        {
            // The inner block ends the frame before the table is written, so its closing line
            // comes out ahead of text that may go to the same terminal.
            ProgressFrame frame(c.progress, "Farbtabelle", p.Height());
            AnalyzeColors(p, list, frame);
        }
        WriteText(file, ColourTableText(c.input, list), c.out);
    };
}

Step FlattenStep(const StepArgs& a) {
    const TColor32 line = WinColorToColor32(a[0].colour);
    const int gap = a[1].number;
    return [=](TBitmap32& p, StepContext& c) {
        ProgressFrame frame(c.progress, "Flächen füllen", p.Height());
        FlattenRegions(p, line, gap, frame, &c.closures);
    };
}

// One line per closure: x0, y0, x1, y1, width, separated by tabs.
Step ClosuresStep(const StepArgs& a) {
    const std::string file = a[0].text;
    return [=](TBitmap32&, StepContext& c) {
        std::string text;
        // Fields 3, 4, 3, 9 and 5 become "3 4 3 9 5" with tabs between them. With no closures the
        // text is empty, and the target is still written.
        for (const Closure& k : c.closures)
            text += std::to_string(k.x0) + "\t" + std::to_string(k.y0) + "\t" + std::to_string(k.x1) + "\t" +
                    std::to_string(k.y1) + "\t" + std::to_string(k.width) + "\n";
        WriteText(file, text, c.out);
    };
}

// Both ReadStep and Usage walk this table, so a new row is enough for an ordinary step. A step
// that writes a file needs more: Parse refuses --colour-table and --closures by name in the
// chapter form, and CheckTargets relies on that. StepArgs has to stay as long as args.
struct StepSpec {
    std::string_view option;
    std::array<ArgSpec, 2> args;
    std::string_view help;  // a "\n" goes on under the start of the help
    // A plain function pointer, which lets the table be constexpr; the std::function is made when
    // the step is read.
    Step (*make)(const StepArgs&);
};

// The steps in the order of the usage text.
constexpr StepSpec kSteps[] = {
    {"--sw",
     {{{"T", ArgKind::Threshold, "Weißgrenze"}}},
     "S/W Maker mit Weißgrenze T (0..255); schreibt Schwarz\n"
     "00000000 und Weiß 00FFFFFF, beide mit Alpha 0",
     BlackWhiteStep},
    {"--replace", {{{"QUELLE", ArgKind::Colour}, {"ZIEL", ArgKind::Colour}}}, "Farbe ersetzen", ReplaceStep},
    {"--swap", {{{"QUELLE", ArgKind::Colour}, {"ZIEL", ArgKind::Colour}}}, "Farben tauschen", SwapStep},
    // The names of kAntiLineDirections, in the order of the AUTO cycles; the tests hold them to the table.
    {"--anti-line",
     {{{"RICHTUNG", ArgKind::Direction}, {"LINIE", ArgKind::Colour}}},
     "Anti Line; RICHTUNG: right left down up down-right down-left\n"
     "up-right up-left (nach dem Pfeil der Schaltfläche), auto-a, auto-b",
     AntiLineStep},
    {"--anti-escape", {{{"LINIE", ArgKind::Colour}, {"ESCAPE", ArgKind::Colour}}}, "Anti Escape", AntiEscapeStep},
    {"--multiply",
     {{{"DATEI", ArgKind::Picture}}},
     "mit einem zweiten Bild multiplizieren (bei anderer\n"
     "Größe nur die Überdeckung, mit Warnung)",
     MultiplyStep},
    {"--mark",
     {{{"FARBE", ArgKind::Colour}, {"MARKER", ArgKind::Colour}}},
     "markierte Ansicht der Farbe (Markerfarbe MARKER);\n"
     "ohne die Randmarken des Fensters",
     MarkStep},
    {"--colour-table",
     {{{"DATEI", ArgKind::Target}}},
     "Farbtabelle des Bildes in diesem Schritt schreiben\n"
     "(- = Standardausgabe); nicht mit --output-dir",
     ColourTableStep},
    {"--flatten",
     {{{"LINIE", ArgKind::Colour}, {"LÜCKE", ArgKind::GapWidth, "Lückenbreite"}}},
     "Flächen füllen: jede Fläche zwischen den Linien eigene\n"
     "Farbe, Lücken bis LÜCKE (1..32) Bildpunkte geschlossen",
     FlattenStep},
    {"--closures",
     {{{"DATEI", ArgKind::Target}}},
     "die Schließungen des letzten --flatten schreiben, je\n"
     "Zeile x0 y0 x1 y1 Breite (- = Standardausgabe)",
     ClosuresStep},
};

// Filled by Parse and only read afterwards, which is why the workers can share it without a lock.
// chapter decides whether output or output_dir holds the target. If help is set, Parse has
// returned early and the other fields may be incomplete.
struct Plan {
    std::vector<std::string> inputs;  // one in the single form
    std::string output;               // the single form's
    std::string output_dir;           // the chapter form's
    int jobs = 0;                     // 0: every core
    std::vector<Step> steps;
    std::vector<std::pair<std::string, std::string>> tables;  // option and file of the steps that write, but -
    std::vector<std::string> seconds;  // of --multiply
    bool chapter = false;
    bool flattened = false;  // a --flatten came before
    bool quiet = false;
    bool help = false;
};

// Options that may stand anywhere on the command line.
struct Flag {
    std::string_view option, alias;
    bool Plan::*field;
    std::string_view help;
};
constexpr Flag kFlags[] = {
    {"--quiet", "-q", &Plan::quiet, "keine Fortschrittsanzeige"},
    {"--help", "-h", &Plan::help, "diese Hilfe"},
};

// Options with a value, anywhere on the command line.
struct Setting {
    std::string_view option, value;
    std::string_view help;
};
constexpr Setting kOutputDir{"--output-dir", "ORDNER", "jede DATEI nach ORDNER/NAME.bmp (Kapitel)"};
constexpr Setting kJobs{"--jobs", "N", "höchstens N Bilder zugleich (Vorgabe: jeder Kern eines)"};
// Used for the usage text alone. Parse compares with the two constants by name, so another entry
// here also needs a branch there.
constexpr Setting kSettings[] = {kOutputDir, kJobs};

std::string UsageHead() {
    return "Aufruf: orbasel-batch [--quiet] EINGABE [SCHRITT ...] AUSGABE\n"
           "       orbasel-batch [--quiet] [--jobs N] [SCHRITT ...] --output-dir ORDNER DATEI ...\n"
           "Liest EINGABE (" +
           PictureExtensionList() +
           "), wendet die Schritte der Reihe nach an\n"
           "und schreibt AUSGABE als 32-Bit-BMP. Mit --output-dir laufen dieselben Schritte\n"
           "über jede DATEI, auf allen Kernen; jedes Ergebnis kommt unter seinem Namen mit\n"
           ".bmp nach ORDNER. Eine fehlerhafte Datei hält die anderen nicht auf.\n"
           "Metadateien (emf, wmf) werden mit 96 dpi gelesen, Symbole (ico) wie für einen\n"
           "Bildschirm mit 32 Bit Farbtiefe.\n"
           "\n"
           "Farben als #RRGGBB oder RRGGBB, immer deckend (Alpha FF). Ein Bildpunkt gleicht\n"
           "einer Farbe nur mit allen 32 Bit, Alpha eingeschlossen: nach --sw haben Schwarz\n"
           "und Weiß Alpha 0, daher ändert --sw 128 --replace '#000000' '#FF0000' nichts.\n"
           "Ein # ohne Anführungszeichen beginnt in der Shell einen Kommentar, zum Beispiel:\n"
           "  orbasel-batch farbig.bmp --anti-line auto-a '#000000' --multiply linien.bmp neu.bmp\n"
           "  orbasel-batch --replace '#FF0000' FFFFFF --output-dir fertig seiten/*.bmp\n"
           "\n"
           "Schritte:\n";
}
constexpr std::string_view kUsageFoot = "Rückgabewert: 0 Erfolg, 1 Datei- oder Verarbeitungsfehler, 2 Aufruffehler.\n";

// "  OPTION ARGS", then the help from a fixed column.
void AppendUsageLine(std::string& usage, std::string_view left, std::string_view help) {
    constexpr std::size_t kHelpColumn = 29;
    std::string line = "  ";
    line += left;
    // Adds at least one space, even when the left part reaches the column. "--anti-escape LINIE
    // ESCAPE" with its indent is 28 characters, so one space takes it to 29; "--replace QUELLE
    // ZIEL" is 23 and gets six.
    line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
    for (const char c : help) {
        line += c;
        if (c == '\n') line.append(kHelpColumn, ' ');
    }
    usage += line;
    usage += '\n';
}

std::string Usage() {
    std::string usage = UsageHead();
    for (const StepSpec& step : kSteps) {
        std::string left(step.option);
        for (const ArgSpec& arg : step.args) {
            if (arg.kind == ArgKind::None) break;
            left += ' ';
            left += arg.name;
        }
        AppendUsageLine(usage, left, step.help);
    }
    usage += '\n';
    for (const Setting& s : kSettings) AppendUsageLine(usage, std::string(s.option) + " " + std::string(s.value), s.help);
    for (const Flag& flag : kFlags) AppendUsageLine(usage, flag.option, flag.help);
    usage += '\n';
    usage += kUsageFoot;
    return usage;
}

bool ReadColour(const std::string& text, TColor& colour) {
    // "FF0000" is passed on as "#FF0000". A text such as "#FF000" also has six characters, but it
    // already starts with the sign and goes on unchanged.
    if (text.size() == 6 && text[0] != '#') return ParseHexColor("#" + text, colour);
    return ParseHexColor(text, colour);
}

// The whole text as an int, or nothing when any of it is not part of the number.
std::optional<int> ReadWholeNumber(const std::string& text) {
    std::size_t used = 0;
    int number = 0;
    try {
        // Throws both when there is no number at the start and when it does not fit an int; either
        // way the caller gets nothing. "12x" reads as 12 with two characters used out of three and
        // is refused below. Leading blanks and a sign count as used.
        number = std::stoi(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size()) return std::nullopt;
    return number;
}

Arg ReadArg(const std::string& option, const ArgSpec& spec, const std::string& text) {
    Arg arg;
    arg.text = text;
    switch (spec.kind) {
        case ArgKind::Threshold:
        case ArgKind::GapWidth: {
            const bool gap = spec.kind == ArgKind::GapWidth;
            // Both number kinds share this branch and differ only in their limits: --sw 255 passes
            // and --sw 256 is refused.
            const int low = gap ? kFlattenGapMin : 0;
            const int high = gap ? kFlattenGapMax : 255;
            const std::optional<int> number = ReadWholeNumber(text);
            if (!number || *number < low || *number > high)
                throw UsageError(option + ": " + spec.What() + " \"" + text + "\" liegt nicht in " +
                                 std::to_string(low) + ".." + std::to_string(high));
            arg.number = *number;
            break;
        }
        case ArgKind::Colour:
            if (!ReadColour(text, arg.colour))
                throw UsageError(option + ": Farbe \"" + text + "\" ist nicht in der Form #RRGGBB");
            break;
        case ArgKind::Direction:
            arg.direction = FindAntiLineDirection(text);
            arg.cycle = FindAutoCycle(text);
            if (arg.direction == nullptr && arg.cycle == nullptr)
                throw UsageError(option + ": unbekannte Richtung \"" + text + "\"");
            break;
        case ArgKind::Picture: {
            // Only existence and file type are checked here; the contents are read when
            // MultiplyStep first runs. stat follows symbolic links, so a link to a regular file
            // passes.
            struct stat st {};
            if (stat(text.c_str(), &st) != 0) throw UsageError(option + ": " + text + ": " + batch::ErrnoReason(errno, text));
            if (S_ISDIR(st.st_mode)) throw UsageError(option + ": " + text + ": Ist ein Ordner");
            if (!S_ISREG(st.st_mode)) throw UsageError(option + ": " + text + ": Keine gewöhnliche Datei");
            break;
        }
        case ArgKind::Target:
            if (text.empty()) throw UsageError(option + ": leerer Dateiname");
            break;
        case ArgKind::None:
            break;
    }
    return arg;
}

// Reads the step whose option is words[i - 1]; i ends after its arguments.
void ReadStep(const std::vector<std::string>& words, std::size_t& i, Plan& plan) {
    const std::string& option = words[i - 1];
    const auto step = std::find_if(std::begin(kSteps), std::end(kSteps),
                                   [&](const StepSpec& s) { return option == s.option; });
    if (step == std::end(kSteps)) throw UsageError("unbekannter Schritt \"" + option + "\"");
    if (option == "--closures" && !plan.flattened) throw UsageError("--closures steht nur nach einem --flatten");
    // Set while the words are read from left to right, so --closures passes after a --flatten and
    // is refused before one.
    if (option == "--flatten") plan.flattened = true;
    StepArgs step_args;
    for (std::size_t k = 0; k < step->args.size() && step->args[k].kind != ArgKind::None; ++k) {
        const ArgSpec& spec = step->args[k];
        // A word starting with "--" is taken as the next option, so a forgotten argument is
        // reported and does not swallow that option. A file whose name begins that way can be
        // given as "./--name"; a single "-" is not affected.
        if (i >= words.size() || words[i].starts_with("--")) throw UsageError(option + ": " + spec.What() + " fehlt");
        step_args[k] = ReadArg(option, spec, words[i++]);
        // Remembered for CheckTargets. Standard output is left out because it has no path to
        // compare.
        if (spec.kind == ArgKind::Target && step_args[k].text != "-") plan.tables.push_back({option, step_args[k].text});
        if (spec.kind == ArgKind::Picture) plan.seconds.push_back(step_args[k].text);
    }
    plan.steps.push_back(step->make(step_args));
}

// Where a file's content would go: symbolic links followed, "." and ".." gone. A file that does
// not exist yet is its real folder and its name.
std::string RealPath(std::string path) {
    // realpath fails for a file that does not exist yet. A link to such a file is then followed by
    // hand, one hop per round; otherwise the folder is resolved and the name put back. With "out"
    // linked to "/data/x", a new "out/a.bmp" becomes "/data/x/a.bmp". The limit ends a circle of
    // links.
    for (int hops = 0; hops < 40; ++hops) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string result(real);
            // realpath allocates the result with malloc when it is given no buffer, so it has to
            // be released with free.
            std::free(real);
            return result;
        }
        const fs::path p(path);
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(p, ec))) {
            const fs::path target = fs::read_symlink(p, ec);
            if (ec) break;
            // A relative link target counts from the folder that holds the link, not from the
            // working directory.
            path = (target.is_absolute() ? target : p.parent_path() / target).string();
            continue;
        }
        const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
        if (char* real = realpath(folder.c_str(), nullptr)) {
            std::string result(real);
            std::free(real);
            return (fs::path(result) / p.filename()).string();
        }
        break;
    }
    // Reached when the folder cannot be resolved or the links do not end. The path is then only
    // tidied as text, with no links followed.
    return fs::absolute(path).lexically_normal().string();
}

// The chapter form's result name of an input: its name with .bmp for its extension.
std::string OutputFor(const std::string& folder, const std::string& input) {
    // Only the last extension goes: "seiten/a.b.png" with folder "fertig" gives "fertig/a.b.bmp".
    // The input's folder is dropped too, so "x/1.png" and "y/1.jpg" get the same result name,
    // which CheckTargets refuses.
    const std::string name = fs::path(input).stem().string() + ".bmp";
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// No step writes over a file the run still reads or another step writes.
void CheckTargets(const Plan& plan) {
    // path is the name as typed, for messages; real is what gets compared, so that two spellings
    // or a link to the same file count as one; what says in the message which role the file has.
    struct Named {
        std::string path, real, what;
    };
    std::vector<Named> read;
    for (const std::string& in : plan.inputs) read.push_back({in, RealPath(in), "die Eingabe"});
    for (const std::string& s : plan.seconds) read.push_back({s, RealPath(s), "das Bild von --multiply"});

    if (plan.chapter) {
        std::vector<Named> outputs;
        for (const std::string& in : plan.inputs) {
            const std::string out = OutputFor(plan.output_dir, in);
            const std::string real = RealPath(out);
            for (const Named& o : outputs)
                if (o.real == real)
                    throw UsageError("\"" + o.what + "\" und \"" + in + "\" ergäben beide " + out +
                                     "; jede Datei braucht ihren eigenen Namen");
            // Compared with every input and not just its own, since another worker may still have
            // to read that file. It also stops "--output-dir seiten seiten/1.bmp", where the
            // result would land on its own source.
            for (const Named& r : read)
                if (r.real == real) throw UsageError(out + " würde " + r.what + " " + r.path + " überschreiben");
            outputs.push_back({out, real, in});
        }
        // plan.tables needs no check here, because Parse has already refused the steps that fill
        // it in the chapter form.
        return;
    }
    // AUSGABE is compared only with the files the steps write, not with those they read: RunOne
    // saves after the last step, when the reading is over. It may therefore be the same file as
    // EINGABE.
    std::vector<Named> written{{plan.output, RealPath(plan.output), "AUSGABE"}};
    for (const auto& [option, t] : plan.tables) {
        const std::string real = RealPath(t);
        for (const Named& r : read)
            if (r.real == real) throw UsageError(option + " " + t + " würde " + r.what + " " + r.path + " überschreiben");
        for (const Named& w : written)
            if (w.real == real) throw UsageError(option + " " + t + " würde " + w.what + " " + w.path + " überschreiben");
        // Each target joins the list after its own check, so two steps cannot write the same file,
        // even if both are the same option.
        written.push_back({t, real, option == "--colour-table" ? "eine andere Farbtabelle" : "die Datei eines anderen Schritts"});
    }
}

int ReadJobs(const std::string& text) {
    const std::optional<int> n = ReadWholeNumber(text);
    if (!n || *n < 1) throw UsageError("--jobs: \"" + text + "\" ist keine Zahl ab 1");
    return *n;
}

Plan Parse(const std::vector<std::string>& args) {
    Plan plan;
    std::vector<std::string> words;
    bool jobs_given = false;
    // First round: flags and settings are taken out wherever they stand, even between a step and
    // its argument, and the remaining words keep their order for the second round. A setting takes
    // the next word as its value whatever it looks like.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const Flag& f) { return a == f.option || a == f.alias; });
        if (flag != std::end(kFlags)) {
            // Reads as plan.*(flag->field): it sets the member of Plan that the table row points
            // to.
            plan.*flag->field = true;
        } else if (a == kOutputDir.option || a == kJobs.option) {
            if (i + 1 >= args.size()) throw UsageError(a + ": " + std::string(a == kJobs.option ? kJobs.value : kOutputDir.value) + " fehlt");
            const std::string& value = args[++i];
            if (a == kJobs.option) {
                plan.jobs = ReadJobs(value);
                jobs_given = true;
            } else {
                if (plan.chapter) throw UsageError("--output-dir steht zweimal da");
                plan.chapter = true;
                plan.output_dir = value;
            }
        } else {
            words.push_back(a);
        }
    }
    // Help is given even when files or steps are missing or wrong. An error from the loop above,
    // such as a bad --jobs value, still comes first.
    if (plan.help) return plan;

    if (plan.chapter) {
        // Steps and files may be mixed here, and every step applies to every file: "a.bmp --sw 128
        // b.bmp" means two inputs and one step. ReadStep moves i past the arguments.
        for (std::size_t i = 0; i < words.size();) {
            if (words[i].starts_with("--")) {
                ++i;
                ReadStep(words, i, plan);
            } else {
                plan.inputs.push_back(words[i++]);
            }
        }
        if (plan.inputs.empty()) throw UsageError("DATEI fehlt nach --output-dir");
        for (const std::string& w : words) {
            if (w == "--colour-table")
                throw UsageError("--colour-table geht nicht mit --output-dir: jede Datei schriebe dieselbe Tabelle");
            if (w == "--closures")
                throw UsageError("--closures geht nicht mit --output-dir: jede Datei schriebe dieselbe Liste");
        }
        struct stat st {};
        // Built before stat is called, so that making the string cannot disturb the errno read
        // afterwards.
        const std::string named = "--output-dir: Ordner \"" + plan.output_dir + "\"";
        if (plan.output_dir.empty() || stat(plan.output_dir.c_str(), &st) != 0) {
            // An empty name never reaches stat, so errno says nothing about it and it is treated
            // as not found.
            const int e = plan.output_dir.empty() ? ENOENT : errno;
            if (e == ENOENT || e == ENOTDIR) throw UsageError(named + " nicht gefunden");
            throw UsageError(named + ": " + batch::ErrnoReason(e, plan.output_dir));
        }
        if (!S_ISDIR(st.st_mode)) throw UsageError("--output-dir: \"" + plan.output_dir + "\" ist kein Ordner");
        CheckTargets(plan);
        return plan;
    }

    if (jobs_given) throw UsageError("--jobs gilt nur mit --output-dir");
    if (words.empty()) throw UsageError("EINGABE und AUSGABE fehlen");
    if (words.front().starts_with("--")) throw UsageError("EINGABE fehlt vor " + words.front());
    plan.inputs.push_back(words.front());

    std::size_t i = 1;
    while (i < words.size()) {
        const std::string& word = words[i++];
        if (!word.starts_with("--")) {
            // i already stands behind this word, so it equals the size only for the last one. In
            // "in.bmp out.bmp --sw 128" the word "out.bmp" is refused, because steps belong before
            // AUSGABE.
            if (i != words.size()) throw UsageError("unerwartetes Argument \"" + word + "\" vor dem Ende");
            plan.output = word;
            break;
        }
        ReadStep(words, i, plan);
    }
    if (plan.output.empty()) throw UsageError("AUSGABE fehlt");
    CheckTargets(plan);
    return plan;
}

// Load, steps, save: throws Failure naming the file at fault.
void RunOne(const Plan& plan, const std::string& input, const std::string& output, StepContext& context) {
    TBitmap32 picture;
    batch::LoadPicture(picture, input);
    try {
        for (const auto& step : plan.steps) step(picture, context);
    } catch (const batch::Failure&) {
        // Already names the file at fault, which may be the second picture or a text file;
        // wrapping it again would put the blame on the input.
        throw;
    } catch (const std::exception& e) {
        throw batch::Failure(input, batch::ReadReason(input, e));
    }
    // Reached only when every step has succeeded, so a failing step leaves output untouched. Text
    // files that earlier steps have written remain.
    batch::SavePicture(picture, output);
}

int CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores this process is allowed to use, which can be fewer than the machine has. If
    // the call fails, the library's count serves instead; that may be 0 when unknown, hence the
    // lower limit of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The chapter form: one picture per worker, so memory grows with the workers, not the files.
int RunChapter(const Plan& plan, std::ostream& out, Reporter& report) {
    const std::size_t total = plan.inputs.size();
    // Never more workers than files: three files on eight cores use three. Parse guarantees at
    // least one input, so there is at least one worker.
    const std::size_t workers = std::min<std::size_t>(plan.jobs > 0 ? plan.jobs : CoreCount(), total);
    std::atomic<std::size_t> next{0};
    // char and not bool, because vector<bool> packs neighbours into shared bytes and workers
    // setting different entries would race.
    std::vector<char> failed(total, 0);
    report.Begin(total);
    auto work = [&] {
        // The atomic increment gives each index to exactly one worker, and a free worker takes the
        // next file, so a large picture does not hold up the rest.
        for (std::size_t i = next++; i < total; i = next++) {
            const std::string& input = plan.inputs[i];
            report.Started(input);
            // Made anew for each file, so closures do not carry over. The steps get no progress
            // stream, since the lines of several workers would overwrite each other; the
            // reporter's common line takes their place.
            StepContext context{input, nullptr, out, report};
            try {
                RunOne(plan, input, OutputFor(plan.output_dir, input), context);
            } catch (const std::exception& e) {
                // Caught inside the worker, because an exception leaving a thread function ends
                // the whole program. The loop then goes on to the next file.
                failed[i] = 1;
                report.Message(e.what());
            }
            report.Finished();
        }
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(workers);
        // Starts at 1 because the calling thread is a worker too. With one worker no thread is
        // created.
        for (std::size_t k = 1; k < workers; ++k) threads.emplace_back(work);
    } catch (const std::exception&) {
        // No more threads (or room for them) to be had: the ones running and this one share the files.
    }
    work();
    // failed may be read only after these joins, which make sure that every worker has finished
    // writing to it.
    for (std::thread& t : threads) t.join();
    report.End();

    std::string names;
    std::size_t count = 0;
    // Going by index lists the failed files in command line order, although their messages
    // appeared in the order in which they failed.
    for (std::size_t i = 0; i < total; ++i) {
        if (!failed[i]) continue;
        names += (count++ == 0 ? "" : ", ") + plan.inputs[i];
    }
    if (count == 0) return 0;
    report.Message(std::to_string(count) + " von " + std::to_string(total) +
                   (total == 1 ? " Datei" : " Dateien") + " fehlgeschlagen: " + names);
    return 1;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
    Plan plan;
    try {
        plan = Parse(args);
    } catch (const UsageError& e) {
        // Errors and their usage text go to err, while help that was asked for goes to out, so it
        // can be piped.
        err << "orbasel-batch: " << e.what() << "\n\n" << Usage();
        return 2;
    }
    if (plan.help) {
        out << Usage();
        return 0;
    }
    // Governs progress only; warnings and errors are still printed with --quiet.
    const bool progress = terminal && !plan.quiet;
    Reporter report(err, progress);
    if (plan.chapter) return RunChapter(plan, out, report);
    // A single picture shows each step's own progress on err. Begin is not called here, so the
    // reporter draws no line of its own to collide with it.
    StepContext context{plan.inputs.front(), progress ? &err : nullptr, out, report};
    try {
        RunOne(plan, plan.inputs.front(), plan.output, context);
    } catch (const std::exception& e) {
        report.Message(e.what());
        return 1;
    }
    return 0;
}

}  // namespace orbasel
