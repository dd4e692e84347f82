/*
 * Answers the program's dialog calls from a queue that the test fills beforehand, and records them
 * instead of waiting for a user. A call is first added to the record and then compared with the
 * head of the queue; a match takes the head off and returns its answer. A mismatch leaves the
 * queue as it is, so the expectation can still be met later. The order of the Expect calls must
 * therefore be the order in which the program asks. URLs meant for the desktop are only collected.
 */
#pragma once
// Scripted stand-ins for the modal dialogs and the desktop.

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "ui/desktop.h"
#include "ui/dialogs.h"

namespace orbasel::testing {

// One expected interaction, answered in order. Any call that does not match the head of the
// queue is recorded as unexpected and answered like a cancel.
class FakeDialogs final : public Dialogs {
public:
    struct Call {
        QString kind;   // "file", "message", "error", "input", "colour", "modal"
        QString name;   // file dialog name or message title
        QString text;   // message text
        MessageIcon icon = MessageIcon::None;
        FileDialogSpec spec;
    };

    // The name must equal the one in the dialog's settings. An answer without a value plays a
    // cancel.
    void ExpectFile(const QString& dialog_name, std::optional<QString> answer) {
        queue_.push_back({QStringLiteral("file"), dialog_name, std::move(answer)});
    }
    // The empty name matches any title, so tests check title and text in the recorded call.
    void ExpectMessage() { queue_.push_back({QStringLiteral("message"), {}, {}}); }
    void ExpectError() { queue_.push_back({QStringLiteral("error"), {}, {}}); }
    void ExpectInput(std::optional<QString> answer) { queue_.push_back({QStringLiteral("input"), {}, std::move(answer)}); }
    void ExpectSystemColor(std::optional<TColor> answer) {
        queue_.push_back({QStringLiteral("colour"), {}, {}, nullptr, answer});
    }
    // The program's own dialog of that name opens: it is shown, act drives it with real events,
    // and whatever it has not closed itself is cancelled.
    void ExpectModal(const QString& dialog_name, std::function<void(QDialog&)> act) {
        queue_.push_back({QStringLiteral("modal"), dialog_name, {}, std::move(act)});
    }

    std::optional<QString> FileDialog(QWidget*, const FileDialogSpec& spec) override {
        Call call{QStringLiteral("file"), spec.name, {}, MessageIcon::None, spec};
        calls.push_back(call);
        return Take(call);
    }
    void Message(QWidget*, MessageIcon icon, const QString& title, const QString& text) override {
        Call call{QStringLiteral("message"), title, text, icon, {}};
        calls.push_back(call);
        Take(call);
    }
    void ErrorReport(QWidget*, const QString& text) override {
        Call call{QStringLiteral("error"), QStringLiteral("Orbasel"), text, MessageIcon::Error, {}};
        calls.push_back(call);
        Take(call);
    }
    std::optional<QString> InputText(QWidget*, const QString& caption, const QString& prompt, int) override {
        Call call{QStringLiteral("input"), caption, prompt, MessageIcon::None, {}};
        calls.push_back(call);
        return Take(call);
    }
    // Does its own matching, because Take returns text and the answer here is a colour.
    std::optional<TColor> SystemColor(QWidget*, TColor) override {
        calls.push_back({QStringLiteral("colour"), {}, {}, MessageIcon::None, {}});
        if (queue_.empty() || queue_.front().kind != QLatin1String("colour")) {
            unexpected << QStringLiteral("colour dialog");
            return std::nullopt;
        }
        const std::optional<TColor> answer = queue_.front().colour;
        queue_.pop_front();
        return answer;
    }

    int ExecModal(QDialog& dialog) override {
        Call call{QStringLiteral("modal"), dialog.objectName(), dialog.windowTitle(), MessageIcon::None, {}};
        calls.push_back(call);
        // Copied before Take, which removes the entry that holds it. As the entry is gone by the
        // time act runs, act can queue and use up expectations for dialogs opened from this one.
        std::function<void(QDialog&)> act = queue_.empty() ? nullptr : queue_.front().act;
        // A dialog nobody expected is never shown.
        if (!Take(call)) return QDialog::Rejected;
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        if (act) act(dialog);
        // A dialog that closed itself in act keeps its own result; one still open is rejected, so
        // no window stays behind.
        if (dialog.isVisible()) dialog.reject();
        return dialog.result();
    }

    bool Done() const { return queue_.empty(); }
    std::vector<Call> calls;
    QStringList unexpected;

private:
    struct Expected {
        QString kind;
        QString name;
        std::optional<QString> answer;
        std::function<void(QDialog&)> act = nullptr;
        std::optional<TColor> colour = std::nullopt;
    };
    std::optional<QString> Take(const Call& call) {
        // The kind must match exactly, the name only if the expectation gives one.
        if (queue_.empty() || queue_.front().kind != call.kind ||
            (!queue_.front().name.isEmpty() && queue_.front().name != call.name)) {
            unexpected << call.kind + QLatin1Char(' ') + call.name + QLatin1Char(' ') + call.text;
            return std::nullopt;
        }
        // A modal has no text answer. The empty string only says that it was expected, as opposed
        // to no value for a mismatch.
        if (call.kind == QLatin1String("modal")) {
            queue_.pop_front();
            return QString();
        }
        // Taken apart: g++ 12 takes a copied optional<QString> for uninitialised.
        const bool answered = queue_.front().answer.has_value();
        const QString text = queue_.front().answer.value_or(QString());
        queue_.pop_front();
        return answered ? std::optional<QString>(text) : std::nullopt;
    }
    std::deque<Expected> queue_;
};

class FakeDesktop final : public Desktop {
public:
    void Open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

}  // namespace orbasel::testing
