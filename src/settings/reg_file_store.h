#pragma once
// The settings store on a system without a registry: one file in the registry editor's export
// format, which the registry editor on Windows can import and whose version 5.00 exports it reads.

#include <string>

#include "settings/settings_store.h"

namespace orbasel {

// $XDG_CONFIG_HOME/Quenlar/Vetrix-Studio.reg, with ~/.config when the variable is unset, empty or
// not an absolute path; "" when there is no home folder either.
std::string DefaultSettingsFilePath();

// Keys are sections [HKEY_CURRENT_USER\<key path>] of the file.
//
// Reading: a file that is missing, unreadable or no export file at all has no keys.
// Writing: a key's Close replaces the whole file atomically (temporary file beside it, synced,
// renamed), keeping its mode, its encoding and every entry it did not set; a new file is REGEDIT4
// with CR LF line ends, its missing folders are made with mode 0700. A file that exists but cannot
// be read (or is no regular file), a folder or temporary file that cannot be made, or a link to
// nowhere means the key cannot be created. A file that is no export file is kept beside the new one
// under the first free name of <file>.bak, <file>.bak.1, ... A link to the file stays a link: its
// target is replaced.
class RegFileStore final : public SettingsStore {
public:
    explicit RegFileStore(std::string file_path);

    std::unique_ptr<SettingsKey> OpenKeyReadOnly(std::string_view key_path) override;
    std::unique_ptr<SettingsKey> CreateKey(std::string_view key_path) override;

    const std::string& file_path() const { return path_; }

private:
    std::string path_;
};

}  // namespace orbasel
