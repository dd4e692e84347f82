#pragma once
// Every event handler runs inside RunGuarded: an exception that escapes the handler ends it and is
// shown by the general error report; it never leaves a Qt slot.

#include <exception>
#include <utility>

#include <QString>

class QWidget;

namespace orbasel {

class Dialogs;

// The report's text: the failure's text, with a full stop when its last character sorts after ".".
QString GeneralErrorText(const QString& what);

void ReportException(Dialogs& dialogs, QWidget* parent, std::exception_ptr error) noexcept;

template <class Handler>
void RunGuarded(Dialogs& dialogs, QWidget* parent, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportException(dialogs, parent, std::current_exception());
    }
}

}  // namespace orbasel
