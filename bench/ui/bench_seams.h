#pragma once
// The window's seams for benchmarks: every file dialog answered with one file (none when empty),
// every message with OK; an error report ends the run, since a benchmark of a failure measures
// nothing.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QString>

#include "ui/desktop.h"
#include "ui/dialogs.h"

namespace orbasel::bench {

class AnsweringDialogs final : public Dialogs {
public:
    QString file;
    std::optional<QString> FileDialog(QWidget*, const FileDialogSpec&) override {
        if (file.isEmpty()) return std::nullopt;
        return file;
    }
    void Message(QWidget*, MessageIcon, const QString&, const QString&) override {}
    void ErrorReport(QWidget*, const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        std::abort();
    }
    std::optional<QString> InputText(QWidget*, const QString&, const QString&, int) override { return std::nullopt; }
    std::optional<TColor> SystemColor(QWidget*, TColor) override { return std::nullopt; }
};

class NoDesktop final : public Desktop {
public:
    void Open(const QUrl&) override {}
};

}  // namespace orbasel::bench
