#include "batch/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/colour_table.h"
#include "passes/colour_list.h"
#include "passes/directions.h"
#include "passes/passes.h"
#include "picture/picture_file.h"

namespace orbasel {

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Progress on a terminal line: "name: 42%".
class ProgressFrame final : public PassFrame {
public:
    ProgressFrame(std::ostream* err, std::string name, int rows)
        : PassFrame(kNever), err_(err), name_(std::move(name)), rows_(rows) {}
    ~ProgressFrame() override {
        if (err_ != nullptr && shown_ >= 0) *err_ << "\r" << name_ << ": fertig\x1b[K\n" << std::flush;
    }
    void RowStep(int y) override { Show(rows_ > 0 ? static_cast<int>(100LL * y / rows_) : 0); }
    void PassDone() override {
        ++passes_;
        if (err_ != nullptr) *err_ << "\r" << name_ << ": Durchgang " << passes_ << "\x1b[K" << std::flush;
        shown_ = 0;
    }

private:
    void Show(int percent) {
        if (err_ == nullptr || percent == shown_) return;
        shown_ = percent;
        *err_ << "\r" << name_ << ": " << percent << "%" << std::flush;
    }
    static constexpr bool kNever = false;
    std::ostream* err_;
    std::string name_;
    int rows_;
    int shown_ = -1;
    int passes_ = 0;
};

using Step = std::function<void(TBitmap32&, std::ostream* progress, std::ostream& out)>;

// What an argument must be; each is checked while the command line is read.
enum class ArgKind {
    None,       // no argument in this place
    Threshold,  // 0..255
    Colour,     // #RRGGBB
    Direction,  // a name of kAntiLineDirections, or an AUTO cycle
    Picture,    // a file that exists
    Target,     // a file to write; - is standard output
};

struct ArgSpec {
    std::string_view name;  // in the usage text
    ArgKind kind = ArgKind::None;
    std::string_view noun = {};  // in messages, when it differs from the name

    std::string What() const { return std::string(noun.empty() ? name : noun); }
};

struct AutoCycle {
    std::string_view name;
    AntiLineAuto mode;
    const char* caption;
};
constexpr AutoCycle kAutoCycles[] = {{"auto-a", AntiLineAuto::A, "AUTO A"}, {"auto-b", AntiLineAuto::B, "AUTO B"}};

const AutoCycle* FindAutoCycle(std::string_view name) {
    for (const AutoCycle& cycle : kAutoCycles)
        if (cycle.name == name) return &cycle;
    return nullptr;
}

// One argument as read and checked.
struct Arg {
    std::string text;
    TColor colour{};
    int number = 0;
    const AntiLineDirectionInfo* direction = nullptr;
    const AutoCycle* cycle = nullptr;
};

struct StepArgs {
    std::array<Arg, 2> arg;
    std::string input;  // the picture named on the command line
};

Step BlackWhiteStep(const StepArgs& a) {
    const int threshold = a.arg[0].number;
    return [threshold](TBitmap32& p, std::ostream* progress, std::ostream&) {
        ProgressFrame frame(progress, "S/W Maker", p.Height());
        MakeBlackWhite(p, threshold, frame);
    };
}

Step ReplaceStep(const StepArgs& a) {
    const TColor32 s = WinColorToColor32(a.arg[0].colour), d = WinColorToColor32(a.arg[1].colour);
    return [=](TBitmap32& p, std::ostream* progress, std::ostream&) {
        ProgressFrame frame(progress, "Farbe ersetzen", p.Height());
        ReplaceColor(p, s, d, frame);
    };
}

Step SwapStep(const StepArgs& a) {
    const TColor32 s = WinColorToColor32(a.arg[0].colour), d = WinColorToColor32(a.arg[1].colour);
    return [=](TBitmap32& p, std::ostream* progress, std::ostream&) {
        ProgressFrame frame(progress, "Farbe tauschen", p.Height());
        SwapColors(p, s, d, frame);
    };
}

Step AntiLineStep(const StepArgs& a) {
    const TColor32 line = WinColorToColor32(a.arg[1].colour);
    if (const AutoCycle* cycle = a.arg[0].cycle) {
        return [=](TBitmap32& p, std::ostream* progress, std::ostream&) {
            ProgressFrame frame(progress, cycle->caption, p.Height());
            RunAntiLineAuto(p, cycle->mode, line, frame);
        };
    }
    const AntiLineDirectionInfo* d = a.arg[0].direction;
    return [=](TBitmap32& p, std::ostream* progress, std::ostream&) {
        ProgressFrame frame(progress, "Anti Line " + std::string(d->name), p.Height());
        AntiLinePass(p, d->dx, d->dy, line, frame);
    };
}

Step AntiEscapeStep(const StepArgs& a) {
    const TColor32 line = WinColorToColor32(a.arg[0].colour), escape = WinColorToColor32(a.arg[1].colour);
    return [=](TBitmap32& p, std::ostream* progress, std::ostream&) {
        ProgressFrame frame(progress, "Anti Escape", p.Height());
        AntiEscape(p, line, escape, frame);
    };
}

Step MultiplyStep(const StepArgs& a) {
    const std::string file = a.arg[0].text;
    return [=](TBitmap32& p, std::ostream* progress, std::ostream&) {
        TBitmap32 second;
        LoadPictureFile(second, file);
        ProgressFrame frame(progress, "Multiplizierer", std::min(p.Height(), second.Height()));
        MultiplyPictures(p, second, frame);
    };
}

Step MarkStep(const StepArgs& a) {
    const TColor colour = a.arg[0].colour;
    const TColor32 marker = WinColorToColor32(a.arg[1].colour);
    return [=](TBitmap32& p, std::ostream* progress, std::ostream&) {
        ProgressFrame frame(progress, "Markieren", p.Height());
        // Each pixel reads only its own reference pixel, so the picture can be its own reference;
        // without a frame buffer the border ticks are dropped.
        TBitmap32 no_ticks;
        MarkColor(p, no_ticks, p, colour, marker, WinColorToColor32(clLime), frame);
    };
}

Step ColourTableStep(const StepArgs& a) {
    const std::string file = a.arg[0].text, input = a.input;
    return [=](TBitmap32& p, std::ostream* progress, std::ostream& out) {
        ColorList list;
        {
            ProgressFrame frame(progress, "Farbtabelle", p.Height());
            AnalyzeColors(p, list, frame);
        }
        if (file == "-") {
            out << ColourTableText(input, list) << std::flush;
            if (!out) throw std::runtime_error("Standardausgabe: Schreiben fehlgeschlagen");
        } else {
            try {
                WriteColourTable(file, input, list);
            } catch (const ColourTableError& e) {
                throw std::runtime_error(file + ": " + e.what());
            }
        }
    };
}

struct StepSpec {
    std::string_view option;
    std::array<ArgSpec, 2> args;
    std::string_view help;  // a "\n" goes on under the start of the help
    Step (*make)(const StepArgs&);
};

// The steps in the order of the usage text.
constexpr StepSpec kSteps[] = {
    {"--sw", {{{"T", ArgKind::Threshold, "Weißgrenze"}}}, "S/W Maker mit Weißgrenze T (0..255)", BlackWhiteStep},
    {"--replace", {{{"QUELLE", ArgKind::Colour}, {"ZIEL", ArgKind::Colour}}}, "Farbe ersetzen", ReplaceStep},
    {"--swap", {{{"QUELLE", ArgKind::Colour}, {"ZIEL", ArgKind::Colour}}}, "Farben tauschen", SwapStep},
    // The names of kAntiLineDirections, in the order of the AUTO cycles; the tests hold them to the table.
    {"--anti-line",
     {{{"RICHTUNG", ArgKind::Direction}, {"LINIE", ArgKind::Colour}}},
     "Anti Line; RICHTUNG: right left down up down-right down-left\n"
     "up-right up-left (nach dem Pfeil der Schaltfläche), auto-a, auto-b",
     AntiLineStep},
    {"--anti-escape", {{{"LINIE", ArgKind::Colour}, {"ESCAPE", ArgKind::Colour}}}, "Anti Escape", AntiEscapeStep},
    {"--multiply", {{{"DATEI", ArgKind::Picture}}}, "mit einem zweiten Bild multiplizieren", MultiplyStep},
    {"--mark",
     {{{"FARBE", ArgKind::Colour}, {"MARKER", ArgKind::Colour}}},
     "markierte Ansicht der Farbe (Markerfarbe MARKER)",
     MarkStep},
    {"--colour-table",
     {{{"DATEI", ArgKind::Target}}},
     "Farbtabelle des Bildes in diesem Schritt schreiben (- = Standardausgabe)",
     ColourTableStep},
};

struct Plan {
    std::string input, output;
    std::vector<Step> steps;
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

constexpr std::string_view kUsageHead =
    "Aufruf: orbasel-batch [--quiet] EINGABE [SCHRITT ...] AUSGABE\n"
    "Liest EINGABE (bmp, jpg, jpeg, ico, emf, wmf), wendet die Schritte der Reihe nach an\n"
    "und schreibt AUSGABE als 32-Bit-BMP. Farben als #RRGGBB.\n"
    "\n"
    "Schritte:\n";
constexpr std::string_view kUsageFoot = "Rückgabewert: 0 Erfolg, 1 Datei- oder Verarbeitungsfehler, 2 Aufruffehler.\n";

// "  OPTION ARGS", then the help from a fixed column.
void AppendUsageLine(std::string& usage, std::string_view left, std::string_view help) {
    constexpr std::size_t kHelpColumn = 29;
    std::string line = "  ";
    line += left;
    line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
    for (const char c : help) {
        line += c;
        if (c == '\n') line.append(kHelpColumn, ' ');
    }
    usage += line;
    usage += '\n';
}

std::string Usage() {
    std::string usage(kUsageHead);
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
    for (const Flag& flag : kFlags) AppendUsageLine(usage, flag.option, flag.help);
    usage += '\n';
    usage += kUsageFoot;
    return usage;
}

Arg ReadArg(const std::string& option, const ArgSpec& spec, const std::string& text) {
    Arg arg;
    arg.text = text;
    switch (spec.kind) {
        case ArgKind::Threshold: {
            std::size_t used = 0;
            arg.number = -1;
            try { arg.number = std::stoi(text, &used); } catch (const std::exception&) { used = 0; }
            if (used != text.size() || arg.number < 0 || arg.number > 255)
                throw UsageError(option + ": " + spec.What() + " \"" + text + "\" liegt nicht in 0..255");
            break;
        }
        case ArgKind::Colour:
            if (!ParseHexColor(text, arg.colour))
                throw UsageError(option + ": Farbe \"" + text + "\" ist nicht in der Form #RRGGBB");
            break;
        case ArgKind::Direction:
            arg.direction = FindAntiLineDirection(text);
            arg.cycle = FindAutoCycle(text);
            if (arg.direction == nullptr && arg.cycle == nullptr)
                throw UsageError(option + ": unbekannte Richtung \"" + text + "\"");
            break;
        case ArgKind::Picture: {
            struct stat st {};
            if (stat(text.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                throw UsageError(option + ": Datei \"" + text + "\" nicht gefunden");
            break;
        }
        case ArgKind::Target:
        case ArgKind::None:
            break;
    }
    return arg;
}

Plan Parse(const std::vector<std::string>& args) {
    Plan plan;
    std::vector<std::string> words;
    for (const auto& a : args) {
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const Flag& f) { return a == f.option || a == f.alias; });
        if (flag != std::end(kFlags)) plan.*flag->field = true;
        else words.push_back(a);
    }
    if (plan.help) return plan;
    if (words.empty()) throw UsageError("EINGABE und AUSGABE fehlen");
    if (words.front().rfind("--", 0) == 0) throw UsageError("EINGABE fehlt vor " + words.front());
    plan.input = words.front();

    std::size_t i = 1;
    while (i < words.size()) {
        const std::string option = words[i++];
        if (option.rfind("--", 0) != 0) {
            if (i != words.size()) throw UsageError("unerwartetes Argument \"" + option + "\" vor dem Ende");
            plan.output = option;
            break;
        }
        const auto step = std::find_if(std::begin(kSteps), std::end(kSteps),
                                       [&](const StepSpec& s) { return option == s.option; });
        if (step == std::end(kSteps)) throw UsageError("unbekannter Schritt \"" + option + "\"");
        StepArgs step_args;
        step_args.input = plan.input;
        for (std::size_t k = 0; k < step->args.size() && step->args[k].kind != ArgKind::None; ++k) {
            const ArgSpec& spec = step->args[k];
            if (i >= words.size() || words[i].rfind("--", 0) == 0)
                throw UsageError(option + ": " + spec.What() + " fehlt");
            step_args.arg[k] = ReadArg(option, spec, words[i++]);
        }
        plan.steps.push_back(step->make(step_args));
    }
    if (plan.output.empty()) throw UsageError("AUSGABE fehlt");
    return plan;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool terminal) {
    Plan plan;
    try {
        plan = Parse(args);
    } catch (const UsageError& e) {
        err << "orbasel-batch: " << e.what() << "\n\n" << Usage();
        return 2;
    }
    if (plan.help) {
        out << Usage();
        return 0;
    }
    std::ostream* progress = terminal && !plan.quiet ? &err : nullptr;
    try {
        TBitmap32 picture;
        try {
            LoadPictureFile(picture, plan.input);
        } catch (const std::exception& e) {
            throw std::runtime_error(plan.input + ": " + e.what());
        }
        for (const auto& step : plan.steps) step(picture, progress, out);
        SavePictureFile(picture, plan.output);
    } catch (const std::exception& e) {
        err << "orbasel-batch: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace orbasel
