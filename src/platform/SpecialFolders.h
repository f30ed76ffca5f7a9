#pragma once
// The system folders the program needs, each with an environment override so that tests and the
// demo run in a temporary tree:
//   SHOSEI_COMMON_APPDATA  all-users application data (default /var/lib, shared by every user)
//   SHOSEI_REGISTRY        the registry file of the installed products (default /etc/shosei/registry.ini)
//   SHOSEI_DOCUMENTS       the user's documents (default the XDG documents folder, else ~/Documents)
//   SHOSEI_RUNTIME_DIR     lock files and reply sockets (default $XDG_RUNTIME_DIR, else /tmp/shosei-<uid>)
// Folder values never end with "/". An empty result means the system can't tell.
#include <string>

namespace shosei {

std::string CommonAppDataFolder();
std::string RegistryFile();
std::string DocumentsFolder();
// Created with mode 0700 when missing; a private default folder owned by someone else is refused
// (empty result).
std::string RuntimeFolder();
// A folder of this user's that stays the same whatever the environment says ("/tmp/shosei-<uid>", mode
// 0700, refused when someone else owns it). Used for state every process of the user must share.
std::string UserStateFolder();
// The folder for working files: TEMP when it names an existing folder that only this user can write
// to; otherwise a private folder below the runtime folder (mode 0700). Never a shared, world-writable
// folder, where another user could plant or read our working files.
std::string PrivateTempFolder();
// The "system directory" of the platform and the root of the system drive.
std::string SystemDirectory();
std::string SystemDriveRoot();

// The user's home folder: HOME, else the account's entry in the password database; empty when neither
// names one.
std::string HomeFolder();
// A folder that the desktop session keeps in user-dirs.dirs below XDG_CONFIG_HOME (else ~/.config), by
// its key ("XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR"), with "$HOME" read as `home`; empty when the file
// names none.
std::string XdgUserFolder(const std::string& home, const std::string& key);

// The computer's network name ("PCNAME-ERROR" when the system can't tell) and the login user name.
std::string ComputerName();
std::string LoginUserName();

} // namespace shosei
