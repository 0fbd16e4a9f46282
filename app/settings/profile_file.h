// The Windows profile functions over a settings file on disk, on Shift-JIS bytes: what
// GetPrivateProfileIntA, GetPrivateProfileStringA and WritePrivateProfileStringA do, and where
// those go wrong, the sound version of what they do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::settings {

// A settings file larger than this is not a settings file the program wrote: it is neither read
// nor replaced, so that a stray or planted file can neither stall the program nor be lost.
inline constexpr std::uintmax_t kMaxProfileFileBytes = 1024 * 1024;

// Why a file at the settings path is left alone.
enum class FileRefusal {
    NotRegularFile, // a folder, a FIFO, a device, a socket
    TooLarge,       // over kMaxProfileFileBytes
};

// The whole file, read once without ever blocking. `bytes` is nothing when the file is missing,
// cannot be read, or is refused; `refused` says why it was refused.
struct ProfileFileContents {
    std::optional<std::string> bytes;
    std::optional<FileRefusal> refused;
};
ProfileFileContents readProfileFile(const std::filesystem::path &file);

// The stored value of a key up to its first NUL, or nothing when the file, section or key is
// missing or the file is refused. Not cut to any buffer size.
std::optional<std::string> readProfileValue(const std::filesystem::path &file,
                                            std::string_view section, std::string_view key);

// The leading decimal number of the value with its sign; `fallback` when the file, section or
// key is missing, 0 when the value is empty or does not start with a number. Digits beyond
// what 64 bits hold saturate, so that a range check on the result can still see the overflow.
std::int64_t readProfileInt(const std::filesystem::path &file, std::string_view section,
                            std::string_view key, std::int64_t fallback);

// The value, or `fallback` when missing, as a caller's buffer of `bufferSize` bytes receives it:
// at most bufferSize - 1 bytes, never half of a two-byte character.
std::string readProfileString(const std::filesystem::path &file, std::string_view section,
                              std::string_view key, std::string_view fallback,
                              std::size_t bufferSize);

// Changes to one file, kept in memory and then made in one atomic replace (atomic_file.h), so
// that the file on disk is always either the old one or the new one. Every byte the changes do
// not touch stays as it was. A missing file is created with mode 0600; an existing one keeps its
// mode and owner. A refused file (readProfileFile) is never replaced.
class ProfileEdit {
  public:
    explicit ProfileEdit(std::filesystem::path file);

    // Why the file will not be replaced, when it was refused.
    std::optional<FileRefusal> refused() const { return refused_; }

    // Creates or replaces one key. False, with nothing changed, when the names or the value
    // would break the file's structure (see ini::isWritable).
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Deletes the key's lines (every copy, should the file hold it twice).
    bool remove(std::string_view section, std::string_view key);
    // Writes the changes. True when there were none. False, with the file as it was, when the
    // file could not be read or replaced.
    bool commit();

  private:
    std::filesystem::path file_;
    bool readable_ = false;
    std::optional<FileRefusal> refused_;
    std::string before_;
    std::string after_;
};

// One key created or replaced, as one ProfileEdit. False when the file cannot be read or
// written, or when the names or value would break the file's structure.
bool writeProfileString(const std::filesystem::path &file, std::string_view section,
                        std::string_view key, std::string_view value);

// Every line of one key deleted, as one ProfileEdit; true when it was not there, or the file
// was not.
bool deleteProfileKey(const std::filesystem::path &file, std::string_view section,
                      std::string_view key);

// The leading decimal number of a text, as readProfileInt reads a value.
std::int64_t leadingNumber(std::string_view text);

} // namespace tarvo::settings
