#pragma once
// The per-user store of settings: keys under the current user's root holding named 32-bit values.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orbasel {

// The key of all of the program's settings, relative to the current user's root.
inline constexpr std::string_view kSettingsKeyPath = "Software\\Quenlar\\Vetrix-Studio\\Settings\\";

// A value that cannot be read or written; what() is the German text for the error box (UTF-8).
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Ungültiger Datentyp für '<name>'" and so on.
SettingsError InvalidTypeError(std::string_view name);
SettingsError GetDataError(std::string_view name);
SettingsError SetDataError(std::string_view name);

// One open key. Value names compare without regard to ASCII case.
class SettingsKey {
public:
    virtual ~SettingsKey() = default;

    // Whether the key holds a value of that name, of any type.
    virtual bool ValueExists(std::string_view name) const = 0;

    // The value as a 32-bit integer. Throws SettingsError: GetDataError when the value is missing or
    // its data is longer than 4 bytes, InvalidTypeError when it is not a 32-bit integer.
    virtual std::int32_t ReadInteger(std::string_view name) const = 0;

    // Sets the value to a 32-bit integer. Throws SetDataError on a key opened for reading only.
    // Nothing reaches the disk before Close.
    virtual void WriteInteger(std::string_view name, std::int32_t value) = 0;

    // Ends the use of the key. A key opened for writing stores everything written through it in one
    // step here, or nothing: on failure throws SetDataError naming the first value written that did
    // not reach the disk, and the stored settings stay as they were. A key destroyed without Close
    // stores nothing. After Close the key reads as empty and refuses writes.
    virtual void Close() = 0;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // Opens an existing key for reading only; nullptr when it does not exist or cannot be read.
    virtual std::unique_ptr<SettingsKey> OpenKeyReadOnly(std::string_view key_path) = 0;

    // Opens a key for reading and writing, creating it and its parents on Close when missing;
    // nullptr when it cannot be created.
    virtual std::unique_ptr<SettingsKey> CreateKey(std::string_view key_path) = 0;
};

}  // namespace orbasel
