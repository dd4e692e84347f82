#include "batch/batch.h"

#include <sys/stat.h>

#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "export/colour_table.h"
#include "passes/colour_list.h"
#include "passes/passes.h"
#include "picture/picture_file.h"

namespace orbasel {

namespace {

constexpr const char* kUsage =
    "Aufruf: orbasel-batch [--quiet] EINGABE [SCHRITT ...] AUSGABE\n"
    "Liest EINGABE (bmp, jpg, jpeg, ico, emf, wmf), wendet die Schritte der Reihe nach an\n"
    "und schreibt AUSGABE als 32-Bit-BMP. Farben als #RRGGBB.\n"
    "\n"
    "Schritte:\n"
    "  --sw T                     S/W Maker mit Weißgrenze T (0..255)\n"
    "  --replace QUELLE ZIEL      Farbe ersetzen\n"
    "  --swap QUELLE ZIEL         Farben tauschen\n"
    "  --anti-line RICHTUNG LINIE Anti Line; RICHTUNG: right left down up down-right down-left\n"
    "                             up-right up-left (nach dem Pfeil der Schaltfläche), auto-a, auto-b\n"
    "  --anti-escape LINIE ESCAPE Anti Escape\n"
    "  --multiply DATEI           mit einem zweiten Bild multiplizieren\n"
    "  --mark FARBE MARKER        markierte Ansicht der Farbe (Markerfarbe MARKER)\n"
    "  --colour-table DATEI       Farbtabelle des Bildes in diesem Schritt schreiben (- = Standardausgabe)\n"
    "\n"
    "  --quiet                    keine Fortschrittsanzeige\n"
    "  --help                     diese Hilfe\n"
    "\n"
    "Rückgabewert: 0 Erfolg, 1 Datei- oder Verarbeitungsfehler, 2 Aufruffehler.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Direction {
    const char* name;
    int dx, dy;
};
// Named after the buttons: the arrow shows where the colour moves, the pixel takes it from (dx, dy).
constexpr Direction kDirections[] = {
    {"right", -1, 0},       {"left", +1, 0},       {"down", 0, -1},     {"up", 0, +1},
    {"down-right", -1, -1}, {"down-left", +1, -1}, {"up-right", -1, +1}, {"up-left", +1, +1},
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

TColor ColourArg(const std::string& option, const std::string& text) {
    TColor c;
    if (!ParseHexColor(text, c)) throw UsageError(option + ": Farbe \"" + text + "\" ist nicht in der Form #RRGGBB");
    return c;
}

void RequireFile(const std::string& option, const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw UsageError(option + ": Datei \"" + path + "\" nicht gefunden");
}

struct Plan {
    std::string input, output;
    std::vector<Step> steps;
    bool quiet = false;
    bool help = false;
};

Plan Parse(const std::vector<std::string>& args) {
    Plan plan;
    std::vector<std::string> words;
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") plan.help = true;
        else if (a == "--quiet" || a == "-q") plan.quiet = true;
        else words.push_back(a);
    }
    if (plan.help) return plan;
    if (words.empty()) throw UsageError("EINGABE und AUSGABE fehlen");
    if (words.front().rfind("--", 0) == 0) throw UsageError("EINGABE fehlt vor " + words.front());
    plan.input = words.front();

    std::size_t i = 1;
    auto next = [&](const std::string& option, const char* what) -> std::string {
        if (i >= words.size() || words[i].rfind("--", 0) == 0) throw UsageError(option + ": " + what + " fehlt");
        return words[i++];
    };
    const std::string input = plan.input;
    while (i < words.size()) {
        const std::string option = words[i++];
        if (option.rfind("--", 0) != 0) {
            if (i != words.size()) throw UsageError("unerwartetes Argument \"" + option + "\" vor dem Ende");
            plan.output = option;
            break;
        }
        if (option == "--sw") {
            const std::string t = next(option, "Weißgrenze");
            std::size_t used = 0;
            int value = -1;
            try { value = std::stoi(t, &used); } catch (const std::exception&) { used = 0; }
            if (used != t.size() || value < 0 || value > 255)
                throw UsageError("--sw: Weißgrenze \"" + t + "\" liegt nicht in 0..255");
            plan.steps.push_back([value](TBitmap32& p, std::ostream* progress, std::ostream&) {
                ProgressFrame frame(progress, "S/W Maker", p.Height());
                MakeBlackWhite(p, value, frame);
            });
        } else if (option == "--replace" || option == "--swap") {
            const TColor s = ColourArg(option, next(option, "QUELLE"));
            const TColor d = ColourArg(option, next(option, "ZIEL"));
            const bool swap = option == "--swap";
            plan.steps.push_back([=](TBitmap32& p, std::ostream* progress, std::ostream&) {
                ProgressFrame frame(progress, swap ? "Farbe tauschen" : "Farbe ersetzen", p.Height());
                if (swap) SwapColors(p, WinColorToColor32(s), WinColorToColor32(d), frame);
                else ReplaceColor(p, WinColorToColor32(s), WinColorToColor32(d), frame);
            });
        } else if (option == "--anti-line") {
            const std::string dir = next(option, "RICHTUNG");
            const TColor line = ColourArg(option, next(option, "LINIE"));
            if (dir == "auto-a" || dir == "auto-b") {
                const auto mode = dir == "auto-a" ? AntiLineAuto::A : AntiLineAuto::B;
                plan.steps.push_back([=](TBitmap32& p, std::ostream* progress, std::ostream&) {
                    ProgressFrame frame(progress, dir == "auto-a" ? "AUTO A" : "AUTO B", p.Height());
                    RunAntiLineAuto(p, mode, WinColorToColor32(line), frame);
                });
            } else {
                const Direction* found = nullptr;
                for (const auto& d : kDirections)
                    if (dir == d.name) found = &d;
                if (found == nullptr) throw UsageError("--anti-line: unbekannte Richtung \"" + dir + "\"");
                const Direction d = *found;
                plan.steps.push_back([=](TBitmap32& p, std::ostream* progress, std::ostream&) {
                    ProgressFrame frame(progress, std::string("Anti Line ") + d.name, p.Height());
                    AntiLinePass(p, d.dx, d.dy, WinColorToColor32(line), frame);
                });
            }
        } else if (option == "--anti-escape") {
            const TColor line = ColourArg(option, next(option, "LINIE"));
            const TColor escape = ColourArg(option, next(option, "ESCAPE"));
            plan.steps.push_back([=](TBitmap32& p, std::ostream* progress, std::ostream&) {
                ProgressFrame frame(progress, "Anti Escape", p.Height());
                AntiEscape(p, WinColorToColor32(line), WinColorToColor32(escape), frame);
            });
        } else if (option == "--multiply") {
            const std::string file = next(option, "DATEI");
            RequireFile(option, file);
            plan.steps.push_back([=](TBitmap32& p, std::ostream* progress, std::ostream&) {
                TBitmap32 second;
                LoadPictureFile(second, file);
                ProgressFrame frame(progress, "Multiplizierer", std::min(p.Height(), second.Height()));
                MultiplyPictures(p, second, frame);
            });
        } else if (option == "--mark") {
            const TColor colour = ColourArg(option, next(option, "FARBE"));
            const TColor marker = ColourArg(option, next(option, "MARKER"));
            plan.steps.push_back([=](TBitmap32& p, std::ostream* progress, std::ostream&) {
                ProgressFrame frame(progress, "Markieren", p.Height());
                // Each pixel reads only its own reference pixel, so the picture can be its own reference;
                // without a frame buffer the border ticks are dropped.
                TBitmap32 no_ticks;
                MarkColor(p, no_ticks, p, colour, WinColorToColor32(marker), WinColorToColor32(clLime), frame);
            });
        } else if (option == "--colour-table") {
            const std::string file = next(option, "DATEI");
            plan.steps.push_back([=](TBitmap32& p, std::ostream* progress, std::ostream& out) {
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
            });
        } else {
            throw UsageError("unbekannter Schritt \"" + option + "\"");
        }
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
        err << "orbasel-batch: " << e.what() << "\n\n" << kUsage;
        return 2;
    }
    if (plan.help) {
        out << kUsage;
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
