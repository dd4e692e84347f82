#include "ui/guard.h"

#include <stdexcept>

#include "ui/dialogs.h"

namespace orbasel {

QString GeneralErrorText(const QString& what) {
    if (!what.isEmpty() && what.back() > QLatin1Char('.')) return what + QLatin1Char('.');
    return what;
}

void ReportException(Dialogs& dialogs, QWidget* parent, std::exception_ptr error) noexcept {
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("Unbekannter Fehler");
    }
    try {
        dialogs.ErrorReport(parent, GeneralErrorText(what));
    } catch (...) {
        // Nothing is left to tell the user with; the program goes on.
    }
}

}  // namespace orbasel
