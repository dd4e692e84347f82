#pragma once
// Every modal interaction of the window goes through Dialogs, so that tests can answer them.

#include <map>
#include <memory>
#include <optional>

#include <QDialog>
#include <QSize>
#include <QString>

#include "colour/colour.h"

class QFileDialog;
class QWidget;

namespace orbasel {

struct FileDialogSpec {
    enum class Mode { Open, Save };
    QString name;            // the dialog's component name (dlg_open, dlg_save, dlg_open2, dlg_save_text)
    Mode mode = Mode::Open;
    QString filter;          // "text|pattern;pattern|text|pattern" pairs; the first pair is preselected
    QString default_suffix;  // without the dot
    QString initial_file;    // name chosen at the previous use, or empty
    QString initial_folder;  // where the dialog starts; empty: where it was left in this run
    bool preview = false;    // show the selected picture beside the file list
};

// The picture dialogs (dlg_open, dlg_save, dlg_open2): every readable format, ".bmp" by default, a preview.
FileDialogSpec PictureFileDialog(const QString& name, FileDialogSpec::Mode mode);

// The folder a file lies in; empty for an empty name.
QString FolderOf(const QString& file);

enum class MessageIcon { None, Information, Warning, Error };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen file with its full path, or nothing when the user cancels.
    virtual std::optional<QString> FileDialog(QWidget* parent, const FileDialogSpec& spec) = 0;
    // A message box with one OK button; returns when it is closed.
    virtual void Message(QWidget* parent, MessageIcon icon, const QString& title, const QString& text) = 0;
    // The general error report: application title, error icon, one OK button. text is shown as given.
    virtual void ErrorReport(QWidget* parent, const QString& text) = 0;
    // Text input with OK and Abbrechen; nothing when cancelled.
    virtual std::optional<QString> InputText(QWidget* parent, const QString& caption, const QString& prompt,
                                             int max_length) = 0;
    // The system colour dialog; nothing when cancelled.
    virtual std::optional<TColor> SystemColor(QWidget* parent, TColor initial) = 0;
    // Shows one of the program's own dialogs modally and returns its result (QDialog::Accepted or
    // QDialog::Rejected) once it is closed.
    virtual int ExecModal(QDialog& dialog) { return dialog.exec(); }
};

// The real dialogs of Qt, with German buttons once qtbase_de is loaded.
class QtDialogs final : public Dialogs {
public:
    QtDialogs();
    ~QtDialogs() override;
    std::optional<QString> FileDialog(QWidget* parent, const FileDialogSpec& spec) override;
    void Message(QWidget* parent, MessageIcon icon, const QString& title, const QString& text) override;
    void ErrorReport(QWidget* parent, const QString& text) override;
    std::optional<QString> InputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     int max_length) override;
    std::optional<TColor> SystemColor(QWidget* parent, TColor initial) override;

private:
    // Each file dialog comes back in the size it was left in, and in its folder unless the caller
    // names one, for as long as the program runs.
    struct Remembered {
        QSize size;
        QString folder;
    };
    std::map<QString, Remembered> remembered_;
};

// Qt's file dialog as FileDialogSpec describes it, not yet shown: the filter texts as given, the
// preview of a file clicked in the list, large enough for the file list's columns.
std::unique_ptr<QFileDialog> BuildFileDialog(QWidget* parent, const FileDialogSpec& spec);

// "Text (*.a;*.b)|*.a;*.b|..." to Qt's "Text (*.a *.b);;...": Qt reads the patterns from the
// parentheses and splits them at blanks, so the semicolons there would make one pattern. "*.*"
// means every file, also one without a dot, which is Qt's "*".
QString QtNameFilters(const QString& pairs);

// Application title of the error report and of plain messages.
inline const QString kApplicationTitle = QStringLiteral("Orbasel");

}  // namespace orbasel
