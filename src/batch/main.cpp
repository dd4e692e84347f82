#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "fileio/atomic_file.h"
#include "picture/formats.h"

namespace {

// Qt talks on standard error about the session it runs in (XDG_RUNTIME_DIR, fonts, the platform);
// none of it concerns the files, and the tool's own messages must stand alone there.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "orbasel-batch: %s\n", message.toLocal8Bit().constData());
    std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    orbasel::InstallTemporaryFileCleanup();
    qInstallMessageHandler(QuietQtMessages);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);

    // Metafile text needs Qt's font database, which needs an application object; the others
    // start faster without one. No window is ever shown, so no display is needed.
    std::unique_ptr<QGuiApplication> app;
    if (std::any_of(args.begin(), args.end(), [](const std::string& a) { return orbasel::NeedsGuiApplication(a); })) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    return orbasel::RunBatch(args, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
