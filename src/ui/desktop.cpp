/*
 * Passes URLs on to whatever handler Qt's desktop services find.
 */
#include "ui/desktop.h"

#include <QDesktopServices>

namespace orbasel {

void QtDesktop::Open(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace orbasel
