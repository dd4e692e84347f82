#pragma once
// What the table of picture formats tells the rest of the program: the picture dialogs' filter,
// the readable extensions, and whether a file needs the Qt Gui application object.

#include <string>
#include <string_view>

namespace orbasel {

// "Alle (*.bmp;…)|*.bmp;…|JPEG-Grafikdatei (*.jpg)|*.jpg|…": pairs of display text and pattern,
// separated by "|", every readable extension in the first pair.
std::string PictureDialogFilter();

// "bmp, jpg, jpeg, ico, emf, wmf"
std::string PictureExtensionList();

// Whether the file's extension is one of a readable picture format (in any case).
bool HasPictureExtension(std::string_view file_name);

// Whether reading this file needs the Qt Gui application (metafile text needs its fonts).
bool NeedsGuiApplication(std::string_view file_name);

}  // namespace orbasel
