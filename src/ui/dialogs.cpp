/*
 * Builds and runs the modal dialogs for files, messages, text and colours. A file dialog starts as
 * a FileDialogSpec, which BuildFileDialog turns into a Qt dialog with an optional picture preview.
 * FileDialog runs it and keeps its size and folder in remembered_ under the spec's name, so the
 * next dialog of that name opens alike. Choices the user cancels come back as nullopt.
 */
#include "ui/dialogs.h"

#include <memory>

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QStringList>

#include "picture/formats.h"
#include "ui/picture_view.h"

namespace orbasel {

FileDialogSpec PictureFileDialog(const QString& name, FileDialogSpec::Mode mode) {
    FileDialogSpec spec;
    spec.name = name;
    spec.mode = mode;
    spec.filter = QString::fromStdString(PictureDialogFilter());
    spec.default_suffix = QStringLiteral("bmp");
    spec.preview = true;
    return spec;
}

// Works on the path's text, so the file need not exist; a relative name is resolved against the
// working directory.
QString FolderOf(const QString& file) {
    if (file.isEmpty()) return {};
    return QFileInfo(file).absolutePath();
}

namespace {

// The patterns of one pair as Qt filters by them.
QStringList QtPatterns(const QString& patterns) {
    QStringList result = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // To Qt "*.*" demands a dot in the name and would hide files without an extension.
    for (QString& p : result)
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    return result;
}

// A dialog that shows every column of the file list beside the preview.
constexpr QSize kFileDialogSize(960, 600);

}  // namespace

// Turns text|patterns pairs into Qt's filter string: "Bitmaps (*.bmp)|*.bmp;*.dib|All|*.*" becomes
// "Bitmaps (*.bmp *.dib);;All (*)". Qt takes its patterns from the closing parentheses, so those
// in the text are replaced or, if absent, added. A last text without patterns is dropped.
QString QtNameFilters(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QString joined = QtPatterns(parts[i + 1]).join(QLatin1Char(' '));
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && text.endsWith(QLatin1Char(')')))
            text = text.left(open) + QLatin1Char('(') + joined + QLatin1Char(')');
        else
            text += QStringLiteral(" (") + joined + QLatin1Char(')');
        filters << text;
    }
    return filters.join(QStringLiteral(";;"));
}

std::unique_ptr<QFileDialog> BuildFileDialog(QWidget* parent, const FileDialogSpec& spec) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setObjectName(spec.name);
    // Our own preview needs the Qt dialog, not the platform's.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setSizeGripEnabled(true);
    dialog->setNameFilter(QtNameFilters(spec.filter));
    // The filter box shows the texts as given; Qt filters by the patterns it was handed.
    if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        // The texts stand at the even places of the split, so entry i takes part 2 * i. This has
        // to follow setNameFilter, which fills the box.
        const QStringList parts = spec.filter.split(QLatin1Char('|'));
        for (int i = 0; i < types->count() && 2 * i < parts.size(); ++i) types->setItemText(i, parts[2 * i]);
    }
    dialog->setDefaultSuffix(spec.default_suffix);
    if (spec.mode == FileDialogSpec::Mode::Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    }
    if (!spec.initial_folder.isEmpty()) dialog->setDirectory(spec.initial_folder);
    // Comes after setDirectory: a bare name is looked up in that folder, while a name with an
    // absolute path moves the dialog to its own folder.
    if (!spec.initial_file.isEmpty()) dialog->selectFile(spec.initial_file);
    // The size is capped in each direction by the usable screen area: with 1280 x 560 available it
    // becomes 960 x 560. Without a screen it stays as it is.
    QSize size = kFileDialogSize;
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    dialog->resize(size);

    if (spec.preview) {
        // The dialog owns the label. In the grid it takes a new column after the last one and
        // spans all rows.
        auto* preview = new QLabel(dialog.get());
        preview->setObjectName(QStringLiteral("preview"));
        preview->setFixedSize(180, 180);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
            grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
        // The preview follows the file the dialog would open now: clicked in the list, chosen by
        // the keyboard, typed or completed in the name field.
        const PictureOptions options = ScreenPictureOptions(parent);
        // The handlers may keep this plain pointer after the unique_ptr is handed to the caller:
        // their connections end with the preview, which is a child of the dialog.
        QFileDialog* d = dialog.get();
        // A click in the list also fills the name field: the picture is read once for both.
        const auto shown = std::make_shared<QString>();
        // Each connection holds its own copy of this handler; the shared string lets either see
        // what the other displayed last.
        const auto show = [preview, options, shown](const QString& path) {
            if (path == *shown) return;
            *shown = path;
            // An empty path, a folder or a half-typed name clears the preview, so no picture stays
            // beside a name it does not belong to.
            const QFileInfo info(path);
            preview->setPixmap(!path.isEmpty() && info.isFile() ? PicturePreview(info.absoluteFilePath(), preview->size(), options)
                                                                : QPixmap());
        };
        QObject::connect(d, &QFileDialog::currentChanged, preview, show);
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            QObject::connect(edit, &QLineEdit::textChanged, preview, [d, show](const QString& text) {
                // A typed name counts from the folder on display, not the working directory:
                // "a.bmp" in /pics gives /pics/a.bmp. An absolute path stays as typed.
                show(text.isEmpty() ? QString() : d->directory().absoluteFilePath(text));
            });
    }
    return dialog;
}

QtDialogs::QtDialogs() = default;
QtDialogs::~QtDialogs() = default;

std::optional<QString> QtDialogs::FileDialog(QWidget* parent, const FileDialogSpec& spec) {
    FileDialogSpec shown = spec;
    const auto known = remembered_.find(spec.name);
    // A folder given by the caller wins over the remembered one.
    if (known != remembered_.end() && shown.initial_folder.isEmpty()) shown.initial_folder = known->second.folder;
    const std::unique_ptr<QFileDialog> dialog = BuildFileDialog(parent, shown);
    // Has to follow BuildFileDialog, which sets the standard size.
    if (known != remembered_.end() && known->second.size.isValid()) dialog->resize(known->second.size);
    const int result = dialog->exec();
    // Stored before the result is looked at, so a cancelled dialog also leaves its size and folder
    // for the next one.
    remembered_[spec.name] = {dialog->size(), dialog->directory().absolutePath()};
    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

void QtDialogs::Message(QWidget* parent, MessageIcon icon, const QString& title, const QString& text) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::None: break;
        case MessageIcon::Information: qicon = QMessageBox::Information; break;
        case MessageIcon::Warning: qicon = QMessageBox::Warning; break;
        case MessageIcon::Error: qicon = QMessageBox::Critical; break;
    }
    QMessageBox box(qicon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

void QtDialogs::ErrorReport(QWidget* parent, const QString& text) {
    Message(parent, MessageIcon::Error, kApplicationTitle, text);
}

std::optional<QString> QtDialogs::InputText(QWidget* parent, const QString& caption, const QString& prompt,
                                            int max_length) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QString());
    // The field is searched for after the input mode and text are set, because QInputDialog
    // creates its widgets only when needed.
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(max_length);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The cut keeps the limit even if no field was found above. Accepting an empty field returns
    // an empty string, which differs from the nullopt of a cancel.
    return dialog.textValue().left(max_length);
}

std::optional<TColor> QtDialogs::SystemColor(QWidget* parent, TColor initial) {
    const TColor32 c = WinColorToColor32(initial);
    const QColor chosen = QColorDialog::getColor(
        QColor(static_cast<int>(Color32Red(c)), static_cast<int>(Color32Green(c)), static_cast<int>(Color32Blue(c))),
        parent);
    // QColorDialog reports a cancel as an invalid colour.
    if (!chosen.isValid()) return std::nullopt;
    // TColor holds red in the lowest byte, then green, then blue: red 255, green 128, blue 0 gives
    // 255 + 128 * 256 = 33023.
    return TColor{chosen.red() | chosen.green() << 8 | chosen.blue() << 16};
}

}  // namespace orbasel
