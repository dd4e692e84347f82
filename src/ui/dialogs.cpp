#include "ui/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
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

QString QtNameFilters(const QString& pairs) {
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QString joined = patterns.join(QLatin1Char(' '));
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && text.endsWith(QLatin1Char(')')))
            text = text.left(open) + QLatin1Char('(') + joined + QLatin1Char(')');
        else
            text += QStringLiteral(" (") + joined + QLatin1Char(')');
        filters << text;
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<QString> QtDialogs::FileDialog(QWidget* parent, const FileDialogSpec& spec) {
    QFileDialog dialog(parent);
    dialog.setObjectName(spec.name);
    // Our own preview needs the Qt dialog, not the platform's.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(true);
    dialog.setNameFilter(QtNameFilters(spec.filter));
    dialog.setDefaultSuffix(spec.default_suffix);
    if (spec.mode == FileDialogSpec::Mode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (!spec.initial_file.isEmpty()) dialog.selectFile(spec.initial_file);

    if (spec.preview) {
        auto* preview = new QLabel(&dialog);
        preview->setObjectName(QStringLiteral("preview"));
        preview->setFixedSize(180, 180);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::StyledPanel);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
            grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
        QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
            const QFileInfo info(path);
            preview->setPixmap(info.isFile() ? PicturePreview(path, preview->size()) : QPixmap());
        });
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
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
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(max_length);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().left(max_length);
}

std::optional<TColor> QtDialogs::SystemColor(QWidget* parent, TColor initial) {
    const TColor32 c = WinColorToColor32(initial);
    const QColor chosen = QColorDialog::getColor(
        QColor(static_cast<int>(Color32Red(c)), static_cast<int>(Color32Green(c)), static_cast<int>(Color32Blue(c))),
        parent);
    if (!chosen.isValid()) return std::nullopt;
    return TColor{chosen.red() | chosen.green() << 8 | chosen.blue() << 16};
}

}  // namespace orbasel
