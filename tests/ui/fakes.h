#pragma once
// Scripted stand-ins for the modal dialogs and the desktop.

#include <deque>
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
        QString kind;   // "file", "message", "error", "input", "colour"
        QString name;   // file dialog name or message title
        QString text;   // message text
        MessageIcon icon = MessageIcon::None;
        FileDialogSpec spec;
    };

    void ExpectFile(const QString& dialog_name, std::optional<QString> answer) {
        queue_.push_back({QStringLiteral("file"), dialog_name, std::move(answer)});
    }
    void ExpectMessage() { queue_.push_back({QStringLiteral("message"), {}, {}}); }
    void ExpectError() { queue_.push_back({QStringLiteral("error"), {}, {}}); }
    void ExpectInput(std::optional<QString> answer) { queue_.push_back({QStringLiteral("input"), {}, std::move(answer)}); }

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
    std::optional<TColor> SystemColor(QWidget*, TColor) override {
        calls.push_back({QStringLiteral("colour"), {}, {}, MessageIcon::None, {}});
        unexpected << QStringLiteral("colour dialog");
        return std::nullopt;
    }

    bool Done() const { return queue_.empty(); }
    std::vector<Call> calls;
    QStringList unexpected;

private:
    struct Expected {
        QString kind;
        QString name;
        std::optional<QString> answer;
    };
    std::optional<QString> Take(const Call& call) {
        if (queue_.empty() || queue_.front().kind != call.kind ||
            (!queue_.front().name.isEmpty() && queue_.front().name != call.name)) {
            unexpected << call.kind + QLatin1Char(' ') + call.name + QLatin1Char(' ') + call.text;
            return std::nullopt;
        }
        std::optional<QString> answer = queue_.front().answer;
        queue_.pop_front();
        return answer;
    }
    std::deque<Expected> queue_;
};

class FakeDesktop final : public Desktop {
public:
    void Open(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

}  // namespace orbasel::testing
